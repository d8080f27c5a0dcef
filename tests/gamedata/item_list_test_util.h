#pragma once

// Helpers of the item-list tests: a unit table of a few items and units
// written into a test program folder, entries made from it, and a count of
// the equipment-change notifications.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/item_rules.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/tables.h"
#include "gamedata_test_util.h"
#include "saved_state_reset.h"
#include "script/host/script_engine.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"

namespace item_list_test {

namespace data = tavrin::data;
namespace info = tavrin::info;
using data::item_list_t;
using data::item_t;

// The records of the test table.
enum : std::int32_t {
    potion = 0x02000001,         // kind 6, stack limit 5, known by default, use kind 5 value 77
    herb = 0x02000002,           // kind 10, stack limit 99, not known by default
    unlimited = 0x02000003,      // kind 11, stack limit 0 (counts as 1)
    sword = 0x03000001,          // kind 7, class bits 0x2, known by default
    spear = 0x03000002,          // kind 7, class bits 0x4
    armour = 0x04000001,         // kind 8, two append slots
    cursed_armour = 0x04000002,  // kind 8, always cursed
    ring = 0x05000001,           // kind 9
    statue = 0x06000001,         // kind 5: not an item
    hero = 10,                   // a unit with the equip mask 0x2
    other_hero = 20,             // a unit with the equip mask 0x1
};

inline info::unitinf_t record(std::int32_t id, std::int32_t kind, std::int32_t field24 = 0,
                              std::uint8_t flags_a = 0) {
    info::unitinf_t u{};
    u.set_i32_at(0, id);
    u.set_i32_at(12, kind);
    u.set_i32_at(24, field24);
    u.bytes[68] = flags_a;
    return u;
}

inline std::vector<info::unitinf_t> test_units() {
    info::unitinf_t hero_record = record(hero, 0);
    hero_record.set_i32_at(20, 0x2);
    info::unitinf_t other_record = record(other_hero, 0);
    other_record.set_i32_at(20, 0x1);
    info::unitinf_t potion_record = record(potion, 6, 5, 0x01);
    potion_record.set_i32_at(32, 5);
    potion_record.set_i32_at(36, 77);
    return {
        hero_record,
        other_record,
        potion_record,
        record(herb, 10, 99),
        record(unlimited, 11, 0),
        record(sword, 7, 0x2, 0x01),
        record(spear, 7, 0x4),
        record(armour, 8, 0, 0x08),
        record(cursed_armour, 8, 0, 0x04),
        record(ring, 9),
        record(statue, 5),
    };
}

// Counts on_equipment_changed calls.
inline int& notifications() {
    static int count = 0;
    return count;
}

// A program folder with the test table, a fresh saved state with no script
// engine, and the notifications counted from 0.
class ItemTest : public testing::Test {
protected:
    void SetUp() override {
        ShutdownScriptEngine();
        reset();
        gamedata_test::write_table(tree_, "btUnit", test_units());
        data::add_equipment_change_hook([] { ++notifications(); });
        notifications() = 0;
    }
    void TearDown() override {
        ShutdownScriptEngine();
        reset();
    }
    static void reset() {
        // The lists go before the table their entries point into.
        gamedata_test::ResetSavedState();
        info::invalidate_tables();
    }

    // An entry of `id` made as the game makes new items (mode 2:
    // identified), with `stack` pieces for a stackable one.
    static item_t make(std::int32_t id, std::int32_t stack = 1, std::int32_t mode = 2) {
        item_t entry(info::find_unitinf(id), mode);
        if (!entry.is_unique()) {
            entry.stack = stack;
        }
        return entry;
    }
    static item_t worn(std::int32_t id, std::int32_t owner, bool cursed = false) {
        item_t entry = make(id);
        entry.owner = owner;
        if (cursed) {
            entry.flags |= data::item_cursed;
        }
        return entry;
    }
    static item_list_t list_of(std::vector<item_t> entries, std::int32_t limit = -1) {
        item_list_t list;
        list.entries = std::move(entries);
        list.limit = limit;
        return list;
    }

    file_testing::FileTree tree_;
};

}  // namespace item_list_test
