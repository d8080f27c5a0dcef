/*
 * Carries out what follows when a struck unit splits or summons others, and clears the enemies off
 * the battle. The split and summon paths share one course: park the target, find a free cell per
 * record, spawn there, then mark the target's subject and queue the erase of its actor. A spawn
 * token is handed both to the new units and to that erase, which ties them together. The sweeps
 * stop early while a boss lives; otherwise they queue the removal of kind-4 objects and enemies
 * and drop what the enemies carry. One sweep writes into an act, the other into a plain order
 * list.
 */
#include "battle/rules/logic/action/phase/hit_reactions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/string.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/dead_orders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/defeat/defeat_resolution.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using cell_t = horizontal_t<std::int32_t>;

constexpr std::int32_t split_text = 170;
constexpr std::int32_t split_many_text = 163;
constexpr std::int32_t summon_text = 113;
constexpr double hp_marker_limit = 99999.0;

gameid::UNIT_ID reaction_serial(const unit::unit_t& unit) {
    return static_cast<gameid::UNIT_ID>(unit.serial);
}

// Parks the target's footprint at the origin while new cells are searched,
// so that the target does not block them. Restored by the guard however the
// reaction ends: a spawn that throws must not leave the target parked.
class parked_footprint_t {
public:
    explicit parked_footprint_t(unit::unit_t& target) : target_(target), saved_(target.footprint) {
        // The parked rectangle keeps the target's size, so just its position changes while the
        // search runs.
        target_.footprint = {0, 0, target_.size, target_.size};
    }
    ~parked_footprint_t() { target_.footprint = saved_; }
    // Copying is barred because a second guard would write the saved footprint back a second time,
    // possibly over a later move.
    parked_footprint_t(const parked_footprint_t&) = delete;
    parked_footprint_t& operator=(const parked_footprint_t&) = delete;

    // Searches must start from this rectangle, because the target's own footprint reads as the
    // parked one while the guard lives.
    const cell_rect_t& saved() const { return saved_; }

private:
    unit::unit_t& target_;
    cell_rect_t saved_;
};

// What every reaction shares: the target, its subject, the search facing
// and the spawn token tying the new actors to the target's removal.
struct hit_reaction_t {
    act::action_t& act;
    // An index and not a reference, since make_reaction_unit appends to the subject list and may
    // move its elements.
    std::size_t subject;
    unit::unit_t& target;
    std::int32_t facing;
    std::shared_ptr<std::int32_t> token = std::make_shared<std::int32_t>(0);
};

std::int32_t search_facing(const unit::unit_t& target) {
    // The direction opposite to the target's facing: 6 gives 10 % 8 = 2. The unsigned arithmetic
    // keeps the result in 0 to 7 even for a negative facing, so -1 gives 3.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(target.dir) + 4u) % 8u);
}

// A free cell for `record` next to `origin` (common step 3).
free_cell_t free_cell_for(state_t& system, cell_t origin, std::int32_t facing,
                          const info::unitinf_t& record) {
    return free_cell_near(origin, facing, system, record.kind(), record.footprint(), record.id());
}

// Steps 4 to 8 for one record at `cell`; null when the spawn made nothing.
std::shared_ptr<unit::unit_t> make_reaction_unit(hit_reaction_t& r, const info::unitinf_t& record,
                                                 cell_t cell, actor_node_t* chain) {
    // The target's battle state must not be null; the public functions check it before they get
    // here.
    state_t& system = *r.target.system;
    // The two bits of the target's foe byte are passed on, so the new unit is spawned with the
    // same two traits, as well as the target's facing and level.
    const bool stacked = (r.target.side.foe & 0x02) != 0;
    const bool mutant = (r.target.side.foe & 0x04) != 0;
    spawned_unit_t made = system.spawn_unit(&record, cell, r.target.dir, 0, r.target.level(),
                                            stacked, mutant, false, r.token, 0, 0);
    if (made.unit == nullptr) {
        return nullptr;
    }
    unit::unit_t& fresh = *made.unit;
    // Copied before the test of the group list below, which would otherwise miss the groups taken
    // over from the target.
    unit::copy_passive_groups(fresh, r.target);
    // Taken by value before the append, which may move the subjects. The new unit's subject gets
    // the same hit level as the target's.
    const std::int32_t grade = r.act.subjects[r.subject].hit();
    r.act.subjects.emplace_back(fresh);
    r.act.subjects.back().hit() = grade;
    // The condition order is queued just for a unit that ended up with some passive group.
    if (fresh.passive_groups() != nullptr && !fresh.passive_group_list().empty()) {
        push_actor_condition_so(r.act, fresh, 0);
    }
    system.spawned.push_back(made.unit);
    if (chain != nullptr) {
        *chain = made.chain;
    }
    return made.unit;
}

// The maximum a split unit's HP is capped by: 1.0 for a current record with
// bit 0x40 of byte 69, else the unit's plain maximum.
double split_maximum(const unit::unit_t& fresh) {
    // Tests the record the unit has now, so a null record falls through to the plain maximum.
    if (fresh.record != nullptr && (fresh.record->flags_b() & 0x40) != 0) {
        return 1.0;
    }
    // The qualified call runs unit_t's own max_hp, even where a derived class overrides it.
    return fresh.unit::unit_t::max_hp();
}

void set_split_hp(unit::unit_t& fresh, double hp) {
    // The second argument is true when the HP reaches or passes the maximum. With a maximum of 1.0
    // and 40 HP it is true, though the HP is handed on as 40.
    fresh.set_hp(hp, split_maximum(fresh) <= hp);
}

// Step 9's mark and the target's erase.
void mark_and_erase(hit_reaction_t& r) {
    r.act.subjects[r.subject].state = act_marker;
    act::erase_actors_t* erase = r.act.add_erase_actor(reaction_serial(r.target), r.token, 1);
    // The call can answer null, in which case there is no erase order to give a size to.
    if (erase != nullptr) {
        erase->vanish_size = r.target.size;
    }
}

void add_unit_line(act::action_t& act, std::int32_t key, const unit::unit_t& named) {
    bttext::message_t message(bttext::plain_text(key, 0));
    // The unit's name must be filled in before the text is read out for the log.
    replace_unit_tag(message, named);
    act.add_show_log4(act::log_text_t(message.text()));
}

void add_sound(act::action_t& act, std::u16string name, float volume) {
    auto sound = std::make_unique<act::sound_so>();
    sound->se_key = basic_string_t<char16_t>(name);
    sound->volume = volume;
    sound->at_anchor = true;
    act.push_suborder(std::move(sound));
}

}  // namespace

double reaction_shake_strength(std::int32_t size) {
    // Sizes 1 and 2 give 0.5, size 3 and above give 1.0.
    return 0.5 + 0.5 * std::clamp(static_cast<double>(size) - 2.0, 0.0, 1.0);
}

float summon_sound_volume(std::int32_t size) {
    // Size 1 gives 0.75, size 2 gives 0.875, size 3 and above give 1.0.
    return static_cast<float>(0.75 +
                              0.25 * std::clamp((static_cast<double>(size) - 1.0) * 0.5, 0.0, 1.0));
}

std::u16string summon_sound_name(std::int32_t sound) {
    char text[16];
    // Pads to three digits, so 7 gives "sc007". The longest 32-bit value takes 11 characters,
    // which with the prefix and the terminator still fits in 16.
    std::snprintf(text, sizeof text, "sc%03d", sound);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Replaces the target with one new unit that takes over its HP. Answers false, with no erase
// queued and no log line, when there is no battle state, the subject index is out of range, no
// cell is free or the spawn makes nothing.
bool split_unit(act::action_t& act, std::size_t subject, unit::unit_t& target,
                const info::unitinf_t& record) {
    if (target.system == nullptr || subject >= act.subjects.size()) {
        return false;
    }
    hit_reaction_t r{act, subject, target, search_facing(target)};
    // Read from the target before the spawn. The floor of 1.0 means the new unit does not start at
    // zero HP when the blow emptied the target.
    const double h = std::max(1.0, target.raw_hp());
    std::shared_ptr<unit::unit_t> fresh;
    {
        // The guard lives in its own block so that the footprint is back in place before the
        // failure test and the orders that follow.
        parked_footprint_t parked(target);
        const cell_t origin{parked.saved().x0, parked.saved().y0};
        const free_cell_t free = free_cell_for(*target.system, origin, r.facing, record);
        if (free.found) {
            fresh = make_reaction_unit(r, record, free.cell, nullptr);
        }
    }
    if (fresh == nullptr) {
        return false;
    }
    // Has to precede the HP display, which reads the HP and the pinch state back from the unit.
    set_split_hp(*fresh, h);
    act.add_show_hp(*fresh, fresh->raw_hp(), fresh->max_hp(), fresh->is_pinch() ? 1 : 0, 1);
    mark_and_erase(r);
    add_unit_line(act, split_text, *fresh);
    return true;
}

// Replaces the target with one unit per usable record and answers how many were made. Null
// records, records without a free cell and failed spawns are skipped without stopping the rest.
std::size_t split_into_units(act::action_t& act, std::size_t subject, unit::unit_t& target,
                             std::span<const info::unitinf_t* const> records) {
    if (target.system == nullptr || subject >= act.subjects.size()) {
        return 0;
    }
    hit_reaction_t r{act, subject, target, search_facing(target)};
    const double h = std::max(1.0, target.raw_hp());
    // Half the target's HP, with halves rounded up: 7 gives floor(4.0) = 4, 10 gives floor(5.5) =
    // 5, and 1 stays 1. The share does not depend on how many records there are.
    const double each = std::max(1.0, std::floor((h + 1.0) * 0.5));
    std::size_t made = 0;
    std::int32_t largest = 0;
    {
        parked_footprint_t parked(target);
        const cell_t origin{parked.saved().x0, parked.saved().y0};
        for (const info::unitinf_t* record : records) {
            if (record == nullptr) {
                continue;
            }
            const free_cell_t free = free_cell_for(*target.system, origin, r.facing, *record);
            if (!free.found) {
                continue;
            }
            std::shared_ptr<unit::unit_t> fresh =
                make_reaction_unit(r, *record, free.cell, nullptr);
            if (fresh == nullptr) {
                continue;
            }
            set_split_hp(*fresh, each);
            act.add_show_hp(*fresh, fresh->raw_hp(), fresh->max_hp(), fresh->is_pinch() ? 1 : 0, 1);
            // Counts units that were really made, so a large record that found no room causes no
            // shake or sound.
            largest = std::max(largest, record->footprint());
            ++made;
        }
    }
    // With nothing made the target must stay, so this returns before its erase is queued.
    if (made == 0) {
        return 0;
    }
    mark_and_erase(r);
    // This line names the target, while the one-unit split names the new unit.
    add_unit_line(act, split_many_text, target);
    if (largest > 1) {
        const double s = reaction_shake_strength(largest);
        act.add_shake(s, s, 0, 0.0);
        add_sound(act, u"sc165", 1.0f);
    }
    return made;
}

// Spawns the requested units around the target, which keeps its own place, and answers how many
// were made. Zero leaves the act without any of the target's orders below.
std::size_t summon_units(act::action_t& act, std::size_t subject, unit::unit_t& target,
                         const summon_request_t& request) {
    if (target.system == nullptr || subject >= act.subjects.size() || request.records.empty()) {
        return 0;
    }
    state_t& system = *target.system;
    hit_reaction_t r{act, subject, target, search_facing(target)};
    std::size_t made = 0;
    {
        parked_footprint_t parked(target);
        const cell_rect_t old = parked.saved();
        cell_t anchor{old.x0, old.y0};
        const info::unitinf_t* first = request.records.front();
        const std::int32_t big = target.size;
        // A first unit as large as the target, or a null first record, searches from the target's
        // old origin. A smaller one could start from several places within the target, so the best
        // of them is chosen.
        if (first != nullptr && first->footprint() < big) {
            // The position of the footprint whose free neighbour lies nearest
            // the old footprint, then the user (smallest triple; the first in
            // scan order on ties).
            const std::int32_t s = first->footprint();
            const cell_rect_t user_rect = act.user.cell;
            std::optional<std::array<std::int32_t, 3>> best;
            // The start positions are those where the smaller footprint fits inside the old one:
            // size 1 in size 3 gives 3 x 3 = 9, size 2 in size 3 gives 2 x 2 = 4.
            for (std::int32_t y = old.y0; y <= old.y0 + big - s; ++y) {
                for (std::int32_t x = old.x0; x <= old.x0 + big - s; ++x) {
                    const free_cell_t c = free_cell_for(system, {x, y}, r.facing, *first);
                    if (!c.found) {
                        continue;
                    }
                    const cell_rect_t q{c.cell.x, c.cell.y, c.cell.x + s, c.cell.y + s};
                    const std::array<std::int32_t, 3> triple{
                        footprint_distance(old, q), footprint_distance(user_rect, q),
                        footprint_corner_distance(user_rect, q)};
                    // Arrays compare from the first element on, so {1, 5, 9} beats {2, 0, 0}:
                    // distance to the target outweighs both distances to the user.
                    if (!best || triple < *best) {
                        best = triple;
                        // Keeps the start position, not the free cell it led to; the loop below
                        // repeats the search from here.
                        anchor = {x, y};
                    }
                }
            }
        }
        for (const info::unitinf_t* record : request.records) {
            if (record == nullptr) {
                continue;
            }
            const free_cell_t free = free_cell_for(system, anchor, r.facing, *record);
            if (!free.found) {
                continue;
            }
            // Filled in by make_reaction_unit and needed further down, when the reduced HP is
            // queued with the unit.
            actor_node_t chain;
            std::shared_ptr<unit::unit_t> fresh = make_reaction_unit(r, *record, free.cell, &chain);
            if (fresh == nullptr) {
                continue;
            }
            // A ratio of 1 or more leaves the HP as the spawn set it, and nothing is queued for
            // it.
            if (request.ratio < 1.0) {
                const double m = fresh->max_hp();
                // A maximum of 200 at ratio 0.25 gives 50, and 3 at 0.1 is lifted from 0.3 to 1. A
                // maximum of 99999 or more is kept whole, whatever the ratio.
                const double hp = m >= hp_marker_limit ? m : std::max(1.0, m * request.ratio);
                // An enemy takes the HP through its change record, other units directly.
                if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(fresh.get())) {
                    enemy->change().hp = hp;
                } else {
                    fresh->put_hp(hp, false, m);
                }
                system.queue_npc_footer(fresh.get(), chain);
            }
            // Once, after the first unit made, the anchor moves along the search facing by that
            // unit's size less one: two cells for size 3, none for size 1. Later searches then
            // start from its far side.
            if (made == 0 && record->footprint() > 1 && r.facing <= 7) {
                const cell_t step = stratum::direction_offset(r.facing);
                anchor.x += step.x * (record->footprint() - 1);
                anchor.y += step.y * (record->footprint() - 1);
            }
            ++made;
        }
    }
    if (made == 0) {
        return 0;
    }
    // The target's actor shown again under the token: at once when it is
    // idle, else when the act reaches it.
    Interface::interface_t* facade = system.interface_view;
    if (facade != nullptr &&
        !facade->is_actor_busy(static_cast<Interface::unit_t>(target.serial))) {
        system.show_unit_actor(target, r.token);
    } else {
        std::vector<std::pair<gameid::UNIT_ID, std::weak_ptr<std::int32_t>>> entries;
        // The entry keeps a weak handle, so a waiting show does not by itself keep the token
        // alive.
        entries.emplace_back(reaction_serial(target), r.token);
        act.add_shows(std::move(entries), 0, 0, 0);
    }
    mark_and_erase(r);
    add_unit_line(act, summon_text, target);
    // A one-cell target causes no shake; size 2 shakes at 0.5 and size 3 at 1.0.
    if (target.size > 1) {
        const double s = reaction_shake_strength(target.size);
        act.add_shake(s, s, 0, 0.0);
    }
    // A sound number of 0 means silence. The volume follows the target's size, not that of the
    // summoned units.
    if (request.sound != 0) {
        add_sound(act, summon_sound_name(request.sound), summon_sound_volume(target.size));
    }
    return made;
}

// Looks for a unit with foe bit 0x02 and at least 1 HP, so one at 0.5 counts as fallen. A unit
// whose original record has bit 0x04 of byte 75 is passed over; one without such a record is not.
bool has_live_boss(const state_t& system) {
    for (const auto& [serial, held] : system.units) {
        if (held == nullptr || (held->side.foe & 0x02) == 0) {
            continue;
        }
        if (held->origin_record != nullptr && (held->origin_record->u8_at(75) & 0x04) != 0) {
            continue;
        }
        if (held->raw_hp() >= 1.0) {
            return true;
        }
    }
    return false;
}

namespace {

// The floor objects whose record kind is 4, in list order.
std::vector<lower_ptr> kind4_objects(state_t& system) {
    std::vector<lower_ptr> found;
    if (system.lowers == nullptr) {
        return found;
    }
    for (const lower_list_t::entry_t& entry : system.lowers->entries()) {
        if (entry.object != nullptr && entry.object->record != nullptr &&
            entry.object->record->kind() == 4) {
            // Handles are collected instead of acting on the entries at once, so a caller may
            // erase from the floor list while it goes through the result.
            found.push_back(entry.object);
        }
    }
    return found;
}

gameid::UNIT_ID reaction_serial_of(const unit::lower_t& object) {
    return static_cast<gameid::UNIT_ID>(object.serial);
}

// An enemy carrying items gives them up and each is dropped (drop kind 5),
// its presentation going to the act or, without one, to the orders keyed
// on the enemy.
void drop_swept_items(state_t& system, unit::unit_t& enemy, act::action_t* act,
                      act::order_list_t* orders) {
    // Only enemies carry items that the sweep drops, so another kind of unit is left as it is.
    auto* carrier = dynamic_cast<unit::enemy_unit_t*>(&enemy);
    if (carrier == nullptr) {
        return;
    }
    std::deque<data::item_t> items = carrier->take_carried_items();
    if (items.empty()) {
        return;
    }
    // One of `act` and `orders` must be given; with a null act the order list is dereferenced
    // here.
    const drop_handler_t on_drop =
        act != nullptr ? make_drop_suborder_handler(system, *act)
                       : make_drop_order_handler(system, *orders, reaction_serial(enemy));
    for (const data::item_t& item : items) {
        drop_item(system, enemy, item, drop_mode_carried, on_drop);
    }
}

// The enemies (foe byte not 0) in serial order, held while the sweep runs.
std::vector<state_t::unit_ptr> swept_enemies(const state_t& system) {
    std::vector<state_t::unit_ptr> enemies;
    for (const auto& [serial, held] : system.units) {
        if (held != nullptr && held->side.foe != 0) {
            // Copying the handles lets the order sweep erase units from the battle's map without
            // disturbing its own loop.
            enemies.push_back(held);
        }
    }
    return enemies;
}

// A null `keys` is passed when the sweep goes ahead, a list when a living boss stops it. The hook
// is optional, and without it nothing happens.
void process_reservations(state_t& system, const std::vector<std::uint32_t>* keys,
                          act::action_t* act, act::order_list_t* orders) {
    battle_hooks_t* hooks = system.hooks();
    if (hooks != nullptr && hooks->process_reservations) {
        hooks->process_reservations(system, keys, act, orders);
    }
}

}  // namespace

// Sweeps the enemies as part of an act. While a boss lives, just the reservations for the act's
// units are processed and the field stays as it is.
void sweep_enemies_in_act(state_t& system, act::action_t& act,
                          const std::vector<std::uint32_t>& act_units,
                          const sweep_handler_t& per_unit) {
    // 1.
    if (has_live_boss(system)) {
        process_reservations(system, &act_units, &act, nullptr);
        return;
    }
    // 2.
    process_reservations(system, nullptr, &act, nullptr);
    std::vector<lower_ptr> traps = kind4_objects(system);
    if (!traps.empty()) {
        std::vector<std::shared_ptr<void>> held;
        for (const lower_ptr& object : traps) {
            system.lowers->erase_by_serial(object->serial);
            // The handle goes into the suborder, which keeps the object alive after its removal
            // from the floor list.
            held.push_back(object);
        }
        act.push_suborder(std::make_unique<act::discard_objects_t<4>>(std::move(held)));
    }
    // 3.
    for (const state_t::unit_ptr& enemy : swept_enemies(system)) {
        const auto id = reaction_serial(*enemy);
        auto found = act.others.find(id);
        // An enemy the act already lists among its others keeps that entry; a new one is built
        // from the unit only when there is none.
        if (found == act.others.end()) {
            found = act.others.emplace(id, act::unit_t(*enemy)).first;
        }
        found->second.state = act_marker;
        act.push_suborder(
            std::make_unique<act::dead_to_hide_like_so>(id, enemy->record_id(), std::uint8_t{1}));
        // Called with the entry already marked and the hide order queued, but before the enemy's
        // items are dropped.
        if (per_unit) {
            per_unit(found->second, *enemy);
        }
        drop_swept_items(system, *enemy, &act, nullptr);
    }
    // 4.
    battle_hooks_t* hooks = system.hooks();
    if (hooks != nullptr && hooks->push_show_dark_so) {
        hooks->push_show_dark_so(system, act);
    }
}

// The counterpart for use outside an act: presentation goes to the order list, and the enemies are
// taken out of the battle's units here and now.
void sweep_enemies_orders(state_t& system, act::order_list_t& orders, unit::unit_t* unit,
                          double time) {
    // 1.
    if (has_live_boss(system)) {
        std::vector<std::uint32_t> keys;
        // A null unit gives an empty list, which is not the same as the null list passed when the
        // sweep goes ahead.
        if (unit != nullptr) {
            keys.push_back(unit->serial);
        }
        process_reservations(system, &keys, nullptr, &orders);
        return;
    }
    // 2.
    process_reservations(system, nullptr, nullptr, &orders);
    for (const lower_ptr& object : kind4_objects(system)) {
        orders.push_back(act::make_del_unit_actor_unkeyed(reaction_serial_of(*object)));
    }
    state_t::unit_ptr holder;
    for (const state_t::unit_ptr& enemy : swept_enemies(system)) {
        // The first enemy in serial order with this group becomes the holder and stays so. With
        // serials 3, 5 and 8 and the group on 5, enemy 3 gets the order keyed on itself, while 5
        // and 8 get the form that also names the holder.
        if (holder == nullptr && enemy->has_group(0x24000028)) {
            holder = enemy;
        }
        // The enemy is still held by the copied list, so it can be read below after leaving the
        // map.
        system.units.erase(enemy->serial);
        const auto id = reaction_serial(*enemy);
        std::shared_ptr<act::dead_to_hide_like_t> order;
        if (holder == nullptr) {
            order = std::make_shared<act::dead_to_hide_like_t>(id, std::vector<gameid::UNIT_ID>{},
                                                               1, id, enemy->record_id(), 1, time);
        } else {
            order = std::make_shared<act::dead_to_hide_like_t>(
                gameid::UNIT_ID{0}, std::vector<gameid::UNIT_ID>{id, reaction_serial(*holder)}, 2,
                id, enemy->record_id(), 1, time);
        }
        orders.push_back(std::move(order));
        drop_swept_items(system, *enemy, nullptr, &orders);
    }
    // 3.
    battle_hooks_t* hooks = system.hooks();
    // Queued when a holder was found. Its handle outlives the erase above, so its serial can still
    // be read.
    if (holder != nullptr && hooks != nullptr && hooks->push_show_dark) {
        hooks->push_show_dark(system, orders, static_cast<std::int32_t>(holder->serial), true);
    }
}

}  // namespace tavrin::battle::logic
