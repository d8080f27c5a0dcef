// The named dungeon streams and use marks against their places in the saved
// "dungeon" and "dung2" arrays.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace gamedata_dungeon_streams {

namespace data = tavrin::data;
using stream_maker_t = data::dungeon_stream_t (*)(data::dungeon_state_t&);

// Ties a stream's factory to the generator it must draw from and to the place where that generator
// is saved. The first test below steps one generator for each row and looks for the result in the
// written record. The second does the same for the use marks, with values it sets by hand. Both go
// through written() and element_value().
struct named_stream_t {
    const char* name;
    stream_maker_t make;
    int generator;
    // The element of the "dungeon" array that saves it.
    std::size_t element;
};

// Generator n and its element, from the layout of the saved record.
const named_stream_t streams[] = {
    {"mutant", data::mutant_stream, 1, 2},
    {"critical", data::critical_stream, 2, 3},
    {"condition_0", data::condition_0_stream, 3, 7},
    {"condition_1", data::condition_1_stream, 4, 4},
    {"duration", data::duration_stream, 5, 5},
    {"facing", data::facing_stream, 6, 6},
    {"use_roll", data::use_roll_stream, 7, 8},
    {"forget", data::forget_stream, 8, 9},
    {"break_0", data::break_0_stream, 9, 10},
    {"break_1", data::break_1_stream, 10, 11},
    {"placement", data::placement_stream, 11, 12},
    {"drain", data::drain_stream, 12, 13},
    {"instant_kill", data::instant_kill_stream, 13, 15},
    {"call", data::call_stream, 14, 28},
    {"evasion", data::evasion_stream, 15, 16},
    {"reflect", data::reflect_stream, 16, 17},
    {"companion", data::companion_stream, 17, 18},
    {"sweets", data::sweets_stream, 18, 23},
    {"capture", data::capture_stream, 19, 24},
    {"hit_sel0", data::hit_sel0_stream, 20, 27},
    {"hit_other", data::hit_other_stream, 21, 30},
    {"loot", data::loot_stream, 22, 32},
    {"warp", data::warp_stream, 23, 33},
    {"reinforcement", data::reinforcement_stream, 24, 34},
    {"count_roll", data::count_roll_stream, 25, 37},
    {"reaction", data::reaction_stream, 26, 42},
    {"kotodama", data::kotodama_stream, 27, 45},
    {"youkon", data::youkon_stream, 28, 46},
    {"second", data::second_stream, 29, 50},
};

// Runs the given writer on an open array and parses the bytes back, so the tests look at the saved
// form and not at the state in memory. The bytes go into the caller's vector and not a local,
// because the returned tree was parsed from that buffer and is read after this function returns.
tavrin::tdl::node_t written(const std::function<void(tavrin::tdl::writer_t&)>& write,
                            std::vector<std::uint8_t>& bytes) {
    tavrin::tdl::writer_t out = tavrin::tdl::writer_t::open_array();
    write(out);
    bytes = out.finish();
    const std::uint8_t* cursor = bytes.data();
    tavrin::tdl::node_t root = tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    // The second record writes one nested array, the first its elements.
    const tavrin::tdl::node_t& first = (*root.array()).at(0);
    // Decided by element 0 alone: a flat record whose own first element were an array would be
    // taken for the nested kind, and the caller would then index the wrong level.
    return first.is_array() ? first : root;
}

// Here at() checks the index, so a record with too few elements fails at once and does not read
// past the end.
std::int64_t element_value(const tavrin::tdl::node_t& array, std::size_t i) {
    const tavrin::tdl::node_t& node = (*array.array()).at(i);
    return tavrin::tdl::to_int64(node.value(), node.end(), node.table().get()).value;
}

// Position and number follow no formula, for example generator 3 is saved in element 7 but
// generator 4 in element 4, so the pairs have to come from the table.
TEST(DungeonStreams, EachNameDrawsFromItsGeneratorAndItsSavedElement) {
    for (const named_stream_t& s : streams) {
        data::dungeon_state_t dungeon;
        for (int n = 1; n <= 30; ++n) {
            // Distinct seeds let a mix-up show: generator 22 starts at 0x1016 and no other one
            // does. Generator 30 has no row in the table but is seeded too, so a stray draw from
            // it is noticed.
            dungeon.generator(n) = 0x1000u + static_cast<std::uint32_t>(n);
        }
        // One draw must step exactly one generator; the loop below looks at the other 29 as well.
        s.make(dungeon).uniform_real();
        for (int n = 1; n <= 30; ++n) {
            if (n == s.generator) {
                EXPECT_NE(dungeon.generator(n), 0x1000u + static_cast<std::uint32_t>(n)) << s.name;
            } else {
                EXPECT_EQ(dungeon.generator(n), 0x1000u + static_cast<std::uint32_t>(n)) << s.name;
            }
        }
        std::vector<std::uint8_t> bytes;
        const tavrin::tdl::node_t array =
            written([&](tavrin::tdl::writer_t& out) { data::write_dungeon(dungeon, out); }, bytes);
        // The saved number is the state after the draw. A neighbouring element would still hold
        // its seed, so it would not match.
        EXPECT_EQ(element_value(array, s.element), dungeon.generator(s.generator)) << s.name;
    }
}

TEST(DungeonStreams, UseMarksAndStepCountersKeepTheirElements) {
    data::dungeon2_state_t dungeon2;
    EXPECT_FALSE(data::use_mark_set(dungeon2));
    data::set_use_mark(dungeon2, {45, 3});
    // Replaces the mark at cell 45. Two marks in a row give a change count of 1, not 2.
    data::set_use_mark(dungeon2, {46, 2});
    data::set_companion_mark(dungeon2, 501, {12, 6});
    dungeon2.step_counter_a = 7;
    dungeon2.step_counter_b = 9;
    // An id in id_list and a companion mark are separate things: 502 is in the relocation map
    // without a mark, 501 has a mark without being in the map.
    dungeon2.id_list.push_back({502, 1});
    EXPECT_EQ(data::use_mark(dungeon2), (data::use_place_t{46, 2}));
    EXPECT_EQ(data::use_mark_changes(dungeon2), 1u);
    EXPECT_EQ(data::companion_mark(dungeon2, 501), (data::use_place_t{12, 6}));
    EXPECT_FALSE(data::companion_mark(dungeon2, 502).has_value());
    EXPECT_TRUE(data::in_relocation_map(dungeon2, 502));
    EXPECT_FALSE(data::in_relocation_map(dungeon2, 501));
    std::vector<std::uint8_t> bytes;
    const tavrin::tdl::node_t array =
        written([&](tavrin::tdl::writer_t& out) { data::write_dungeon2(dungeon2, out); }, bytes);
    // Element 0 cell, 2 set flag, 3 counter A, 4 changes, 5 facing, 7
    // counter B, 8 the companion marks [id, cell, facing].
    EXPECT_EQ(element_value(array, 0), 46);
    const tavrin::tdl::node_t& set = (*array.array()).at(2);
    EXPECT_TRUE(tavrin::tdl::to_bool(set.value(), set.end(), set.table().get()).value);
    EXPECT_EQ(element_value(array, 3), 7);
    EXPECT_EQ(element_value(array, 4), 1);
    EXPECT_EQ(element_value(array, 5), 2);
    EXPECT_EQ(element_value(array, 7), 9);
    const tavrin::tdl::node_t& marks = (*array.array()).at(8);
    // Ends the test here if element 8 is no array, before the next line dereferences the pointer.
    ASSERT_NE(marks.array(), nullptr);
    const tavrin::tdl::node_t& entry = marks.array()->at(0);
    EXPECT_EQ(element_value(entry, 0), 501);
    EXPECT_EQ(element_value(entry, 1), 12);
    EXPECT_EQ(element_value(entry, 2), 6);
    // Reading the same tree into a fresh state shows that the reader takes cell, facing and id
    // from the places the writer used.
    data::dungeon2_state_t read;
    data::read_dungeon2(read, array);
    EXPECT_EQ(data::use_mark(read), (data::use_place_t{46, 2}));
    EXPECT_EQ(data::companion_mark(read, 501), (data::use_place_t{12, 6}));
}

}  // namespace gamedata_dungeon_streams
