// The program HUD's nodes that reach beyond the cockpit's panels: the
// satellite figure, the battle music and the pre-warm pass.

#include <cmath>
#include <memory>
#include <utility>

#include "base/log.h"
#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/actor/figure.h"
#include "battle/presentation/interface/implement.h"
#include "battle/screen/hud/battle_music.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/prewarm.h"
#include "battle/screen/hud/program_hud.h"
#include "puppet/implement.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

// Each node maker here takes its service pointer while the node is being made and does the work in
// a callback once the driver reaches it. The services and the battle state are captured as plain
// pointers, so they must outlive the queued nodes. Missing music or effects yield a no-op node,
// while a satellite without puppets still gets a callback, which returns early. The reversal test
// is an exact comparison: 0.0 answers true and 0.01 answers false.
bool satellite_reversed(double first_duration) {
    return first_duration == 0.0;
}

node_ptr program_hud_t::satellite(gameid::RACE_ID race, D3DXVECTOR3 position, float facing,
                                  basic_string_t<char> animation, face_t face, double total,
                                  double fade_in, double fade_out) {
    // Held weakly, so a node still waiting in the queue does not keep the cockpit alive; the lock
    // inside the callback turns a late node into nothing.
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    tavrin::puppet::system_t* puppets = services_.puppets;
    if (puppets == nullptr && first_use("satellite"))
        LogPrintf("hud: satellite has no puppets to make its figure with");
    return make_callback(
        &state_, [cockpit, puppets, race, position, facing, animation = std::move(animation), face,
                  total, fade_in, fade_out] {
            const std::shared_ptr<cockpit_t> live = cockpit.lock();
            if (!live || puppets == nullptr)
                return;
            tavrin::puppet::scene_t* scene = live->figure_scene();
            const actorinf_t* row = find_actorinf(static_cast<std::int32_t>(race));
            // All three are checked before the figure is made, so leaving here has nothing to
            // undo.
            if (scene == nullptr || scene->render == nullptr || row == nullptr)
                return;
            figure_t figure = make_figure(*puppets, scene, {*row, false, 1.0f, 1.0f, false, true});
            if (!figure.puppet)
                return;
            tavrin::puppet::implement_t& impl = figure.puppet->implement();
            // Position and facing are set before the animation starts and before the figure is
            // handed over. Without a holder the facing is dropped.
            impl.origin[0] = position.x;
            impl.origin[1] = position.y;
            impl.origin[2] = position.z;
            if (impl.holder)
                impl.holder->facing = facing;
            // What the play answers is not used: the fader shows the figure
            // either way.
            figure.puppet->play(animation, tavrin::puppet::face_ex{face.face, face.flag},
                                satellite_reversed(total), 0.0);
            // Ownership of the puppet moves to the cockpit here, so any further set-up of the
            // figure has to come before this line.
            live->satellite(std::move(figure.puppet), total, fade_in, fade_out);
        });
}

node_ptr program_hud_t::bgm(std::int32_t mode) {
    battle_music_t* music = services_.music;
    if (music == nullptr) {
        if (first_use("bgm"))
            LogPrintf("hud: bgm has no music to play");
        return make_noop_callback(&state_);
    }
    return make_callback(&state_, [music, mode] { run_battle_music(*music, mode); });
}

node_ptr program_hud_t::prewarm() {
    tavrin::effect::runtime_port_t* effects = services_.effects;
    if (effects == nullptr) {
        if (first_use("prewarm"))
            LogPrintf("hud: prewarm has no effects to step");
        return make_noop_callback(&state_);
    }
    implement_t* state = &state_;
    // Captures the state rather than the port: the pass hands each dt back through the inner
    // lambda, which steps the state's auras.
    return make_callback(&state_, [state, effects] {
        run_prewarm_pass(*effects, [state](double dt) { state->step_prewarm_auras(dt); });
    });
}

}  // namespace tavrin::Interface
