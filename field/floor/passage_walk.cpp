// The passages of a floor: every corridor walked from every doorway, each
// recorded once.

#include <algorithm>
#include <set>
#include <stdexcept>

#include "field/floor/implement.h"

namespace tavrin::stratum {

namespace {

// The four steps of the walk, in order: north, east, south, west.
constexpr cell_pos_t kFourSteps[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// The passage set's order: (room B, room A) as one unsigned 64-bit number,
// then (end B, end A) likewise, then the sorted cells element by element
// (unsigned). Equal records are stored once.
struct passage_order {
    static std::uint64_t pair(std::int32_t high, std::int32_t low) {
        return std::uint64_t{static_cast<std::uint32_t>(high)} << 32 |
               static_cast<std::uint32_t>(low);
    }
    bool operator()(const passage_t& a, const passage_t& b) const {
        const std::uint64_t rooms_a = pair(a.room_b, a.room_a);
        const std::uint64_t rooms_b = pair(b.room_b, b.room_a);
        if (rooms_a != rooms_b)
            return rooms_a < rooms_b;
        const std::uint64_t ends_a = pair(a.end_b, a.end_a);
        const std::uint64_t ends_b = pair(b.end_b, b.end_a);
        if (ends_a != ends_b)
            return ends_a < ends_b;
        return std::lexicographical_compare(a.sorted_cells.begin(), a.sorted_cells.end(),
                                            b.sorted_cells.begin(), b.sorted_cells.end(),
                                            cell_less{});
    }
};

using passage_set_t = std::set<passage_t, passage_order>;

// The walk goes down every branch of every crossing, so its work grows with
// the number of simple paths: a few thousand steps on a floor of one-cell
// corridors, without end on an open field of passage cells. Past these
// bounds the layout is refused rather than walked for hours.
constexpr std::size_t kMostWalkSteps = std::size_t{1} << 21;
constexpr std::size_t kMostRecordedCells = std::size_t{1} << 22;

}  // namespace

// The walk from one doorway, depth first. Each step of a cell looks at its
// four neighbours in order, skipping the cell it came from: a room cell ends
// the walk there with a passage (none when the walk is still on its
// doorway), a corridor cell not yet visited is walked on at once, a wall
// stops that step. A cell from which no step went on is a dead end. The
// visited set is restored when a cell is left, so corridors with crossings
// are walked once per branch.
//
// The walk keeps an explicit stack instead of recursing (a corridor as long
// as the floor is wide would otherwise take as many call frames); the order
// of the visits and the records are those of the recursive walk.
class implement_t::passage_walk_t {
public:
    passage_walk_t(const implement_t& floor, passage_set_t& found)
        : floor_(floor), found_(found), visited_(static_cast<std::size_t>(floor.cell_count_), 0) {}

    void walk_passage(std::int32_t room, grid_no door) {
        room_ = room;
        start_ = floor_.cell_of(door);
        path_.assign(1, start_);
        frames_.assign(1, frame_t{start_, unset_horizontal_v<std::int32_t>, false, 0, false,
                                  inserted_.size()});
        while (!frames_.empty()) {
            if (frames_.back().step < 4) {
                step();
            } else {
                leave();
            }
        }
    }

private:
    struct frame_t {
        cell_pos_t cell;
        cell_pos_t previous;
        bool has_previous;
        int step;
        bool went_on;
        // The size of inserted_ when the cell was entered.
        std::size_t mark;
    };

    void step() {
        if (++steps_ > kMostWalkSteps) {
            throw std::length_error("floor layout: the corridors branch too much to be walked");
        }
        frame_t& frame = frames_.back();
        const cell_pos_t offset = kFourSteps[frame.step++];
        const cell_pos_t next{frame.cell.x + offset.x, frame.cell.y + offset.y};
        if (frame.has_previous && next == frame.previous) {
            return;
        }
        const grid_no index = floor_.index_of(next);
        const cell_t& cell = cell_at(floor_.map_->cells, index, floor_.cell_count_);
        if (cell.kind() == cell_kind::wall || cell.room() > 0) {
            const std::int32_t reached = cell.room() - 1;
            if (reached >= 0 && reached < floor_.room_count_) {
                if (!(frame.cell == start_)) {
                    record(reached);
                }
                frame.went_on = true;
            }
            return;
        }
        frame.went_on = true;
        char& seen = visited_[static_cast<std::size_t>(index)];
        if (seen != 0) {
            return;
        }
        seen = 1;
        inserted_.push_back(index);
        const cell_pos_t from = frame.cell;
        // `frame` is not used past this point: the push may move it.
        frames_.push_back(frame_t{next, from, true, 0, false, inserted_.size()});
        path_.push_back(next);
    }

    void leave() {
        const frame_t& frame = frames_.back();
        if (!frame.went_on) {
            record_dead_end();
        }
        // The cells this one added to the visited set; its callees have
        // taken out theirs already.
        for (std::size_t i = frame.mark; i < inserted_.size(); ++i) {
            visited_[static_cast<std::size_t>(inserted_[i])] = 0;
        }
        inserted_.resize(frame.mark);
        path_.pop_back();
        frames_.pop_back();
    }

    // The cell of an index among the floor's cells, or the outside cell.
    static const cell_t& cell_at(const std::vector<cell_t>& cells, grid_no index,
                                 std::int32_t count) {
        const auto i = static_cast<std::uint32_t>(index);
        return i < static_cast<std::uint32_t>(count) && i < cells.size() ? cells[i] : outside_cell;
    }

    // A passage from the start room to `reached` along the current path.
    // Room A is the smaller room and end A its end; a corridor back into the
    // start room runs from the end that comes first by row, then column.
    void record(std::int32_t reached) {
        bool reverse = false;
        if (room_ > reached) {
            reverse = true;
        } else if (room_ == reached) {
            const cell_pos_t& first = path_.front();
            const cell_pos_t& last = path_.back();
            const bool first_before = first.y < last.y || (first.y == last.y && first.x < last.x);
            reverse = !first_before;
        }
        passage_t passage;
        passage.room_a = std::min(room_, reached);
        passage.room_b = std::max(room_, reached);
        store(std::move(passage), reverse);
    }

    // A corridor that ends without reaching a room: room B -1, ends as
    // walked.
    void record_dead_end() {
        passage_t passage;
        passage.room_a = room_;
        passage.room_b = -1;
        store(std::move(passage), false);
    }

    void store(passage_t passage, bool reverse) {
        recorded_cells_ += path_.size();
        if (recorded_cells_ > kMostRecordedCells) {
            throw std::length_error("floor layout: the corridors branch too much to be walked");
        }
        passage.cells.reserve(path_.size());
        for (const cell_pos_t& cell : path_) {
            passage.cells.push_back(floor_.index_of(cell));
        }
        if (reverse) {
            std::reverse(passage.cells.begin(), passage.cells.end());
        }
        passage.end_a = passage.cells.front();
        passage.end_b = passage.cells.back();
        passage.sorted_cells = passage.cells;
        std::sort(passage.sorted_cells.begin(), passage.sorted_cells.end(), cell_less{});
        found_.insert(std::move(passage));
    }

    const implement_t& floor_;
    passage_set_t& found_;
    std::int32_t room_ = -1;
    cell_pos_t start_{};
    std::vector<cell_pos_t> path_;
    std::vector<frame_t> frames_;
    // One byte per cell, and the cells added in order, for the restores.
    std::vector<char> visited_;
    std::vector<grid_no> inserted_;
    // The work done so far over all doorways, against the bounds above.
    std::size_t steps_ = 0;
    std::size_t recorded_cells_ = 0;
};

void implement_t::derive_passages() {
    passage_set_t found;
    passage_walk_t walk(*this, found);
    for (std::int32_t room = 0; room < room_count_; ++room) {
        for (const grid_no door : room_doorways_[static_cast<std::size_t>(room)]) {
            walk.walk_passage(room, door);
        }
    }
    for (const passage_t& passage : found) {
        passages_.emplace(passage_key_t{passage.room_a, passage.room_b}, passage);
    }
}

}  // namespace tavrin::stratum
