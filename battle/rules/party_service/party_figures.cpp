// The party's figures for the rules and the HUD: the live stacked unit,
// the deviltry index of the party, the difficulty-scaled amounts, the MP
// gauge and the player's cockpit with its DP gauge.

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "base/math/math_helpers.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/values.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "core/driver.h"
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

// Pushes `node` behind `chain`, or starts a chain in the facade's main
// container.
actor_node_t chain_on(Interface::interface_t& facade, const actor_node_t& chain,
                      const actor_node_t& node) {
    if (node == nullptr) {
        return chain;
    }
    return chain != nullptr ? chain->push(node) : facade.container()->push(node);
}

}  // namespace

const info::deviltry_index_t* system_t::deviltry_for_party() {
    // 1.
    const std::int32_t revision = globals != nullptr ? globals->kept.party_change_counter : 0;
    if (deviltry != nullptr && deviltry_revision == revision) {
        return deviltry.get();
    }
    // 2. A family (valet id / 10 x 10) counts once.
    std::int32_t count = 0;
    if (game_link_t* data = game(); data != nullptr) {
        std::set<std::int32_t> families;
        for (const std::int32_t id : data->valet_ids()) {
            const data::valet_record_t* valet = data->valet_record(id);
            if (valet != nullptr && valet->command != 0) {
                continue;
            }
            const info::unitinf_t* record = info::find_unitinf(id);
            if (record != nullptr && (record->flags_g() & family_flag) != 0) {
                if (families.insert(id / 10 * 10).second) {
                    ++count;
                }
            } else {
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
            globals->kept.deviltry_index = index;
            globals->kept.deviltry_count = count;
        }
    }
    // 4.
    deviltry = std::move(index);
    deviltry_revision = revision;
    return deviltry.get();
}

std::int32_t system_t::scaled_amount(std::int32_t amount, bool stacked) {
    // 1.
    double x = amount;
    // 2. Read once for the program.
    if (stacked) {
        double scale = config::get_double(stack_scale_cell, 1.0);
        if (globals != nullptr) {
            if (std::isnan(globals->kept.stack_scale)) {
                globals->kept.stack_scale = scale;
            }
            scale = globals->kept.stack_scale;
        }
        x *= scale;
    }
    // 3. Read again only when the rank changes.
    if (stage_rank >= 0) {
        const std::int64_t cell = rank_scale_cell + 3 * std::int64_t{stage_rank};
        const auto read = [&] {
            return cell <= std::numeric_limits<std::int32_t>::max()
                       ? config::get_double(static_cast<std::int32_t>(cell), 1.0)
                       : 1.0;
        };
        double scale = 1.0;
        if (globals != nullptr) {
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

std::int32_t system_t::scaled_config_amount(std::int32_t cell) {
    const bool stacked = cell == 49 || cell == 50 ? false : has_live_stacked_unit();
    return scaled_amount(config::get_int(cell, 1), stacked);
}

std::int32_t system_t::scaled_unit_amount() {
    return scaled_amount(1, has_live_stacked_unit());
}

void on_change_mp(system_t& system) {
    game_link_t* game = system.game();
    Interface::interface_t* facade = system.interface_view;
    if (game == nullptr || facade == nullptr || system.get_player() == nullptr) {
        return;
    }
    const std::int32_t m = game->int_value_count() > max_mp_var ? game->int_value(max_mp_var) : 0;
    const std::int32_t c = game->status().mp;
    const std::int32_t v = m < c ? m : std::max(c, 0);
    facade->container()->push(facade->set_mp_gauge(v, m, false));
}

actor_node_t system_t::present_player(unit::player_unit_t* player) {
    Interface::interface_t* facade = interface_view;
    if (facade == nullptr) {
        return nullptr;
    }
    actor_node_t chain;
    if (player != nullptr && game() != nullptr) {
        // 1.
        Interface::cockpit_figures_t figures;
        figures.level = player->current_level();
        figures.hp = player->hp();
        figures.max_hp = player->max_hp();
        figures.mp = unit::get_player_mp(*this);
        figures.max_mp = unit::get_player_max_mp(*this);
        figures.fullness = unit::get_player_hunger(*this);
        figures.max_fullness = unit::get_player_max_hunger(*this);
        // 2. The gauge then animates from one less to the real MP.
        const bool raised = mp_raised;
        mp_raised = false;
        if (raised) {
            figures.mp -= 1;
        }
        // 3.
        const std::int32_t entry = floor_state != nullptr ? floor_state->entry_word : 0;
        const auto serial = static_cast<Interface::unit_t>(player->serial);
        chain =
            chain_on(*facade, chain,
                     facade->setup_cockpit(serial, player->record_id(), figures, entry & 0xFFFF));
        // 4, 5.
        chain = chain->push(facade->show_floor_flags(floor_settings.combined()));
        chain = chain->push(facade->show_dungeon_flag(game()->dungeon().flag_a));
        // 6.
        if (raised) {
            chain = chain->push(facade->wait_time(0.25));
            chain = chain->push(facade->set_mp_gauge(unit::get_player_mp(*this),
                                                     unit::get_player_max_mp(*this), false));
            chain = chain->push(facade->refresh_cockpit());
            chain = chain->push(facade->se(u"sc299", 1.0f));
        }
    }
    // 7.
    return present_dp_gauge(chain);
}

actor_node_t system_t::present_dp_gauge(const actor_node_t& chain) {
    Interface::interface_t* facade = interface_view;
    // 1.
    if (facade == nullptr || (globals != nullptr && globals->kept.dp_gauge_off)) {
        return chain;
    }
    actor_node_t at = chain;
    // 2.
    const std::shared_ptr<unit::player_unit_t> player = get_player();
    if (player != nullptr && game() != nullptr) {
        at = chain_on(
            *facade, at,
            facade->set_dp(SaturatingTruncate(static_cast<double>(game()->status().dp)), true));
    }
    // 3. With valets the gauges are refreshed in every case.
    const bool valets = game() != nullptr && !game()->valet_ids().empty();
    if (player != nullptr || valets) {
        at = chain_on(*facade, at, facade->refresh_gauges());
    }
    return at;
}

}  // namespace tavrin::battle
