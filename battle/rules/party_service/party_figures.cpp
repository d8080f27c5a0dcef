// The party's figures for the rules and the HUD: the live stacked unit,
// the deviltry index of the party, the difficulty-scaled amounts, the MP
// gauge and the player's cockpit with its DP gauge.

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "base/math/math_helpers.h"
#include "battle/rules/party_service/party_presentation_port.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

constexpr std::int32_t stack_scale_cell = 52;
constexpr std::int32_t rank_scale_cell = 56;
constexpr std::size_t max_mp_var = 14;
constexpr std::uint8_t family_flag = 0x08;

}  // namespace

// Two caches work together: the battle keeps its index as long as the party's change counter
// stands still, and the program keeps one index by its count. The plain pointer returned is owned
// by `deviltry`, so it should not be held across a later party change.
const info::deviltry_index_t* state_t::deviltry_for_party() {
    // 1.
    const std::int32_t revision = globals != nullptr ? globals->kept.party_change_counter : 0;
    // Without globals the revision is always 0, so an index made then is kept by this battle.
    if (deviltry != nullptr && deviltry_revision == revision) {
        return deviltry.get();
    }
    // 2. A family (valet id / 10 x 10) counts once.
    std::int32_t count = 0;
    if (game_link_t* data = game(); data != nullptr) {
        std::set<std::int32_t> families;
        for (const std::int32_t id : data->valet_ids()) {
            const data::valet_record_t* valet = data->valet_record(id);
            // A valet with a command set is left out of the count; an id without a valet record
            // still counts.
            if (valet != nullptr && valet->command != 0) {
                continue;
            }
            const info::unitinf_t* record = info::find_unitinf(id);
            if (record != nullptr && (record->flags_g() & family_flag) != 0) {
                // The last digit is dropped, so 1231 and 1234 both give 1230 and count once, while
                // 1241 gives 1240 and counts again.
                if (families.insert(id / 10 * 10).second) {
                    ++count;
                }
            } else {
                // Without a unit record or without the family flag, each id counts for itself.
                ++count;
            }
        }
    }
    // 3. One index is kept for the program, by its count.
    std::shared_ptr<const info::deviltry_index_t> index;
    if (globals != nullptr && globals->kept.deviltry_index != nullptr &&
        globals->kept.deviltry_count == count) {
        index = globals->kept.deviltry_index;
    } else {
        index = std::make_shared<const info::deviltry_index_t>(count);
        if (globals != nullptr) {
            // Replacing the program's index leaves other holders of the old one unharmed, as they
            // share its ownership. The count must be stored with it, because the reuse test
            // compares that alone.
            globals->kept.deviltry_index = index;
            globals->kept.deviltry_count = count;
        }
    }
    // 4.
    deviltry = std::move(index);
    deviltry_revision = revision;
    return deviltry.get();
}

// Multiplies the amount by the stack scale, the rank scale and the difficulty factor, then rounds
// once at the end so that the fractions of the steps are not lost. Amounts from 0 up are rounded
// half up: 10 with a total scale of 1.25 is 12.5 and gives 13.
std::int32_t state_t::scaled_amount(std::int32_t amount, bool stacked) {
    // 1.
    double x = amount;
    // 2. Read once for the program.
    if (stacked) {
        double scale = config::get_double(stack_scale_cell, 1.0);
        if (globals != nullptr) {
            // NaN marks the scale as not read yet. After the first read the kept value wins over
            // the one just fetched from the configuration.
            if (std::isnan(globals->kept.stack_scale)) {
                globals->kept.stack_scale = scale;
            }
            scale = globals->kept.stack_scale;
        }
        x *= scale;
    }
    // 3. Read again only when the rank changes.
    if (stage_rank >= 0) {
        // The ranks' cells lie 3 apart: rank 0 reads cell 56 and rank 2 reads cell 62. The sum is
        // made in 64 bits, and a cell beyond the 32-bit range gives a scale of 1.0 instead of a
        // read.
        const std::int64_t cell = rank_scale_cell + 3 * std::int64_t{stage_rank};
        const auto read = [&] {
            return cell <= std::numeric_limits<std::int32_t>::max()
                       ? config::get_double(static_cast<std::int32_t>(cell), 1.0)
                       : 1.0;
        };
        double scale = 1.0;
        if (globals != nullptr) {
            // The rank is stored beside its scale as the key; without globals the configuration is
            // read on each call.
            if (globals->kept.rank_scale_rank != stage_rank) {
                globals->kept.rank_scale = read();
                globals->kept.rank_scale_rank = stage_rank;
            }
            scale = globals->kept.rank_scale;
        } else {
            scale = read();
        }
        x *= scale;
    }
    // 4.
    const double factor = difficulty != nullptr ? static_cast<double>(difficulty->factor(3)) : 1.0;
    // Mended: checked conversion, NaN gives 0 and values beyond the range saturate.
    return SaturatingTruncate(factor * x + 0.5);
}

std::int32_t state_t::scaled_config_amount(std::int32_t cell) {
    // Cells 49 and 50 are not scaled for stacking, and the search for a live stacked unit is
    // skipped for them.
    const bool stacked = cell == 49 || cell == 50 ? false : has_live_stacked_unit();
    return scaled_amount(config::get_int(cell, 1), stacked);
}

std::int32_t state_t::scaled_unit_amount() {
    return scaled_amount(1, has_live_stacked_unit());
}

// Does nothing without game data, a player in the battle or a presentation port.
void on_change_mp(state_t& system) {
    game_link_t* game = system.game();
    if (game == nullptr || system.get_player() == nullptr) {
        return;
    }
    const party_presentation_port_t* presentation = party_presentation();
    if (presentation == nullptr) {
        return;
    }
    // A variable list too short to hold the maximum gives 0, and the gauge then shows 0 of 0.
    const std::int32_t m = game->int_value_count() > max_mp_var ? game->int_value(max_mp_var) : 0;
    const std::int32_t c = game->status().mp;
    // Keeps the shown value between 0 and the maximum: with a maximum of 100, 120 shows as 100, 40
    // as 40 and -5 as 0.
    const std::int32_t v = m < c ? m : std::max(c, 0);
    presentation->mp_gauge(system, v, m);
}

actor_node_t state_t::present_player(unit::player_unit_t* player) {
    const party_presentation_port_t* presentation = party_presentation();
    return presentation != nullptr ? presentation->present_player(*this, player) : nullptr;
}

actor_node_t state_t::present_dp_gauge(const actor_node_t& chain) {
    const party_presentation_port_t* presentation = party_presentation();
    // Without a port the caller's chain comes back unchanged, so the caller can go on chaining
    // behind it; present_player gives null in that case.
    return presentation != nullptr ? presentation->present_dp_gauge(*this, chain) : chain;
}

}  // namespace tavrin::battle
