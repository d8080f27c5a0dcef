#pragma once

// The fixture of the game-data interface tests: players, equipment and
// usable items in the unit table, their skill rows, a level table, the
// names and descriptions in the battle texts and the extension prices,
// with the saved state, configuration, tables and texts fresh around each
// test.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/io/camp_io.h"
#include "gamedata/io/game_io.h"
#include "gamedata/party/party.h"
#include "gamedata/tables/bttext.h"
#include "item_generation_test_util.h"
#include "tlib/skill_record.h"

namespace game_io_test {

using namespace item_generation_test;
using tavrin::camp::camp_io_t;

enum : std::int32_t {
    hero = 10,
    partner = 20,
    salve = 0x02000001,        // kind 6, use kind 2
    oil = 0x02000002,          // kind 6, use kind 3, skill row of kind 15
    whetstone = 0x02000003,    // kind 10, use kind 4, skill row of kind 14
    dud = 0x02000004,          // kind 6, use kind 3, skill row of kind 14
    scroll = 0x02000005,       // kind 6, use kind 5
    pouch = 0x02000006,        // kind 6, use kind 7: a storage extension
    sword = 0x03000001,        // kind 7, power 5
    great_sword = 0x03000002,  // kind 7, power 12, two append slots
    mail = 0x04000001,         // kind 8, power 3
    ring = 0x05000001,         // kind 9
};

// Price bases (the low 21 bits of byte 20).
inline constexpr std::int32_t great_sword_price = 123;
inline constexpr std::int32_t salve_price = 7;

// A unit or item record with its use kind and price base.
inline tavrin::info::unitinf_t item_record(const record_t& r, std::int32_t use_kind,
                                           std::int32_t price) {
    tavrin::info::unitinf_t u = make_record(r);
    u.set_i32_at(32, use_kind);
    if (price != 0) {
        u.set_u32_at(20, static_cast<std::uint32_t>(price) & 0x1FFFFFu);
    }
    return u;
}

// A skill row {id, kind}.
inline tavrin::info::skillinf_t skill_row(std::int32_t id, std::int32_t kind) {
    tavrin::info::skillinf_t s{};
    s.set_i32_at(0, id);
    s.set_i32_at(28, kind);
    return s;
}

class GameIoTest : public ItemGenerationTest {
protected:
    void SetUp() override {
        ItemGenerationTest::SetUp();
        tavrin::bttext::reset();
        write_items({});
        gamedata_test::write_table(
            tree_, "btSkill",
            std::vector<tavrin::info::skillinf_t>{skill_row(oil, 15), skill_row(whetstone, 14),
                                                  skill_row(dud, 14)});
        std::vector<tavrin::info::levelinf_t> levels(6);
        const std::int32_t thresholds[] = {0, 0, 100, 300, 600, 1000};
        for (std::size_t i = 0; i < levels.size(); ++i) {
            levels[i].set_i32_at(8, thresholds[i]);
        }
        gamedata_test::write_table(tree_, "btLevel", levels);
        write_texts();
        tavrin::info::invalidate_tables();
    }
    void TearDown() override {
        ItemGenerationTest::TearDown();
        tavrin::bttext::reset();
    }

    // The unit table; `prices` gives {item id, price base} pairs in place of
    // the default price bases.
    void write_items(std::vector<std::pair<std::int32_t, std::int32_t>> prices) {
        const auto price_of = [&](std::int32_t id, std::int32_t def) {
            for (const auto& [item, price] : prices) {
                if (item == id) {
                    return price;
                }
            }
            return def;
        };
        record_t player{.id = hero, .kind = 0, .power = 100.0f, .modifiers = {10.0f, 20.0f, 30.0f}};
        player.equip_mask = 0x2;
        record_t second = player;
        second.id = partner;
        std::vector<tavrin::info::unitinf_t> units{
            item_record(player, 0, 0),
            item_record(second, 0, 0),
            item_record({.id = salve, .kind = 6, .flags_a = 1}, 2, price_of(salve, salve_price)),
            item_record({.id = oil, .kind = 6, .flags_a = 1}, 3, 0),
            item_record({.id = whetstone, .kind = 10, .flags_a = 1}, 4, 0),
            item_record({.id = dud, .kind = 6, .flags_a = 1}, 3, 0),
            item_record({.id = scroll, .kind = 6, .flags_a = 1}, 5, 0),
            item_record({.id = pouch, .kind = 6, .flags_a = 1}, 7, 50),
            item_record({.id = sword, .kind = 7, .flags_a = 1, .power = 5.0f, .class_bits = 0x2}, 0,
                        40),
            item_record(
                {.id = great_sword, .kind = 7, .flags_a = 0x09, .power = 12.0f, .class_bits = 0x2},
                0, price_of(great_sword, great_sword_price)),
            item_record({.id = mail, .kind = 8, .flags_a = 1, .power = 3.0f}, 0, 60),
            item_record({.id = ring, .kind = 9, .flags_a = 1}, 0, 80),
        };
        std::sort(units.begin(), units.end(), tavrin::info::unitinf_t::fld_less{});
        gamedata_test::write_table(tree_, "btUnit", units);
        tavrin::info::invalidate_tables();
    }

    void write_texts() {
        tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_object();
        w.put_string("1");
        {
            auto group = w.begin_object();
            const std::vector<std::pair<std::int32_t, std::vector<std::string>>> entries{
                {sword, {"Sword"}},
                {great_sword, {"Great Sword", "A heavy blade."}},
                {mail, {"Mail", "Rings of iron."}},
                {ring, {"Ring"}},
            };
            for (const auto& [key, strings] : entries) {
                w.put_string(std::to_string(key).c_str());
                if (strings.size() == 1) {
                    w.put_string(strings[0].c_str(), static_cast<int>(strings[0].size()));
                    continue;
                }
                auto list = w.begin_array();
                for (const std::string& s : strings) {
                    w.put_string(s.c_str(), static_cast<int>(s.size()));
                }
            }
        }
        gamedata_test::write_data(tree_, "btText", w.finish());
        tavrin::bttext::reset();
    }

    void write_expansions(std::size_t count) {
        std::vector<tavrin::info::expansioninf_t> rows(count);
        for (std::size_t i = 0; i < count; ++i) {
            rows[i].set_i32_at(0, 1000 * static_cast<std::int32_t>(i + 1));
        }
        gamedata_test::write_table(tree_, "btExpansion", rows);
        tavrin::info::invalidate_tables();
    }

    // A new identified entry, `stack` pieces for a stackable one.
    static item_t entry(std::int32_t id, std::int32_t stack = 1, std::int32_t owner = 0,
                        std::int32_t level = 0) {
        item_t e(tavrin::info::find_unitinf(id), 2);
        if (e.is_unique()) {
            e.owner = owner;
            e.level = level;
        } else {
            e.stack = stack;
        }
        return e;
    }
    static data::item_list_section_t& bag_section() { return data::item_bag(); }
    static data::item_list_t& bag() { return data::item_bag().get_mutable(); }
    static void set_bag(std::vector<item_t> entries) { bag().entries = std::move(entries); }

    camp_io_t io_;
};

}  // namespace game_io_test
