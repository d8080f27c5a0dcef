#pragma once

// The fixture of the item-list change rows: the records of the data API
// fixture, plus a second wearer, a weapon outside the hero's equipment mask,
// a weapon lost on defeat and a stackable that vanishes with the dungeon;
// the lists written as short texts for comparisons.

#include <cstdint>
#include <string>
#include <vector>

#include "data_api_fixture.h"

namespace data_api_test {

enum : std::int32_t {
    partner = 20,
    shield = 0x03000002,  // kind 7, class bit 2: outside the hero's mask
    marked = 0x03000003,  // kind 7, lost on defeat (byte 69 bit 0)
    relic = 0x02000003,   // kind 6, vanishes with the dungeon (byte 68 bit 1)
};

class DataApiChangesTest : public DataApiTest {
protected:
    void SetUp() override {
        DataApiTest::SetUp();
        write_units({{hero, 0, 0, 0, 0, 0.0f, 0, 0, {}, 1, 0, 0x1},
                     {partner, 0, 0, 0, 0, 0.0f, 0, 0, {}, 1, 0, 0x1},
                     {potion, 10},
                     {stone, 6, 0, 0, 0, 0.0f, 0, 0, {}, 4, 0x04},
                     {relic, 6, 0x02},
                     {sword, 7, 0x08, 0, 0, 0.0f, 0x1, 0, {}, 1, 0x04},
                     {shield, 7, 0, 0, 0, 0.0f, 0x4},
                     {marked, 7, 0, 0x01, 0, 0.0f, 0x1},
                     {mail, 8, 0x01},
                     {ring, 9}});
        freshen();
    }

    // A piece of equipment with a level.
    static item_t piece(std::int32_t id, std::int32_t owner, std::int32_t level,
                        std::uint32_t flags = 0) {
        item_t e = entry(id, owner, 1, flags);
        e.level = level;
        return e;
    }

    static std::string name_of(std::int32_t id) {
        switch (id) {
            case potion:
                return "potion";
            case stone:
                return "stone";
            case relic:
                return "relic";
            case sword:
                return "sword";
            case shield:
                return "shield";
            case marked:
                return "marked";
            case mail:
                return "mail";
            case ring:
                return "ring";
            default:
                return std::to_string(id);
        }
    }
    // "potion x3, sword L2 @10 cursed": stacks with their count, unique
    // entries with a level other than 0, their wearer and the curse.
    static std::string describe(const std::vector<item_t>& entries) {
        std::string out;
        for (const item_t& e : entries) {
            out += out.empty() ? "" : ", ";
            out += name_of(e.id);
            if (!e.is_unique()) {
                out += " x" + std::to_string(e.stack);
                continue;
            }
            if (e.level != 0) {
                out += " L" + std::to_string(e.level);
            }
            if (e.owner != 0) {
                out += " @" + std::to_string(e.owner);
            }
            if (e.is_cursed()) {
                out += " cursed";
            }
        }
        return out;
    }
    static std::string bag_text() { return describe(data::item_bag().get().entries); }
    static std::string storage_text() { return describe(data::item_storage().get().entries); }
    static std::string delivery_text() { return describe(data::item_delivery().get().entries); }
    // Group and index of the selection, as Lua reads them.
    std::string selection() { return eval("DAT_GetSelectItemGroup(), DAT_GetSelectItemIndex()"); }

    static void fill_bag(const std::vector<item_t>& entries) {
        bag().entries = entries;
        freshen();
    }
    static void fill_storage(const std::vector<item_t>& entries) {
        storage().entries = entries;
        freshen();
    }
};

// An id as Lua source.
inline std::string lua_id(std::int32_t value) {
    return std::to_string(value);
}

}  // namespace data_api_test
