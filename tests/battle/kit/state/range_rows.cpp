/*
 * Builds three range tables as byte documents through the value-format writer. Each root object
 * maps a range id to an object of sizes, and a size normally holds either an array (plain) or an
 * object naming a base row (derived); the fixture document also breaks this shape on purpose. A
 * key has to be put before its value, and the scope objects from begin_object and begin_array must
 * live until their contents are written.
 */
#include "battle/kit/state/range_rows.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "tlib/tdl_writer.h"

namespace battle_kit {

namespace {

using tavrin::tdl::writer_t;

// Writes the numbers flat, two to a cell: {0, -1, 0, -2} is the cells (0,-1) and (0,-2). Pairing
// is not checked, so row 50 can end on a lone 5.
void offsets(writer_t& w, std::initializer_list<std::int32_t> numbers) {
    auto list = w.begin_array();
    for (const std::int32_t n : numbers) {
        w.put_int(n);
    }
}

// "SIZE": [option, list...] under the open object of a range id.
void plain(writer_t& w, const char* size, std::uint32_t option,
           std::initializer_list<std::initializer_list<std::int32_t>> lists) {
    // Size "1", option 0x20000 and lists {0, -1, 0, -2} and {1, -1} give "1": [131072, [0, -1, 0,
    // -2], [1, -1]].
    w.put_string(size);
    auto row = w.begin_array();
    w.put_uint(option);
    for (const auto& list : lists) {
        offsets(w, list);
    }
}

// "SIZE": {"id": base, "volume": base size, "option": option}; a negative
// volume or option leaves the key out.
void derived(writer_t& w, const char* size, std::int32_t base, std::int32_t volume,
             std::int64_t option) {
    w.put_string(size);
    auto row = w.begin_object();
    w.put_string("id");
    w.put_int(base);
    if (volume >= 0) {
        w.put_string("volume");
        w.put_int(volume);
    }
    // Zero is written and only a negative leaves the key out, so rows 30 and 31 carry "option": 0
    // while row 41 has none. The 64-bit parameter holds every 32-bit option beside that -1.
    if (option >= 0) {
        w.put_string("option");
        w.put_uint(static_cast<std::uint32_t>(option));
    }
}

}  // namespace

std::vector<std::uint8_t> range_fixture_document() {
    writer_t w = writer_t::open_object();
    {
        w.put_string("10");
        auto id = w.begin_object();
        plain(w, "1", 0, {{0, -1}});
        plain(w, "2", 0, {{0, 0, 1, 0, 0, 1, 1, 1, 2, 0, 0, 2}});
    }
    {
        // Rests on 21, which the same pass stores after it.
        w.put_string("20");
        auto id = w.begin_object();
        derived(w, "1", 21, 1, -1);
    }
    {
        w.put_string("21");
        auto id = w.begin_object();
        // Ends the chain 20, 21, 10 on a plain row; this link gives an option but no volume, the
        // one above the reverse.
        derived(w, "1", 10, -1, 0x302);
    }
    {
        w.put_string("30");
        auto id = w.begin_object();
        // 30 names 31 and 31 names 30, so following the bases never reaches a plain row.
        derived(w, "1", 31, 1, 0);
    }
    {
        w.put_string("31");
        auto id = w.begin_object();
        derived(w, "1", 30, 1, 0);
    }
    {
        w.put_string("40");
        auto id = w.begin_object();
        derived(w, "2", 10, 2, 1);
    }
    {
        w.put_string("41");
        auto id = w.begin_object();
        derived(w, "2", 10, 2, -1);
    }
    {
        w.put_string("50");
        auto id = w.begin_object();
        plain(w, "1", 0, {{1, 2, 3, 4, 5}});
    }
    // Each y is the distance from the group's first id, negated, less 1 (84 in group 80 gives -5),
    // so a cell tells which row of its group it came from. Ids 81 to 83 are left out, and only
    // first rows carry an option.
    for (const auto& [name, option, y] :
         {std::tuple{"60", 0x10000u, -1}, std::tuple{"61", 0u, -2}, std::tuple{"62", 0u, -3},
          std::tuple{"70", 0x1000u, -1}, std::tuple{"71", 0u, -2}, std::tuple{"72", 0u, -3},
          std::tuple{"73", 0u, -4}, std::tuple{"80", 0x1000u, -1}, std::tuple{"84", 0u, -5},
          std::tuple{"100", 0x1000u, -1}, std::tuple{"101", 0u, -2}, std::tuple{"102", 0u, -3}}) {
        w.put_string(name);
        auto id = w.begin_object();
        plain(w, "1", option, {{0, y}});
    }
    {
        w.put_string("90");
        auto id = w.begin_object();
        plain(w, "1", 0x20000, {{0, -1, 0, -2}, {1, -1}});
    }
    {
        w.put_string("91");
        auto id = w.begin_object();
        w.put_string("1");
        auto row = w.begin_array();
        w.put_uint(0);
        // Written by hand because plain takes only 32-bit integers; 1e20 is beyond even a 64-bit
        // one.
        auto list = w.begin_array();
        w.put_double(1.9);
        w.put_string("7");
        w.put_null();
        w.put_bool(true);
        w.put_double(-2.5);
        w.put_string("x");
        w.put_double(std::numeric_limits<double>::quiet_NaN());
        w.put_double(1e20);
    }
    {
        w.put_string("92");
        auto id = w.begin_object();
        w.put_string("1");
        auto row = w.begin_array();
        w.put_uint(5);
    }
    {
        w.put_string("93");
        auto id = w.begin_object();
        w.put_string("1");
        auto row = w.begin_array();
    }
    {
        w.put_string("  -7 and more");
        auto id = w.begin_object();
        plain(w, "3x", 0, {{0, 1}});
    }
    {
        // Larger than the 32-bit maximum 2147483647, so the id cannot be held in an int32 as it
        // stands.
        w.put_string("99999999999");
        auto id = w.begin_object();
        plain(w, "1", 0x11000, {{0, 1}});
    }
    w.put_string("not a row");
    w.put_int(5);
    {
        w.put_string("95");
        auto id = w.begin_object();
        w.put_string("1");
        w.put_string("text");
    }
    return w.finish();
}

std::vector<std::uint8_t> area_fixture_document() {
    writer_t w = writer_t::open_object();
    {
        w.put_string("1000");
        auto id = w.begin_object();
        plain(w, "1", 0, {{0, -1, 0, -2}, {1, -1}});
        plain(w, "2", 0, {{0, -1, 0, -2}, {1, -1}});
    }
    {
        w.put_string("1001");
        auto id = w.begin_object();
        plain(w, "1", 0x20000, {{0, -1}, {1, -1, 2, -1}});
    }
    const auto single = [&w](const char* name, std::uint32_t option,
                             std::initializer_list<std::int32_t> shape) {
        w.put_string(name);
        auto id = w.begin_object();
        plain(w, "1", option, {shape});
    };
    single("1002", 0x800, {2, 0, 5, 0});
    single("1003", 0x800, {5, 0});
    single("1004", 0x600, {-2, 0, -1, 0, 1, 0, 2, 0, 3, 0});
    // Unlike 1004 this lacks (-1,0) and puts (2,0) before (1,0), so list order differs from order
    // by distance.
    single("1005", 0x600, {-2, 0, 2, 0, 1, 0, 3, 0});
    single("1006", 0x8200, {-1, -1, 0, -1, 1, -1, -1, 0, 1, 0});
    // The extreme x values sit at the ends of the 32-bit range: adding 1 to the larger already
    // leaves it. The ordinary cell (1,0) follows them.
    single("1007", 0,
           {std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max(),
            0, 1, 0});
    return w.finish();
}

std::vector<std::uint8_t> first_battle_range_document() {
    writer_t w = writer_t::open_object();
    w.put_string("1000");
    auto id = w.begin_object();
    // Id 1000 is also in the area document, but there north reaches two cells and here one.
    plain(w, "1", 0, {{0, -1}, {1, -1}});
    return w.finish();
}

}  // namespace battle_kit
