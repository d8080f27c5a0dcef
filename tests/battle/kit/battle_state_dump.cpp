/*
 * Writes a battle's end state as text lines that a golden can hold: the units first, then the turn
 * counters, the random generators, the dungeon record's G values, the latest result and a digest
 * of the battle document. The helpers give hex values a fixed width, so equal states give equal
 * text. The data comes from three places, the system, the seeder and the process-wide latest
 * result, so the dump has to be taken while all three still hold the run's values.
 */
#include "battle/kit/battle_state_dump.h"

#include <cinttypes>
#include <cstdio>

#include "battle/kit/game_seeder.h"
#include "battle/kit/order_dump.h"
#include "battle/system.h"
#include "battle/unit/unit.h"
#include "gamedata/dungeon_record.h"
#include "gamedata/saved_state.h"
#include "tlib/unit_record.h"

namespace battle_kit {

namespace {

// The longest text is 18 characters and the terminator, which fits the 24. The value 255 gives
// 0x00000000000000FF: a lower-case prefix and upper-case digits.
std::string state_hex64(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, value);
    return text;
}

// Ten characters and the terminator; 255 gives 0x000000FF.
std::string state_hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    return text;
}

// FNV-1a over the bytes: enough to tell two documents apart in a golden.
std::uint32_t state_fnv1a(const std::vector<std::uint8_t>& bytes) {
    // An empty document skips the loop and prints this start value, 0x811C9DC5.
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t byte : bytes) {
        // The product wraps modulo 2^32, as unsigned arithmetic does. The xor comes before the
        // multiplication; the other order is plain FNV-1 and would change the goldens.
        hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

}  // namespace

std::vector<std::string> dump_battle_state(tavrin::battle::system_t& system, game_seeder_t& game) {
    std::vector<std::string> lines;
    for (const auto& [serial, unit] : system.units) {
        // An entry without a unit leaves no line.
        if (unit == nullptr) {
            continue;
        }
        const auto area = unit->area();
        // A unit without a record prints as record 0.
        lines.push_back("unit " + state_hex32(serial) + " record " +
                        std::to_string(unit->record != nullptr ? unit->record->id() : 0) + " at " +
                        std::to_string(area.x0) + "," + std::to_string(area.y0) + " dir " +
                        std::to_string(unit->dir) + " hp " + dump_double(unit->hp()) + " side " +
                        state_hex32(unit->side.word()) + " seed " +
                        state_hex64(unit->seeds.state()));
    }
    lines.push_back(
        "turn pc " + std::to_string(system.turn_pc) + " ex " + std::to_string(system.turn_ex) +
        " en " + std::to_string(system.turn_en) + " tw " + std::to_string(system.turn_tw) +
        " seen " + std::to_string(system.seen_turn_pc) + "," + std::to_string(system.seen_turn_en));
    std::string generators = "generators placement " +
                             state_hex64(system.placement_generator.state()) + " trap " +
                             state_hex64(system.trap_generator.state()) + " relocation " +
                             state_hex64(system.relocation_generator.state()) + " item " +
                             state_hex64(system.item_generator.state()) + " acquisition";
    for (const auto& member : system.acquisition_generators.members) {
        generators += " " + state_hex64(member.state());
    }
    generators += " bomb " + state_hex64(system.bomb_generator.state());
    lines.push_back(generators);
    const auto& g = game.dungeon().g;
    // Labels count from 1, indices from 0: first = 10 prints G11-G20 from g[10] to g[19]. The
    // second bound in the inner loop ends a last, shorter row.
    for (std::size_t first = 0; first < g.size(); first += 10) {
        std::string line = "G" + std::to_string(first + 1) + "-G" + std::to_string(first + 10);
        for (std::size_t n = first; n < first + 10 && n < g.size(); ++n) {
            line += " " + state_hex32(g[n]);
        }
        lines.push_back(line);
    }
    const auto& result = tavrin::data::latest_result();
    lines.push_back("latest result " + std::to_string(result.result) + " value " +
                    std::to_string(result.value) + " flags " + std::to_string(result.flags));
    lines.push_back("document " + std::to_string(game.battle_document.size()) + " bytes fnv1a " +
                    state_hex32(state_fnv1a(game.battle_document)));
    return lines;
}

}  // namespace battle_kit
