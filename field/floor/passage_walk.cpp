// The passages of a floor: every corridor walked from every doorway, each
// recorded once.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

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

// A 64-bit mix (splitmix64's finaliser).
std::uint64_t mixed(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A cell's share of a path's hash. The path hash is the sum of its cells'
// shares, so it does not depend on the order of the cells and follows the
// path as cells are appended and taken off.
std::uint64_t cell_share(grid_no index) {
    return mixed(static_cast<std::uint32_t>(index));
}

// The passages found so far, each once. A record is known by its rooms, its
// ends and its cells as a set with repeats; its hash picks the candidates,
// which are then compared in full, so the hash never decides alone.
class passage_set_t {
public:
    // What a record is looked up by: its rooms, ends and number of cells,
    // and the sum of its cells' shares.
    struct key_t {
        std::int32_t room_a;
        std::int32_t room_b;
        grid_no end_a;
        grid_no end_b;
        std::size_t size;
        std::uint64_t cells_hash;
        std::uint64_t hash() const {
            std::uint64_t h = mixed(cells_hash ^ passage_order::pair(room_b, room_a));
            h = mixed(h ^ passage_order::pair(end_b, end_a));
            return mixed(h ^ size);
        }
    };

    // Whether the record of `key` whose cells are counted in `counts` (how
    // often each cell is on the current path, indexed by cell) is known.
    bool contains(const key_t& key, const std::vector<std::uint16_t>& counts) const {
        const auto it = first_.find(key.hash());
        for (std::size_t i = it == first_.end() ? none : it->second; i != none;
             i = entries_[i].next) {
            const passage_t& known = entries_[i].passage;
            if (known.room_a == key.room_a && known.room_b == key.room_b &&
                known.end_a == key.end_a && known.end_b == key.end_b &&
                known.sorted_cells.size() == key.size && same_cells(known.sorted_cells, counts)) {
                return true;
            }
        }
        return false;
    }

    void add(const key_t& key, passage_t passage) {
        auto [it, added] = first_.try_emplace(key.hash(), entries_.size());
        const std::size_t next = added ? none : it->second;
        it->second = entries_.size();
        entries_.push_back(entry_t{std::move(passage), next});
    }

    // The records in the passage order, to be moved out.
    std::vector<passage_t*> ordered() {
        std::vector<passage_t*> list;
        list.reserve(entries_.size());
        for (entry_t& entry : entries_) {
            list.push_back(&entry.passage);
        }
        std::sort(list.begin(), list.end(),
                  [](const passage_t* a, const passage_t* b) { return passage_order{}(*a, *b); });
        return list;
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // Whether the sorted cells hold each cell as often as the path does.
    // The sizes are equal, so every cell of the path is then matched.
    static bool same_cells(const std::vector<grid_no>& sorted,
                           const std::vector<std::uint16_t>& counts) {
        for (std::size_t i = 0; i < sorted.size();) {
            std::size_t j = i + 1;
            while (j < sorted.size() && sorted[j] == sorted[i]) {
                ++j;
            }
            const auto cell = static_cast<std::uint32_t>(sorted[i]);
            if (cell >= counts.size() || counts[cell] != j - i) {
                return false;
            }
            i = j;
        }
        return true;
    }

    struct entry_t {
        passage_t passage;
        std::size_t next;
    };
    std::vector<entry_t> entries_;
    std::unordered_map<std::uint64_t, std::size_t> first_;
};

// The walk goes down every branch of every crossing, so its work grows with
// the number of simple paths: a few thousand steps on a floor of one-cell
// corridors, without end on an open field of passage cells. Past these
// bounds the layout is refused rather than walked for hours.
constexpr std::size_t kMostWalkSteps = std::size_t{1} << 21;
constexpr std::size_t kMostRecordedCells = std::size_t{1} << 22;
// A recording walk that has recorded this many cells stops, and a walk
// that only counts finds first whether the bounds above hold, so that a
// refused layout does not copy and sort millions of cells.
constexpr std::size_t kRecordedBeforeCounting = kMostRecordedCells / 16;

// What stops a recording walk at kRecordedBeforeCounting.
struct count_first_t {};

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
    // With no set the walk only counts its work against the bounds. A walk
    // that records and is not `counted` stops early on a big layout.
    passage_walk_t(const implement_t& floor, passage_set_t* found, bool counted)
        : floor_(floor),
          found_(found),
          counted_(counted),
          counts_(static_cast<std::size_t>(floor.cell_count_), 0),
          visited_(static_cast<std::size_t>(floor.cell_count_), 0) {
        path_.reserve(static_cast<std::size_t>(floor.cell_count_) + 1);
        path_cells_.reserve(path_.capacity());
    }

    void walk_passage(std::int32_t room, grid_no door) {
        room_ = room;
        start_ = floor_.cell_of(door);
        push_cell(start_);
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
        push_cell(next);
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
        pop_cell();
        frames_.pop_back();
    }

    // The path with its cells' indexes, how often each is on it (the start
    // can come back once) and the sum of their shares.
    void push_cell(cell_pos_t cell) {
        const grid_no index = floor_.index_of(cell);
        path_.push_back(cell);
        path_cells_.push_back(index);
        if (static_cast<std::uint32_t>(index) < counts_.size()) {
            ++counts_[static_cast<std::size_t>(index)];
        }
        path_hash_ += cell_share(index);
    }

    void pop_cell() {
        const grid_no index = path_cells_.back();
        if (static_cast<std::uint32_t>(index) < counts_.size()) {
            --counts_[static_cast<std::size_t>(index)];
        }
        path_hash_ -= cell_share(index);
        path_cells_.pop_back();
        path_.pop_back();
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

    // Records the current path unless an equal record is known: the path
    // is copied and sorted only for a new record.
    void store(passage_t passage, bool reverse) {
        recorded_cells_ += path_.size();
        if (recorded_cells_ > kMostRecordedCells) {
            throw std::length_error("floor layout: the corridors branch too much to be walked");
        }
        if (found_ == nullptr) {
            return;
        }
        if (!counted_ && recorded_cells_ > kRecordedBeforeCounting) {
            throw count_first_t{};
        }
        passage.end_a = reverse ? path_cells_.back() : path_cells_.front();
        passage.end_b = reverse ? path_cells_.front() : path_cells_.back();
        const passage_set_t::key_t key{passage.room_a, passage.room_b,     passage.end_a,
                                       passage.end_b,  path_cells_.size(), path_hash_};
        if (found_->contains(key, counts_)) {
            return;
        }
        passage.cells = path_cells_;
        if (reverse) {
            std::reverse(passage.cells.begin(), passage.cells.end());
        }
        passage.sorted_cells = passage.cells;
        std::sort(passage.sorted_cells.begin(), passage.sorted_cells.end(), cell_less{});
        found_->add(key, std::move(passage));
    }

    const implement_t& floor_;
    passage_set_t* found_;
    bool counted_;
    std::int32_t room_ = -1;
    cell_pos_t start_{};
    std::vector<cell_pos_t> path_;
    std::vector<grid_no> path_cells_;
    std::vector<std::uint16_t> counts_;
    std::uint64_t path_hash_ = 0;
    std::vector<frame_t> frames_;
    // One byte per cell, and the cells added in order, for the restores.
    std::vector<char> visited_;
    std::vector<grid_no> inserted_;
    // The work done so far over all doorways, against the bounds above.
    std::size_t steps_ = 0;
    std::size_t recorded_cells_ = 0;
};

void implement_t::derive_passages() {
    const auto walk_all = [this](passage_set_t* found, bool counted) {
        passage_walk_t walk(*this, found, counted);
        for (std::int32_t room = 0; room < room_count_; ++room) {
            for (const grid_no door : room_doorways_[static_cast<std::size_t>(room)]) {
                walk.walk_passage(room, door);
            }
        }
    };
    passage_set_t found;
    try {
        walk_all(&found, false);
    } catch (const count_first_t&) {
        // Past the bounds the counting walk throws; within them the
        // passages are recorded anew.
        walk_all(nullptr, true);
        found = passage_set_t{};
        walk_all(&found, true);
    }
    for (passage_t* passage : found.ordered()) {
        passages_.emplace(passage_key_t{passage->room_a, passage->room_b}, std::move(*passage));
    }
}

}  // namespace tavrin::stratum
