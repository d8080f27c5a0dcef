#pragma once

// The orders that change how a unit's actor looks and what its status
// displays show: the aura slots, the passive icons, a change of shape with
// its footer, and the fullness (TP) drawer, each as a top-level order and,
// where the rules record it inside an act, as a suborder. Their fields are
// what the battle rules record. The top-level bodies push their facade
// nodes behind `after` and answer `after`; the suborders push theirs behind
// the wait of their moment on the act's second holder.
//
// User-interface thread only.

#include <cstdint>

#include "base/string.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/suborder.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

// One aura of an actor: the slot kind (2 the terrain presence, 5 the
// shape's own aura) and the unit's two kind-119 multipliers.
struct aura_t {
    std::int32_t kind = 0;
    float first = 1.0f;
    float second = 1.0f;

    friend bool operator==(const aura_t&, const aura_t&) = default;
};

// The footer under a unit's actor after a change of shape: the name shown
// (empty: the HP gauge is animated instead), raw HP, maximum HP and the
// pinch value (1 in a pinch, else 0). Copies share the text.
struct footer_value_t {
    basic_string_t<char16_t> text;
    double value = 0.0;
    double max_value = 0.0;
    std::int32_t arg = 0;
};

// Switches the aura slot `aura.kind` of the target's actor on or off.
class change_aura_t : public toppable_t, public has_target_t {
public:
    change_aura_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~change_aura_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    aura_t aura;
    bool flag = false;
};

// A passive icon of the target's actor shown or hidden.
class set_passive_t : public toppable_t, public has_target_t {
public:
    set_passive_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~set_passive_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t passive = 0;
    bool first_flag = false;
    bool second_flag = false;
};

// A change of a unit's shape with its footer: single effects 40 to 43, the
// sound "sc112", 0.5 s, the new shape, the footer (its text, else the HP
// gauge), 0.3 s; with `instant` both waits pass at once. With
// `skip_effects`, or while the actor is busy and `force` is clear, only the
// shape and the footer. The target word is not read (the rules store 0).
class modify_actor_t : public toppable_t, public has_target_t {
public:
    modify_actor_t(gameid::UNIT_ID key, std::int32_t wait_mode)
        : toppable_t(key, wait_mode), has_target_t(0) {}
    ~modify_actor_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    gameid::UNIT_ID unit = 0;
    cell_rect rect{};
    // Shows the effects even while the actor is busy.
    bool force = false;
    std::int32_t shape = 0;
    float shape_a = 1.0f;
    float shape_b = 1.0f;
    bool shape_flag = false;
    bool skip_effects = false;
    bool instant = false;
    std::int32_t marker = 0;
    footer_value_t footer;
};

// The fullness drawer of the target.
class change_tp_t : public toppable_t, public has_target_t {
public:
    change_tp_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~change_tp_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t max_tp = 0;
    std::int32_t tp = 0;
    bool flag = false;
};

// ---- Act suborders.

// change_aura_t inside an act, at the follow.
class change_aura_so : public suborder_t {
public:
    ~change_aura_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    aura_t aura;
    bool flag = false;
};

// set_passive_t inside an act, at the impact.
class set_pasive_so : public suborder_t {
public:
    ~set_pasive_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    std::int32_t passive = 0;
    bool first_flag = false;
    bool second_flag = false;
};

// The fullness drawer inside an act, at all_end.
class show_tp_t : public suborder_t {
public:
    ~show_tp_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    std::int32_t tp = 0;
    std::int32_t tp_max = 0;
    bool show_change = false;
};

}  // namespace tavrin::battle::act
