#pragma once

// Suborders of an act that change units' actors while the act plays: an
// actor enters, fades in or out, is erased, modified, placed and turned,
// dashes, and two actors begin or end a hug. Each takes the wait of its own
// moment of the act (timing.h) from the act's second wait holder and chains
// its nodes behind it, one after the other unless the class says otherwise.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "base/string.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/suborder.h"
#include "battle/presentation/interface/values.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

// A new unit's actor enters, as the unit stood when the suborder was made,
// at the impact. By entry mode, behind the impact:
// - 1: the actor is made, lifted to 10, the held nodes released, it
//   settles for 1.0 s and effect 41 plays where it lands;
// - 2 and 3: effect 35 (2) or 32 (3), the release, 0.2 s, then the actor;
// - 4: the release, the actor, kept hidden for 1.0 s;
// - 5: the actor with its "ENTRY" animation;
// - any other: the release and the actor.
// Then the actor is shown while the unit's visibility token lives, and its
// footer HP and conditions are set. Nothing when the unit is gone.
class add_actor_t : public suborder_t, public base_add_unit_actor_t {
public:
    add_actor_t() = default;
    explicit add_actor_t(const std::shared_ptr<tavrin::battle::unit::unit_t>& unit)
        : base_add_unit_actor_t(unit) {}
    ~add_actor_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID serial = 0;
    double max_hp = 0.0;
    // At most max_hp.
    double hp = 0.0;
    // The condition lists: kind-32 passive values (sorted, unique) become
    // the condition images, kind-95 values the auras.
    std::vector<std::int32_t> conditions;
    std::vector<std::int32_t> auras;
    // Handed to the showing fade as its first option.
    bool hidden = false;
    // Held until the entry releases it (the held nodes).
    std::shared_ptr<void> handle;
    std::int32_t entry_mode = 0;
    // The unit's visibility token as the player perceived it.
    std::weak_ptr<std::int32_t> visibility;
};

// Fades the unit's actor at the impact; with both flags set, the sound
// "sb050" 0.1 s later.
class ignite_actor_t : public suborder_t {
public:
    ~ignite_actor_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    bool first_flag = false;
    bool second_flag = false;
};

// Turns the unit's actor at the finish.
class turn_actor_t : public suborder_t {
public:
    ~turn_actor_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    // 0..7.
    std::int32_t direction = 0;

protected:
    // The finish's wait.
    static push_ptr finish_node(wait_holders_t holders, const timing_t* timing);
};

// Turns the unit's actor and puts it on `cell` at the finish.
class move_actor_t : public turn_actor_t {
public:
    ~move_actor_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    tavrin::Interface::grid_cell_t cell{0, 0};
};

// As move_actor_t; unless keep_regard, the camera first stops following
// and looks at `cell`.
class dash_actor_t : public move_actor_t {
public:
    ~dash_actor_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    bool keep_regard = false;
};

// Erases the unit's actor at the impact (at the follow when `late`): at
// once, or faded out over fade_time and then erased, the fade's token
// dropped after the erase.
class erase_actor_t : public suborder_t {
public:
    ~erase_actor_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    double fade_time = 0.0;
    bool late = false;
};

// Erases every unit's actor at once at the impact (follow when `late`);
// `held` is released first and the erases wait for that release. With a
// vanish_size each actor vanishes in smoke of that size before its erase.
class erase_actors_t : public suborder_t {
public:
    ~erase_actors_t() override;

    // Gives up the suborder's own reference to `held`.
    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    std::vector<gameid::UNIT_ID> units;
    std::shared_ptr<void> held;
    bool late = false;
    // 0 for no smoke.
    std::int32_t vanish_size = 0;
};

// Fades the unit's actor out at the impact under `handle`; with keep_token
// under a new token that the actor itself keeps.
class hide_actor_t : public suborder_t {
public:
    ~hide_actor_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    std::weak_ptr<const void> handle;
    std::int32_t fade_mode = -1;
    bool first_flag = false;
    bool second_flag = false;
    bool keep_token = false;
};

// A change of a living actor's shape with its footer.
struct actor_modification_t {
    gameid::UNIT_ID unit = 0;
    // The actor-table row and the appearance class.
    std::int32_t shape = 0;
    std::int32_t category = 0;
    float size = 1.0f;
    float opacity = 1.0f;
    bool shape_flag = false;
    bool marker = false;
    basic_string_t<char16_t> footer_text;
    double max_value = 0.0;
    double value = 0.0;
    // The footer's highlight.
    std::int32_t footer_arg = 0;
};

// Modifies the actor, animates its footer HP and sets its footer text, at
// the impact (at 0.0 with at_zero).
class modify_actor_s : public suborder_t {
public:
    ~modify_actor_s() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    actor_modification_t record;
    bool at_zero = false;
    // The unit's footprint and whether the change was guarded (quiet), as
    // the rules record them.
    tavrin::h_rect_t<std::int32_t> rect{};
    bool guarded = false;
};

// The unit hugs `partner`, at the start (never before 0.0).
class begin_hug_so : public suborder_t {
public:
    ~begin_hug_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    gameid::UNIT_ID partner = 0;
    bool gentle = false;
};

// At the impact: the unit's actor is put on `cell`, turned, and its hug
// ends.
class end_hug_so : public suborder_t {
public:
    ~end_hug_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    tavrin::Interface::grid_cell_t cell{0, 0};
    std::int32_t direction = 0;
};

// Shows `footer` under the actor of `unit` at the act's end (all_end; the
// name of an item the act identified).
class footer_so : public suborder_t {
public:
    ~footer_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    basic_string_t<char16_t> footer;
};

// Touches the radar at the cells the act crossed, just before the act's
// result (on a wait of its own). The values are cell indices (y x width + x)
// in ascending order; the radar gets a copy.
class touch_ladar_so : public suborder_t {
public:
    ~touch_ladar_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    std::vector<std::int32_t> cells;
};

}  // namespace tavrin::battle::act
