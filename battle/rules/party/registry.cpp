// The battle's unit registry: units by serial, the player and the lookups
// by member id.

#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {
namespace {

constexpr std::int32_t passive_152 = 152;
constexpr std::int32_t passive_153 = 153;

}  // namespace

// A null unit or a serial already in the registry gives false and leaves everything as it was; the
// unit first entered under a serial keeps its place.
bool state_t::add_unit(const unit_ptr& unit) {
    if (unit == nullptr) {
        return false;
    }
    const auto [where, inserted] = units.emplace(static_cast<gameid::UNIT_ID>(unit->serial), unit);
    if (!inserted) {
        return false;
    }
    // The step from -1 goes to 1 and so passes over 0: -1 gives 1, 5 gives 6. A refused unit does
    // not move the counter.
    units_change_counter = units_change_counter == -1 ? 1 : units_change_counter + 1;
    return true;
}

std::uint32_t state_t::player_serial() {
    const auto player = get_player();
    return player != nullptr ? player->serial : 0u;
}

// The flags are kept under the player's best level and read from the player again when that level
// differs from the key. With no player the default flags are kept under the key too. The reference
// names the member itself, so a later call can change what it shows.
const player_passive_flags_t& state_t::player_passive_flags() {
    const std::int32_t best_level = game()->player_best_level();
    if (best_level == passive_cache_key) {
        return passive_cache;
    }
    passive_cache_key = best_level;
    const auto player = get_player();
    passive_cache = player != nullptr ? player_passive_flags_t{player->has_passive(passive_152),
                                                               player->has_passive(passive_153)}
                                      : player_passive_flags_t{};
    return passive_cache;
}

std::vector<std::array<std::int32_t, 3>> state_t::player_voices(std::int32_t event) {
    const auto player = get_player();
    // The qualified call runs unit_t's own test; the unqualified one at the end asks the player's.
    // Both must agree, and the record is tested for null before it is asked.
    if (player == nullptr || !player->unit::unit_t::can_voice(event) || player->record == nullptr ||
        !player->record->may_play_voices() || !player->can_voice(event)) {
        return {};
    }
    return {{player->record->id(), 0, event}};
}

bool state_t::is_unit_present(std::int32_t member_id, bool live) {
    return find_member(member_id, live) != nullptr;
}

// Member id 0 means no member. The map holds weak references, so an entry whose unit is gone gives
// null and stays in the map; with `live` a dead unit gives null as well.
state_t::unit_ptr state_t::find_member(std::int32_t member_id, bool live) {
    if (member_id == 0) {
        return nullptr;
    }
    const auto found = member_map.find(member_id);
    if (found == member_map.end()) {
        return nullptr;
    }
    unit_ptr unit = found->second.lock();
    if (unit == nullptr || (live && !unit->is_alive())) {
        return nullptr;
    }
    return unit;
}

// The player's bit is tested first, so a unit that has it gets the player's key whatever the map
// says. Other allies are looked up by serial; an ally with no entry, like a unit of no ally side,
// gets the outside key.
chain_key_t state_t::chain_key_of(const unit::unit_t& unit) const {
    if ((unit.side.ally & unit::side_t::ally_player) != 0) {
        return player_chain_key;
    }
    if (unit.side.ally != 0) {
        const auto found = key_map.find(static_cast<std::int32_t>(unit.serial));
        return found != key_map.end() ? found->second : outside_chain_key;
    }
    return outside_chain_key;
}

}  // namespace tavrin::battle
