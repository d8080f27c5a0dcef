// The links between blocks: dead ends extended, every open side decided, and
// shortcuts between far neighbours.

#include <algorithm>
#include <functional>
#include <vector>

#include "field/floor/rogue_local.h"
#include "field/floor/rogue_map.h"

namespace ROGUE {

using detail::Draw;

namespace {

bool HasUndecidedSide(const SBlock& block) {
    return std::find(std::begin(block.sides), std::end(block.sides), SBlock::undecided) !=
           std::end(block.sides);
}

// Looks in the order left, top, right, bottom, which fixes the side Decide settles first; -1 when
// every side is decided.
int FirstUndecidedSide(const SBlock& block) {
    for (int side = 0; side < 4; ++side) {
        if (block.sides[side] == SBlock::undecided) {
            return side;
        }
    }
    return -1;
}

}  // namespace

// A depth-first search from (x, y) that clears and reuses the blocks' marks, so labels left by
// CountLinks are lost. The start block is not part of the returned paths, and its own kind is not
// tested.
std::vector<std::vector<std::int32_t>> CRogueMap::FindPass(std::int32_t x, std::int32_t y,
                                                           std::int32_t length, bool condition) {
    for (SBlock& block : blocks) {
        block.mark = 0;
    }
    std::vector<std::vector<std::int32_t>> paths;
    std::vector<std::int32_t> path;
    // Marks are kept for the whole search, so each block is entered once.
    const std::function<void(std::int32_t, std::int32_t, std::int32_t)> search =
        [&](std::int32_t sx, std::int32_t sy, std::int32_t remaining) {
            const std::int32_t index = BlockIndex(sx, sy);
            if (index < 0 || blocks[static_cast<std::size_t>(index)].mark != 0) {
                return;
            }
            blocks[static_cast<std::size_t>(index)].mark = 1;
            // Entering a block uses up one step: with length 1 the count is 0 at the start block,
            // so its empty neighbours are already the path ends.
            --remaining;
            // Left, right, upper, lower.
            static constexpr int kOrder[4] = {side_left, side_right, side_top, side_bottom};
            for (const int side : kOrder) {
                const std::int32_t dx = detail::kSideDx[side];
                const std::int32_t dy = detail::kSideDy[side];
                const std::int32_t nx = sx + dx;
                const std::int32_t ny = sy + dy;
                const std::int32_t next = BlockIndex(nx, ny);
                if (next < 0 || blocks[static_cast<std::size_t>(next)].kind != SBlock::empty) {
                    continue;
                }
                path.push_back(next);
                // An end block is recorded without being entered or marked, so it may end several
                // paths. Swapping dx and dy gives the blocks beside it: after a step right (1, 0)
                // the tests are at (nx + 1, ny), (nx, ny + 1) and (nx, ny - 1), not at the block
                // just left.
                if (remaining == 0) {
                    // The block beyond it and the two beside it.
                    if (!condition || IsDeadEndAt(nx + dx, ny + dy) ||
                        IsDeadEndAt(nx + dy, ny + dx) || IsDeadEndAt(nx - dy, ny - dx)) {
                        paths.push_back(path);
                    }
                } else {
                    search(nx, ny, remaining);
                }
                path.pop_back();
            }
        };
    search(x, y, length);
    return paths;
}

// Every round that repeats has turned at least one empty block into a passage, so the loop ends.
// It stops once no dead end has an empty neighbour, since the last of the three searches accepts
// any such neighbour.
void CRogueMap::ExtendDeadEnds(RandomState128& random) {
    bool again = true;
    while (again) {
        again = false;
        SetWalls();
        for (std::int32_t index = 0; index < static_cast<std::int32_t>(blocks.size()); ++index) {
            if (blocks[static_cast<std::size_t>(index)].kind == SBlock::empty ||
                !IsDeadEnd(index)) {
                continue;
            }
            const std::int32_t x = index % blocks_across;
            const std::int32_t y = index / blocks_across;
            // Preference order: one new block that meets another dead end, then two that do, then
            // any single empty neighbour, which merely lengthens the dead end for a later round.
            auto paths = FindPass(x, y, 1, true);
            if (paths.empty()) {
                paths = FindPass(x, y, 2, true);
            }
            if (paths.empty()) {
                paths = FindPass(x, y, 1, false);
            }
            if (paths.empty()) {
                continue;
            }
            // One draw is made per extension and none when no path exists, so the sequence of
            // random numbers depends on the searches' results.
            const auto chosen =
                static_cast<std::size_t>(Draw(random) % static_cast<std::int32_t>(paths.size()));
            for (const std::int32_t block : paths[chosen]) {
                blocks[static_cast<std::size_t>(block)].kind = SBlock::passage;
                blocks[static_cast<std::size_t>(block)].room = -1;
            }
            // The new passages make the sides and the dead ends found so far out of date, so the
            // scan starts over after SetWalls. The final round changes nothing, which leaves
            // Decide with sides that match the blocks.
            again = true;
            break;
        }
    }
}

// Settles one link per round until no unit has an open side. Dead ends go first because their last
// exit has to stay; other links are closed on trial and kept closed only if the floor stays whole
// and the draws allow it.
void CRogueMap::Decide(RandomState128& random) {
    const auto block_count = static_cast<std::int32_t>(blocks.size());
    for (;;) {
        // The unit: the first dead end, else the first with an open side. A
        // room counts once, at its first block, while one of its sides is open.
        std::int32_t chosen = -1;
        std::int32_t first_open = -1;
        std::int32_t rooms_seen = 0;
        for (std::int32_t index = 0; index < block_count; ++index) {
            const SBlock& block = blocks[static_cast<std::size_t>(index)];
            bool unit = false;
            if (block.kind == SBlock::room_block) {
                // Only a number above the highest met so far starts a new room, so rooms need to
                // be numbered in the row order of their first blocks for each to be considered.
                if (block.room > rooms_seen) {
                    rooms_seen = block.room;
                    unit = CountRoomSides(block.room, SBlock::undecided) > 0;
                }
            } else {
                unit = HasUndecidedSide(block);
            }
            if (!unit) {
                continue;
            }
            if (IsDeadEnd(index)) {
                chosen = index;
                break;
            }
            if (first_open < 0) {
                first_open = index;
            }
        }
        const bool dead_end = chosen >= 0;
        if (chosen < 0) {
            chosen = first_open;
        }
        if (chosen < 0) {
            return;
        }
        // Side A: a room's first block in row order with an open side.
        std::int32_t a_index = chosen;
        const SBlock& unit = blocks[static_cast<std::size_t>(chosen)];
        if (unit.kind == SBlock::room_block) {
            const SRect& rect = block_rooms[static_cast<std::size_t>(unit.room - 1)];
            a_index = -1;
            for (std::int32_t y = rect.y; y < rect.y + rect.h && a_index < 0; ++y) {
                for (std::int32_t x = rect.x; x < rect.x + rect.w && a_index < 0; ++x) {
                    const std::int32_t index = BlockIndex(x, y);
                    if (index >= 0 && HasUndecidedSide(blocks[static_cast<std::size_t>(index)])) {
                        a_index = index;
                    }
                }
            }
        }
        // Returns instead of continuing: nothing has changed, so another round would pick the same
        // unit forever.
        if (a_index < 0) {
            return;
        }
        SBlock& a = blocks[static_cast<std::size_t>(a_index)];
        const int a_side = FirstUndecidedSide(a);
        const int b_side = detail::Opposite(a_side);
        const std::int32_t b_index = BlockIndex(a_index % blocks_across + detail::kSideDx[a_side],
                                                a_index / blocks_across + detail::kSideDy[a_side]);
        if (b_index < 0) {
            a.sides[a_side] = SBlock::closed;  // an open side on the edge: nothing beyond
            continue;
        }
        SBlock& b = blocks[static_cast<std::size_t>(b_index)];
        const auto reopen = [&] {
            a.sides[a_side] = b.kind;
            b.sides[b_side] = a.kind;
        };
        // The link is kept without a draw. The neighbour's side becomes 10, which its own dead-end
        // test counts as shut, so the forced choice travels along a corridor: once the end passage
        // is settled, the next one, with two closed sides and one at 10, is the next dead end.
        if (dead_end) {
            a.sides[a_side] = b.kind;
            b.sides[b_side] = SBlock::linked;
            continue;
        }
        // Both sides are closed before the tests so that CountLinks and IsDeadEnd see the floor
        // without this link; reopen then stores the neighbour's kind on each side.
        a.sides[a_side] = SBlock::closed;
        b.sides[b_side] = SBlock::closed;
        // A floor already in several groups also lands here, so such a floor keeps every link that
        // reaches this test.
        if (CountLinks() >= 2) {
            reopen();  // closing it would split the floor
        } else if (IsDeadEnd(a_index) || IsDeadEnd(b_index)) {
            // Mostly reopened: a dead end stays closed off only rarely.
            const std::int32_t r = Draw(random);
            // With 25 blocks, r % 50 is nonzero in about 49 of 50 draws, and the second draw
            // reopens half of the rest, so about one such link in 100 stays closed.
            if (r % (2 * block_count) != 0) {
                reopen();
            } else {
                const std::int32_t second = Draw(random);
                if (second % 2 != 0) {
                    reopen();
                }
            }
        } else {
            const std::int32_t r = Draw(random);
            if (r % 2 != 0) {
                reopen();
            }
        }
    }
}

// Reopens closed links whose two blocks are a long walk apart. On a 5x5 grid the limit is 5, so
// neighbours six or more steps apart are joined; blocks already linked are one step apart and stay
// as they are. Unreachable neighbours have distance 0x7FFFFFFF and are joined too. Each new link
// shortens later distances, so the scan order affects the result.
void CRogueMap::AddShortcuts() {
    const std::int32_t limit = std::max(blocks_across, blocks_down);
    for (std::int32_t y = 0; y < blocks_down; ++y) {
        for (std::int32_t x = 0; x < blocks_across; ++x) {
            const std::int32_t index = BlockIndex(x, y);
            // The right neighbour, then the lower one.
            for (const int side : {side_right, side_bottom}) {
                const std::int32_t nx = x + detail::kSideDx[side];
                const std::int32_t ny = y + detail::kSideDy[side];
                const std::int32_t next = BlockIndex(nx, ny);
                if (index < 0 || next < 0) {
                    continue;
                }
                SBlock& a = blocks[static_cast<std::size_t>(index)];
                SBlock& b = blocks[static_cast<std::size_t>(next)];
                if (a.kind == SBlock::empty || b.kind == SBlock::empty ||
                    GetDistance(x, y, nx, ny) <= limit) {
                    continue;
                }
                a.sides[side] = b.kind;
                b.sides[detail::Opposite(side)] = a.kind;
            }
        }
    }
}

// The order matters: ExtendDeadEnds leaves the walls that Decide works on, and AddShortcuts
// measures distances over the decided sides. Groups with no neighbouring blocks in common cannot
// be joined by these steps, and the map then fails here.
bool CRogueMap::SetPass(RandomState128& random) {
    ExtendDeadEnds(random);
    Decide(random);
    AddShortcuts();
    if (CountLinks() != 1) {
        return false;
    }
    return std::none_of(blocks.begin(), blocks.end(), HasUndecidedSide);
}

}  // namespace ROGUE
