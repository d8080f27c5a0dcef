#pragma once

// The puppet engine's tests: a recording holder (its animations and their
// lengths from a table; every play, stop and advance written down), the
// owner object whose holder makers make it, a scene of an advancer and a
// render container, and a definitions store that the test fills.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/driver/advancer.h"
#include "base/files/file_kinds.h"
#include "device/render_container.h"
#include "puppet/common/locater.h"
#include "puppet/definitions.h"
#include "puppet/events.h"
#include "puppet/holder.h"
#include "puppet/locus.h"
#include "puppet/player.h"
#include "puppet/puppet.h"
#include "puppet/system.h"
#include "puppet_document.h"

namespace puppet_testing {

using tavrin::basic_string_t;
using tavrin::puppet::holder_t;
using tavrin::puppet::puppet_t;

// The shortest text of a number ("nan", "inf" as such).
inline std::string Num(double value) {
    if (std::isnan(value))
        return "nan";
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

using lines_t = std::vector<std::string>;

class RecordingHolder : public holder_t {
public:
    RecordingHolder(std::shared_ptr<lines_t> log, std::map<std::string, double> lengths,
                    std::int32_t rate, bool cloneable)
        : log_(std::move(log)), lengths_(std::move(lengths)), rate_(rate), cloneable_(cloneable) {}

    void collect_resources(std::vector<std::shared_ptr<void>>&) override {}
    std::unique_ptr<holder_t> clone() override {
        if (!cloneable_)
            return {};
        auto copy = std::make_unique<RecordingHolder>(log_, lengths_, rate_, cloneable_);
        copy->advances = nullptr;
        return copy;
    }
    double anime_length(const basic_string_t<char>& name) override {
        const auto found = lengths_.find(std::string(name.view()));
        return found == lengths_.end() ? 0.0 : found->second;
    }
    double exact_anime_length(const basic_string_t<char>& name) override {
        return anime_length(name);
    }
    bool play(const basic_string_t<char>& name, double blend, bool random) override {
        log_->push_back("play " + std::string(name.view()) + " c=" + Num(blend) +
                        (random ? " random" : ""));
        return Start(name);
    }
    bool play_from(const basic_string_t<char>& name, double blend, double offset) override {
        log_->push_back("from " + std::string(name.view()) + " c=" + Num(blend) +
                        " at=" + Num(offset));
        return Start(name);
    }
    bool play_passes(const basic_string_t<char>& name, double blend, double start,
                     std::int32_t passes) override {
        log_->push_back("passes " + std::string(name.view()) + " c=" + Num(blend) +
                        " at=" + Num(start) + " n=" + std::to_string(passes));
        return Start(name);
    }
    void stop() override {
        log_->push_back("stop");
        playing = false;
    }
    std::int32_t frame_rate() override { return rate_; }
    void advance(double dt) override {
        if (advances != nullptr)
            advances->push_back(dt);
    }
    void set_transform(const tavrin::graphic::view_t*, const float (&position)[3],
                       const float (&scale)[2], float tilt, float tilt_height, float extra,
                       std::uint32_t colour) override {
        ++transforms;
        last_transform = {{position[0], position[1], position[2]},
                          {scale[0], scale[1]},
                          tilt,
                          tilt_height,
                          extra,
                          colour};
    }
    void render(const tavrin::render::context_t&, std::uint32_t opacity,
                tavrin::puppet::render_param_t&) override {
        last_opacity = opacity;
    }

    // What the last set_transform handed over, and how many there were.
    struct transform_t {
        float position[3] = {0.0f, 0.0f, 0.0f};
        float scale[2] = {0.0f, 0.0f};
        float tilt = 0.0f;
        float tilt_height = 0.0f;
        float extra = 0.0f;
        std::uint32_t colour = 0;
    };
    int transforms = 0;
    transform_t last_transform;
    std::uint32_t last_opacity = 0;

    // The dt of every advance (the original holder's only).
    std::shared_ptr<std::vector<double>> advances = std::make_shared<std::vector<double>>();

private:
    bool Start(const basic_string_t<char>& name) {
        if (lengths_.count(std::string(name.view())) == 0)
            return false;
        playing = true;
        return true;
    }

    std::shared_ptr<lines_t> log_;
    std::map<std::string, double> lengths_;
    std::int32_t rate_;
    bool cloneable_;
};

// An event that writes its label into the log when it fires.
class RecordingEvent final : public tavrin::puppet::event_t {
public:
    RecordingEvent(std::shared_ptr<lines_t> log, std::string label)
        : log_(std::move(log)), label_(std::move(label)) {}
    void fire(puppet_t* owner, tavrin::puppet::implement_t&) const override {
        log_->push_back("event " + label_ + (owner != nullptr ? "" : " (no owner)"));
    }

private:
    std::shared_ptr<lines_t> log_;
    std::string label_;
};

// A trail that counts its samples and ages; alive until told otherwise.
class RecordingLocus final : public implement_t::locus_t {
public:
    explicit RecordingLocus(std::int32_t sample_rate)
        : locus_t(nullptr, nullptr, nullptr, nullptr,
                  std::make_shared<implement_t::locus_param_t>(Param(sample_rate)), {}) {}
    void sample(double) override { ++samples; }
    bool age(double) override {
        ++ages;
        return alive;
    }
    int samples = 0;
    int ages = 0;
    bool alive = true;

private:
    static implement_t::locus_param_t Param(std::int32_t sample_rate) {
        implement_t::locus_param_t param;
        param.sample_rate = sample_rate;
        return param;
    }
};

// An advancer node that counts its advances.
class CountingNode final : public tavrin::advancer::node_t {
public:
    void advance(const tavrin::advancer::state_t&) override { ++count; }
    int count = 0;
};

// The owner object, its scene and store, and the table of the holders'
// animations.
struct PuppetWorld {
    PuppetWorld() {
        system.store = store;
        system.holder_makers.model = [this](const tavrin::puppet::model_holder_request_t&) {
            return Holder(model_rate, false);
        };
        system.holder_makers.sprite = [this](const tavrin::puppet::sprite_holder_request_t&) {
            return Holder(0, true);
        };
    }

    std::unique_ptr<holder_t> Holder(std::int32_t rate, bool cloneable) {
        auto holder = std::make_unique<RecordingHolder>(log, lengths, rate, cloneable);
        last = holder.get();
        return holder;
    }

    // The store read from the document described by `root`.
    void Define(const json& root) {
        const std::vector<std::uint8_t> bytes = Document(root);
        tavrin::puppet::load_definitions(*store, std::span<const std::uint8_t>(bytes));
    }

    tavrin::puppet::definition_t& Definition(std::int32_t kind, const char16_t* name) {
        return store->definition(kind, basic_string_t<char16_t>(name));
    }

    std::shared_ptr<puppet_t> Make(std::int32_t kind, const char16_t* name = u"p") {
        return std::make_shared<puppet_t>(system, &scene, kind, basic_string_t<char16_t>(name),
                                          1.0f, false, false);
    }

    // One step of `dt` seconds through the advancer slot.
    static void Step(puppet_t& puppet, double dt, bool advancing = true) {
        tavrin::advancer::state_t state;
        state.frame_time = dt;
        state.step_time = advancing ? dt : 0.0;
        state.running = true;
        state.advancing = advancing;
        puppet.implement().advance(state);
    }

    // Calls `call` with every live node of the scene's advancer container.
    template <class F>
    void EachNode(F call) {
        using base_t = tavrin::ptr_container::container_t<tavrin::advancer::node_t,
                                                          tavrin::advancer::container_t>;
        static_cast<base_t&>(nodes).broadcast(call);
    }

    // The log since the last call.
    lines_t Take() {
        lines_t taken = *log;
        log->clear();
        return taken;
    }

    std::int32_t mip_map = 1;
    std::int32_t mip_levels = 1;
    tavrin::puppet::system_t system{GetReadKindTable(), mip_map, mip_levels};
    tavrin::advancer::container_t nodes;
    tavrin::render::container_t render;
    tavrin::puppet::scene_t scene{&nodes, &render};
    std::shared_ptr<implement_t::shared_t> store = std::make_shared<implement_t::shared_t>();
    std::shared_ptr<lines_t> log = std::make_shared<lines_t>();
    // The holders' animations and their lengths in seconds.
    std::map<std::string, double> lengths = {{"STAND", 1.0}, {"BASIC", 1.0}};
    std::int32_t model_rate = 60;
    RecordingHolder* last = nullptr;
};

}  // namespace puppet_testing
