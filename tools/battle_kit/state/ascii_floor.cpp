/*
 * Turns text drawings of a dungeon floor into the cells, blocks and doorways of a rogue map. File
 * text is split into rows without checks, and the layout step rejects malformed drawings by
 * throwing. That step is wrapped as a callback, which the holder hands to its floor's build. The
 * holder also keeps the process-wide floor size from its construction and restores it at its end,
 * so overlapping holders must end in reverse order of creation.
 */
#include "tools/battle_kit/state/ascii_floor.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "field/floor/rogue_map.h"

namespace battle_kit {

using tavrin::stratum::cell_kind;
using tavrin::stratum::cell_t;

namespace {

using point_t = tavrin::horizontal_t<std::int32_t>;

// The room of a row character: 1 to 9, 0 for a wall or passage.
std::int32_t room_of(char c) {
    // '0' gives 0 like any other non-room character, so the layout rejects it as no cell.
    return c >= '1' && c <= '9' ? c - '0' : 0;
}

}  // namespace

std::vector<std::string> ascii_rows(std::string_view text) {
    std::vector<std::string> rows;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline gives npos, and npos + 1 wraps to 0: without this case
        // nothing would be removed and the loop would never end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            rows.emplace_back(line);
        }
    }
    return rows;
}

void lay_out_ascii_floor(const std::vector<std::string>& rows, ROGUE::CRogueMap& map) {
    const auto height = static_cast<std::int32_t>(rows.size());
    // front() on an empty list is undefined, so a drawing without rows gets width 0.
    const auto width = height == 0 ? 0 : static_cast<std::int32_t>(rows.front().size());
    map.width = width;
    map.height = height;
    map.cells.clear();
    std::int32_t rooms = 0;
    for (const std::string& row : rows) {
        if (static_cast<std::int32_t>(row.size()) != width) {
            throw std::invalid_argument("kit: the rows of an ASCII floor differ in length");
        }
        for (const char c : row) {
            const std::int32_t room = room_of(c);
            if (c == '#') {
                map.cells.push_back(tavrin::stratum::fresh_cell);
            } else if (c == '.') {
                map.cells.push_back(cell_t::make(0, cell_kind::passage, -1, 1));
            } else if (room > 0) {
                // The first argument is the index of the room's block in map.blocks, the third the
                // one-based room number: '2' gives 1 and 2.
                map.cells.push_back(cell_t::make(room - 1, cell_kind::room, room, 1));
                // The highest digit counts, not how many rooms are drawn: '1' and '3' alone still
                // make three blocks.
                rooms = std::max(rooms, room);
            } else {
                throw std::invalid_argument(std::string("kit: '") + c +
                                            "' is no cell of an ASCII floor");
            }
        }
    }
    // Reads outside the drawing count as wall, so a room touching the edge can be probed on every
    // side and finds no doorway there.
    const auto at = [&](std::int32_t x, std::int32_t y) -> char {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return '#';
        }
        return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    };
    map.blocks_across = rooms;
    map.blocks_down = rooms > 0 ? 1 : 0;
    map.blocks.assign(static_cast<std::size_t>(rooms), ROGUE::SBlock{});
    map.block_rooms.clear();
    map.cell_rooms.clear();
    for (std::int32_t room = 1; room <= rooms; ++room) {
        ROGUE::SBlock& block = map.blocks[static_cast<std::size_t>(room - 1)];
        block.kind = ROGUE::SBlock::room_block;
        block.room = room;
        for (std::int32_t& side : block.sides) {
            side = ROGUE::SBlock::closed;
        }
        map.block_rooms.push_back({room - 1, 0, 1, 1});
        // These starting corners describe an empty rectangle (-1 - 0 + 1 = 0), over which the scan
        // below makes no pass.
        std::int32_t x0 = 0;
        std::int32_t y0 = 0;
        std::int32_t x1 = -1;
        std::int32_t y1 = -1;
        map.GetRoomRect(room, x0, y0, x1, y1);
        map.cell_rooms.push_back({x0, y0, x1 - x0 + 1, y1 - y0 + 1});
        // A closed side has no doorway yet; the first one opens it, and a different cell on the
        // same side throws. In two_room_floor the cell (4, 1) of room 1 sees '.' at (5, 1), which
        // becomes the right side's tip.
        const auto door = [&](int side, point_t cell) {
            if (block.sides[side] != ROGUE::SBlock::closed && !(block.tips[side] == cell)) {
                throw std::invalid_argument("kit: room " + std::to_string(room) +
                                            " has two doorways on one side");
            }
            block.sides[side] = 2;
            block.tips[side] = cell;
        };
        for (std::int32_t y = y0; y <= y1; ++y) {
            for (std::int32_t x = x0; x <= x1; ++x) {
                if (room_of(at(x, y)) != room) {
                    continue;
                }
                // Only the rectangle's outermost rows and columns are probed, so a passage meeting
                // an inset part of an irregular room makes no doorway. The four tests are
                // independent: a corner cell can open two sides.
                if (y == y0 && at(x, y - 1) == '.') {
                    door(ROGUE::side_top, {x, y - 1});
                }
                if (y == y1 && at(x, y + 1) == '.') {
                    door(ROGUE::side_bottom, {x, y + 1});
                }
                if (x == x0 && at(x - 1, y) == '.') {
                    door(ROGUE::side_left, {x - 1, y});
                }
                if (x == x1 && at(x + 1, y) == '.') {
                    door(ROGUE::side_right, {x + 1, y});
                }
            }
        }
    }
}

// The callback owns its rows, so it may outlive the caller's list. Nothing is laid out until it is
// called, and a malformed drawing throws only then.
tavrin::stratum::layout_callback_t ascii_floor(std::vector<std::string> rows) {
    return [rows = std::move(rows)](ROGUE::CRogueMap& map) { lay_out_ascii_floor(rows, map); };
}

ascii_floor_holder_t::ascii_floor_holder_t() : saved_(tavrin::stratum::floor_size) {}

ascii_floor_holder_t::~ascii_floor_holder_t() {
    tavrin::stratum::floor_size = saved_;
}

bool ascii_floor_holder_t::build(const std::vector<std::string>& rows) {
    return floor.build({}, nullptr, nullptr, ascii_floor(rows));
}

}  // namespace battle_kit
