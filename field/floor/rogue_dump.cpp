// The block map as text, for the floor debug dump.

#include <cstdio>
#include <string>
#include <vector>

#include "base/log.h"
#include "field/floor/rogue_local.h"
#include "field/floor/rogue_map.h"

namespace ROGUE {

namespace {

// Pads to at least three digits, so room 7 gives "007" and lines up with the three-character block
// marks; a number of 1000 or more widens its column. Sixteen bytes hold any 32-bit value with its
// sign.
std::string ThreeDigits(std::int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

// Each result is three characters wide, which keeps the columns of a row aligned; the backslashes
// stand for a block still unassigned.
std::string BlockText(const SBlock& block) {
    switch (block.kind) {
        case SBlock::empty:
            return "   ";
        case SBlock::passage:
            return "-+-";
        case SBlock::room_block:
            return ThreeDigits(block.room);
        default:
            return "\\\\\\";
    }
}

// Open (not 9) sides between a block and the next one, as the link marks.
std::string LinkRight(const SBlock& a, const SBlock& b) {
    if (detail::SameRoom(a, b)) {
        return ThreeDigits(a.room);
    }
    // Each side of the link is drawn by its own block, so a link that only the left block holds
    // open shows as "-  " and an agreed one as "---". A side of 10 counts as open here.
    const bool from = a.sides[side_right] != SBlock::closed;
    const bool to = b.sides[side_left] != SBlock::closed;
    return {from ? '-' : ' ', from && to ? '-' : ' ', to ? '-' : ' '};
}

std::string LinkDown(const SBlock& a, const SBlock& b) {
    if (detail::SameRoom(a, b)) {
        return ThreeDigits(a.room);
    }
    const bool from = a.sides[side_bottom] != SBlock::closed;
    const bool to = b.sides[side_top] != SBlock::closed;
    // A bar when both blocks are open, an apostrophe when only the upper one is, a comma when only
    // the lower one is.
    const char mark = from && to ? '|' : from ? '\'' : to ? ',' : ' ';
    return {' ', mark, ' '};
}

}  // namespace

std::vector<std::string> CRogueMap::DumpLines() {
    std::vector<std::string> lines;
    // The lookups below index the vector directly, so a grid whose size does not match its
    // dimensions yields no lines at all.
    if (blocks.empty() ||
        static_cast<std::int64_t>(blocks.size()) != std::int64_t{blocks_across} * blocks_down) {
        return lines;
    }
    const std::string rule(33, '-');
    lines.push_back(rule);
    lines.push_back("room: " + std::to_string(block_rooms.size()));
    // CountLinks writes its group labels into the blocks' marks, so dumping changes the map's
    // scratch state and cannot be const.
    lines.push_back("rink: " + std::to_string(CountLinks()));
    lines.emplace_back();
    const auto at = [this](std::int32_t x, std::int32_t y) -> const SBlock& {
        return blocks[static_cast<std::size_t>(BlockIndex(x, y))];
    };
    for (std::int32_t y = 0; y < blocks_down; ++y) {
        const bool last_row = y == blocks_down - 1;
        std::string first;
        std::string second;
        for (std::int32_t x = 0; x < blocks_across; ++x) {
            const bool last_column = x == blocks_across - 1;
            const SBlock& block = at(x, y);
            first += BlockText(block);
            first += last_column ? "   " : LinkRight(block, at(x + 1, y));
            second += last_row ? "   " : LinkDown(block, at(x, y + 1));
            // The corner between four blocks is filled only inside a room, so that a room prints
            // as one solid area: a 2x2 room 4 gives three text lines of "004004004".
            second += block.kind == SBlock::room_block && !last_row && !last_column &&
                              detail::SameRoom(block, at(x + 1, y + 1))
                          ? ThreeDigits(block.room)
                          : "   ";
        }
        lines.push_back(std::move(first));
        lines.push_back(std::move(second));
    }
    lines.emplace_back();
    lines.push_back(rule);
    return lines;
}

void CRogueMap::Dump() {
    for (const std::string& line : DumpLines()) {
        LogLineA(line.c_str());
    }
}

}  // namespace ROGUE
