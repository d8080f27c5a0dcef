/*
 * Settles what follows when a unit is defeated: it changes the battle and game state and hands
 * each result to a handler slot, so presentation stays outside. resolve_defeat drives the rest. A
 * normal unit passes through kill record, experience, youriki, money, DP, drops, floor reward and
 * death conditions in that order, while a unit whose record carries bit 0x02 at offset 0x46 takes
 * a short path with one weighted drop. The unit's side bits, the cause and record bits decide
 * which steps run. Random draws come from generators kept in the battle and dungeon state, so
 * adding or reordering a draw changes later results.
 */
#include "battle/rules/logic/action/defeat/defeat_resolution.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "base/driver/driver.h"
#include "base/math/random.h"
#include "battle/presentation/emit/condition_presentation.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/common/saturate.h"
#include "gamedata/party/youriki.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/fld_lookup.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// The death motion ("DEAD") of the motion table.
constexpr std::int32_t death_motion = 7;
constexpr std::int32_t revive_mark_kind = 131;
// The three game variables that receive the place and direction of a defeat in step 3 of
// resolve_defeat.
constexpr std::size_t death_x_variable = 19;
constexpr std::size_t death_y_variable = 20;
constexpr std::size_t death_direction_variable = 21;
constexpr std::size_t money_variable = 3;
constexpr std::int32_t money_cap_cell = 9;
constexpr std::int32_t money_cap_default = 99999999;
// distribute_exp reads this cell for the valets' share too, when the killer has ally bit 0x02; it
// is the share of whichever side made the kill. The two cells after it apply when the other side,
// or nobody, made it.
constexpr std::int32_t player_share_cell = 21;
constexpr std::int32_t player_other_share_cell = 22;
constexpr std::int32_t valet_other_share_cell = 23;
constexpr std::int32_t reserve_share_cell = 24;
constexpr std::int32_t player_level_cap_cell = 6;
constexpr std::int32_t youriki_repeat_cell = 197;
constexpr std::int32_t reward_drop_chance_cell = 162;
constexpr std::int32_t reward_drop_weight_cell = 163;
constexpr std::int32_t stage_09_exp_cell = 165;
constexpr std::int32_t stage_0a_exp_cell = 166;
constexpr std::int32_t stage_08 = 0x25100008;
constexpr std::int32_t stage_09 = 0x25100009;
constexpr std::int32_t stage_0a = 0x2510000A;

// Calls a handler slot; an empty slot is the caller's mistake.
template <class Slot, class... Args>
void report(const Slot& slot, Args&&... args) {
    // With assertions compiled out, an empty slot is skipped and the state changes around the
    // report still happen.
    assert(static_cast<bool>(slot) && "defeat handler slot left empty");
    if (slot) {
        slot(std::forward<Args>(args)...);
    }
}

// Without a difficulty record no rule flag is set, so defeat_exp does not switch experience off.
std::uint8_t rule_flags(const state_t& system) {
    return system.difficulty != nullptr ? system.difficulty->rule_flags() : 0u;
}

// A null record reads as a clear bit, so a negated test such as !record_bit(...) passes for a unit
// without a record.
bool record_bit(const info::unitinf_t* record, std::size_t offset, std::uint8_t bit) {
    return record != nullptr && (record->u8_at(offset) & bit) != 0;
}

// The stage (dungeon) id of the current floor; 0 without a floor record.
std::int32_t stage_id(const state_t& system) {
    const info::floorinf_t* record =
        system.floor_state != nullptr ? system.floor_state->record : nullptr;
    return record != nullptr ? record->stage_id() : 0;
}

// Half the extent is added to the low edge, rounded down: x0 = 4 and x1 = 7 give 4 + 3 / 2 = 5.
horizontal_t<std::int32_t> centre_cell(const h_rect_t<std::int32_t>& rect) {
    return {rect.x0 + (rect.x1 - rect.x0) / 2, rect.y0 + (rect.y1 - rect.y0) / 2};
}

// Row-major index: on a floor 40 wide, cell x = 3, y = 2 gives 2 * 40 + 3 = 83. Without a floor
// state the width is 0 and the result is just x.
std::int32_t cell_index_of(const state_t& system, horizontal_t<std::int32_t> cell) {
    const std::int32_t width = system.floor_state != nullptr ? system.floor_state->width : 0;
    return cell.y * width + cell.x;
}

// int(factor x a), at least 1, or 0 when factor x a is not above 0; the
// product saturates at the 32-bit range.
std::int32_t exp_share(double factor, double amount) {
    const double product = factor * amount;
    // Written as a negated comparison so that a NaN product also returns 0.
    if (!(product > 0.0)) {
        return 0;
    }
    // 0.5 x 7 = 3.5 becomes 3, and 0.5 x 1 = 0.5 truncates to 0 and is raised to 1, so a positive
    // share is never lost to rounding.
    return std::max(1, data::saturate_to_int32(tdl::truncate_to<std::int64_t>(product)));
}

std::int32_t level_table_rows() {
    // A null begin() means there is no table, and 0 rows tells defeat_exp to leave the row bonus
    // out.
    info::level_table_t& table = info::tables().level;
    return table.begin() != nullptr ? static_cast<std::int32_t>(table.size()) : 0;
}

double level_row_bonus(std::int32_t row) {
    const info::levelinf_t* record = fld::record_at(info::tables().level, row);
    return record != nullptr ? record->experience_bonus() : 0.0;
}

// The signed youriki byte of a defeated unit record: bytes 84 and 85 lie
// past the 76-byte unit record, so a record gives the default 1, as no
// record does.
// Mended: the bytes past the record are not read.
std::int32_t youriki_value(const unit::unit_t& defeated, std::int32_t decision) {
    (void)decision;
    (void)defeated;
    return 1;
}

}  // namespace

// ---- The battle's decisions.

bool last_of_its_group(state_t& system, const unit::unit_t& unit) {
    // Units without the valet bit on their ally side never count as the last of a group, and leave
    // kill_set untouched.
    if ((unit.side.ally & unit::side_t::ally_valet) == 0) {
        return false;
    }
    // A group is the record id rounded down to ten: ids 1230 to 1239 all belong to group 1230.
    const std::int32_t group = unit.record_id() / 10 * 10;
    for (const auto& [serial, other] : system.units) {
        // The unit asked about is skipped by address, so the answer is the same whether or not it
        // still counts as alive.
        if (other == nullptr || other.get() == &unit || !other->is_alive()) {
            continue;
        }
        if (other->record_id() / 10 * 10 == group) {
            return false;
        }
    }
    // A true answer also enters the group in the kill set, so this is not a pure question: call it
    // only where the defeat really counts.
    system.kill_set.insert(group);
    return true;
}

// Decides whether a valet may gain youriki from this defeat: 0 for no gain, 1 for a usual enemy, 2
// for one with foe bit 0x04 or ally bits 0x0C. A missing record, record bit 0x04 at offset 0x49 or
// an amount already at the limit gives 0.
std::int32_t youriki_decision(state_t& system, gameid::RACE_ID valet_id,
                              const unit::unit_t& defeated, std::int32_t mode) {
    (void)mode;
    game_link_t* game = system.game();
    if (game == nullptr || valet_id == 0) {
        return 0;
    }
    const data::valet_record_t* valet = game->valet_record(valet_id);
    const info::unitinf_t* record = info::find_unitinf(valet_id);
    if (valet == nullptr || record == nullptr || (record->u8_at(0x49) & 0x04) != 0) {
        return 0;
    }
    // Adding 0 is the way to read the valet's present amount; it is compared with the limit and
    // nothing is gained here.
    if (game->add_valet_youriki(valet_id, 0) >= data::valet_youriki_limit()) {
        return 0;
    }
    const bool special = (defeated.side.foe & 0x04) != 0 || (defeated.side.ally & 0x0C) != 0;
    return special ? 2 : 1;
}

// A negative configured amount counts as 0, which resolve_defeat takes as nothing to report.
std::int32_t dp_gain(state_t& system, std::int32_t config_id) {
    return std::max(0, system.scaled_config_amount(config_id));
}

// ---- Experience.

double defeat_exp(state_t& system, const unit::unit_t& defeated) {
    // 1.
    if ((rule_flags(system) & info::difficultyinf_t::no_experience) != 0) {
        return 0.0;
    }
    // Base experience and halvings come from the origin record, while the level compared below is
    // the unit's own current one.
    const info::unitinf_t* initial = defeated.origin_record;
    if (initial == nullptr) {
        return 0.0;
    }
    // 2.
    const double base = static_cast<double>(initial->experience());
    const std::int32_t halvings = initial->experience_halving();
    // 3.
    std::int32_t reference = 0;
    // The reference level is the floor's level plus an offset looked up by that level, from table
    // b for foe bit 0x02 and from table a otherwise. Without a floor record it stays 0, and the
    // difference is the unit's whole level.
    if (const info::floorinf_t* floor = system.floor_record()) {
        reference = floor->level();
        if (system.difficulty != nullptr) {
            const info::bound_table_t table = (defeated.side.foe & 0x02) != 0
                                                  ? system.difficulty->bound_table_b()
                                                  : system.difficulty->bound_table_a();
            reference += info::bounded_value_at(reference, table, 0);
        }
    }
    // Taken in 64 bits so that the subtraction cannot overflow.
    const std::int64_t diff = static_cast<std::int64_t>(defeated.level()) - reference;
    // 4.
    if (std::isnan(base)) {
        // A NaN must leave here, because std::max(v, 1.0) further down would return it unchanged.
        return 0.0;
    }
    // 5.
    double v = 0.0;
    // Only a unit at least 2 levels above the reference earns the level bonus. Base 100 with a
    // difference of 5 gives 5 * 100 * 0.04 + 100 = 120 plus the bonus of row 5, rounded up.
    if (diff > 1) {
        // Mended: an empty level table has no row to add; the L term is dropped.
        const std::int32_t rows = level_table_rows();
        // The row stops at the table's last one: with 10 rows, a difference of 12 reads row 9.
        const double bonus =
            rows > 0
                ? level_row_bonus(static_cast<std::int32_t>(std::min<std::int64_t>(diff, rows - 1)))
                : 0.0;
        v = std::ceil(static_cast<double>(diff) * base * 0.04 + base + bonus);
    } else {
        // At or below the threshold the level no longer matters: base 30 gives 31 for a difference
        // of 1 as well as of -20.
        v = std::fabs(base) + 1.0;
    }
    // 6.
    if (halvings > 0) {
        // ldexp(1.0, n) is 2 to the power n, so 31 with 2 halvings becomes 31 / 4 = 7.75, which is
        // floored to 7 below.
        v = v / std::ldexp(1.0, halvings);
    }
    // 7.
    if (base < 0.0) {
        v = -v;
    }
    // The lower bound keeps heavy halving from wiping out the reward: base 0 gives 1, one halving
    // makes it 0.5, and this line returns it to 1.
    v = std::floor(std::max(v, 1.0));
    // 8.
    const std::int32_t floor = stage_id(system);
    // Stages 08 and 09 share one factor cell. It is applied after the floor, so the result may
    // have a fraction; exp_share truncates it once the shares are taken.
    if (v > 0.0 && (floor == stage_08 || floor == stage_09)) {
        v *= config::get_double(stage_09_exp_cell, 1.0);
    } else if (v > 0.0 && floor == stage_0a) {
        v *= config::get_double(stage_0a_exp_cell, 1.0);
    }
    return v;
}

double exp_bonus_factor(state_t& system, const unit::unit_t* player) {
    // Kept as built: no bonus source defines this factor, so it stays 1.0.
    (void)system;
    (void)player;
    return 1.0;
}

// Reports the gain first, then adds it, and reports a level-up only if the level really changed.
// `first` is shared by all grants of one defeat: the first level-up report sees true, later ones
// false.
void grant_player_exp(state_t& system, unit::player_unit_t& player, const unit::unit_t& defeated,
                      std::int32_t amount, const defeat_handlers_t& handlers, bool& first) {
    (void)system;
    if (amount <= 0) {
        return;
    }
    const std::int32_t old_level = player.level();
    report(handlers.on_exp, player, defeated, amount);
    const std::int32_t cap = config::get_int(player_level_cap_cell, 100);
    // A player already at the cap still gets the experience report above, but nothing is added.
    if (old_level >= cap) {
        return;
    }
    const info::level_result_t result = player.add_exp(amount);
    if (player.level() == old_level) {
        return;
    }
    if (player.level() >= cap) {
        player.normalize_exp(0);
    }
    report(handlers.on_level, player, defeated, result, old_level, first);
    first = false;
}

// Same order as grant_player_exp, but the cap is the valet's own, and reaching it also passes the
// valet's saved record to record_best_exp.
void grant_valet_exp(state_t& system, unit::valet_unit_t& valet, const unit::unit_t& defeated,
                     std::int32_t amount, const defeat_handlers_t& handlers, bool& first) {
    if (amount <= 0) {
        return;
    }
    const std::int32_t old_level = valet.level();
    report(handlers.on_exp, valet, defeated, amount);
    const std::int32_t cap = valet.max_level();
    if (old_level >= cap) {
        return;
    }
    const info::level_result_t result = valet.add_exp(amount);
    if (valet.level() == old_level) {
        return;
    }
    if (valet.level() >= cap) {
        // Done before the best value is recorded and the level-up reported, so both follow the
        // adjusted experience.
        valet.normalize_exp(0);
        if (game_link_t* game = system.game()) {
            if (const data::valet_record_t* record = game->valet_record(valet.valet_id())) {
                game->record_best_exp(*record);
            }
        }
    }
    report(handlers.on_level, valet, defeated, result, old_level, first);
    first = false;
}

void distribute_exp(state_t& system, unit::unit_t* killer, const unit::unit_t& defeated,
                    const defeat_handlers_t& handlers, double amount) {
    // 1.
    const double factor =
        system.difficulty != nullptr ? static_cast<double>(system.difficulty->factor(2)) : 1.0;
    const double a = amount * factor;
    // Zero, negative and NaN amounts all stop here, before any unit is visited.
    if (!(a > 0.0)) {
        return;
    }
    // 2.
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    // A player with less than 1 raw HP counts as fallen and gets nothing: 0.5 is not enough. The
    // valets below are still served.
    const bool player_counts = player != nullptr && player->raw_hp() >= 1.0;
    // 3.
    std::int32_t player_share = 0;
    std::int32_t valet_share = 0;
    std::int32_t reserve_share = 0;
    // Without foe bits 0x02 and 0x04 each group gets a configured fraction: 100 at the fallback
    // 0.5 gives 50. The killer's ally bits choose the cells, and a null killer reads as neither
    // side.
    if ((defeated.side.foe & 0x06) == 0) {
        const std::uint8_t killer_ally = killer != nullptr ? killer->side.ally : 0;
        player_share = exp_share(
            config::get_double(
                (killer_ally & 0x01) != 0 ? player_share_cell : player_other_share_cell, 0.5),
            a);
        valet_share = exp_share(
            config::get_double(
                (killer_ally & 0x02) != 0 ? player_share_cell : valet_other_share_cell, 0.5),
            a);
        reserve_share = exp_share(config::get_double(reserve_share_cell, 0.5), a);
    } else {
        // For a unit with foe bit 0x02 or 0x04 nothing is divided: player, valets and reserves
        // each get the full amount.
        player_share = valet_share = reserve_share = exp_share(1.0, a);
    }
    bool first = true;
    // 4.
    if (player_counts) {
        grant_player_exp(system, *player, defeated, player_share, handlers, first);
    }
    // 5.
    game_link_t* game = system.game();
    // The player's grant is already done at this point; only the valets need the game link.
    if (game == nullptr) {
        return;
    }
    for (const std::int32_t id : game->valet_ids()) {
        const data::valet_record_t* record = game->valet_record(id);
        // Only valets whose command word is 0 take part, on the floor or in reserve.
        if (record == nullptr || record->command != 0) {
            continue;
        }
        std::shared_ptr<unit::valet_unit_t> on_floor;
        if (const state_t::unit_ptr member = system.find_member(id, false)) {
            on_floor = std::dynamic_pointer_cast<unit::valet_unit_t>(member);
        }
        // A valet present on the floor is raised through its live unit, with reports. Any other is
        // raised in its saved record below, and no handler is called for it.
        if (on_floor != nullptr) {
            grant_valet_exp(system, *on_floor, defeated, valet_share, handlers, first);
            continue;
        }
        const std::int32_t cap = game->valet_max_level();
        if (record->level.level >= cap) {
            continue;
        }
        // Mended: the sums are taken in 64 bits and the gain saturates.
        const std::int64_t stored = record->level.experience;
        // A reserve valet may climb by the valet share, but not past its best recorded experience
        // plus the reserve share. With 100 stored, a valet share of 50, a best of 120 and a
        // reserve share of 10, reach is min(150, 130) = 130 and the gain 30.
        const std::int64_t reach =
            std::min<std::int64_t>(static_cast<std::int64_t>(valet_share) + stored,
                                   static_cast<std::int64_t>(game->best_exp(id)) + reserve_share);
        // When the best value lies so low that reach does not exceed what is stored, the valet
        // still gains 1.
        const std::int32_t gain = std::max(1, data::saturate_to_int32(reach - stored));
        data::valet_record_t* changed = game->valet_record_for_change(id);
        if (changed == nullptr) {
            continue;
        }
        changed->level.add_exp(gain, cap);
        if (changed->level.level >= cap) {
            changed->level.clamp_exp(false);
        }
        // Recorded after the gain and the clamp, so that it sees the new experience; the next
        // defeat's reach is measured from this best value.
        game->record_best_exp(*changed);
    }
}

// ---- Youriki and money.

void grant_valet_youriki(state_t& system, const unit::unit_t& defeated, std::int32_t mode,
                         const defeat_handlers_t& handlers) {
    game_link_t* game = system.game();
    if (game == nullptr) {
        return;
    }
    const bool boss = (defeated.side.foe & 0x02) != 0;
    // A unit with foe bit 0x02 pays all eligible valets, not just the active ones, but only if at
    // least one is active.
    if (boss && game->active_valet_ids().empty()) {
        return;
    }
    // How many times the decision is made per valet; 0 or less means no gain at all.
    const std::int32_t repeat = config::get_int(youriki_repeat_cell, 1);
    // The passes are summed and then reported and added once: with a repeat of 3 and a value of 1
    // each, there is one report of 3. All passes test the same stored amount, because nothing is
    // added until the loop ends.
    auto gain = [&](gameid::RACE_ID id) {
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < repeat; ++i) {
            const std::int32_t decision = youriki_decision(system, id, defeated, mode);
            if (decision <= 0) {
                continue;
            }
            const std::int32_t value = youriki_value(defeated, decision);
            if (value >= 1) {
                sum += value;
            }
        }
        if (sum > 0) {
            const std::int32_t amount = data::saturate_to_int32(sum);
            // The report precedes the addition, so a handler that looks up the valet's amount
            // still finds the old one.
            report(handlers.on_youriki, id, defeated, amount);
            game->add_valet_youriki(id, amount);
        }
    };
    if (boss) {
        for (const std::int32_t id : game->valet_ids()) {
            const info::unitinf_t* record = info::find_unitinf(id);
            // youriki_decision answers 0 for this bit as well, so the skip only saves the passes.
            if (record != nullptr && (record->u8_at(0x49) & 0x04) != 0) {
                continue;
            }
            gain(id);
        }
        return;
    }
    for (const std::int32_t id : game->active_valet_ids()) {
        gain(id);
    }
}

// Moves the enemy's money to the player's purse; a unit that is not an enemy_unit_t pays nothing.
void grant_money(state_t& system, unit::unit_t& defeated, const defeat_handlers_t& handlers) {
    auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&defeated);
    game_link_t* game = system.game();
    if (enemy == nullptr || game == nullptr) {
        return;
    }
    const std::int32_t amount = enemy->take_all_money();
    if (amount <= 0) {
        return;
    }
    // A negative stored balance is counted as 0.
    const std::int64_t current = std::max(0, game->int_value(money_variable));
    // Mended: the sum is taken in 64 bits and held at the cap.
    const std::int64_t cap = config::get_int(money_cap_cell, money_cap_default);
    // With a cap of 99999999, a balance of 99999900 and 500 taken, the new balance is 99999999 and
    // the report says 99; the rest is lost, as it has already been taken from the enemy.
    const std::int64_t next = std::min(current + amount, cap);
    // A balance at or above the cap is left as it is, neither lowered nor reported.
    if (next - current > 0) {
        game->set_int_value(money_variable, data::saturate_to_int32(next));
        report(handlers.on_money, defeated, data::saturate_to_int32(next - current));
    }
}

// ---- Drops.

bool drop_item(state_t& system, unit::unit_t& unit, const data::item_t& entry,
               std::int32_t drop_mode, const drop_handler_t& on_drop) {
    // An entry without a unit record cannot be placed. False means that on_drop was not called.
    if (entry.info == nullptr) {
        return false;
    }
    const horizontal_t<std::int32_t> start{unit.footprint.x0, unit.footprint.y0};
    const free_cell_t landing =
        free_cell_near(start, unit.dir, system, entry.info->kind(), 1, entry.id);
    // This counter is shared between the placed item and the handler, which receives it as an
    // untyped pointer and can keep it alive without knowing what it holds.
    auto counter = std::make_shared<std::int32_t>(0);
    const placed_lower_t placed = system.add_floor_item(
        entry.info, landing.found ? landing.cell : start, drop_mode, entry, counter);
    // Only an object that really is a floor item is presented; any other result ends without a
    // report.
    auto item = std::dynamic_pointer_cast<unit::litem_t>(placed.object);
    if (item == nullptr) {
        return false;
    }
    const std::shared_ptr<driver::has_push_t> handle = placed.chain;
    report(on_drop, unit, item, handle, std::shared_ptr<void>(std::move(counter)));
    return true;
}

namespace {

void drop_carried(state_t& system, unit::unit_t& defeated, const drop_handler_t& on_drop) {
    auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&defeated);
    if (enemy == nullptr) {
        return;
    }
    for (const data::item_t& entry : enemy->take_carried_items()) {
        // Entries with id 0 are empty slots.
        if (entry.id != 0) {
            drop_item(system, defeated, entry, drop_mode_carried, on_drop);
        }
    }
}

double bonus_drop_chance(const state_t& system) {
    if (system.difficulty == nullptr) {
        return 0.0;
    }
    const info::stage_column_t column = info::stage_column_of(stage_id(system));
    return static_cast<double>(system.difficulty->enemy_item_chance(column));
}

// Adds a reward to the dungeon record instead of dropping an item. A fixed reward for the unit's
// origin id comes first; only if there is none is a roll made, and a nonzero roll is turned into a
// count. An unset hook reads as 0.
void append_floor_reward(state_t& system, unit::unit_t& defeated) {
    game_link_t* game = system.game();
    battle_hooks_t* hooks = system.hooks();
    if (game == nullptr || hooks == nullptr) {
        return;
    }
    const bool special = (defeated.side.foe & 0x04) != 0 || (defeated.side.ally & 0x0C) != 0;
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    // The reward is tied to the cell at the player's centre, and to the defeated unit's only when
    // there is no player.
    const std::int32_t cell = cell_index_of(
        system, centre_cell(player != nullptr ? player->footprint : defeated.footprint));
    const std::int32_t initial_id =
        defeated.origin_record != nullptr ? defeated.origin_record->id() : 0;
    const std::int32_t id = hooks->reward_id ? hooks->reward_id(system, initial_id, special) : 0;
    if (id != 0) {
        data::add_reward(game->dungeon2_for_change(), id, cell);
        return;
    }
    const std::int32_t roll = hooks->reward_roll ? hooks->reward_roll(system, special, 0) : 0;
    if (roll == 0) {
        return;
    }
    const std::int32_t count = hooks->reward_count ? hooks->reward_count(system, roll) : 0;
    if (count > 0) {
        data::add_counted_reward(game->dungeon(), game->dungeon2_for_change(), count, cell);
    }
}

// The chance and the choice of item draw from the same generator, and the choice draws only after
// the chance succeeds, so the order of the two calls matters.
void drop_bonus_item(state_t& system, unit::unit_t& defeated, const drop_handler_t& on_drop) {
    if (!tavrin::chance(system.state().trap_generator, bonus_drop_chance(system))) {
        return;
    }
    const std::int32_t id = data::pick_weighted_config_value(system.state().trap_generator, true);
    const info::unitinf_t* record = info::find_unitinf(id);
    if (record == nullptr) {
        return;
    }
    drop_item(system, defeated, data::item_t(record, 0), drop_mode_reward, on_drop);
}

void drop_reward_object_item(state_t& system, unit::unit_t& defeated,
                             const drop_handler_t& on_drop) {
    game_link_t* game = system.game();
    if (game == nullptr) {
        return;
    }
    data::dungeon_state_t& dungeon = game->dungeon_for_change();
    // The counter is cleared before the stream is made from the same dungeon state; keep the two
    // calls in this order.
    data::set_drop_counter(dungeon, 0);
    data::dungeon_stream_t stream = data::count_roll_stream(dungeon);
    if (!stream.chance(config::get_double(reward_drop_chance_cell, 0.1))) {
        return;
    }
    const std::int32_t difficulty = system.difficulty != nullptr ? system.difficulty->id() : 0;
    const info::floorinf_t* floor = system.floor_record();
    const info::weighted_ids_t drops =
        info::floor_drop_list(difficulty, floor != nullptr ? floor->level() : 0);
    weighted_list_t<std::int32_t> kept;
    const double kind6_factor = config::get_int(reward_drop_weight_cell, 1);
    for (const info::weighted_id_t& entry : drops.entries) {
        const info::unitinf_t* record = info::find_unitinf(entry.id);
        // Only records with bit 0x08 at offset 0x45 may drop here, so rejected entries add nothing
        // to the total weight either.
        if (record == nullptr || (record->u8_at(0x45) & 0x08) == 0) {
            continue;
        }
        // Kind 6 entries have their weight multiplied: weight 10 with a factor of 3 counts as 30
        // in the list and in its total.
        kept.add(record->kind() == 6 ? entry.weight * kind6_factor : entry.weight, entry.id);
    }
    Xorshift::xorshift_t<32> generator = stream.copy();
    const std::int32_t* picked = weighted_pick_total(generator, kept.entries, kept.total);
    // The pick runs on a copy of the generator, which is stored back before the result is tested,
    // so the stream moves on even when nothing was picked.
    stream.store(generator);
    if (picked == nullptr) {
        return;
    }
    const info::unitinf_t* record = info::find_unitinf(*picked);
    if (record != nullptr) {
        drop_item(system, defeated, data::item_t(record, 0), drop_mode_reward, on_drop);
    }
}

void run_death_passives(state_t& system, unit::unit_t& defeated,
                        const defeat_handlers_t& handlers) {
    // The conditions the kind-125 rows put on the units they name, then
    // one report per affected unit in serial order, its ids made distinct
    // (order kept) and its rows as they were added.
    death_conditions_t collected = collect_death_conditions(system, defeated);
    for (auto& [serial, entry] : collected) {
        (void)serial;
        // Keeps the first occurrence of each id: 5, 3, 5 becomes 5, 3.
        condition_ids_t distinct;
        for (const std::int32_t id : entry.ids) {
            if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) {
                distinct.push_back(id);
            }
        }
        report(handlers.on_conditions, defeated, *entry.unit, std::move(entry.rows), distinct,
               condition_ids_t{});
    }
}

// The battle's dead time (what the script reads after a fight) grows to
// the length of the defeated unit's death motion, a finite one only.
void note_dead_time(state_t& system, const unit::unit_t& defeated) {
    Interface::interface_t* facade = system.interface_view;
    if (facade == nullptr) {
        return;
    }
    const double seconds =
        facade->motion_time_of(static_cast<Interface::unit_t>(defeated.serial), death_motion);
    // The NaN test is needed because any comparison with NaN is false; a dead time that is still
    // NaN would otherwise never take a value.
    if (std::isfinite(seconds) && (std::isnan(system.dead_time) || system.dead_time < seconds)) {
        system.dead_time = seconds;
    }
}

}  // namespace

// Runs the whole defeat. `killer` and `skill` may be null. The side bits and the cause are tested
// again at each step, so a step may pay although an earlier one did not.
void resolve_defeat(state_t& system, unit::unit_t* killer, unit::unit_t& defeated,
                    const info::skillinf_t* skill, std::int32_t cause,
                    const defeat_handlers_t& handlers) {
    const info::unitinf_t* record = defeated.record;
    game_link_t* game = system.game();
    note_dead_time(system, defeated);
    // 1.
    const bool revive_mark = defeated.has_passive(revive_mark_kind);
    // The passive is read before this call and reported after it, so the report does not depend on
    // what attaching the actor changes.
    defeated.attach_actor();
    if (revive_mark) {
        report(handlers.on_revive_mark);
    }
    // 2.
    const bool reward_object = record_bit(record, 0x46, 0x02);
    if (!reward_object) {
        // 3.
        const std::int32_t floor_kind =
            system.floor_state != nullptr ? (system.floor_state->entry_word >> 16) & 0xFF : 0;
        // The place is noted for a unit with foe bit 0x02, unless its origin record opts out, and
        // for any unit on a floor of kind 5. The kind is bits 16 to 23 of the entry word:
        // 0x00050000 gives 5.
        if (((defeated.side.foe & 0x02) != 0 && !record_bit(defeated.origin_record, 0x4B, 0x04)) ||
            floor_kind == 5) {
            if (game != nullptr) {
                const horizontal_t<std::int32_t> centre = centre_cell(defeated.footprint);
                // Stored 2 cells before the centre on both axes: a centre of 10, 12 is kept as 8,
                // 10.
                game->set_int_value(death_x_variable, centre.x - 2);
                game->set_int_value(death_y_variable, centre.y - 2);
                game->set_int_value(death_direction_variable, defeated.dir);
            }
        }
        // 4.
        if (cause != defeat_cause_no_killer) {
            // 5.
            if ((defeated.side.foe & 0x02) == 0) {
                // Units with foe bit 0x02 set neither the kill flag nor the kill record.
                system.kill_flag = true;
                if (game != nullptr) {
                    game->record_kill(defeated.record_id());
                }
            }
            // 6.
            if (cause < 3) {
                // Causes of 3 and above pay no experience, youriki or money, but still go through
                // the DP and drop steps below.
                double amount = defeat_exp(system, defeated);
                if (amount > 0.0) {
                    amount *= exp_bonus_factor(system, system.get_player().get());
                }
                distribute_exp(system, killer, defeated, handlers, amount);
                // Youriki needs a known killer on the ally side; experience and money are granted
                // without one.
                if (killer != nullptr && killer->side.ally != 0) {
                    grant_valet_youriki(system, defeated, 0, handlers);
                }
                grant_money(system, defeated, handlers);
            }
            // 7.
            const bool skill_allows = skill == nullptr || (skill->u8_at(0x52) & 0x01) == 0;
            // Unlike youriki, DP is also paid when the killer is unknown. A skill with bit 0x01 at
            // offset 0x52 rules it out, and so does record bit 0x40 at offset 0x45.
            if (skill_allows && defeated.side.foe != 0 &&
                (killer == nullptr || killer->side.ally != 0) && !record_bit(record, 0x45, 0x40) &&
                !record_bit(record, 0x46, 0x02)) {
                std::int32_t k = 0;
                if ((defeated.side.foe & 0x04) != 0 || (defeated.side.ally & 0x0C) != 0) {
                    // k picks one of three neighbouring amounts: 48 as usual, 49 for a special
                    // unit, 50 for the last of its group. The group test, which also writes
                    // kill_set, is reached only when the unit is not special.
                    k = 1;
                } else if (last_of_its_group(system, defeated)) {
                    k = 2;
                }
                const std::int32_t dp = dp_gain(system, 48 + k);
                if (dp != 0) {
                    report(handlers.on_dp_gain, dp);
                }
            }
            // 8.
            drop_carried(system, defeated, handlers.on_drop);
            // 9.
            // The AI state is read as it is; none is made for the question.
            const ai_t* ai = defeated.ai.get();
            // The no_rewards flag stops the floor reward and the drops after it, but not the
            // carried items dropped just above.
            if (ai == nullptr || !ai->no_rewards) {
                // 10.
                if ((defeated.side.foe & 0x05) != 0 || (defeated.side.ally & 0x0C) != 0) {
                    append_floor_reward(system, defeated);
                }
                // 11.
                if (!record_bit(record, 0x49, 0x40)) {
                    drop_carried(system, defeated, handlers.on_drop);
                    // Foe bit 0x04 alone earns the roll for a bonus item.
                    if ((defeated.side.foe & 0x04) != 0) {
                        drop_bonus_item(system, defeated, handlers.on_drop);
                    }
                }
            }
        }
        // 12.
        run_death_passives(system, defeated, handlers);
        // Death conditions run for a defeat without a killer too, since they stand outside the
        // cause test; the path below never reaches them.
        return;
    }
    // 13.
    system.reward_object.reset();
    // The battle's reward object is cleared whatever the cause, but a defeat without a killer, or
    // record bit 0x40 at offset 0x45, leaves no item.
    if (cause != defeat_cause_no_killer && !record_bit(record, 0x45, 0x40)) {
        drop_reward_object_item(system, defeated, handlers.on_drop);
    }
}

}  // namespace tavrin::battle::logic
