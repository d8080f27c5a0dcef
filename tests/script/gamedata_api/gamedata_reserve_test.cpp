// Reservation records in their saved form, and asking the scripts for
// numbers ("SpiritInit").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "gamedata/common/script_numbers.h"
#include "gamedata/sections/reserve.h"
#include "script/host/script_engine.h"
#include "support/file_tree.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace gamedata_reserve_test {

namespace {

using namespace tavrin::data;
using bytes_t = std::vector<std::uint8_t>;
using tavrin::tdl::writer_t;

// The values of one record: kind, a, b, c and, by kind, d and e.
std::vector<std::int32_t> values_of(const reserve_t<0>& record) {
    std::vector<std::int32_t> out{record.kind, record.a, record.b, record.c};
    // The records are held through their base type, so the cast finds out which further values
    // this one has.
    if (const auto* two = dynamic_cast<const reserve_t<2>*>(&record)) {
        out.push_back(two->d);
    }
    // Kind 3 is not a kind of kind 2: both casts succeeding would list d twice, and the tests
    // expect it once.
    if (const auto* three = dynamic_cast<const reserve_t<3>*>(&record)) {
        out.push_back(three->d);
        out.push_back(three->e);
    }
    return out;
}

// Records are owned through pointers, so comparing two containers would not compare their
// contents. Flattening them to plain numbers does, and it keeps the order of the container as
// well.
std::vector<std::vector<std::int32_t>> all_values(const reservations_t& reservations) {
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& [kind, record] : reservations) {
        out.push_back(values_of(*record));
    }
    return out;
}

// Parses a document whose root array holds one element, and reads that
// element as the saved form.
reservations_t read_back(const bytes_t& document) {
    const std::uint8_t* cursor = document.data();
    const tavrin::tdl::node_t root =
        tavrin::tdl::parse_tree(cursor, document.data() + document.size(), false);
    reservations_t out;
    // The element is read while the parsed tree is still alive. The document must hold at least
    // one element, because index 0 is not checked.
    read_reservations(out, (*root.array())[0]);
    return out;
}

// K picks the kind, but the result is a pointer to the base, so callers can reach only the common
// values; d and e keep their defaults.
template <int K>
std::unique_ptr<reserve_t<0>> record(std::int32_t a, std::int32_t b, std::int32_t c) {
    auto r = std::make_unique<reserve_t<K>>();
    r->a = a;
    r->b = b;
    r->c = c;
    return r;
}

TEST(Reservations, RunsOfOneKindAreLedByTheirMarkerAndReadBackInOrder) {
    reservations_t reservations;
    auto three = std::make_unique<reserve_t<3>>();
    three->a = 7;
    three->b = 8;
    three->c = 9;
    three->d = 10;
    three->e = 11;
    // The kind 3 record goes in first but is expected last, since the saved form is ordered by
    // kind.
    add_reservation(reservations, std::move(three));
    add_reservation(reservations, record<1>(1, 2, 3));
    add_reservation(reservations, record<1>(4, 5, 6));

    writer_t w = writer_t::open_array();
    write_reservations(reservations, w);
    const bytes_t written = w.finish();

    writer_t expected = writer_t::open_array();
    {
        // The handle closes its array when it goes out of scope, which is why the whole list sits
        // in a block that ends before finish(). The form built is 1, [1,2,3], [4,5,6], 3,
        // [7,8,9,10,11]: one marker for each run, not one for each record.
        auto list = expected.begin_array();
        expected.put_int(1);
        for (const auto& values : {std::vector<int>{1, 2, 3}, std::vector<int>{4, 5, 6}}) {
            auto entry = expected.begin_array();
            for (const int v : values) {
                expected.put_int(v);
            }
        }
        expected.put_int(3);
        auto entry = expected.begin_array();
        for (const int v : {7, 8, 9, 10, 11}) {
            expected.put_int(v);
        }
    }
    EXPECT_EQ(written, expected.finish());
    EXPECT_EQ(all_values(read_back(written)), all_values(reservations));
}

// An empty set still fills its place in the parent array, with a null and not with an empty list.
TEST(Reservations, NoneIsWrittenAsNull) {
    writer_t w = writer_t::open_array();
    write_reservations({}, w);
    writer_t expected = writer_t::open_array();
    expected.put_null();
    EXPECT_EQ(w.finish(), expected.finish());
}

TEST(Reservations, ReadingFillsMissingValuesAndFollowsTheMarkers) {
    writer_t w = writer_t::open_array();
    {
        auto list = w.begin_array();
        {
            auto before_marker = w.begin_array();  // skipped: no kind yet
            w.put_int(99);
        }
        w.put_int(3);
        {
            // Three of the five values are given; d and e are filled with -1.
            auto short_three = w.begin_array();
            w.put_int(1);
            w.put_int(2);
            w.put_int(3);
        }
        w.put_int(7);  // unknown marker: still kind 3
        {
            // Missing common values become 0 while d and e become -1, which gives 3, 4, 0, 0, -1,
            // -1.
            auto still_three = w.begin_array();
            w.put_int(4);
        }
        { auto empty = w.begin_array(); }  // empty: skipped
        w.put_int(2);
        {
            // Text is not converted: a reads as 0 but still uses up its place, so the 5 goes to b.
            // The missing c and d are 0.
            auto two = w.begin_array();
            w.put_string("x");
            w.put_int(5);
        }
        w.put_int(1);
        {
            auto one = w.begin_array();
            w.put_int(6);
            w.put_int(6);
            w.put_int(6);
            w.put_int(6);  // extra element ignored
        }
    }
    const reservations_t read = read_back(w.finish());
    // Ordered by kind although the document gave 3, 3, 2, 1; the two records of kind 3 keep the
    // order in which they were read.
    const std::vector<std::vector<std::int32_t>> expected{
        {1, 6, 6, 6}, {2, 0, 5, 0, 0}, {3, 1, 2, 3, -1, -1}, {3, 4, 0, 0, -1, -1}};
    EXPECT_EQ(all_values(read), expected);
}

TEST(Reservations, RemapReplacesAMappedFirstValue) {
    auto r = record<2>(10, 1, 1);
    r->remap({{10, 20}, {30, 40}});
    // The second map no longer applies: it looks for 10, and the value is already 20.
    EXPECT_EQ(r->a, 20);
    r->remap({{10, 50}});
    EXPECT_EQ(r->a, 20);
}

class SpiritInit : public ::testing::Test {
protected:
    // The engine is global, so it is shut down on both sides of a test: before, to start without
    // one, and after, to leave none behind. The destructor's body runs while the file tree still
    // exists.
    SpiritInit() { ShutdownScriptEngine(); }
    ~SpiritInit() override { ShutdownScriptEngine(); }
    lua_State* State() {
        InitScriptEngine();
        return GetScriptEngine()->state;
    }
    file_testing::FileTree tree_;
};

// Without an engine the general call has no value to give, and the spirit value falls back to its
// minimum of 1.
TEST_F(SpiritInit, WithoutAnEngineTheAnswerIs1) {
    EXPECT_EQ(spirit_init_value(), 1);
    EXPECT_FALSE(call_script_number("SpiritInit").has_value());
}

TEST_F(SpiritInit, TakesANumberAsAnIntegerOfAtLeast1) {
    struct case_t {
        const char* chunk;
        std::int32_t expected;
    };
    // Only the first result counts, and it must be a real number: '40' is refused although Lua
    // could convert it. Fractions are cut off, 30.9 to 30, and 1e300 stops at the largest 32-bit
    // integer. A script error is caught and gives 1 as well.
    const case_t cases[] = {
        {"function SpiritInit() return 30 end", 30},
        {"function SpiritInit() return 30.9, 'more' end", 30},
        {"function SpiritInit() return 0 end", 1},
        {"function SpiritInit() return -5 end", 1},
        {"function SpiritInit() return 'x' end", 1},
        {"function SpiritInit() return '40' end", 1},
        {"function SpiritInit() end", 1},
        {"SpiritInit = nil", 1},
        {"function SpiritInit() error('no spirit') end", 1},
        {"SpiritInit = 12", 1},
        {"function SpiritInit() return 1e300 end", 2147483647},
    };
    lua_State* state = State();
    ASSERT_NE(state, nullptr);
    for (const case_t& c : cases) {
        ASSERT_EQ(luaL_dostring(state, c.chunk), 0) << c.chunk;
        // Also removes the marker left by the case before, so that the height expected below is 1
        // every time.
        lua_settop(state, 0);
        // A value already on the stack must survive the call, also when the function is missing or
        // raises an error.
        lua_pushstring(state, "below");
        EXPECT_EQ(spirit_init_value(), c.expected) << c.chunk;
        EXPECT_EQ(lua_gettop(state), 1) << c.chunk;
        EXPECT_STREQ(lua_tostring(state, 1), "below");
    }
}

}  // namespace

}  // namespace gamedata_reserve_test
