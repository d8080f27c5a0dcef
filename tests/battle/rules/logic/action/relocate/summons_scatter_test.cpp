// The scatters (kinds 45 and 93): the distance buckets (drawn as grids),
// the piece count, the avoided cells, the bombs kept apart, the merged
// floor objects and the cascade of the floor objects' buckets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/motion/sequences.h"
#include "battle/rules/logic/action/calls/scatter.h"
#include "battle/rules/logic/ai/rules/ai_target_strategies.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/random_recipes.h"
#include "gamedata/state/random_helpers.h"
#include "summons_board.h"

namespace battle_summons_scatter {

using namespace summons_board;

// A scatter that records what the placement hands it and makes nothing.
class probe_scatter_t : public logic::scatter_any_t {
public:
    using scatter_any_t::scatter_any_t;

    // Reads the generator through the pointer that adjust() saved, so adjust() has to run first;
    // without it the state is recorded as 0. Comparing the two saved states tells a test whether
    // the piece count was drawn between the two calls.
    void prepare(std::int32_t count) override {
        counted = count;
        state_at_prepare = generator != nullptr ? generator->state() : 0;
    }
    logic::scatter_placed_t place(const tavrin::info::unitinf_t&,
                                  logic::scatter_cell_t cell) override {
        return {cell, {}, false};
    }
    void finish() override { finished = true; }
    // Answers "not found" for each cell it is asked about and logs the cell and the direction. As
    // no piece ever lands, the placement goes on through the remaining cells, and `tried` ends up
    // holding the whole order of attempts.
    tavrin::battle::logic::free_cell_t find_cell(const tavrin::info::unitinf_t&,
                                                 logic::scatter_cell_t cell,
                                                 std::int32_t direction) override {
        tried.push_back(cell);
        directions.push_back(direction);
        return {cell, false};
    }
    void adjust(logic::scatter_buckets_t& buckets,
                tavrin::Xorshift::xorshift_t<32>& drawn) override {
        // A copy, taken before any cell is tried, so a test can still look at the buckets after
        // the use has ended.
        seen = buckets;
        // The generator belongs to the caller and is only borrowed here. prepare() reads it during
        // the same use; tests should compare the saved states and not follow this pointer
        // afterwards.
        generator = &drawn;
        state_at_adjust = drawn.state();
    }
    // Hands back the cells to keep clear of and leaves the buckets as they are. By default the
    // list is empty; with avoid_all it holds the cells of every bucket, so no draw can hit an
    // allowed one.
    std::vector<logic::scatter_cell_t> avoid(logic::scatter_buckets_t& buckets) override {
        std::vector<logic::scatter_cell_t> out;
        if (avoid_all) {
            for (const auto& [key, cells] : buckets) {
                out.insert(out.end(), cells.begin(), cells.end());
            }
        }
        return out;
    }

    // Has to be set between construction and global_before_compute(), which is why the test that
    // needs it builds its scatter by hand and does not use probe().
    bool avoid_all = false;
    std::int32_t counted = 0;
    bool finished = false;
    logic::scatter_buckets_t seen;
    tavrin::Xorshift::xorshift_t<32>* generator = nullptr;
    std::uint32_t state_at_adjust = 0;
    std::uint32_t state_at_prepare = 0;
    std::vector<logic::scatter_cell_t> tried;
    std::vector<std::int32_t> directions;
};

// Runs scatters on the default board. Most tests fill the row first, then start the use, then make
// the scatter, since the scatter works from the row and the started use.
class SummonsScatter : public Board {
protected:
    // Offset 32 names the record to scatter, 36 and 40 bound the piece count, and 48 is the
    // smallest bucket key. Offset 44, the limit on pieces already present, matters to the
    // usability tests at the end, and 52 carries the effect number as a float; both are left at 0
    // here.
    void scatter_row(std::int32_t kind, std::int32_t id, std::int32_t lo, std::int32_t hi,
                     std::int32_t nearest) {
        auto& r = row(kind);
        r.set_i32_at(32, id);
        r.set_i32_at(36, lo);
        r.set_i32_at(40, hi);
        r.set_i32_at(44, 0);
        r.set_i32_at(48, nearest);
        r.set_f32_at(52, 0.0f);
    }
    // Runs a whole use for `user` and returns the scatter with its records filled in. The check is
    // an EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    std::unique_ptr<probe_scatter_t> probe(const std::shared_ptr<unit::unit_t>& user) {
        start(user);
        auto made = make<probe_scatter_t>();
        EXPECT_TRUE(made->global_before_compute(targets_));
        return made;
    }
    // The room's cells drawn with their bucket keys.
    static std::vector<std::string> key_grid(const logic::scatter_buckets_t& buckets) {
        // Starts from the room's own drawing, so walls stay visible and a cell that is in no
        // bucket would show up as its original character.
        std::vector<std::string> rows = relocate_board::open_room;
        for (const auto& [key, cells] : buckets) {
            for (const auto& c : cells) {
                // One character per cell, so this drawing only works for keys 0 to 9.
                rows[static_cast<std::size_t>(c.y)][static_cast<std::size_t>(c.x)] =
                    static_cast<char>('0' + key);
            }
        }
        return rows;
    }
};

// The distance is the larger of the two axis offsets, hence the square rings: from (4, 4) the
// corner (1, 1) has max(3, 3) = 3. With a floor of 0 the user's own cell keeps a bucket of its
// own, key 0.
TEST_F(SummonsScatter, TheBucketsKeyEachRoomCellByItsDistanceToTheUser) {
    auto p = player(4, 4);
    scatter_row(45, bomb_id, 1, 1, 0);
    EXPECT_EQ(key_grid(probe(p)->seen), (std::vector<std::string>{
                                            "#########",
                                            "#3333333#",
                                            "#3222223#",
                                            "#3211123#",
                                            "#3210123#",
                                            "#3211123#",
                                            "#3222223#",
                                            "#3333333#",
                                            "#########",
                                        }));
}

// The key is max(distance, 2): the user's cell (0) and its eight neighbours (1) join the cells at
// distance 2. Bucket 2 then holds the 5 x 5 block of 25 cells and bucket 3 the other 24.
TEST_F(SummonsScatter, CellsNearerThanTheFloorShareItsBucket) {
    auto p = player(4, 4);
    scatter_row(45, bomb_id, 1, 1, 2);
    EXPECT_EQ(key_grid(probe(p)->seen), (std::vector<std::string>{
                                            "#########",
                                            "#3333333#",
                                            "#3222223#",
                                            "#3222223#",
                                            "#3222223#",
                                            "#3222223#",
                                            "#3222223#",
                                            "#3333333#",
                                            "#########",
                                        }));
}

struct count_case_t {
    std::int32_t lo;
    std::int32_t hi;
    std::int32_t expected;  // 0: drawn in [lo, hi]
    // Whether the generator moves between adjust() and prepare().
    bool drawn;
};

TEST_F(SummonsScatter, TheCountIsTheUpperBoundWithoutADrawWhenTheBoundsMeetOrCross) {
    auto p = player(4, 4);
    // The count is raised to at least 1 whichever way it was found: 0..0 and 4..-3 give 1 without
    // a draw, while -3..-1 does draw, gets a negative number and still ends at 1. For 5..2 the
    // bounds cross and the upper one, 2, is taken as it is.
    const count_case_t cases[] = {
        {5, 2, 2, false},  {2, 2, 2, false}, {0, 0, 1, false},
        {4, -3, 1, false}, {1, 3, 0, true},  {-3, -1, 1, true},
    };
    for (const count_case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        scatter_row(45, bomb_id, c.lo, c.hi, 0);
        const auto made = probe(p);
        if (c.drawn) {
            EXPECT_NE(made->state_at_prepare, made->state_at_adjust);
        } else {
            EXPECT_EQ(made->state_at_prepare, made->state_at_adjust);
        }
        if (c.expected != 0) {
            EXPECT_EQ(made->counted, c.expected);
        } else {
            EXPECT_GE(made->counted, c.lo);
            EXPECT_LE(made->counted, c.hi);
        }
        // The closing step runs even though the probe placed nothing.
        EXPECT_TRUE(made->finished);
    }
}

TEST_F(SummonsScatter, ASpanWiderThanTheDrawIsDrawnFromZero) {
    auto p = player(4, 4);
    // The lowest 32-bit integer, written as a subtraction because 2147483648 does not fit an int.
    // The span up to 5 is 2147483653, more than a signed 32-bit value holds. A draw from 0 to 5,
    // with 0 raised to 1, gives the range checked below.
    scatter_row(45, bomb_id, -2147483647 - 1, 5, 0);
    const auto made = probe(p);
    EXPECT_GE(made->counted, 1);
    EXPECT_LE(made->counted, 5);
}

TEST_F(SummonsScatter, ThePlacementStreamStepsOnceWhateverIsDrawn) {
    auto p = player(4, 4);
    scatter_row(45, bomb_id, 1, 6, 0);
    const auto made = probe(p);
    tavrin::Xorshift::xorshift_t<32> once(placement_seed);
    once.next();
    // The scatter draws from a generator of its own that starts at the stream's old state. The
    // count and each cell pick advance that one, while the board's stream moves a single step, so
    // later users of the stream do not depend on how many pieces were scattered.
    EXPECT_EQ(placement_state(), once.state());
    EXPECT_EQ(made->state_at_adjust, placement_seed);
    // Every try searches toward the south.
    for (const std::int32_t d : made->directions) {
        EXPECT_EQ(d, 4);
    }
}

// Every cell of the one bucket avoided: eight draws, and the eighth cell is
// tried.
TEST_F(SummonsScatter, AnAllAvoidedBucketTriesTheLastDrawnCell) {
    auto p = player(4, 4);
    // A floor of 3 puts all 49 cells of the room into one bucket, and the equal bounds mean no
    // draw is spent on the count, so the first draw already picks a cell.
    scatter_row(45, bomb_id, 1, 1, 3);
    start(p);
    auto made = make<probe_scatter_t>();
    made->avoid_all = true;
    ASSERT_TRUE(made->global_before_compute(targets_));
    tavrin::Xorshift::xorshift_t<32> drawn(placement_seed);
    std::int32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        // Both ends are included, so r is an index from 0 to 48. The bucket lists the room row by
        // row: r = 10 stands for cell (1 + 3, 1 + 1) = (4, 2).
        r = tavrin::uniform_int(drawn, 0, 48);
    }
    ASSERT_FALSE(made->tried.empty());
    EXPECT_EQ(made->tried.front(), (logic::scatter_cell_t{1 + r % 7, 1 + r / 7}));
    // Nothing is ever found: every cell is tried once, then the passes end.
    EXPECT_EQ(made->tried.size(), 49u);
}

TEST_F(SummonsScatter, BombsNeverStartNextToEachOther) {
    auto p = player(4, 4);
    scatter_row(45, bomb_id, 4, 4, 0);
    start(p);
    auto bomb = make<logic::take_bomb_t>();
    ASSERT_TRUE(bomb->global_before_compute(targets_));
    ASSERT_EQ(bomb->bombs.size(), 4u);
    for (std::size_t i = 0; i < bomb->bombs.size(); ++i) {
        EXPECT_EQ(bomb->bombs[i]->dir, 4);
        EXPECT_EQ(bomb->bombs[i]->record_id(), bomb_id);
        for (std::size_t j = i + 1; j < bomb->bombs.size(); ++j) {
            const auto& a = bomb->bombs[i]->footprint;
            const auto& b = bomb->bombs[j]->footprint;
            // A distance of 2 leaves at least one cell between two bombs, diagonals included. Each
            // pair is checked once.
            EXPECT_GE(tavrin::battle::logic::cell_distance({a.x0, a.y0}, {b.x0, b.y0}), 2);
        }
    }
    // One entry each: shown as they come (mode 0), not hidden, held by the
    // use's handle, which the flights wait for.
    std::size_t entries = 0;
    // The suborder list mixes types, so the cast picks out the entries that add an actor and skips
    // the rest.
    for (const auto& s : act_->suborders) {
        if (const auto* e = dynamic_cast<const act::add_actor_t*>(s.get())) {
            ++entries;
            EXPECT_EQ(e->entry_mode, 0);
            EXPECT_FALSE(e->hidden);
            EXPECT_EQ(e->handle, bomb->handle);
        }
    }
    EXPECT_EQ(entries, 4u);
    EXPECT_EQ(*bomb->handle, 1);
    const auto* list = dynamic_cast<const act::scatter_record_t*>(act_->scatter.get());
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->source_x, 4.0f);
    EXPECT_FLOAT_EQ(list->source_y, 4.0f);
    ASSERT_EQ(list->entries.size(), 4u);
    // The flight entries follow the order of the placed bombs, so index i means the same bomb in
    // both lists.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list->entries[i].unit, bomb->bombs[i]->serial);
        EXPECT_EQ(list->entries[i].to_x, bomb->bombs[i]->footprint.x0);
        // The entry holds the handle weakly and has to be locked to compare it; it must be the
        // very handle the actors were added with.
        EXPECT_EQ(list->entries[i].watched.lock(), bomb->handle);
    }
}

// ---- The floor objects.

// clang-format off
const std::vector<std::string> two_cells = {
    "####",
    "#11#",
    "####",
};
// clang-format on

class SummonsScatterMerge : public Board {
protected:
    // With only (1, 1) and (2, 1) open, the outcome does not depend on which cell is drawn first.
    SummonsScatterMerge() : Board(two_cells) {}
};

TEST_F(SummonsScatterMerge, Record1014OnLyingObjectsAddsOnlyTheEffectAndSpendsTheCount) {
    auto p = player(1, 1);
    // Puts an object on both open cells, so neither of the two pieces can find an empty one.
    for (const std::int32_t x : {1, 2}) {
        ASSERT_NE(
            system()
                .add_floor_object(tavrin::info::find_unitinf(foot_id), {x, 1}, 0, 0, nullptr, false)
                .object,
            nullptr);
    }
    auto& r = row(93);
    r.set_i32_at(32, foot_id);
    r.set_i32_at(36, 2);
    r.set_i32_at(40, 2);
    r.set_i32_at(48, 0);
    // The effect number is stored as a float and cut down, not rounded: 7.9 becomes effect 7.
    r.set_f32_at(52, 7.9f);
    start(p);
    auto foot = make<logic::scatter_foot_t>();
    // Both values are already set by the constructor, so the row must be filled before make().
    EXPECT_EQ(foot->merge, 1);
    EXPECT_EQ(foot->effect_layer, 3);
    ASSERT_TRUE(foot->global_before_compute(targets_));
    EXPECT_TRUE(foot->placed.empty());
    EXPECT_EQ(system().lowers->entries().size(), 2u);
    EXPECT_EQ(foot->merge_cells.size(), 2u);
    ASSERT_NE(foot->effect, nullptr);
    EXPECT_EQ(std::get<0>(*foot->effect), 7);
    const auto* list = dynamic_cast<const act::scatter_record_t*>(act_->scatter.get());
    ASSERT_NE(list, nullptr);
    // A merged piece makes no object but still gets its own flight entry, so a count of 2 shows as
    // two entries.
    ASSERT_EQ(list->entries.size(), 2u);
    for (const auto& e : list->entries) {
        EXPECT_EQ(e.kind, 1);
        EXPECT_EQ(e.moment, 2);
        EXPECT_EQ(e.hold, nullptr);
        ASSERT_NE(e.effect, nullptr);
        EXPECT_EQ(e.effect->effect_id, 7);
    }
    // No object was placed: no appeared kinds, no line.
    EXPECT_EQ(act_->appeared_kinds, nullptr);
    EXPECT_EQ(lines<4>(), 0u);
}

TEST_F(SummonsScatterMerge, AnotherRecordAvoidsTheLyingObjects) {
    auto p = player(1, 1);
    ASSERT_NE(
        system()
            .add_floor_object(tavrin::info::find_unitinf(foot_id), {1, 1}, 0, 0, nullptr, false)
            .object,
        nullptr);
    auto& r = row(93);
    r.set_i32_at(32, other_foot_id);
    r.set_i32_at(36, 2);
    r.set_i32_at(40, 2);
    r.set_i32_at(48, 0);
    // An effect number of 0 means no effect, which leaves the pointer checked below null.
    r.set_f32_at(52, 0.0f);
    start(p);
    auto foot = make<logic::scatter_foot_t>();
    EXPECT_EQ(foot->merge, 0);
    ASSERT_TRUE(foot->global_before_compute(targets_));
    // The lying object's cell left the buckets; the other cell takes one
    // piece, whose area covers the rest.
    ASSERT_EQ(foot->placed.size(), 1u);
    EXPECT_EQ(foot->placed.front().first->x, 2);
    EXPECT_EQ(foot->effect, nullptr);
    ASSERT_NE(act_->appeared_kinds, nullptr);
    EXPECT_EQ(*act_->appeared_kinds, (std::vector<std::int32_t>{other_foot_id}));
}

// Builds buckets of the given sizes for the cascade test. Each cell stores its first key in y, so
// its origin can be read after it has moved, and x runs on across the buckets so no two cells are
// equal: {3: 4, 5: 2} gives x 0 to 3 with y 3, then x 4 and 5 with y 5.
logic::scatter_buckets_t buckets_of(std::initializer_list<std::pair<std::int32_t, int>> sizes) {
    logic::scatter_buckets_t buckets;
    std::int32_t x = 0;
    for (const auto& [key, n] : sizes) {
        for (int i = 0; i < n; ++i) {
            buckets[key].push_back({x++, key});
        }
    }
    return buckets;
}

// Empty buckets are listed with size 0, which lets a test tell a bucket that was created empty
// from one that does not exist.
std::vector<std::pair<std::int32_t, std::size_t>> sizes_of(const logic::scatter_buckets_t& b) {
    std::vector<std::pair<std::int32_t, std::size_t>> out;
    for (const auto& [key, cells] : b) {
        out.emplace_back(key, cells.size());
    }
    return out;
}

// Calls adjust() directly on hand-made buckets, without running a placement. The sizes are chosen
// so that a quarter falls on a half: 2 / 4 = 0.5 goes to 0 and 6 / 4 = 1.5 goes to 2, so halves
// round to the even number.
TEST_F(SummonsScatter, TheFloorObjectsCascadeAQuarterOfEachBucketInward) {
    auto p = player(4, 4);
    row(93).set_i32_at(32, other_foot_id);
    start(p);
    auto foot = make<logic::scatter_foot_t>();
    tavrin::Xorshift::xorshift_t<32> generator(placement_seed);
    // {3: 4, 5: 2}: round(0.5) = 0 leaves bucket 5; bucket 4 is made empty.
    auto few = buckets_of({{3, 4}, {5, 2}});
    foot->adjust(few, generator);
    EXPECT_EQ(sizes_of(few),
              (std::vector<std::pair<std::int32_t, std::size_t>>{{3, 4}, {4, 0}, {5, 2}}));
    // When no cell moves, nothing is drawn.
    EXPECT_EQ(generator.state(), placement_seed);
    // {3: 4, 5: 6}: round(1.5) = 2 move to bucket 4, whose round(0.5) = 0
    // stay there.
    auto more = buckets_of({{3, 4}, {5, 6}});
    // Buckets are handled from the outside in, so bucket 4 is measured after it has received its
    // two cells. Bucket 3 is the innermost and gives nothing away, although a quarter of its 4
    // cells would be 1.
    foot->adjust(more, generator);
    EXPECT_EQ(sizes_of(more),
              (std::vector<std::pair<std::int32_t, std::size_t>>{{3, 4}, {4, 2}, {5, 4}}));
    for (const auto& c : more[4]) {
        EXPECT_EQ(c.y, 5) << "moved from bucket 5";
    }
}

// The answer is 2 (not usable) when more pieces are present than offset 44 allows and 0 (usable)
// when the number is equal or lower. The user is itself a bomb and counts: two bombs fail a limit
// of 1 and pass a limit of 2.
TEST_F(SummonsScatter, TheScatterTestsCountTheirPieces) {
    auto p = player(4, 4);
    auto bomb = enemy(1, 1, bomb_id);
    enemy(2, 1, bomb_id);
    auto& r = row(45);
    r.set_i32_at(32, bomb_id);
    r.set_i32_at(44, 1);
    EXPECT_EQ(logic::take_bomb_usability(*bomb, *p, r, 0), 2);
    r.set_i32_at(44, 2);
    EXPECT_EQ(logic::take_bomb_usability(*bomb, *p, r, 0), 0);
    system().add_floor_object(tavrin::info::find_unitinf(foot_id), {5, 5}, 0, 0, nullptr, false);
    auto& f = row(93);
    f.set_i32_at(32, foot_id);
    // The same rule for floor objects: the single one lying at (5, 5) is above a limit of 0 and
    // within a limit of 1.
    f.set_i32_at(44, 0);
    EXPECT_EQ(logic::scatter_foot_usability(*bomb, *p, f, 0), 2);
    f.set_i32_at(44, 1);
    EXPECT_EQ(logic::scatter_foot_usability(*bomb, *p, f, 0), 0);
    // The lookup by kind has to return this same function, or the planner's table and the test
    // above would be checking different rules.
    EXPECT_EQ(logic::ai_usability_test(45), &logic::take_bomb_usability);
}

}  // namespace battle_summons_scatter
