// The drop rolls of a defeat: the kotodama of the unit's family, the youkon
// and its amount, the capture and the rare-family rule of stacked enemies.

#include <cstdint>
#include <optional>
#include <set>

#include "battle/rules/rewards/rewards.h"
#include "battle/rules/rewards/rewards_port.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/party/youriki.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

// The drop switches, one byte each.
constexpr std::size_t kotodama_drop = 0;
constexpr std::size_t kotodama_bonus = 1;
constexpr std::size_t youkon_drop = 2;
constexpr std::size_t youkon_bonus = 3;
constexpr std::size_t capture_drop = 4;
constexpr std::size_t special_capture = 5;

constexpr std::int32_t kotodama_chance_cell = 43;
constexpr std::size_t youkon_variable = 4;

// A unit id rounded down to a multiple of ten (signed division).
std::int32_t family_of(std::int32_t id) {
    // The division truncates toward zero: 1237 gives 1230, and ids 0 to 9 give family 0, which
    // kotodama_id answers with 0.
    return id / 10 * 10;
}

// The kotodama id of a family at level 1 to 15; 0 for family or level 0.
std::int32_t kotodama_id(std::int32_t family, std::int32_t level) {
    if (family == 0 || level == 0) {
        return 0;
    }
    // The level goes into bits 20 to 23 under a top byte of 0x08: family 1230 (0x4CE) at level 2
    // gives 0x082004CE. The parts are joined with OR, so the level stays readable only while the
    // family is below 0x100000.
    const auto low = (static_cast<std::uint32_t>(family) & 0xFFFFFFu) |
                     ((static_cast<std::uint32_t>(level) & 15u) << 20);
    return static_cast<std::int32_t>(0x08000000u | (low & 0xFFFFFFu));
}

// The chance pair at bytes 76 and 80 of a floor record, in per cent.
double chance_of(const info::floorinf_t& record, bool alternative) {
    return static_cast<double>(record.gain_chance(alternative ? 1 : 0));
}

}  // namespace

std::int32_t state_t::roll_kotodama(std::int32_t unit_id, bool bonus) {
    game_link_t* game = this->game();
    if (game == nullptr) {
        return 0;
    }
    // 1.
    const std::int32_t family = family_of(unit_id);
    const rewards_port_t* port = rewards_port();
    const std::optional<double> v =
        port != nullptr ? port->opened_kotodama(*this, family) : std::nullopt;
    // Written as a negated range test so that NaN fails too. The value that passes is cut to a
    // whole number below, so 0.7 gives level 1 and only 1.0 gives level 2.
    if (!v || !(*v >= 0.0 && *v <= 1.0)) {
        return 0;
    }
    // 2.
    const std::int32_t k = kotodama_id(family, static_cast<std::int32_t>(*v) + 1);
    if (k == 0 || bttext::find(1, k) == nullptr) {
        return 0;
    }
    // 3.
    if (bonus) {
        // The bonus needs only its switch; it returns before the stream is opened and takes no
        // draw.
        return drop_switches[kotodama_bonus] != 0 ? k : 0;
    }
    // 4.
    if (drop_switches[kotodama_drop] == 0) {
        return 0;
    }
    data::dungeon_stream_t stream = data::kotodama_stream(game->dungeon_for_change());
    // Copied before the draw, because the refusal below is tested after a won roll and has to put
    // the stream back.
    const Xorshift::xorshift_t<32> saved = stream.copy();
    if (!stream.chance(config::get_double(kotodama_chance_cell, 0.0))) {
        return 0;
    }
    // The family's record answers for its members, and the unit's own is read only when the family
    // has none. With neither, the won roll stands.
    const info::unitinf_t* record = info::find_unitinf(family);
    if (record == nullptr) {
        record = info::find_unitinf(unit_id);
    }
    if (record != nullptr && (record->u8_at(74) & 0x40) != 0) {
        // A unit that never yields a kotodama leaves the stream unmoved.
        stream.store(saved);
        return 0;
    }
    return k;
}

std::int32_t state_t::roll_youkon(bool bonus, bool alternative) {
    game_link_t* game = this->game();
    if (game == nullptr) {
        return 0;
    }
    // 1.
    const std::int32_t youkon =
        game->int_value_count() > youkon_variable ? game->int_value(youkon_variable) : 0;
    // A game with too few values counts as holding 0 youkon. At the limit or above, the method
    // leaves before the stream is touched.
    if (youkon >= data::youkon_limit()) {
        return 0;
    }
    // 2.
    if (drop_switches[bonus ? youkon_bonus : youkon_drop] == 0) {
        return 0;
    }
    const info::floorinf_t* record = drop_floor_record();
    // The bonus needs the record too, although its 100 per cent is not read from it.
    if (record == nullptr) {
        return 0;
    }
    // 3.
    const double p = 0.01 * (bonus ? 100.0 : chance_of(*record, alternative));
    // 4, 5.
    data::dungeon_stream_t stream = data::youkon_stream(game->dungeon_for_change());
    // The result is a code, not an amount: youkon_amount turns 2 into the record's byte 85 and 1
    // into byte 84.
    return stream.chance(p) ? (bonus ? 2 : 1) : 0;
}

std::int32_t state_t::youkon_amount(std::int32_t roll) {
    if (roll == 0) {
        return 0;
    }
    const info::floorinf_t* record = drop_floor_record();
    // Without a floor record a won roll is still worth 1.
    if (record == nullptr) {
        return 1;
    }
    return roll == 2 ? record->i8_at(85) : record->i8_at(84);
}

std::int32_t state_t::roll_capture(std::int32_t unit_id, const unit::unit_t& enemy,
                                   bool alternative) {
    game_link_t* game = this->game();
    // 1.
    const info::unitinf_t* record = unit_id != 0 ? info::find_unitinf(unit_id) : nullptr;
    if (game == nullptr || record == nullptr || (record->u8_at(73) & 0x04) != 0) {
        return 0;
    }
    // 2.
    if (data::valet_youriki(unit_id) >= data::valet_youriki_limit()) {
        return 0;
    }
    // 3.
    const bool special = (enemy.side.foe & 0x04) != 0 || (enemy.side.ally & 0x0C) != 0 ||
                         claim_rare_family(lyriki, enemy);
    // When the foe or ally flags already made the capture special, claim_rare_family was not
    // called, so such a unit records no family in lyriki.
    if (drop_switches[special ? special_capture : capture_drop] == 0) {
        return 0;
    }
    // 4.
    const info::floorinf_t* capture = capture_floor_info();
    if (capture == nullptr) {
        return 0;
    }
    const double p = 0.01 * (special ? 100.0 : chance_of(*capture, alternative));
    // 5, 6.
    data::dungeon_stream_t stream = data::capture_stream(game->dungeon_for_change());
    return stream.chance(p) ? (special ? 2 : 1) : 0;
}

bool state_t::claim_rare_family(std::set<std::int32_t>& families, const unit::unit_t& enemy) {
    if ((enemy.side.foe & 0x02) == 0 || enemy.record == nullptr) {
        return false;
    }
    // Without this bit the unit succeeds each time: no family is recorded and the other units are
    // not looked at.
    if ((enemy.record->u8_at(71) & 0x20) == 0) {
        return true;
    }
    const std::int32_t family = family_of(enemy.record->id());
    if (families.contains(family)) {
        return false;
    }
    for (const auto& [serial, other] : units) {
        // The enemy is left out by address, so its own hp cannot block its claim.
        if (other == nullptr || other.get() == &enemy || other->side.ally != 0 ||
            other->record == nullptr) {
            continue;
        }
        // The claim waits for the last of the family. With 1231 and 1234 both in family 1230, the
        // roll for 1231 gets false while 1234 has at least 1 hp. Once no other member has that
        // much, the claim succeeds and the family is recorded, so later ones get false.
        if (family_of(other->record->id()) == family && other->raw_hp() >= 1.0) {
            return false;
        }
    }
    families.insert(family);
    return true;
}

}  // namespace tavrin::battle
