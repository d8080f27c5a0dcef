// The program HUD's gauge and portrait nodes: the player's HP, level and
// portrait, MP with its pip flash, TP with the hungry unit's motion, DP, and
// the companions' panels. Each node finds its panel when it runs; a missing
// panel (not made yet, expired, unregistered) leaves the node without effect.

#include <algorithm>
#include <memory>
#include <utility>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actors_port.h"
#include "battle/presentation/interface/implement.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/gauge_panels.h"
#include "battle/screen/hud/hp_panels.h"
#include "battle/screen/hud/program_hud.h"

namespace tavrin::Interface {
namespace {

// The actor key of the hungry motion, which a unit plays while its TP is
// low.
constexpr std::int32_t kHungryKey = 3;

// Runs `node` at once: a root container starts what is pushed into it.
void run_now(implement_t& state, const node_ptr& node) {
    // The main container is preferred and the sub one is used only when there is no main. With
    // neither, the node is never pushed and its effect is lost.
    tavrin::driver::container_t* container = state.main() != nullptr ? state.main() : state.sub();
    if (container != nullptr && node)
        container->push(node);
}

}  // namespace

node_ptr program_hud_t::set_pc_hp(double hp, double maximum, bool jump) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, hp, maximum, jump] {
        const std::shared_ptr<cockpit_t> live = cockpit.lock();
        if (!live || !live->player_panel)
            return;
        // set_hp's answer decides whether the panel is refreshed; on false the refresh is skipped.
        if (live->player_panel->set_hp(hp, maximum, jump))
            live->player_panel->refresh();
    });
}

node_ptr program_hud_t::set_mp(std::int32_t mp, std::int32_t maximum, bool jump) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, mp, maximum, jump] {
        const std::shared_ptr<cockpit_t> live = cockpit.lock();
        if (live && live->mp_panel)
            live->mp_panel->set(mp, maximum, jump);
    });
}

// A level the panel already holds ends the node early: 5 on a panel at 5 does no work, while 6 is
// stored and then drawn.
node_ptr program_hud_t::set_pc_level(std::int32_t level) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, level] {
        const std::shared_ptr<cockpit_t> live = cockpit.lock();
        if (!live || !live->player_panel || live->player_panel->level == level)
            return;
        // Stored before the refresh, because refresh_level is not given the level and can only
        // find it in the panel.
        live->player_panel->level = level;
        live->player_panel->refresh_level();
    });
}

node_ptr program_hud_t::set_pc_actor(std::int32_t actor_id) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, actor_id] {
        const std::shared_ptr<cockpit_t> live = cockpit.lock();
        // The same actor again is skipped, so repeating the id does not set the portrait up a
        // second time.
        if (!live || !live->player_panel || live->player_panel->actor_id() == actor_id)
            return;
        // The id goes in first, since set_actor takes no argument and has to work from what the
        // panel holds.
        live->player_panel->set_actor_id(actor_id);
        live->player_panel->set_actor();
    });
}

// Drives two separate things, the gauge and the unit's hungry motion. The motion is still updated
// when the cockpit or its TP panel is gone, which is why the node captures the state as well.
node_ptr program_hud_t::set_tp(std::int32_t tp, std::int32_t maximum, unit_t unit, bool restart) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    implement_t* state = &state_;
    return make_callback(state, [state, cockpit, tp, maximum, unit, restart] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock(); live && live->tp_panel)
            live->tp_panel->set(tp, maximum);
        // The unclamped value decides: 120 of 100 compares as 120.
        const bool low = tp_is_low(tp, tp_low_level());
        // set_actor_key only answers a node, so it must be pushed to take effect. It is called for
        // both outcomes: with low as false the same call reports that the TP has recovered.
        if (state->actors() != nullptr)
            run_now(*state, state->actors()->set_actor_key(unit, kHungryKey, low, restart));
    });
}

node_ptr program_hud_t::set_dp(std::int32_t dp, bool jump) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, dp, jump] {
        const std::shared_ptr<cockpit_t> live = cockpit.lock();
        if (!live)
            return;
        // Stored first: a DP panel made later starts from it.
        live->dp_value = dp;
        // This panel is held weakly, unlike the cockpit's stored value; the lock keeps it alive
        // until set returns.
        if (const std::shared_ptr<dp_drawer_t> panel = live->dp_panel.lock())
            panel->set(dp, jump);
    });
}

node_ptr program_hud_t::mp_flash(std::int32_t pip) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, pip] {
        const std::shared_ptr<cockpit_t> live = cockpit.lock();
        // mp_flash takes the core by reference, so a null core has to be ruled out before it is
        // dereferenced.
        if (live && live->mp_panel && live->core() != nullptr)
            live->mp_panel->mp_flash(pip, *live->core());
    });
}

node_ptr program_hud_t::add_valet(unit_t unit, std::int32_t valet_key, std::int32_t level,
                                  double hp, double maximum, valet_order_t order, bool jump) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, unit, valet_key, level, hp, maximum, order, jump] {
        const std::shared_ptr<cockpit_t> live = cockpit.lock();
        if (!live)
            return;
        // The panel is made before the unit is bound, so that bind_valet can refer to it by the
        // same key.
        live->add_valet_panel(valet_key, level, jump, hp, maximum);
        // Captures are const inside this lambda, so bind_valet is given a local copy it may
        // change. Such a change ends with the node and does not reach the caller.
        std::int32_t key = valet_key;
        live->bind_valet(unit, order, key, jump);
    });
}

namespace {

// Shared by the lookups by unit and by key. An empty panel, the result of a failed lookup, is
// tested first, so set_hp is never called through null.
void set_valet_hp_of(const std::shared_ptr<vl_drawer_t>& panel, double hp, double maximum,
                     bool jump) {
    if (panel && panel->set_hp(hp, maximum, jump))
        panel->refresh(false);
}

// Level counterpart of the HP helper: a missing panel or an unchanged level returns before
// anything is redrawn.
void set_valet_level_of(const std::shared_ptr<vl_drawer_t>& panel, std::int32_t level) {
    if (!panel || panel->level == level)
        return;
    // The field has to be current before refresh_level runs, as the call itself carries only a
    // flag.
    panel->level = level;
    panel->refresh_level(false);
}

}  // namespace

// The unit is looked up when the node runs, not when it is made, so a companion added by an
// earlier node in the queue can still be found.
node_ptr program_hud_t::set_valet_hp(unit_t unit, double hp, double maximum, bool jump) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, unit, hp, maximum, jump] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            set_valet_hp_of(live->find_valet(unit), hp, maximum, jump);
    });
}

// Takes the companion's key instead of its unit, which suits a caller that has no unit to name;
// the rest follows the same helper.
node_ptr program_hud_t::set_valet_hp_by_key(std::int32_t valet_key, double hp, double maximum,
                                            bool jump) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, valet_key, hp, maximum, jump] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            set_valet_hp_of(live->find_valet_by_key(valet_key), hp, maximum, jump);
    });
}

// Repeating a level is harmless, because the helper compares it with the panel's own before
// storing it.
node_ptr program_hud_t::set_valet_level(unit_t unit, std::int32_t level) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, unit, level] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            set_valet_level_of(live->find_valet(unit), level);
    });
}

// The value passes through unchanged as a level, so 7 on a panel already at 7 has no effect.
node_ptr program_hud_t::set_valet_state(unit_t unit, std::int32_t value) {
    // The level-change orders' form of the companion's level.
    return set_valet_level(unit, value);
}

// Only the key and the level are captured, so the panel that owns the key at run time is the one
// changed.
node_ptr program_hud_t::set_valet_level_by_key(std::int32_t valet_key, std::int32_t level) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, valet_key, level] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            set_valet_level_of(live->find_valet_by_key(valet_key), level);
    });
}

// Both flags reach settle_valets as given; the node adds no condition beyond the cockpit still
// being alive.
node_ptr program_hud_t::hud_cleanup(bool start, bool relocate) {
    std::weak_ptr<cockpit_t> cockpit = cockpit_;
    return make_callback(&state_, [cockpit, start, relocate] {
        if (const std::shared_ptr<cockpit_t> live = cockpit.lock())
            live->settle_valets(start, relocate);
    });
}

}  // namespace tavrin::Interface
