// The battle's random recipes. The vectors come from
// tests/battle/rules/shared/random_vectors.py, which works them out from the
// recipes themselves; the edge cases are worked out by hand.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/shared/random_recipes.h"

namespace {

namespace logic = tavrin::battle::logic;
using tavrin::Xorshift::xorshift_t;

template <class Payload>
logic::weighted_list_t<Payload> list_of(std::initializer_list<double> weights) {
    logic::weighted_list_t<Payload> list;
    Payload payload{};
    for (const double w : weights) {
        list.add(w, payload++);
    }
    return list;
}

std::vector<std::int32_t> zero_to_nine() {
    std::vector<std::int32_t> v(10);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// One generator state and what the recipes make of it, from
// random_vectors.py.
template <class State>
struct vector_t {
    State state;
    std::array<std::uint32_t, 4> outputs;
    double u;
    State after_u;
    std::int32_t pick;
    std::array<std::int32_t, 10> shuffled;
    State after_shuffle;
};
using vector32_t = vector_t<std::uint32_t>;
using vector64_t = vector_t<std::uint64_t>;

// The outputs, and u with the state after its two draws.
template <int Bits, class State>
void expect_outputs_and_u(const vector_t<State>& v) {
    xorshift_t<Bits> g(v.state);
    for (const std::uint32_t out : v.outputs) {
        EXPECT_EQ(g.next(), out);
    }
    g = xorshift_t<Bits>(v.state);
    EXPECT_EQ(g.uniform_real(), v.u);
    EXPECT_EQ(g.state(), v.after_u);
}

constexpr vector32_t vectors32[] = {
    {0x12345678u,
     {0x43CC2D52u, 0x0AAD9251u, 0x24107A62u, 0x40D9D64Cu},
     0x1.55b24a30f30b5p-4,
     0x155B24A3u,
     0,
     {1, 4, 5, 6, 8, 9, 7, 2, 0, 3},
     0xD37862A7u},
    {0x9E3779B9u,
     {0x2886230Cu, 0x70172A9Fu, 0x3DDCC79Du, 0x00C1D45Au},
     0x1.c05caa7d44312p-1,
     0xE02E553Eu,
     3,
     {7, 3, 9, 8, 2, 6, 0, 4, 5, 1},
     0xA8C5EE39u},
};

constexpr vector64_t vectors64[] = {
    {0x0123456789ABCDEFull,
     {0x569E01B4u, 0x3CEBD0B7u, 0xDDDCCAD6u, 0xBF8906C3u},
     0x1.e75e85bab4f01p-3,
     0x606F949A3CEBD0B7ull,
     1,
     {1, 6, 5, 2, 9, 3, 8, 0, 7, 4},
     0x6BA9915DE3259902ull},
    {0xDEADBEEFCAFEF00Dull,
     {0x298CAEADu, 0x8241BCB0u, 0xED2E13C9u, 0x96559DAEu},
     0x1.0483796053196p-1,
     0x803BE1F78241BCB0ull,
     2,
     {6, 7, 1, 8, 3, 4, 9, 5, 2, 0},
     0x6CD423939EC5E296ull},
};

TEST(BattleRandom, ThirtyTwoBitRecipesFollowTheVectors) {
    for (const vector32_t& v : vectors32) {
        SCOPED_TRACE(testing::Message() << std::hex << v.state);
        expect_outputs_and_u<32>(v);

        // Every pick of a 32-bit generator draws one u and walks the same way.
        auto list = list_of<std::int32_t>({1.0, 2.0, 3.0, 4.0});
        xorshift_t<32> g(v.state);
        EXPECT_EQ(*logic::weighted_pick(g, list), v.pick);
        EXPECT_EQ(g.state(), v.after_u);
        g = xorshift_t<32>(v.state);
        EXPECT_EQ(*logic::weighted_pick_total(g, list.entries, 10.0), v.pick);
        EXPECT_EQ(g.state(), v.after_u);
        g = xorshift_t<32>(v.state);
        EXPECT_EQ(*logic::weighted_choice(g, list.entries), v.pick);
        EXPECT_EQ(g.state(), v.after_u);

        // The shuffles of a 32-bit generator: entries and three-word records.
        auto entries = list_of<std::int32_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        g = xorshift_t<32>(v.state);
        logic::shuffle_entries(g, entries.entries);
        EXPECT_EQ(g.state(), v.after_shuffle);
        std::vector<std::array<std::int32_t, 3>> records;
        for (std::int32_t i = 0; i < 10; ++i) {
            records.push_back({i, 10 * i, 100 * i});
        }
        g = xorshift_t<32>(v.state);
        logic::shuffle_records(g, records);
        EXPECT_EQ(g.state(), v.after_shuffle);
        for (std::size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(entries.entries[i].payload, v.shuffled[i]) << i;
            EXPECT_EQ(entries.entries[i].weight, static_cast<double>(v.shuffled[i])) << i;
            EXPECT_EQ(records[i], (std::array<std::int32_t, 3>{v.shuffled[i], 10 * v.shuffled[i],
                                                               100 * v.shuffled[i]}))
                << i;
        }
    }
}

TEST(BattleRandom, SixtyFourBitRecipesFollowTheVectors) {
    for (const vector64_t& v : vectors64) {
        SCOPED_TRACE(testing::Message() << std::hex << v.state);
        expect_outputs_and_u<64>(v);

        auto list = list_of<std::int32_t>({1.0, 2.0, 3.0, 4.0});
        xorshift_t<64> g(v.state);
        EXPECT_EQ(*logic::weighted_pick_ex(g, list), v.pick);
        EXPECT_EQ(g.state(), v.after_u);

        // The game data's weighted id lists pick the same way.
        tavrin::info::weighted_ids_t ids;
        for (std::int32_t i = 0; i < 4; ++i) {
            ids.add(i + 1.0, 100 + i);
        }
        g = xorshift_t<64>(v.state);
        EXPECT_EQ(*logic::weighted_pick_ex(g, ids), 100 + v.pick);

        std::vector<std::int32_t> values = zero_to_nine();
        g = xorshift_t<64>(v.state);
        logic::shuffle_ids(g, values);
        EXPECT_EQ(g.state(), v.after_shuffle);
        EXPECT_EQ(values, std::vector<std::int32_t>(v.shuffled.begin(), v.shuffled.end()));
    }
}

TEST(BattleRandom, UniformIntegersOfClosedRangesFollowTheVectors) {
    struct case_t {
        std::uint32_t state;
        std::int32_t lo;
        std::int32_t hi;
        std::array<std::int32_t, 4> draws;
        std::uint32_t after;
    };
    const case_t cases[] = {
        {0x12345678u, -5, 5, {-4, -2, 2, 5}, 0x81B3AC98u},
        {0x12345678u, 0, 0x5FFFFFFF, {1137454418, 179147345, 605059682, 1088017996}, 0x81B3AC98u},
        {0x9E3779B9u, -5, 5, {0, 2, -2, 5}, 0x0183A8B5u},
        // The second output, 0x70172A9F, lies past the last whole band of
        // 0x60000000 values: drawn again.
        {0x9E3779B9u, 0, 0x5FFFFFFF, {679879436, 1037879197, 12702810, 1561498856}, 0xBA2529D0u},
    };
    for (const case_t& c : cases) {
        xorshift_t<32> g(c.state);
        for (const std::int32_t expected : c.draws) {
            EXPECT_EQ(logic::uniform_int(g, c.lo, c.hi), expected)
                << std::hex << c.state << " [" << std::dec << c.lo << ", " << c.hi << "]";
        }
        EXPECT_EQ(g.state(), c.after);
    }
}

TEST(BattleRandom, UniformIntegersOfDegenerateAndWholeRanges) {
    xorshift_t<32> g(0x12345678u);
    EXPECT_EQ(logic::uniform_int(g, 7, 7), 7);
    EXPECT_EQ(logic::uniform_int(g, 7, 3), 7);  // empty: the low end
    EXPECT_EQ(g.state(), 0x12345678u);
    // The whole range composes the first two outputs 0x43CC2D52 and
    // 0x0AAD9251: (0x43CC2D52 << 31 | 0x0AAD9251) mod 2^32 = 0x0AAD9251,
    // offset from the low end 0x80000000.
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(logic::uniform_int(g, lowest, std::numeric_limits<std::int32_t>::max()),
              static_cast<std::int32_t>(0x8AAD9251u));
    xorshift_t<32> two(0x12345678u);
    two.next();
    two.next();
    EXPECT_EQ(g, two);
}

// x = u x total against the weights: ties choose the entry.
TEST(BattleRandom, TheWalkChoosesTheFirstWeightAtLeastTheDrawnPoint) {
    struct case_t {
        std::vector<double> weights;
        double x;
        std::size_t chosen;
    };
    const case_t cases[] = {
        {{1.0, 1.0}, 1.0, 0},                            // u = 0.5 with total 2
        {{1.0, 1.0}, 1.5, 1},    {{0.0, 2.0}, 0.0, 0},   // weight 0 only at x = 0
        {{0.0, 2.0}, 1e-300, 1}, {{1.0, 2.0}, 50.0, 1},  // a stale total: the last entry
        {{0.0, 0.0}, 0.0, 0},    {{3.0}, 7.0, 0},
    };
    for (const case_t& c : cases) {
        const auto chosen = tavrin::data::weighted_walk(c.weights.begin(), c.weights.end(), c.x,
                                                        [](double w) { return w; });
        EXPECT_EQ(static_cast<std::size_t>(chosen - c.weights.begin()), c.chosen) << "x " << c.x;
    }
}

TEST(BattleRandom, APickChoosesTheEntryItsDrawLandsOnExactly) {
    // Seed 0x12345678 draws u = 0x1.55b24a30f30b5p-4; with the total 2 the
    // point is 2u, exactly the first weight: the first entry.
    const double u = 0x1.55b24a30f30b5p-4;
    logic::weighted_list_t<std::int32_t> tie;
    tie.entries = {{2.0 * u, 7}, {1.0, 8}};
    tie.total = 2.0;
    xorshift_t<32> g(0x12345678u);
    EXPECT_EQ(*logic::weighted_pick(g, tie), 7);

    tie.entries[0].weight = std::nextafter(2.0 * u, 0.0);
    g = xorshift_t<32>(0x12345678u);
    EXPECT_EQ(*logic::weighted_pick(g, tie), 8);
}

TEST(BattleRandom, ZeroWeightsAndStaleTotals) {
    xorshift_t<32> g(0x12345678u);
    auto zeros = list_of<std::int32_t>({0.0, 0.0});
    EXPECT_EQ(*logic::weighted_choice(g, zeros.entries), 0);

    // {0, 2}: any positive point chooses the second entry.
    auto second = list_of<std::int32_t>({0.0, 2.0});
    g = xorshift_t<32>(0x12345678u);
    EXPECT_EQ(*logic::weighted_pick(g, second), 1);
    g = xorshift_t<32>(0x12345678u);
    EXPECT_EQ(*logic::weighted_pick_total(g, second.entries, 0.0), 0);

    // A stored total of 100 over weights summing to 3: u = 0.8757 lands past
    // the end, on the last entry.
    auto stale = list_of<std::int32_t>({1.0, 2.0});
    stale.total = 100.0;
    g = xorshift_t<32>(0x9E3779B9u);
    EXPECT_EQ(*logic::weighted_pick(g, stale), 1);
    xorshift_t<64> g64(0xDEADBEEFCAFEF00Dull);
    EXPECT_EQ(*logic::weighted_pick_ex(g64, stale), 1);
}

TEST(BattleRandom, EmptyListsPickNothingAndDrawNothing) {
    logic::weighted_list_t<std::int32_t> empty;
    empty.total = 5.0;
    xorshift_t<32> g(0x12345678u);
    xorshift_t<64> g64(0x0123456789ABCDEFull);
    EXPECT_EQ(logic::weighted_pick(g, empty), nullptr);
    EXPECT_EQ(logic::weighted_pick_total(g, empty.entries, 5.0), nullptr);
    EXPECT_EQ(logic::weighted_choice(g, empty.entries), nullptr);
    EXPECT_EQ(logic::weighted_pick_ex(g64, empty), nullptr);
    EXPECT_EQ(g.state(), 0x12345678u);
    EXPECT_EQ(g64.state(), 0x0123456789ABCDEFull);
}

TEST(BattleRandom, PicksReturnTheChosenPayloadSlot) {
    auto list = list_of<std::int32_t>({1.0, 2.0, 3.0, 4.0});
    xorshift_t<32> g(0x9E3779B9u);
    std::int32_t* slot = logic::weighted_pick(g, list);
    EXPECT_EQ(slot, &list.entries[3].payload);
    const auto& view = list;
    g = xorshift_t<32>(0x9E3779B9u);
    const std::int32_t* const_slot = logic::weighted_pick(g, view);
    EXPECT_EQ(const_slot, &list.entries[3].payload);
}

TEST(BattleRandom, WeightedTotalAddsInOrderFromTheStartValue) {
    const auto list = list_of<std::int32_t>({1.5, 2.5});
    EXPECT_EQ(logic::weighted_total(list.entries.begin(), list.entries.end(), 1.0), 5.0);
    // In order: 1e16 + 1 rounds back to 1e16 before -1e16 is added.
    const auto cancelling = list_of<std::int32_t>({1e16, 1.0, -1e16});
    EXPECT_EQ(logic::weighted_total(cancelling.entries.begin(), cancelling.entries.end(), 0.0),
              0.0);
    EXPECT_EQ(logic::weighted_total(list.entries.end(), list.entries.end(), 4.0), 4.0);
}

// The first 32-bit output of 0x12345678 is even and the second odd, as are
// the first two 64-bit outputs of 0x0123456789ABCDEF: j = output mod 2.
TEST(BattleRandom, ATwoElementShuffleDrawsOnceAndSwapsOnlyOnZero) {
    xorshift_t<32> g(0x12345678u);
    auto pair = list_of<std::int32_t>({0, 1});
    logic::shuffle_entries(g, pair.entries);
    EXPECT_EQ(pair.entries[0].payload, 1);
    EXPECT_EQ(g, [] {
        xorshift_t<32> once(0x12345678u);
        once.next();
        return once;
    }());
    logic::shuffle_entries(g, pair.entries);  // j = 1: no swap
    EXPECT_EQ(pair.entries[0].payload, 1);

    xorshift_t<64> g64(0x0123456789ABCDEFull);
    std::vector<std::int32_t> ids = {5, 6};
    logic::shuffle_ids(g64, ids);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{6, 5}));
    logic::shuffle_ids(g64, ids);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{6, 5}));
    EXPECT_EQ(g64.state(), 0x606F949A3CEBD0B7ull);  // two draws in all
}

TEST(BattleRandom, ShortListsShuffleWithoutDrawing) {
    xorshift_t<32> g(0x12345678u);
    std::vector<std::array<std::int32_t, 3>> none;
    std::vector<std::array<std::int32_t, 3>> one = {{1, 2, 3}};
    logic::shuffle_records(g, none);
    logic::shuffle_records(g, one);
    EXPECT_EQ(g.state(), 0x12345678u);
    EXPECT_EQ(one.front(), (std::array<std::int32_t, 3>{1, 2, 3}));
}

}  // namespace
