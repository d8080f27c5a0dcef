// The records the battle system keeps about its floor: the layout
// description as the battle state document holds it, and the item, trap
// and drop floors that the difficulty record's offsets pick.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/state/data/stratum_desc.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/system_harness.h"

namespace {

using tavrin::battle::stratum_desc_t;
using tavrin::battle::system_t;
namespace info = tavrin::info;
namespace tdl = tavrin::tdl;

// ---- The layout description

// A document {"stratum": {...}} as the battle state document nests it.
std::vector<std::uint8_t> written(const stratum_desc_t& desc) {
    auto writer = tdl::writer_t::open_object();
    writer.put_string("stratum");
    {
        const auto scope = writer.begin_object();
        desc.write(writer);
    }
    return writer.finish();
}

class StratumDesc : public testing::Test {
protected:
    // The "stratum" member of `bytes`, parsed (the bytes stay with the
    // fixture while the tree is read).
    const tdl::node_t& saved(std::vector<std::uint8_t> bytes) {
        bytes_ = std::move(bytes);
        const std::uint8_t* cursor = bytes_.data();
        tree_ = tdl::parse_tree(cursor, bytes_.data() + bytes_.size(), false);
        const auto found = tree_.object()->find(tdl::object_t::key_type("stratum"));
        return found->second;
    }
    std::vector<std::string> keys(const tdl::node_t& object) {
        std::vector<std::string> out;
        for (const auto& [key, value] : *object.object()) {
            out.emplace_back(key.view());
        }
        return out;
    }

    std::vector<std::uint8_t> bytes_;
    tdl::node_t tree_;
};

TEST_F(StratumDesc, EachTypeWritesItsOwnMembers) {
    struct case_t {
        stratum_desc_t desc;
        std::vector<std::string> keys;
    };
    const std::vector<case_t> cases = {
        {{.type = 1, .version = 3, .rank = 7, .x = 9, .z = 9, .name = "B01"},
         {"type", "ver", "name", "rank"}},
        {{.type = 2, .version = 1, .rank = 7, .x = 40, .z = -2, .name = "arena"},
         {"type", "ver", "name", "x", "z"}},
        {{.type = 5, .version = 2, .rank = 7, .x = 1, .z = 1, .name = ""}, {"type", "ver", "name"}},
    };
    for (const case_t& c : cases) {
        const tdl::node_t& node = saved(written(c.desc));
        EXPECT_EQ(keys(node), c.keys) << c.desc.type;
        stratum_desc_t back;
        back.read(node);
        stratum_desc_t expected = c.desc;
        // Only the type's own members come back; the rest keep 0.
        if (c.desc.type != 1) {
            expected.rank = 0;
        }
        if (c.desc.type != 2) {
            expected.x = 0;
            expected.z = 0;
        }
        EXPECT_EQ(back, expected) << c.desc.type;
    }
}

TEST_F(StratumDesc, ANameOutsideAsciiComesBackAsWritten) {
    const stratum_desc_t desc{.type = 1, .rank = 2, .name = "\xE5\xB1\xA4-3"};
    stratum_desc_t back;
    back.read(saved(written(desc)));
    EXPECT_EQ(back.name, desc.name);
}

TEST_F(StratumDesc, MissingOrOddMembersReadAsDefaults) {
    // Sizes keep their low 16 bits; a text where a number belongs reads 0;
    // "name" is emptied first even when the document has none.
    auto writer = tdl::writer_t::open_object();
    writer.put_string("stratum");
    {
        const auto scope = writer.begin_object();
        writer.put_string("type");
        writer.put_int(2);
        writer.put_string("ver");
        writer.put_string("four");
        writer.put_string("x");
        writer.put_int(70000);
        writer.put_string("z");
        writer.put_int(-1);
    }
    stratum_desc_t back{.type = 9, .version = 9, .rank = 4, .name = "old"};
    back.read(saved(writer.finish()));
    EXPECT_EQ(back.type, 2);
    EXPECT_EQ(back.version, 0);
    EXPECT_EQ(back.x, static_cast<std::int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(back.z, -1);
    EXPECT_EQ(back.name, "");
    // The rank is not the type's: the reader leaves it.
    EXPECT_EQ(back.rank, 4);

    // Not an object at all: every member read as its default.
    stratum_desc_t none{.type = 1, .version = 2, .rank = 3, .name = "x"};
    none.read(tdl::node_t());
    EXPECT_EQ(none, (stratum_desc_t{.type = 0, .version = 0, .rank = 3, .name = ""}));
}

// ---- Offset floor records

constexpr std::int32_t stage_08 = 0x25100008;  // stage column 1

info::floorinf_t floor_row(std::int32_t serial, std::int32_t stage_id) {
    info::floorinf_t f{};
    f.set_i32_at(0, serial);
    f.set_i32_at(8, stage_id);
    f.set_u16_at(12, static_cast<std::uint16_t>(serial % 1000));
    return f;
}

class OffsetFloors : public testing::Test {
protected:
    void SetUp() override {
        reset();
        // Floors 3004 to 3007 and 3010 of stage 0x25100008; 3008 and 3009
        // are missing.
        gamedata_test::write_table(
            tree_, "btFloorOrbelle",
            std::vector<info::floorinf_t>{floor_row(3004, stage_08), floor_row(3005, stage_08),
                                          floor_row(3006, stage_08), floor_row(3007, stage_08),
                                          floor_row(3010, stage_08)});
        info::tables().floor.invalidate();
    }
    void TearDown() override { reset(); }
    static void reset() {
        info::invalidate_tables();
        tavrin::config::reset();
    }

    // The battle, with `d` as its difficulty record, on floor `serial`.
    system_t& make(const info::difficultyinf_t& d, std::int32_t serial) {
        rig_.game.difficulties.push_back(d);
        rig_.game.difficulty_value = d.id();
        system_t& system = rig_.make();
        enter(system, serial);
        return system;
    }
    static void enter(system_t& system, std::int32_t serial) {
        system.floor_state->floor_id = serial;
        system.floor_state->entry_word = serial % 1000;
        system.floor_state->record = info::find_floorinf(serial);
    }
    static std::int32_t serial_of(const info::floorinf_t* f) { return f ? f->serial() : 0; }

    file_testing::FileTree tree_;
    battle_kit::system_harness_t rig_;
};

// Difficulty 1: item entries {last floor 3: column 1 -1}, {last floor 10:
// column 1 +2}; trap column 1 +4; drop column 1 -3.
info::difficultyinf_t offsets_difficulty() {
    info::difficultyinf_t d{};
    d.set_i32_at(0, 1);
    d.set_i16_at(76, 3);
    d.set_u8_at(79, 0xFF);
    d.set_i16_at(82, 10);
    d.set_u8_at(85, 2);
    d.set_u8_at(113, 4);
    d.set_u8_at(117, 0xFD);
    return d;
}

TEST_F(OffsetFloors, EachRecordIsTheFloorItsOffsetPicks) {
    system_t& system = make(offsets_difficulty(), 3005);
    // Floor 5 passes the first entry's last floor 3: the second's +2.
    EXPECT_EQ(serial_of(system.item_floor_record()), 3007);
    // 3009 and 3008 are missing: the nearest towards the current floor.
    EXPECT_EQ(serial_of(system.trap_floor_info()), 3007);
    // 3002 and 3003 are missing.
    EXPECT_EQ(serial_of(system.drop_floor_record()), 3004);
    EXPECT_EQ(serial_of(system.floor_record_at_offset(0)), 3005);
    EXPECT_EQ(serial_of(system.floor_record_at_offset(5)), 3010);
}

TEST_F(OffsetFloors, RecordsAreKeptUntilTheOptionsAreCleared) {
    system_t& system = make(offsets_difficulty(), 3005);
    EXPECT_EQ(serial_of(system.item_floor_record()), 3007);
    EXPECT_EQ(serial_of(system.trap_floor_info()), 3007);
    // On floor 3: the first item entry, -1.
    enter(system, 3006);
    system.floor_state->entry_word = 3;
    EXPECT_EQ(serial_of(system.item_floor_record()), 3007);
    EXPECT_EQ(serial_of(system.trap_floor_info()), 3007);
    system.clear_floor_options();
    EXPECT_EQ(serial_of(system.item_floor_record()), 3005);
    EXPECT_EQ(serial_of(system.trap_floor_info()), 3010);
}

TEST_F(OffsetFloors, AFirstEntryEndingTheListGivesTheCurrentFloor) {
    info::difficultyinf_t d = offsets_difficulty();
    d.set_i16_at(76, 0);
    system_t& system = make(d, 3005);
    EXPECT_EQ(serial_of(system.item_floor_record()), 3005);
}

TEST_F(OffsetFloors, WithoutACurrentFloorEveryRecordIsAbsent) {
    system_t& system = make(offsets_difficulty(), 0);
    EXPECT_EQ(system.item_floor_record(), nullptr);
    EXPECT_EQ(system.trap_floor_info(), nullptr);
    EXPECT_EQ(system.drop_floor_record(), nullptr);
    EXPECT_TRUE(system.floor_options[system_t::drop_floor_option].filled);
}

}  // namespace
