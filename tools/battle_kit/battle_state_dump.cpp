/*
 * Prints the end state of a battle as text lines and, separately, works out from the seed
 * variables what those lines should say. The dump half reads the live battle system and the game
 * seeder; the derived half rebuilds seeds and generators from integer values alone and touches no
 * battle. Both halves spell labels, order and hex widths themselves, so a change to one line's
 * wording must be made in both. Derived lines carry a "  state: " lead and a newline, which dumped
 * lines lack. The two masking functions replace the parts of a finished report that are not worked
 * out, so that reports can be compared as plain text.
 */
#include "tools/battle_kit/battle_state_dump.h"

#include <array>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/seed_block.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/saved_state.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_kit {

namespace {

// The longest text is "0x", 16 digits and the NUL, 19 bytes, so the buffer never truncates it.
std::string state_hex64(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, value);
    return text;
}

std::string state_hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    return text;
}

// FNV-1a over the bytes: enough to tell two documents apart in a golden.
std::uint32_t state_fnv1a(const std::vector<std::uint8_t>& bytes) {
    // The 32-bit offset basis; a document with no bytes returns it unchanged, which prints as
    // 0x811C9DC5.
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t byte : bytes) {
        // The byte goes in before the multiplication, which is what makes this FNV-1a and not
        // FNV-1. The product wraps modulo 2^32 by unsigned arithmetic.
        hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

}  // namespace

std::string document_line(const std::vector<std::uint8_t>& document) {
    return "document " + std::to_string(document.size()) + " bytes fnv1a " +
           state_hex32(state_fnv1a(document));
}

// Units come first, in the iteration order of the system's unit container, then the battle-wide
// lines in a fixed order.
std::vector<std::string> dump_battle_state(tavrin::battle::system_t& system, game_seeder_t& game) {
    std::vector<std::string> lines;
    for (const auto& [serial, unit] : system.units) {
        // An entry may hold no unit; it prints nothing, not even its serial.
        if (unit == nullptr) {
            continue;
        }
        const auto area = unit->area();
        // A unit without a record prints id 0, the same text as a record whose id is 0. The seed
        // stays last on the line because without_unit_streams cuts from it to the newline.
        lines.push_back("unit " + state_hex32(serial) + " record " +
                        std::to_string(unit->record != nullptr ? unit->record->id() : 0) + " at " +
                        std::to_string(area.x0) + "," + std::to_string(area.y0) + " dir " +
                        std::to_string(unit->dir) + " hp " + dump_double(unit->hp()) + " side " +
                        state_hex32(unit->side.word()) + " seed " +
                        state_hex64(unit->seeds.state()));
        // Units without an AI state get neither the streams line nor the stamps line, which also
        // reads through this pointer.
        if (unit->ai != nullptr) {
            std::string streams = "ai " + state_hex32(serial) + " streams";
            for (const auto& stream : unit->ai->stream) {
                streams += " " + state_hex64(stream.state());
            }
            // The extra stream is optional, so its label appears only when the stream exists.
            if (unit->ai->extra_stream != nullptr) {
                streams += " extra " + state_hex64(unit->ai->extra_stream->state());
            }
            lines.push_back(streams);
            // A companion's and the bogey's act stamps (the step counters of
            // its last act) and the leader's cell it remembers, as saved.
            if (dynamic_cast<const tavrin::battle::unit::valet_unit_t*>(unit.get()) != nullptr ||
                dynamic_cast<const tavrin::battle::unit::bogey_unit_t*>(unit.get()) != nullptr) {
                lines.push_back("stamps " + state_hex32(serial) + " turn_a " +
                                std::to_string(unit->ai->turn_a) + " turn_b " +
                                std::to_string(unit->ai->turn_b) + " remembered_cell " +
                                state_hex32(unit->ai->remembered_cell));
            }
        }
    }
    lines.push_back("turn pc " + std::to_string(system.state().turn_pc) + " ex " +
                    std::to_string(system.state().turn_ex) + " en " +
                    std::to_string(system.state().turn_en) + " tw " +
                    std::to_string(system.state().turn_tw) + " seen " +
                    std::to_string(system.state().seen_turn_pc) + "," +
                    std::to_string(system.state().seen_turn_en));
    std::string generators = "generators placement " +
                             state_hex64(system.state().placement_generator.state()) + " trap " +
                             state_hex64(system.state().trap_generator.state()) + " relocation " +
                             state_hex64(system.state().relocation_generator.state()) + " item " +
                             state_hex64(system.state().item_generator.state()) + " acquisition";
    for (const auto& member : system.state().acquisition_generators.members) {
        generators += " " + state_hex64(member.state());
    }
    generators += " bomb " + state_hex64(system.state().bomb_generator.state());
    lines.push_back(generators);
    const auto& g = game.dungeon().g;
    // Ten values per line with labels counted from 1: first = 20 prints "G21-G30" and reads g[20]
    // to g[29]. The inner bound on the size keeps a short last row from reading past the end,
    // though its label still names ten.
    for (std::size_t first = 0; first < g.size(); first += 10) {
        std::string line = "G" + std::to_string(first + 1) + "-G" + std::to_string(first + 10);
        for (std::size_t n = first; n < first + 10 && n < g.size(); ++n) {
            line += " " + state_hex32(g[n]);
        }
        lines.push_back(line);
    }
    const auto& result = game.latest_result_view();
    lines.push_back("latest result " + std::to_string(result.result) + " value " +
                    std::to_string(result.value) + " flags " + std::to_string(result.flags));
    lines.push_back(document_line(game.snapshot_document));
    return lines;
}

// The end-state lines every hand-back prints after the units, worked out
// from the rules: a new battle's turn counters (player and enemy turn 1,
// the others 0) and the snapshot the end of the player's turn stores; the
// nine generators derived from the seed block of integer variables 0 to 12
// as the battle was made (battle/state/data/seed_block.h), none drawn from (the
// placements shuffle copies, and only a candidate list's shuffle steps the
// generator itself); the dungeon record's G1 to G30 as the kit
// leaves them (all 0, no rule drew); the latest result; the battle document
// of the last snapshot as "document <snapshot>" (its bytes are pinned by
// the committed goldens and checked by the restore runs, not worked out
// here; without_snapshot_document reads a report's line the same way).
std::string derived_state_lines(const std::vector<std::int32_t>& values, std::uint32_t seen,
                                std::int32_t result, std::uint32_t turn, std::int32_t value,
                                std::uint32_t placement_steps, std::uint32_t elapsed) {
    const auto seeds = tavrin::battle::derive_seed_block(values);
    // Gives the same text as state_hex64; the cast makes the argument match the llX format on
    // every platform.
    const auto hex64 = [](std::uint64_t value) {
        char text[24];
        std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
        return std::string(text);
    };
    // Derives a fresh generator at each call, so the printed state is the one before any draw.
    const auto state = [&](tavrin::battle::generator_recipe_t recipe) {
        return hex64(tavrin::battle::derive_generator(seeds, recipe).state());
    };
    std::string lines = "  state: turn pc " + std::to_string(turn) + " ex " +
                        std::to_string(elapsed) + " en " + std::to_string(turn) + " tw 0 seen " +
                        std::to_string(seen) + "," + std::to_string(seen) + "\n";
    // Kept as a named generator, unlike the others, because it has to be advanced before its state
    // is printed.
    auto placement = tavrin::battle::derive_generator(seeds, tavrin::battle::placement_recipe);
    for (std::uint32_t n = 0; n < placement_steps; ++n) {
        placement.step();
    }
    lines += "  state: generators placement " + hex64(placement.state()) + " trap " +
             state(tavrin::battle::trap_recipe) + " relocation " +
             state(tavrin::battle::relocation_recipe) + " item " +
             state(tavrin::battle::item_recipe) + " acquisition";
    for (const auto recipe : tavrin::battle::acquisition_recipes) {
        lines += " " + state(recipe);
    }
    lines += " bomb " + state(tavrin::battle::bomb_recipe) + "\n";
    // The leading space and closing newline belong to the text, so a label such as "G1-G10"
    // followed by it is a complete line of ten values.
    const std::string zeros =
        " 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000 "
        "0x00000000 0x00000000 0x00000000 0x00000000 0x00000000\n";
    lines += "  state: G1-G10" + zeros + "  state: G11-G20" + zeros + "  state: G21-G30" + zeros;
    lines += "  state: latest result " + std::to_string(result) + " value " +
             std::to_string(value) + " flags 0\n";
    lines += "  state: document <snapshot>\n";
    return lines;
}

std::string without_snapshot_document(std::string report) {
    static constexpr std::string_view lead = "  state: document ";
    std::size_t at = 0;
    // Only lines with the "  state: " lead match, so a bare line from dump_battle_state stays as
    // it is. The newline is kept, and a last line without one is replaced up to the end.
    while ((at = report.find(lead, at)) != std::string::npos) {
        const std::size_t from = at + lead.size();
        const std::size_t end = report.find('\n', from);
        report.replace(from, (end == std::string::npos ? report.size() : end) - from, "<snapshot>");
        // Resumes at the placeholder, behind the lead just found; searching from the old position
        // would find the same line forever.
        at = from;
    }
    return report;
}

// A unit's random state is not worked out here: the golden names it.
std::string without_unit_streams(std::string report) {
    std::size_t at = 0;
    while ((at = report.find(" seed 0x", at)) != std::string::npos) {
        const std::size_t end = report.find('\n', at);
        // Without a closing newline, end is npos and replace clamps the count to the rest of the
        // report. The new text has no "0x" after "seed", so it can't match again.
        report.replace(at, end - at, " seed <unit stream>");
        at += 1;
    }
    return report;
}

std::uint64_t derived_unit_seed(const std::vector<std::int32_t>& values, std::uint32_t serial,
                                bool enemy, std::int32_t x, std::int32_t y) {
    const auto block = tavrin::battle::derive_seed_block(values);
    // Only the first four words of the block enter a unit's seed.
    std::array<std::uint32_t, 4> words{block[0], block[1], block[2], block[3]};
    if (enemy) {
        // Unsigned copies make the sum wrap and the masks below well defined for negative
        // coordinates.
        const auto ux = static_cast<std::uint32_t>(x);
        const auto uy = static_cast<std::uint32_t>(y);
        // The mask keeps each count within 0 to 31. For the cell (5, 3) the four words turn left
        // by 6, 5, 3 and 8 bits; at (0, 0) nothing turns, and the result equals that of a unit
        // that is no enemy.
        words = {std::rotl(words[0], static_cast<int>((ux ^ uy) & 31u)),
                 std::rotl(words[1], static_cast<int>(ux & 31u)),
                 std::rotl(words[2], static_cast<int>(uy & 31u)),
                 std::rotl(words[3], static_cast<int>((ux + uy) & 31u))};
    }
    return tavrin::battle::unit::make_unit_seed(serial, words);
}

std::string derived_ai_line(std::uint32_t serial, std::uint64_t seed) {
    std::string line = "  state: ai " + state_hex32(serial) + " streams";
    for (std::uint32_t k = 0; k < 4; ++k) {
        // Built anew from the seed in each round, so the steps don't add up across streams: stream
        // 0 takes none and stream 3 takes three.
        tavrin::Xorshift::xorshift_t<64> stream(seed);
        stream.discard(k);
        line += " " + state_hex64(stream.state());
    }
    return line + "\n";
}

}  // namespace battle_kit
