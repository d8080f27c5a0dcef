#pragma once

// The act action: the presentation order of one unit's act (one use of a
// skill or an item). The act execution of the battle rules makes it while
// it carries the act out, fills it with snapshots of the user and of every
// unit the act touched, the skill record, the motion id, the result grade
// and the suborders, and appends it to the order list; when the order runner
// reaches it, perform runs the action performer on the stage.
//
// An action is never copied or moved: its lists hold pointers into its own
// members (`player_cell_ref`, `struck`, `supported`, the defeat entries'
// snapshots), which the performer fills once `subjects` is final.
//
// Destruction releases the fields in the reverse of their order (the effect
// extras first, the user snapshot last): the members below are declared in
// field order.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/string.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/suborder.h"
#include "tlib/skill_record.h"

namespace tavrin::data {
struct item_t;
}

namespace tavrin::Interface {
struct warp_t;
}

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::act {

template <std::int32_t N>
class show_log_t;
class scatter_t;
class erase_actors_t;
class shake_so;
class show_hp_t;
template <std::int32_t N>
class shows_so;
class actor_condition_so;
template <std::int32_t N>
class discard_object_t;
class update_marker_t;
class touch_ladar_so;
class erase_actor_t;
class change_aura_so;
struct aura_t;

using log_text_t = basic_string_t<char16_t>;

// One unit the act defeated.
struct defeat_entry_t {
    defeat_entry_t() = default;
    // From a subject: late when `late` is set or when either of its chained
    // results (its knock-back, its pile-up) exists.
    defeat_entry_t(const subject_t& subject, bool late);
    // From a unit a knock-back moved: no snapshot, no defeat kind, late.
    explicit defeat_entry_t(const crash_record_t& record);
    // From the acting user: not late; shares the user's killer handle.
    explicit defeat_entry_t(const user_t& user);

    // The subject's or the user's snapshot; null for a pushed unit.
    const unit_t* snapshot = nullptr;
    gameid::UNIT_ID id = 0;
    std::int32_t record_id = 0;
    const info::unitinf_t* record = nullptr;
    cell_rect to_cell{};
    std::uint32_t sides = 0;
    std::int32_t state = 0;
    // 2 names the killer in the defeat text, above 2 and below 2 two
    // other texts.
    std::int32_t cause = 0;
    std::int32_t defeat_kind = 0;
    // The unit was pushed or pushed another unit.
    bool involved = false;
    // Only the user's own entry holds one.
    std::shared_ptr<unit_t> killer;
};

// The user's approach, presented by the move sequence.
struct move_info_t {
    struct cell_t {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    gameid::UNIT_ID user = 0;
    float distance = 0.0f;
    cell_t first;
    cell_t second;
    cell_t third;
    std::shared_ptr<void> handle;
    // 0.01 or less: no jump.
    float height = 0.0f;
    float speed = 0.0f;
    // At most 1.0.
    double ratio = 0.0;
    // How the user ends its move: 0 placed on the third cell, 3 erased after
    // the sound "ef093", any other value erased at once.
    std::int32_t count = 0;
    std::uint8_t flag = 0;
    basic_string_t<char16_t> text;
};

// Whether an act drops its framing camera: a user on the player's side (or
// with bit 0x02 of its enemy-side byte, or a skill with bit 0x04 of byte
// 82), a skill with bit 0x02 or 0x04 of byte 86, and a player that answers
// its status query for 29.
bool drops_camera(std::uint32_t user_sides, const info::skillinf_t& skill, bool player_29);

// What became of an object a base-row skill threw: kind 0 landed, 1 spent
// on a target, 2 no room to land, 3 broken (with its message).
struct throw_record_t {
    std::int32_t serial = 0;
    float distance = 0.0f;
    tavrin::horizontal_t<std::int32_t> aim{};
    tavrin::horizontal_t<std::int32_t> drop{};
    tavrin::horizontal_t<std::int32_t> final_cell{};
    std::shared_ptr<void> shot;
    float shape_1 = 0.0f;
    float shape_2 = 0.0f;
    double ratio = 1.0;
    std::int32_t kind = 0;
    std::uint8_t has128 = 0;
    std::u16string message;
};

class action_t : public busiable_t {
public:
    // What the creator hands over besides the unit and the skill.
    struct creation_t {
        std::int32_t speaker = 0;
        std::uint8_t flag = 0;
        // Empty: the act has no warp.
        std::shared_ptr<void> warp_info;
        // The battle system's value the warp record takes.
        std::int32_t warp_value = 0;
        std::uint8_t options = 0;
        std::int32_t value = 0;
        // Given to the user snapshot.
        bool creator_flag = false;
        bool passive_flag = false;
    };

    // The first step of construction reads the battle system of `unit`
    // (its player, its kept act counter, its live companions); a unit
    // without a system gives player 0, an unset player cell, serial 0 and
    // no valets.
    action_t(const tavrin::battle::unit::unit_t& unit, const info::skillinf_t& skill,
             const creation_t& creation);
    ~action_t() override;

    // Runs the action performer through the battle's hook; nothing without
    // a system or a filled hook.
    void perform(stage_t& stage) override;
    // Whether the act reaches several targets.
    bool is_multi_target() const { return subjects.size() > 1; }
    // Appends `suborder` to `suborders` (taken over, the caller's left null);
    // a null pointer changes nothing.
    void push_suborder(suborder_ptr&& suborder) {
        if (suborder != nullptr) {
            suborders.push_back(std::move(suborder));
        }
    }

    // Inserts `suborder` before every other suborder (taken over, the
    // caller's left null); a null pointer changes nothing.
    void push_suborder_front(suborder_ptr&& suborder) {
        if (suborder != nullptr) {
            suborders.insert(suborders.begin(), std::move(suborder));
        }
    }

    // Fills `defeats` (the performer's step): the defeated subjects, the
    // defeated pushed units that are not subjects, then the defeated user.
    void build_defeats();

    // ---- Log-line pushers: each appends one line to `suborders` and
    // returns it. The moved forms leave the caller's text empty; the shared
    // forms raise its count. The serial is the kept act counter's value now.
    show_log_t<0>* add_show_log0(log_text_t&& text);
    show_log_t<1>* add_show_log1_moved(log_text_t&& text);
    show_log_t<3>* add_show_log3(const log_text_t& text);
    show_log_t<3>* add_show_log3_moved(log_text_t&& text);
    show_log_t<4>* add_show_log4(const log_text_t& text);
    show_log_t<4>* add_show_log4_moved(log_text_t&& text);
    show_log_t<5>* add_show_log5_moved(log_text_t&& text);
    show_log_t<6>* add_show_log6_moved(log_text_t&& text);
    show_log_t<7>* add_show_log7_moved(log_text_t&& text);
    show_log_t<8>* add_show_log8(const log_text_t& text);
    show_log_t<8>* add_show_log8_moved(log_text_t&& text);

    // ---- Suborder pushers (battle/presentation/act/action_pushers.cpp): each appends
    // one suborder to `suborders` and returns it. Lists and held objects
    // passed by move are taken over (the caller's are left empty).

    // Erases the actors of `units` at the impact.
    erase_actors_t* add_erase_actors(std::vector<gameid::UNIT_ID>&& units);
    // Erases one actor; `held` is shared and released first; `late` moves
    // the erase to the follow.
    erase_actors_t* add_erase_actor(gameid::UNIT_ID unit, const std::shared_ptr<void>& held,
                                    std::uint8_t late);
    shake_so* add_shake(double strength, double duration, std::uint8_t at_anchor, double lead);
    // The HP gauges of `unit`'s role (its ally byte); its snapshot part is
    // default-built.
    show_hp_t* add_show_hp(const tavrin::battle::unit::unit_t& unit, double hp, double hp_max,
                           std::int32_t value, std::uint8_t at_zero);
    shows_so<3>* add_shows(
        std::vector<std::pair<gameid::UNIT_ID, std::weak_ptr<std::int32_t>>>&& entries,
        std::uint8_t hold_in, std::uint8_t hold_out, std::int32_t mode);
    actor_condition_so* add_actor_condition(gameid::UNIT_ID unit, std::vector<std::int32_t>&& added,
                                            std::vector<std::int32_t>&& removed,
                                            std::uint8_t at_finish);
    discard_object_t<4>* add_discard_object4(std::shared_ptr<void>&& object);
    discard_object_t<6>* add_discard_object6(std::shared_ptr<void>&& object);
    discard_object_t<7>* add_discard_object7(std::shared_ptr<void>&& object);
    // Refreshes every marker at the impact: the mode flag set, `request`,
    // bit 0 of second_flags as the refresh of the whole floor. The first
    // flag byte is not read.
    update_marker_t* add_update_marker(gameid::UNIT_ID request, std::uint8_t first_flags,
                                       std::uint8_t second_flags);

    // Touches the radar at `cells` (cell values, taken over). Always
    // appended, even for an empty list.
    touch_ladar_so* add_touch_ladar_so(std::vector<std::int32_t>&& cells);
    // Erases `unit`'s actor at the impact at once (no fade, not late).
    erase_actor_t* push_erase_actor(gameid::UNIT_ID unit);
    // Changes `unit`'s aura to a copy of `aura` with `flag`.
    change_aura_so* add_change_aura_so(gameid::UNIT_ID unit, const aura_t& aura, std::uint8_t flag);

    // ---- Bytes of the skill record and action fields the display reads.

    // The skill's display flags (byte 83 of the skill record): 0x20 shows
    // results at start, 0x40 halfway to follow, 0x80 three quarters.
    std::uint8_t display_flags() const { return skill.u8_at(83); }
    // The rules' name for result_grade.
    std::int32_t& outcome() { return result_grade; }
    std::int32_t outcome() const { return result_grade; }
    // The battle's kept values (the act counter); null without a system.
    battle_globals_t* globals() const { return globals_; }

    // ---- Fields, in order.

    state_t* system = nullptr;
    gameid::UNIT_ID player_id = 0;
    cell_rect player_cell = kUnsetRect;
    const cell_rect* player_cell_ref = &player_cell;
    std::uint64_t serial = 0;
    info::skillinf_t skill{};
    std::int32_t value = 0;
    // Bit 0: voice kinds 12 and 13 at impact; bit 1: kinds 33 and 34 at
    // all_end, and result is not clamped to finish.
    std::uint8_t options = 0;
    user_t user;
    std::vector<subject_t> subjects;
    std::map<gameid::UNIT_ID, pre_unit_t> movers;
    std::vector<subject_t*> struck;
    std::vector<subject_t*> supported;
    std::vector<defeat_entry_t> defeats;
    std::int32_t speaker = 0;
    std::vector<gameid::UNIT_ID> valets;
    std::map<gameid::UNIT_ID, unit_t> others;
    std::shared_ptr<tavrin::Interface::warp_t> warp;
    std::int32_t motion_id = 0;
    cell_rect aim{};
    std::unique_ptr<move_info_t> move_info;
    std::unique_ptr<scatter_t> scatter;
    // 1 a rule action ran without hitting, 2 one hit, 3 the special outcome.
    std::int32_t result_grade = 0;
    std::uint8_t flag = 0;
    std::vector<suborder_ptr> suborders;
    double extra_hold = 0.0;
    std::map<gameid::UNIT_ID, cell_rect> marked;
    std::unique_ptr<std::vector<std::int32_t>> preloads;
    std::uint8_t spare = 0;
    std::uint8_t camera = 1;
    std::uint8_t mark_at_user = 0;
    std::unique_ptr<std::vector<std::int32_t>> popups;
    // The cells handed to the effect parts (0x80000000 an unset
    // coordinate).
    std::vector<tavrin::horizontal_t<std::int32_t>> effect_extras;
    std::int32_t motion_serial = 0;

    // ---- Set by the rules for the display and the rules' own records.

    // The result list is shown for every subject.
    std::uint8_t result_display = 0;
    // Non-zero when the act is on the player's side; a subject whose party
    // byte differs from it in being zero shows its result list.
    std::uint8_t side_flag = 0;
    // HP pops at the user's footprints instead of the subject's.
    std::uint8_t position_flag = 0;
    // Bit 0: pops at `cell` instead of `to_cell`.
    std::uint8_t position_byte = 0;
    // The skill is of the kind whose numbers pop flagged.
    bool flagged_kind = false;
    // The units whose reflection was logged, the event codes, the unit
    // kinds that appeared (made on first use), the cells of the use's range.
    std::set<gameid::UNIT_ID> reflection_logged;
    // An attack of the act was reflected.
    bool reflected = false;
    std::vector<std::int32_t> event_codes;
    std::unique_ptr<std::vector<std::int32_t>> appeared_kinds;
    std::vector<std::pair<std::int32_t, std::int32_t>> area_cells;
    // The user's facing changed during the act (user.direction holds it).
    std::uint8_t facing_changed = 0;
    // The items the act consumed (made on first use), in order.
    std::unique_ptr<std::vector<std::shared_ptr<data::item_t>>> consumed_items;
    // The thrown object's fate; null without one.
    std::unique_ptr<throw_record_t> throw_record;
    // The user's own result as the act records it: the result word (set
    // when the act presents the user's result), the recorded state, and the
    // snapshot of the first target taken while the word is set.
    std::int32_t user_result_word = 0;
    std::int32_t user_result_state = 0;
    std::shared_ptr<unit_t> lead_target;
    // The serials of the units this act defeated; a serial's first
    // insertion reports its defeat, later falls in the same act do not.
    std::set<std::uint32_t> defeated_serials;
    // The ids of the bag items the act used up, in order.
    std::vector<std::int32_t> used_item_ids;

    // ---- Written by the act execution.

    // The act's presentation skill id (the shown row's word 8, or its id).
    std::int32_t shown_skill_id = 0;
    // The act's rectangle and the cells it covers.
    cell_rect act_rect{};
    std::vector<tavrin::horizontal_t<std::int32_t>> act_cells;
    // 0 none, 1 an action applies globally, 2 a global action took effect,
    // 3 a target was hit with a special result.
    std::int32_t global_state = 0;
    // The act was given its target by the caller.
    std::uint8_t given_target = 0;
    // The world position of a user with ally bit 4 (unset otherwise).
    double world_x = __builtin_nan("");
    double world_z = __builtin_nan("");
    // Set when the act is itself a follow-up of another act.
    std::uint8_t follow_up = 0;
    // Per subject index: the spared mark set by skills that mark what they
    // spare.
    std::vector<std::uint8_t> spared_marks;

private:
    template <std::int32_t N>
    show_log_t<N>* append_log(std::unique_ptr<show_log_t<N>> line);
    template <class T>
    T* append_suborder(std::unique_ptr<T> suborder);

    battle_globals_t* globals_ = nullptr;
};

// The act action in shared form, its count in the same block: the
// constructor above with `unit`, `skill` and a creation record of the
// speaker `value`, the flag (`marker` non-null), the warp handle (a strong
// copy held for the construction only), `options` (read when non-null) and
// `*extra` as the creation value (0 for null).
std::shared_ptr<action_t> make_act_action(const tavrin::battle::unit::unit_t& unit,
                                          std::int32_t value, const void* marker,
                                          const std::shared_ptr<void>& warp_info,
                                          const info::skillinf_t& skill,
                                          const std::uint8_t* options, const std::int32_t* extra);

// Discard suborders of the two early moments; the handle is moved in (the
// caller's is left empty).
std::unique_ptr<discard_object_t<3>> make_discard_object3(std::shared_ptr<void>&& object);
std::unique_ptr<discard_object_t<2>> make_discard_object2(std::shared_ptr<void>&& object);

// The act's move information with the given fields and count 0.
std::unique_ptr<move_info_t> make_move_info(gameid::UNIT_ID user, float distance,
                                            move_info_t::cell_t first, move_info_t::cell_t second,
                                            move_info_t::cell_t third, std::shared_ptr<void> handle,
                                            float height, float speed, double ratio,
                                            std::uint8_t flag);
// The same with the third cell repeating the second and the given count.
std::unique_ptr<move_info_t> make_move_info_counted(gameid::UNIT_ID user, float distance,
                                                    move_info_t::cell_t first,
                                                    move_info_t::cell_t second, std::int32_t count,
                                                    std::shared_ptr<void> handle, float height,
                                                    float speed, double ratio, std::uint8_t flag);
// Replaces the act's move information; the old record is destroyed.
void set_move_info(action_t& act, std::unique_ptr<move_info_t>&& info);

// A heap copy of the identity part of a unit snapshot, every field copied.
std::unique_ptr<detail::pre_unit_t> copy_pre_unit(const detail::pre_unit_t& snapshot);
// Turns `copy` into the shared pointer `slot` holds, releasing what it held.
void set_pre_unit(std::shared_ptr<detail::pre_unit_t>& slot,
                  std::unique_ptr<detail::pre_unit_t>&& copy);

}  // namespace tavrin::battle::act
