// The suborder pushers of the act action (declared in action.h).

#include <cmath>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::act {

// The list becomes the sole owner and the caller gets a plain pointer, through which it can still
// set fields that the pusher left at their defaults. The pointer is good for as long as the list
// keeps the suborder; the caller must not delete it.
template <class T>
T* action_t::append_suborder(std::unique_ptr<T> suborder) {
    // Read before the move, which leaves `suborder` null.
    T* raw = suborder.get();
    // When the list cannot grow the suborder is destroyed with its owner and
    // the list is unchanged.
    suborders.push_back(std::move(suborder));
    return raw;
}

// Takes over the caller's list for erases at the impact without smoke. `held` stays null, so the
// erases wait for no release.
erase_actors_t* action_t::add_erase_actors(std::vector<gameid::UNIT_ID>&& units) {
    auto suborder = std::make_unique<erase_actors_t>();
    suborder->units = std::move(units);
    // A moved-from vector is valid but its content is unspecified; the clear guarantees that the
    // caller gets it back empty.
    units.clear();
    suborder->late = false;
    suborder->vanish_size = 0;
    return append_suborder(std::move(suborder));
}

// The one-unit form. `held` is copied, so the caller keeps its own reference, and
// erase_actors_t::perform later gives up only the suborder's. A nonzero `late` moves both the
// release and the erase from the impact to the follow.
erase_actors_t* action_t::add_erase_actor(gameid::UNIT_ID unit, const std::shared_ptr<void>& held,
                                          std::uint8_t late) {
    auto suborder = std::make_unique<erase_actors_t>();
    suborder->units.push_back(unit);
    suborder->held = held;
    suborder->late = late != 0;
    suborder->vanish_size = 0;
    return append_suborder(std::move(suborder));
}

// Strength, duration and lead are stored as given, with no range check here; any nonzero
// `at_anchor` counts as true.
shake_so* action_t::add_shake(double strength, double duration, std::uint8_t at_anchor,
                              double lead) {
    auto suborder = std::make_unique<shake_so>();
    suborder->strength = strength;
    suborder->duration = duration;
    suborder->at_anchor = at_anchor != 0;
    suborder->lead = lead;
    return append_suborder(std::move(suborder));
}

// Only the side and the serial are read from the unit, at the time of the call. The HP figures
// come from the caller, so a later change of the unit's HP does not alter what was recorded.
show_hp_t* action_t::add_show_hp(const tavrin::battle::unit::unit_t& unit, double hp, double hp_max,
                                 std::int32_t value, std::uint8_t at_zero) {
    auto suborder = std::make_unique<show_hp_t>();
    suborder->role = unit.side.ally;
    suborder->valet = static_cast<gameid::UNIT_ID>(unit.serial);
    suborder->hp = hp;
    suborder->hp_max = hp_max;
    suborder->value = value;
    suborder->at_zero = at_zero != 0;
    return append_suborder(std::move(suborder));
}

// The tokens are weak, so a waiting suborder keeps none of them alive. The caller's list is empty
// afterwards.
shows_so<3>* action_t::add_shows(
    std::vector<std::pair<gameid::UNIT_ID, std::weak_ptr<std::int32_t>>>&& entries,
    std::uint8_t hold_in, std::uint8_t hold_out, std::int32_t mode) {
    auto suborder = std::make_unique<shows_so<3>>();
    suborder->entries = std::move(entries);
    entries.clear();
    suborder->hold_in = hold_in != 0;
    suborder->hold_out = hold_out != 0;
    suborder->mode = mode;
    return append_suborder(std::move(suborder));
}

// Both lists are taken over and the caller's are left empty. `at_finish` is the caller's choice,
// while `at_end` is always false for suborders made here.
actor_condition_so* action_t::add_actor_condition(gameid::UNIT_ID unit,
                                                  std::vector<std::int32_t>&& added,
                                                  std::vector<std::int32_t>&& removed,
                                                  std::uint8_t at_finish) {
    auto suborder = std::make_unique<actor_condition_so>();
    suborder->unit = unit;
    suborder->at_finish = at_finish != 0;
    suborder->at_end = false;
    suborder->added = std::move(added);
    suborder->removed = std::move(removed);
    added.clear();
    removed.clear();
    return append_suborder(std::move(suborder));
}

// The object is passed on as an rvalue, so the constructor can take over the caller's reference
// instead of adding one. The pushers for 6 and 7 work alike and differ only in the type they
// append.
discard_object_t<4>* action_t::add_discard_object4(std::shared_ptr<void>&& object) {
    return append_suborder(std::make_unique<discard_object_t<4>>(std::move(object)));
}

discard_object_t<6>* action_t::add_discard_object6(std::shared_ptr<void>&& object) {
    return append_suborder(std::make_unique<discard_object_t<6>>(std::move(object)));
}

discard_object_t<7>* action_t::add_discard_object7(std::shared_ptr<void>&& object) {
    return append_suborder(std::make_unique<discard_object_t<7>>(std::move(object)));
}

// The unnamed byte is ignored, and of `second_flags` only bit 0 counts: 0x03 refreshes all, 0x02
// does not.
update_marker_t* action_t::add_update_marker(gameid::UNIT_ID request, std::uint8_t,
                                             std::uint8_t second_flags) {
    auto suborder = std::make_unique<update_marker_t>();
    suborder->set_mode = true;
    suborder->request = request;
    suborder->refresh_all = (second_flags & 0x01u) != 0;
    // NaN compares unequal to everything, itself included, so a test for this value needs
    // std::isnan and not ==.
    suborder->delay = std::nan("");
    return append_suborder(std::move(suborder));
}

// The cells are neither sorted nor checked here; the caller supplies them as ascending cell
// indices.
touch_ladar_so* action_t::add_touch_ladar_so(std::vector<std::int32_t>&& cells) {
    auto suborder = std::make_unique<touch_ladar_so>();
    suborder->cells = std::move(cells);
    cells.clear();
    return append_suborder(std::move(suborder));
}

// A fade_time of 0.0 sends erase_actor_t::perform down its immediate branch, so no fade and no
// token are made.
erase_actor_t* action_t::push_erase_actor(gameid::UNIT_ID unit) {
    auto suborder = std::make_unique<erase_actor_t>();
    suborder->unit = unit;
    suborder->fade_time = 0.0;
    suborder->late = false;
    return append_suborder(std::move(suborder));
}

// The aura is copied into the suborder, so the caller's own may change or go away afterwards.
change_aura_so* action_t::add_change_aura_so(gameid::UNIT_ID unit, const aura_t& aura,
                                             std::uint8_t flag) {
    auto suborder = std::make_unique<change_aura_so>();
    suborder->unit = unit;
    suborder->aura = aura;
    suborder->flag = flag != 0;
    return append_suborder(std::move(suborder));
}

// Gathers the optional inputs in one creation record before the act is built. Null `options` or
// `extra` count as 0: with null `options` and `extra` pointing at 5, the record holds options 0
// and value 5. `marker` is only tested for null and never read through.
std::shared_ptr<action_t> make_act_action(const tavrin::battle::unit::unit_t& unit,
                                          std::int32_t value, const void* marker,
                                          const std::shared_ptr<void>& warp_info,
                                          const info::skillinf_t& skill,
                                          const std::uint8_t* options, const std::int32_t* extra) {
    action_t::creation_t creation;
    creation.speaker = value;
    creation.flag = marker != nullptr ? 1 : 0;
    {
        // Held for the construction only: the caller's count is as before
        // once the act exists.
        const std::shared_ptr<void> held = warp_info;
        creation.warp_info = held;
        creation.options = options != nullptr ? *options : 0;
        creation.value = extra != nullptr ? *extra : 0;
        auto act = std::make_shared<action_t>(unit, skill, creation);
        // Drops the record's reference once the constructor has run; `held` follows at the end of
        // the block. A reference that the act took for itself is not affected.
        creation.warp_info.reset();
        return act;
    }
}

// Unlike the add_discard_object pushers, this and the next function append nothing: the caller
// owns the result and decides where it goes.
std::unique_ptr<discard_object_t<3>> make_discard_object3(std::shared_ptr<void>&& object) {
    return std::make_unique<discard_object_t<3>>(std::move(object));
}

std::unique_ptr<discard_object_t<2>> make_discard_object2(std::shared_ptr<void>&& object) {
    return std::make_unique<discard_object_t<2>>(std::move(object));
}

// `handle` comes by value and is moved on, so a caller that passes an rvalue adds no reference.
// The count starts at 0; make_move_info_counted replaces it.
std::unique_ptr<move_info_t> make_move_info(gameid::UNIT_ID user, float distance,
                                            move_info_t::cell_t first, move_info_t::cell_t second,
                                            move_info_t::cell_t third, std::shared_ptr<void> handle,
                                            float height, float speed, double ratio,
                                            std::uint8_t flag) {
    auto info = std::make_unique<move_info_t>();
    info->user = user;
    info->distance = distance;
    info->first = first;
    info->second = second;
    info->third = third;
    info->handle = std::move(handle);
    info->height = height;
    info->speed = speed;
    info->ratio = ratio;
    info->count = 0;
    info->flag = flag;
    return info;
}

std::unique_ptr<move_info_t> make_move_info_counted(gameid::UNIT_ID user, float distance,
                                                    move_info_t::cell_t first,
                                                    move_info_t::cell_t second, std::int32_t count,
                                                    std::shared_ptr<void> handle, float height,
                                                    float speed, double ratio, std::uint8_t flag) {
    // The counted form has no third cell of its own, so the second is repeated: cells A and B are
    // stored as A, B, B.
    auto info = make_move_info(user, distance, first, second, second, std::move(handle), height,
                               speed, ratio, flag);
    info->count = count;
    return info;
}

// Replaces the info the act had before; a null `info` leaves the act without one.
void set_move_info(action_t& act, std::unique_ptr<move_info_t>&& info) {
    act.move_info = std::move(info);
}

// Makes a separate object, so later assignments to the snapshot's fields do not reach the copy.
std::unique_ptr<detail::pre_unit_t> copy_pre_unit(const detail::pre_unit_t& snapshot) {
    return std::make_unique<detail::pre_unit_t>(snapshot);
}

// Ownership passes from the unique pointer to a new shared one. Others that share the slot's
// former object keep that object and do not see the new one; a null `copy` empties the slot.
void set_pre_unit(std::shared_ptr<detail::pre_unit_t>& slot,
                  std::unique_ptr<detail::pre_unit_t>&& copy) {
    slot = std::shared_ptr<detail::pre_unit_t>(std::move(copy));
}

}  // namespace tavrin::battle::act
