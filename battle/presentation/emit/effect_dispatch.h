#pragma once

// The effect-result dispatcher: a unit's passive groups (its status
// conditions, ids 0x24xxxxxx) went from one sorted list to another; the
// dispatcher carries out the rule consequences of the difference (a
// transformation with its HP rules, the player's double, the release of a
// hug partner) and reports every consequence the player must see through a
// bundle of ten handlers, in a fixed order. It records nothing itself: the
// bundles of battle/presentation/emit/effect_reports.h turn the reports into top-level
// orders or act suborders.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "base/string.h"
#include "battle/presentation/act/status_orders.h"

namespace tavrin::battle::unit {
class bogey_unit_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// The moment of an act at which a condition line shows: -4 to -1 the log
// channels 0 to 3, 0 the caller's default (channel 4 when that is 0 too),
// 1 to 4 the channels 5 to 8, 5 no line; other values channel 4.
using CL_TIMING = std::int32_t;

// Sorted ascending, without duplicates.
using group_list_t = std::vector<std::int32_t>;
using excluded_groups_t = std::set<std::int32_t>;
using text_t = basic_string_t<char16_t>;

// The groups the dispatcher reads.
inline constexpr std::int32_t group_hold = 0x24000001;
inline constexpr std::int32_t group_icon = 0x24000004;
inline constexpr std::int32_t group_sight = 0x24000006;
inline constexpr std::int32_t group_hug = 0x24000007;
inline constexpr std::int32_t group_fast = 0x24000008;
inline constexpr std::int32_t group_item_levels = 0x24000014;
inline constexpr std::int32_t group_transform = 0x24000011;
inline constexpr std::int32_t group_f_form = 0x24000012;
inline constexpr std::int32_t group_disguise = 0x24000019;
inline constexpr std::int32_t group_release = 0x24000028;
inline constexpr std::int32_t group_stop_line = 0x2400002d;
inline constexpr std::int32_t group_double = 0x24000032;
inline constexpr std::int32_t group_shrink = 0x24000035;
inline constexpr std::int32_t group_status_line = 0x24000037;
// New lists holding these keep the matching aspect of a transformation
// quiet: 0x24800001 the transform group, 0x24800002 the F form, 0x24800003
// the shrink group.
inline constexpr std::int32_t guard_transform = 0x24800001;
inline constexpr std::int32_t guard_f_form = 0x24800002;
inline constexpr std::int32_t guard_shrink = 0x24800003;

// The consequence handlers, called in this order of slots when their
// consequence occurs. A slot left empty is a caller's mistake: a debug
// build asserts, other builds skip it (an empty on_release answers false).
struct effect_handlers_t {
    // A group ended that has a text and is not excluded.
    std::function<void(const text_t& text, CL_TIMING timing, bool flag)> on_ended_text;
    // A transformation: the shape id, the two scales, the F form, whether
    // the change was guarded (quiet), the marker and the footer.
    std::function<void(std::int32_t shape, float scale_b, float scale_a, bool form, bool guarded,
                       std::int32_t marker, const act::footer_value_t& footer)>
        on_shape;
    // The sight group gained (true) or lost.
    std::function<void(bool now_held)> on_sight_group;
    // The hug group lost (the released partner, true) or gained (the
    // partner, false).
    std::function<void(unit::unit_t& partner, bool ended)> on_hug;
    // The terrain presence changed after a transformation.
    std::function<void(bool present)> on_aura;
    // The release group lost; true skips the double, transformation, sight
    // and message steps.
    std::function<bool()> on_release;
    // The double group of the player's character changed: the new double,
    // the presentation its spawn queued and the dismissed double (each may
    // be empty).
    std::function<void(std::shared_ptr<unit::bogey_unit_t>&& new_double,
                       std::shared_ptr<void>&& token,
                       std::shared_ptr<unit::bogey_unit_t>&& old_double)>
        on_double;
    // A status line of the unit.
    std::function<void(const text_t& text)> on_message;
    // A condition icon switched (kind 2 or 4).
    std::function<void(std::int32_t kind, bool on)> on_passive;
    // The disguise group gained (true) or lost.
    std::function<void(bool now_held)> on_condition_display;
};

// The unit's passive groups as a sorted list of distinct group ids.
group_list_t group_list_of(const unit::unit_t& unit);

// Whether a sorted list holds `group`.
bool holds_group(const group_list_t& groups, std::int32_t group);

// The text of a condition that ended, with the moment and flag its line
// takes; an empty text for groups without one.
struct ended_text_t {
    text_t text;
    CL_TIMING timing = 0;
    bool flag = false;
};
ended_text_t ended_group_text(const unit::unit_t& unit, std::int32_t group,
                              std::uint8_t key_offset);

// The condition icons that switched between two lists: {2, bit 22} when
// bit 22 of the lists' flag words differs, then {4, bit 23}. A list's word
// is the OR of its groups' condition flag words (record byte 75 bit 0), or
// else that of group 0x24000004 alone when the list holds it.
struct icon_change_t {
    std::int32_t kind = 0;
    bool on = false;

    friend bool operator==(const icon_change_t&, const icon_change_t&) = default;
};
std::vector<icon_change_t> passive_icon_changes(const unit::unit_t& unit, const group_list_t& old,
                                                const group_list_t& now);

// The dispatch, in order: the release check, the double, the
// transformation, the sight group, the messages (not for the player's
// character), the hug, the icons and the ended texts. `excluded` groups
// get no ended text; `key_offset` picks the text of the hug's end (159 +
// offset); `ended_variant` 1 picks text 21 for the end of the status line.
void dispatch_effect_result(unit::unit_t& unit, const group_list_t& old_groups,
                            const group_list_t& new_groups, const excluded_groups_t& excluded,
                            std::uint8_t key_offset, std::int32_t ended_variant,
                            const effect_handlers_t& handlers);

}  // namespace tavrin::battle::logic
