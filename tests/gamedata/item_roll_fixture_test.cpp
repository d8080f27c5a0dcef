// The committed program folder tests/gamedata/fixtures_items, which the
// developer tool's "items roll" tests read, holds exactly what our writers
// make of the tables below: three items, one floor, the drop rows of the
// items and of their appends, extra append and curse, and their names. To
// make them again after a deliberate change:
//   GAMEDATA_WRITE_FIXTURES=1 ctest -R item_roll_fixture

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/drop_records.h"
#include "gamedata/tables/floor_records.h"
#include "support/committed_fixture.h"
#include "support/source_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/tdl_writer.h"
#include "tlib/unit_record.h"

namespace item_roll_fixture_test {

namespace {

using bytes_t = std::vector<std::uint8_t>;
namespace info = tavrin::info;
using tavrin::tdl::writer_t;

enum : std::int32_t {
    herb = 0x02000001,   // kind 10, initial stack 3
    sword = 0x03000001,  // kind 7, two append slots
    mail = 0x04000001,   // kind 8, one slot, power 1.5
};

void check(const std::string& name, const bytes_t& bytes) {
    testing_support::check_committed_file(testing_support::test_source_dir() / "gamedata" /
                                              "fixtures_items" / "data" / (name + ".dat"),
                                          bytes, "GAMEDATA_WRITE_FIXTURES");
}

template <class Record>
bytes_t table(const std::vector<Record>& records) {
    return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                         std::span<const Record>(records));
}

info::unitinf_t item(std::int32_t id, std::int32_t kind, std::uint8_t flags_a, float power) {
    info::unitinf_t u{};
    u.set_i32_at(0, id);
    u.set_i32_at(12, kind);
    if (kind == 10) {
        u.set_i32_at(24, 9);  // stack limit
        u.set_i32_at(28, 3);  // initial stack
    }
    u.set_f32_at(44, power);
    u.bytes[68] = flags_a;
    return u;
}

// Floor 1001: level 5 of the stage 0x25000002, pieces of levels 1 to 5.
info::floorinf_t floor() {
    info::floorinf_t f{};
    f.set_i32_at(0, 1001);
    f.set_i32_at(4, 5);
    f.set_i32_at(8, 0x25000002);
    f.set_u16_at(12, 1);
    f.set_u16_at(36, 1);
    f.set_u16_at(38, 5);
    f.set_u16_at(40, 1);
    f.set_u16_at(42, 5);
    return f;
}

// A drop row at `percent` over the levels 1 to 99, listed from level 1.
info::droppedinf_t drop(std::int32_t id, std::int16_t percent) {
    info::droppedinf_t r{};
    r.set_i32_at(0, id);
    r.set_u16_at(4, 1);
    r.set_u16_at(6, 99);
    r.set_i32_at(8, 1);
    r.set_u16_at(16, 1);
    r.set_u16_at(18, 99);
    r.set_u16_at(20, static_cast<std::uint16_t>(percent));
    r.set_u16_at(22, static_cast<std::uint16_t>(percent));
    return r;
}

// Group 0: the words of appends 3 and 5 and of the extra append; group 1:
// the names of the three items.
bytes_t texts() {
    writer_t w = writer_t::open_object();
    const auto words = [&w](std::int32_t key, const std::string& stem) {
        w.put_string(std::to_string(key).c_str());
        auto list = w.begin_array();
        for (int i = 0; i < 12; ++i) {
            const std::string word = stem + std::to_string(i);
            w.put_string(word.c_str(), static_cast<int>(word.size()));
        }
    };
    w.put_string("0");
    {
        auto group = w.begin_object();
        words(268, "Extra");
        words(269, "Keen");
        words(271, "Swift");
    }
    w.put_string("1");
    {
        auto group = w.begin_object();
        for (const auto& [id, name] : {std::pair<std::int32_t, const char*>{herb, "Herb"},
                                       {sword, "Sword"},
                                       {mail, "Mail"}}) {
            w.put_string(std::to_string(id).c_str());
            w.put_string(name);
        }
    }
    return w.finish();
}

TEST(ItemRollFixture, CommittedFilesAreWhatTheWritersMake) {
    check("btUnit",
          table(std::vector<info::unitinf_t>{item(herb, 10, 0x01, 0.0f), item(sword, 7, 0x08, 0.0f),
                                             item(mail, 8, 0x00, 1.5f)}));
    check("btFloorOrbelle", table(std::vector<info::floorinf_t>{floor()}));
    // Appends 3 and 5 of weapons (rows 3, 5) and armour (23, 25), the extra
    // append (19, 39) and the curse (41); the items by weight.
    check("btDropped",
          table(std::vector<info::droppedinf_t>{
              drop(3, 40), drop(5, 30), drop(19, 30), drop(23, 40), drop(25, 30), drop(39, 30),
              drop(41, 20), drop(herb, 20), drop(sword, 50), drop(mail, 30)}));
    check("btText", texts());
}

}  // namespace

}  // namespace item_roll_fixture_test
