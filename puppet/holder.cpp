// The holder base, its child nodes and the factories of the holders.

#include "puppet/holder.h"

#include <utility>

#include "base/log.h"
#include "puppet/common/locater.h"
#include "puppet/definitions.h"
#include "puppet/model_holder.h"
#include "puppet/sprite_holder.h"
#include "puppet/system.h"

namespace tavrin::puppet {

namespace {

constexpr std::uint32_t kModelLoadOptions = 272;
constexpr float kTurnSpeed = 5.0f;
constexpr float kFastTurnSpeed = 10.0f;
constexpr std::int32_t kSpriteLoaderOption = 3;

class bare_holder_t final : public holder_t {
public:
    void collect_resources(std::vector<std::shared_ptr<void>>&) override {}
    double anime_length(const basic_string_t<char>&) override { return 0.0; }
    double exact_anime_length(const basic_string_t<char>&) override { return 0.0; }
    bool play(const basic_string_t<char>&, double, bool) override { return false; }
    bool play_from(const basic_string_t<char>&, double, double) override { return false; }
    bool play_passes(const basic_string_t<char>&, double, double, std::int32_t) override {
        return false;
    }
    void stop() override { playing = false; }
    void advance(double) override {}
    void set_transform(const graphic::view_t*, const float (&)[3], const float (&)[2], float, float,
                       float, std::uint32_t) override {}
    void render(const render::context_t&, std::uint32_t, render_param_t&) override {}
};

// The holder `maker` makes, or, without a maker (its absence logged once
// per system) or a holder, one without a resource.
template <class Maker, class... Args>
std::unique_ptr<holder_t> made_by(system_t& system, const Maker& maker, const char* what,
                                  Args&&... args) {
    if (!maker) {
        if (!system.holder_absence_logged) {
            system.holder_absence_logged = true;
            LogPrintf("puppet: no %s holder maker is installed; puppets show nothing", what);
        }
        return make_bare_holder();
    }
    std::unique_ptr<holder_t> holder = maker(std::forward<Args>(args)...);
    return holder != nullptr ? std::move(holder) : make_bare_holder();
}

}  // namespace

child_nodes_t::~child_nodes_t() {
    for (const std::weak_ptr<advancer::node_t>& entry : nodes_) {
        std::shared_ptr<advancer::node_t> node = entry.lock();
        if (node != nullptr && scene_nodes_ != nullptr) {
            scene_nodes_->push_back(std::move(node));
        }
    }
}

void child_nodes_t::push_back(const std::shared_ptr<advancer::node_t>& node) {
    if (node != nullptr) {
        nodes_.push_back(node);
    }
}

void child_nodes_t::advance(const advancer::state_t& state) {
    // Only the nodes present when the walk begins: a node appended during
    // it (a command that starts when the one before it ends) takes its first
    // step with the next walk, so a chain of moves neither gains nor loses a
    // step where one hands over to the next.
    std::size_t end = nodes_.size();
    for (std::size_t i = 0; i < end && i < nodes_.size();) {
        // Locked before the call, so a node advancing itself to its end
        // finishes the call.
        if (std::shared_ptr<advancer::node_t> node = nodes_[i].lock()) {
            node->advance(state);
            ++i;
        } else {
            nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
        }
    }
}

holder_t::~holder_t() = default;

std::unique_ptr<locater_t> holder_t::locater(const std::shared_ptr<const void>&,
                                             const basic_string_t<char>&) {
    return {};
}

child_nodes_t& holder_t::child_nodes(advancer::container_t* scene_nodes) {
    if (children_ == nullptr) {
        children_ = std::make_unique<child_nodes_t>(scene_nodes);
    }
    return *children_;
}

std::unique_ptr<holder_t> make_holder(system_t& system, std::int32_t kind,
                                      const basic_string_t<char16_t>& name, bool fast_turn,
                                      std::int32_t model_flag, std::int32_t sprite_flag,
                                      implement_t& implement) {
    if (kind == kind_model) {
        const model_holder_request_t request{name, model_flag, kModelLoadOptions,
                                             fast_turn ? kFastTurnSpeed : kTurnSpeed, implement};
        return made_by(system, system.holder_makers.model, "model", request);
    }
    const sprite_holder_request_t request{name, kind == kind_sprite, sprite_flag,
                                          kSpriteLoaderOption, &implement};
    return made_by(system, system.holder_makers.sprite, "sprite", request);
}

std::unique_ptr<holder_t> make_effect_holder(system_t& system, const effect_request_t& request,
                                             implement_t& implement) {
    return made_by(system, system.holder_makers.effect, "effect", request, implement);
}

std::unique_ptr<holder_t> make_bare_holder() {
    return std::make_unique<bare_holder_t>();
}

void use_model_and_sprite_holders(system_t& system) {
    system.holder_makers.model = [&system](const model_holder_request_t& request) {
        return make_model_holder(system, request);
    };
    system.holder_makers.sprite = [&system](const sprite_holder_request_t& request) {
        return make_sprite_holder(request, system.random);
    };
}

}  // namespace tavrin::puppet
