// The committed program folder tests/gamedata/fixtures, which the developer
// tool's "config", "bttext" and "drops" tests read, holds exactly what the writer
// makes of the documents below. To make them again after a deliberate
// change:
//   GAMEDATA_WRITE_FIXTURES=1 ctest -R gamedata_fixture

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/config.h"
#include "gamedata/tables/drop_records.h"
#include "gamedata_test_util.h"
#include "support/source_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/tdl_writer.h"

namespace gamedata_fixture_test {

namespace {

using bytes_t = std::vector<std::uint8_t>;
using tavrin::tdl::writer_t;

// 248 cells: the checkers marked, cell 6 = 100, cell 7 a text (an empty
// cell), 12 = 1.5 (float), 13 = 0.1 (double), 14 = true, the others their id.
bytes_t config_document() {
    writer_t w = writer_t::open_array();
    for (std::int32_t id = 0; id < 248; ++id) {
        bool checker = false;
        for (const std::int32_t c : tavrin::config::btconfig_checkers) {
            checker = checker || c == id;
        }
        if (checker) {
            w.put_uint(tavrin::config::checker_mark);
        } else if (id == 6) {
            w.put_int(100);
        } else if (id == 7) {
            w.put_string("seven");
        } else if (id == 12) {
            w.put_double(1.5);
        } else if (id == 13) {
            w.put_double(0.1);
        } else if (id == 14) {
            w.put_bool(true);
        } else {
            w.put_int(id);
        }
    }
    return w.finish();
}

// Group 1: the name and description of unit 10; group 2: message 30.
bytes_t text_document() {
    writer_t w = writer_t::open_object();
    w.put_string("1");
    {
        auto group = w.begin_object();
        w.put_string("10");
        auto list = w.begin_array();
        w.put_string(u8"Hero \u52c7\u8005");
        w.put_string("The hero of the tale");
    }
    w.put_string("2");
    {
        auto group = w.begin_object();
        w.put_string("30");
        w.put_string("<wHero> wins<d>");
    }
    return w.finish();
}

// A drop record with its step window, mode flags and first rate window.
tavrin::info::droppedinf_t drop(std::int32_t id, std::int16_t from, std::int16_t to,
                                std::int32_t step, std::uint8_t flags, std::int16_t rate_from,
                                std::int16_t rate_to) {
    tavrin::info::droppedinf_t r{};
    r.set_i32_at(0, id);
    r.set_i16_at(4, from);
    r.set_i16_at(6, to);
    r.set_i32_at(8, step);
    r.set_i16_at(16, from);
    r.set_i16_at(18, to);
    r.set_i16_at(20, rate_from);
    r.set_i16_at(22, rate_to);
    r.set_u8_at(32, flags);
    return r;
}

bytes_t drop_table(const std::vector<tavrin::info::droppedinf_t>& records) {
    return tavrin::fld::write_table_file(
        tavrin::fld::file_version_t::fld1,
        std::span<const tavrin::info::droppedinf_t>(records.data(), records.size()));
}

// The normal rank table: trap 0x01000005 at level 5 (50 percent) and item
// 0x02000010 at the odd levels 1 to 9 (100 percent), both for modes 0 and 2.
bytes_t normal_rank_drops() {
    return drop_table(
        {drop(0x01000005, 5, 5, 1, 1, 50, 50), drop(0x02000010, 1, 9, 2, 1, 100, 100)});
}

// The normal dungeon table: traps 0x01000005 (hidden by the rank table) and
// 0x01000006 at levels 1 to 9 (100 percent), object 0x26000001 at levels 1,
// 5 and 9 (10 to 90 percent).
bytes_t normal_dungeon_drops() {
    return drop_table({drop(0x01000005, 1, 9, 1, 0, 100, 100),
                       drop(0x01000006, 1, 9, 1, 0, 100, 100),
                       drop(0x26000001, 1, 9, 4, 0, 10, 90)});
}

}  // namespace

TEST(GameDataFixture, CommittedConfigurationIsWhatTheWriterWrites) {
    gamedata_test::check_committed_fixture("btConfig", config_document());
}

TEST(GameDataFixture, CommittedTextsAreWhatTheWriterWrites) {
    gamedata_test::check_committed_fixture("btText", text_document());
}

TEST(GameDataFixture, CommittedDropTablesAreWhatTheWriterWrites) {
    gamedata_test::check_committed_fixture("btDroppednormal", normal_rank_drops());
    gamedata_test::check_committed_fixture("btDropped", normal_dungeon_drops());
}

}  // namespace gamedata_fixture_test
