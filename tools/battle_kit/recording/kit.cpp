/*
 * Builds recording ports on demand and counts them. The kit owns one maker per port kind and
 * makers() lends out pointers to the chosen ones; each make() call then returns a new port wired
 * to the kit's shared recorder. Ports and makers hold references to the kit, so it must outlive
 * them.
 */
#include "tools/battle_kit/recording/kit.h"

#include "tools/battle_kit/recording/recording_actors.h"
#include "tools/battle_kit/recording/recording_camera.h"
#include "tools/battle_kit/recording/recording_effects.h"
#include "tools/battle_kit/recording/recording_hud.h"
#include "tools/battle_kit/recording/recording_sound.h"

namespace battle_kit {
namespace {

// A recording port that counts itself among the kit's live ports.
template <class Recording>
class counted_t : public Recording {
public:
    // The counters move after the Recording base is built, so a base constructor that throws
    // leaves both untouched.
    counted_t(implement_t& state, kit_t& kit) : Recording(state, kit.recorder), kit_(kit) {
        ++kit_.made;
        ++kit_.alive;
    }
    ~counted_t() override { --kit_.alive; }

private:
    kit_t& kit_;
};

template <class Port, class Recording>
class maker_t : public port_maker_t<Port> {
public:
    explicit maker_t(kit_t& kit, bool refuse = false) : kit_(kit), refuse_(refuse) {}
    std::unique_ptr<Port> make(implement_t& state) override {
        // Throws before a port exists, so a refused one is not counted in made or alive.
        if (refuse_)
            throw std::runtime_error("kit: actors refused");
        return std::make_unique<counted_t<Recording>>(state, kit_);
    }

private:
    kit_t& kit_;
    bool refuse_;
};

}  // namespace

struct kit_t::makers_t {
    explicit makers_t(kit_t& kit, bool refuse_actors)
        : hud(kit), actors(kit, refuse_actors), camera(kit), effects(kit), sound(kit) {}

    maker_t<hud_port_t, recording_hud_t> hud;
    maker_t<actors_port_t, recording_actors_t> actors;
    maker_t<camera_port_t, recording_camera_t> camera;
    maker_t<effects_port_t, recording_effects_t> effects;
    maker_t<sound_port_t, recording_sound_t> sound;
};

kit_t::kit_t(kit_options_t options)
    : options_(options), makers_(std::make_unique<makers_t>(*this, options.actors_throw)) {}

// Defined here because makers_t is complete only in this file, and unique_ptr needs the full type
// to delete it.
kit_t::~kit_t() = default;

port_makers_t kit_t::makers() {
    port_makers_t m;
    m.hud = options_.hud ? &makers_->hud : nullptr;
    m.actors = options_.actors ? &makers_->actors : nullptr;
    m.camera = options_.camera ? &makers_->camera : nullptr;
    m.effects = options_.effects ? &makers_->effects : nullptr;
    m.sound = options_.sound ? &makers_->sound : nullptr;
    return m;
}

}  // namespace battle_kit
