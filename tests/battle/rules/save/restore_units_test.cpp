// The saved records of units and floor objects: what each class writes, and
// the objects the restore makes from hand-written records.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/save/unit_restore.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/state/system.h"
#include "save_fixture.h"
#include "tlib/info_tables.h"

namespace {

namespace save = tavrin::battle::save;
namespace unit = tavrin::battle::unit;
using save_testing::document_t;
using save_testing::write_object;
using tavrin::tdl::writer_t;

// Writes small records by hand, restores them into units or floor objects, and compares the result
// with literal values. Other tests go the full circle: a live unit from the fixture's battle is
// serialized, its keys are checked, and the same document is restored. The fixture's battle
// supplies the system, the serial counter and the unit rows, so a restored unit draws its serial
// from the same counter as the units already made there. The unit row is chosen by the test, not
// by the document.
class RestoreUnits : public testing::Test {
protected:
    // The rows must be in place before a test runs, because restore looks its record up by id in
    // the table they fill.
    void SetUp() override { battle.units(save_testing::save_rows); }

    // The caller's race picks the unit row, and a race key inside the document plays no part in
    // that lookup. It has to suit the class under test: 10 for a player, 100 for a companion, 500
    // for an enemy.
    std::shared_ptr<unit::unit_t> restore(const document_t& doc, std::int32_t race = 10) {
        return save::restore_unit(doc.root, &battle.system(), *battle.system().serial_counter,
                                  tavrin::info::find_unitinf(race), 0.0);
    }

    battle_kit::floor_battle_t battle;
};

struct type_case_t {
    std::uint32_t type;
    const char* made;
};

TEST_F(RestoreUnits, TypeChoosesTheClass) {
    // Type 0 still makes an enemy, while 0x10 makes no unit at all, so restore can return null and
    // callers have to allow for it.
    const type_case_t cases[] = {
        {0x1, "player"}, {0x2, "companion"}, {0x100, "enemy"}, {0x10, "none"}, {0x0, "enemy"}};
    for (const type_case_t& c : cases) {
        const document_t doc(write_object([&](writer_t& w) {
            w.put_string("type");
            w.put_uint(c.type);
        }));
        // The companion case needs a companion row, so it takes 100 where the others share row 10.
        const auto made = restore(doc, c.type == 0x2 ? 100 : 10);
        // A null result fails each cast below and leaves the kind at none, which is what the 0x10
        // case expects.
        std::string kind = "none";
        if (std::dynamic_pointer_cast<unit::player_unit_t>(made) != nullptr) {
            kind = "player";
        } else if (std::dynamic_pointer_cast<unit::valet_unit_t>(made) != nullptr) {
            kind = "companion";
        } else if (std::dynamic_pointer_cast<unit::enemy_unit_t>(made) != nullptr) {
            kind = "enemy";
        }
        EXPECT_EQ(kind, c.made) << "type " << c.type;
        if (made != nullptr) {
            // The side word must come back exactly as written, including the 0 that was made into
            // an enemy.
            EXPECT_EQ(made->side.word(), c.type);
        }
    }
}

TEST_F(RestoreUnits, MissingMembersTakeTheirDefaults) {
    const document_t doc(write_object([](writer_t& w) {
        w.put_string("type");
        w.put_uint(0x100);
    }));
    const auto made = restore(doc);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->dir, 4);
    // The whole 64-bit state is compared: a record without seeds restores to one fixed state, not
    // to a fresh random one.
    EXPECT_EQ(made->seeds.state(), 0x0139408D00000000ull);
    EXPECT_EQ(made->x, 0);
    EXPECT_EQ(made->y, 0);
    EXPECT_EQ(made->general, 0);
    EXPECT_EQ(made->hug, nullptr);
    // The record holds no serial, so a nonzero value here was given during the restore.
    EXPECT_NE(made->serial, 0u);
}

TEST_F(RestoreUnits, FacingOutsideTheCompassReadsAsFour) {
    // Valid facings are 0 to 7. The value 8 is the first one past the end and -1 the last one
    // before the start, and both must fall back to 4 rather than wrap or clamp.
    for (const std::int32_t dir : {9, -1, 8}) {
        const document_t doc(write_object([&](writer_t& w) {
            w.put_string("dir");
            w.put_int(dir);
        }));
        // These records have no type either, yet must still yield a unit, since the result is
        // dereferenced without a null check.
        EXPECT_EQ(restore(doc)->dir, 4) << dir;
    }
    const document_t kept(write_object([](writer_t& w) {
        w.put_string("dir");
        w.put_int(7);
    }));
    EXPECT_EQ(restore(kept)->dir, 7);
}

TEST_F(RestoreUnits, GeneralTakesTheFirstElement) {
    const document_t two(write_object([](writer_t& w) {
        w.put_string("general");
        // Keep the returned object in a local: it lives until the lambda ends, so both values land
        // inside the array before write_object finishes the document.
        auto a = w.begin_array();
        w.put_int(77);
        w.put_int(88);
    }));
    EXPECT_EQ(restore(two)->general, 77);
    const document_t empty(write_object([](writer_t& w) {
        w.put_string("general");
        auto a = w.begin_array();
    }));
    // An empty array gives the same 0 as a missing member, so reading the first element must allow
    // for there being none.
    EXPECT_EQ(restore(empty)->general, 0);
}

// Array elements are positional: held serial, holder serial, facing, then the six cell
// coordinates. A short array is accepted, and each absent element takes its own default.
TEST_F(RestoreUnits, AThreeElementHugTakesTheOtherDefaults) {
    const document_t doc(write_object([](writer_t& w) {
        w.put_string("hug2");
        auto a = w.begin_array();
        w.put_int(0x20000005);
        w.put_int(0x20000004);
        w.put_int(3);
    }));
    const auto made = restore(doc);
    ASSERT_NE(made->hug, nullptr);
    const unit::hug_t& hug = *made->hug;
    EXPECT_EQ(hug.held_serial, 0x20000005u);
    EXPECT_EQ(hug.holder_serial, 0x20000004u);
    EXPECT_EQ(hug.dir, 3);
    EXPECT_EQ(hug.pos_x, -1);
    EXPECT_EQ(hug.pos_y, -1);
    // The start cell defaults to -2, unlike the -1 of the other two cells, so the defaults cannot
    // be merged into one constant.
    EXPECT_EQ(hug.start_x, -2);
    EXPECT_EQ(hug.start_y, -2);
    EXPECT_EQ(hug.held_x, -1);
    EXPECT_EQ(hug.held_y, -1);
    // The record names the holder by serial alone; restoring this one unit does not link it to a
    // live holder.
    EXPECT_TRUE(hug.holder.expired());
}

TEST_F(RestoreUnits, AHugFacingOutsideTheCompassReadsAsNone) {
    const document_t doc(write_object([](writer_t& w) {
        w.put_string("hug2");
        auto a = w.begin_array();
        w.put_int(1);
        w.put_int(2);
        w.put_int(12);
    }));
    // A bad hug facing becomes -1, whereas a bad facing of the unit itself becomes 4.
    EXPECT_EQ(restore(doc)->hug->dir, -1);
}

TEST_F(RestoreUnits, CompanionTailDefaultsAndValues) {
    const document_t bare(write_object([](writer_t& w) {
        w.put_string("type");
        w.put_uint(2);
    }));
    const auto plain = std::dynamic_pointer_cast<unit::valet_unit_t>(restore(bare, 100));
    ASSERT_NE(plain, nullptr);
    // Without a valet array the order is -2, a value distinct from the 5 read from the array
    // below.
    EXPECT_EQ(plain->party_order(), -2);
    EXPECT_FALSE(plain->spawn_flag());
    const document_t tail(write_object([](writer_t& w) {
        w.put_string("type");
        w.put_uint(2);
        w.put_string("valet");
        // The elements are read by position: party order, spawn flag, spawn value.
        auto a = w.begin_array();
        w.put_uint(5);
        w.put_bool(true);
        w.put_int(9);
    }));
    const auto valet = std::dynamic_pointer_cast<unit::valet_unit_t>(restore(tail, 100));
    ASSERT_NE(valet, nullptr);
    EXPECT_EQ(valet->party_order(), 5);
    EXPECT_TRUE(valet->spawn_flag());
    EXPECT_EQ(valet->spawn_value, 9);
}

TEST_F(RestoreUnits, APlayerRecordIsWrittenInMemberOrder) {
    auto player = battle.player(3, 2);
    player->dir = 6;
    player->general = 41;
    const document_t doc(write_object([&](writer_t& w) { player->serialize(w); }));
    const std::vector<std::string> expected = {"unit", "race",  "x",    "z",
                                               "dir",  "seeds", "type", "general"};
    // The pc and ai members are taken out of the key list only, so the order of the rest is what
    // gets compared. The document keeps them for the restore below.
    std::vector<std::string> keys = doc.keys();
    std::erase(keys, std::string("pc"));
    std::erase(keys, std::string("ai"));
    EXPECT_EQ(keys, expected);
    const auto back = restore(doc);
    EXPECT_EQ(back->x, 3);
    // The unit's y travels under the key z, so 2 comes back here through that name.
    EXPECT_EQ(back->y, 2);
    EXPECT_EQ(back->dir, 6);
    EXPECT_EQ(back->general, 41);
    EXPECT_EQ(back->seeds.state(), player->seeds.state());
    EXPECT_NE(back->serial, player->serial) << "a restored unit takes a new serial";
}

TEST_F(RestoreUnits, AnEnemyRecordEndsWithItsImage) {
    auto enemy = battle.enemy(4, 1, 500);
    const document_t doc(write_object([&](writer_t& w) { enemy->serialize(w); }));
    const std::vector<std::string> keys = doc.keys();
    ASSERT_FALSE(keys.empty());
    // The npc member has to stay last; a member written after it would fail this check.
    EXPECT_EQ(keys.back(), "npc");
    const auto back = std::dynamic_pointer_cast<unit::enemy_unit_t>(restore(doc, 500));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->state().levels.level, enemy->state().levels.level);
    EXPECT_EQ(back->state().hp, enemy->state().hp);
}

TEST_F(RestoreUnits, AHeldHugIsWrittenAsNineFields) {
    auto holder = battle.player(2, 2);
    auto held = battle.enemy(3, 2, 500);
    // The hug must begin before the holder is serialized, or there would be no hug2 member to
    // find.
    unit::begin_hug(holder, held);
    const document_t doc(write_object([&](writer_t& w) { holder->serialize(w); }));
    const tavrin::tdl::node_t* hug = doc.find("hug2");
    ASSERT_NE(hug, nullptr);
    ASSERT_NE(hug->array(), nullptr);
    EXPECT_EQ(hug->array()->size(), 9u);
    const auto back = restore(doc);
    ASSERT_NE(back->hug, nullptr);
    EXPECT_EQ(back->hug->held_serial, held->serial);
    // Serials inside the hug stay as written, even though a restored unit takes a new serial of
    // its own.
    EXPECT_EQ(back->hug->holder_serial, holder->serial);
    // The start cell is the holder's x of 2, and the held cell is the enemy's x of 3.
    EXPECT_EQ(back->hug->start_x, 2);
    EXPECT_EQ(back->hug->held_x, 3);
}

TEST_F(RestoreUnits, FloorObjectsFollowTheirRecordKind) {
    const document_t trap(write_object([](writer_t& w) {
        w.put_string("x");
        w.put_int(2);
        w.put_string("z");
        w.put_int(3);
    }));
    auto& system = battle.system();
    // One document is restored three times with different rows: 600 (kind 3) gives a trap, 700
    // (kind 6) an item, and 800 (kind 2) neither, so the row decides the class.
    const auto made = save::restore_floor_object(trap.root, &system, *system.serial_counter,
                                                 tavrin::info::find_unitinf(600));
    const auto* as_trap = dynamic_cast<const unit::ltrap_t*>(made.get());
    ASSERT_NE(as_trap, nullptr);
    // A missing rem reads as unlimited, and unlimited is left out when writing, so the two rules
    // must change together.
    EXPECT_EQ(as_trap->rem, unit::unlimited_uses);
    EXPECT_EQ(as_trap->no, 0);
    EXPECT_FALSE(as_trap->ext);
    EXPECT_EQ(made->x, 2);
    EXPECT_EQ(made->y, 3);
    const document_t written(write_object([&](writer_t& w) { made->serialize(w); }));
    EXPECT_EQ(written.find("rem"), nullptr) << "unlimited uses are not written";

    const auto item = save::restore_floor_object(trap.root, &system, *system.serial_counter,
                                                 tavrin::info::find_unitinf(700));
    EXPECT_NE(dynamic_cast<const unit::litem_t*>(item.get()), nullptr);
    const auto plain = save::restore_floor_object(trap.root, &system, *system.serial_counter,
                                                  tavrin::info::find_unitinf(800));
    EXPECT_EQ(dynamic_cast<const unit::ltrap_t*>(plain.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const unit::litem_t*>(plain.get()), nullptr);
}

}  // namespace
