#pragma once

// The fixture of the item generation, identification and stat tests: a
// program folder with unit records, passive rows, drop tables and a battle
// configuration that each test fills; the saved state, the configuration,
// the tables, the mode values and the identification streak fresh before
// and after each test. A fake battle link stands in for the battle system.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "config_cells.h"
#include "gamedata/items/item_generation.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/battle_link.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "gamedata_test_util.h"
#include "saved_state_reset.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"

namespace item_generation_test {

namespace data = tavrin::data;
namespace info = tavrin::info;
namespace config = tavrin::config;
using data::item_t;
using tavrin::battle::generator_set_t;
using tavrin::Xorshift::xorshift_t;

// A unit or item record of `kind` with its flag bytes A, B and D, its power
// (byte 44) and its modifier descriptor (byte 40) with four values.
struct record_t {
    std::int32_t id;
    std::int32_t kind;
    std::uint8_t flags_a = 0;
    std::uint8_t flags_b = 0;
    std::uint8_t flags_d = 0;
    float power = 0.0f;
    std::int32_t class_bits = 0;
    std::uint32_t descriptor = 0;
    std::array<float, 4> modifiers{};
    std::int32_t initial_stack = 1;
    std::uint8_t flags_g = 0;
    std::uint32_t equip_mask = 0;
};

inline info::unitinf_t make_record(const record_t& r) {
    info::unitinf_t u{};
    u.set_i32_at(0, r.id);
    u.set_i32_at(12, r.kind);
    u.set_i32_at(24, r.kind == 6 || r.kind == 10 || r.kind == 11 ? 99 : r.class_bits);
    u.set_i32_at(28, r.initial_stack);
    u.set_u32_at(40, r.descriptor);
    u.set_f32_at(44, r.power);
    for (std::size_t i = 0; i < 4; ++i) {
        u.set_f32_at(48 + 4 * i, r.modifiers[i]);
    }
    u.bytes[68] = r.flags_a;
    u.bytes[69] = r.flags_b;
    u.bytes[71] = r.flags_d;
    u.bytes[74] = r.flags_g;
    if (r.equip_mask != 0) {
        u.set_u32_at(20, r.equip_mask);
    }
    return u;
}

// A passive row {carrier, word 1, kind} with parameter 1 to 3 and the two
// values.
inline info::passiveinf_t passive(std::int32_t carrier, std::int32_t word1, std::int32_t kind,
                                  std::array<std::int32_t, 3> parameters = {}, float value_1 = 0.0f,
                                  float value_2 = 0.0f) {
    info::passiveinf_t r{};
    r.set_i32_at(0, carrier);
    r.set_i32_at(4, word1);
    r.set_i32_at(12, kind);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        r.set_i32_at(16 + 4 * i, parameters[i]);
    }
    r.set_f32_at(32, value_1);
    r.set_f32_at(36, value_2);
    return r;
}

// A drop row whose first rate window covers levels 1 to 99 at `percent`,
// with its mode flags.
inline info::droppedinf_t drop(std::int32_t id, std::int16_t percent, std::uint8_t mode_flags = 0) {
    info::droppedinf_t r{};
    r.set_i32_at(0, id);
    r.set_u16_at(16, 1);
    r.set_u16_at(18, 99);
    r.set_u16_at(20, static_cast<std::uint16_t>(percent));
    r.set_u16_at(22, static_cast<std::uint16_t>(percent));
    r.bytes[32] = mode_flags;
    return r;
}

// A floor record of level `level` on `stage` with the weapon and armour
// level windows.
inline info::floorinf_t floor(std::int32_t level, std::int32_t stage, std::int16_t low,
                              std::int16_t high) {
    info::floorinf_t f{};
    f.set_i32_at(0, 1001);
    f.set_i32_at(4, level);
    f.set_i32_at(8, stage);
    f.set_u16_at(36, static_cast<std::uint16_t>(low));
    f.set_u16_at(38, static_cast<std::uint16_t>(high));
    f.set_u16_at(40, static_cast<std::uint16_t>(low));
    f.set_u16_at(42, static_cast<std::uint16_t>(high));
    return f;
}

// A generator set seeded from `seed`: member i starts at seed + i (a state
// of 0 is never used).
inline generator_set_t seeded_set(std::uint64_t seed) {
    generator_set_t set;
    for (std::size_t i = 0; i < set.members.size(); ++i) {
        set[i] = xorshift_t<64>(seed * 0x9E3779B97F4A7C15ull + i + 1);
    }
    return set;
}

// `generator` advanced by `steps`.
inline xorshift_t<64> stepped(xorshift_t<64> generator, int steps) {
    for (int i = 0; i < steps; ++i) {
        generator.step();
    }
    return generator;
}

// The fake battle link: a running flag and a generator set.
class FakeBattleLink : public data::battle_link_t {
public:
    bool running = false;
    generator_set_t generators;

    bool battle_running() const override { return running; }
    generator_set_t* live_generators() override { return running ? &generators : nullptr; }
};

using gamedata_test::cell_value_t;
using gamedata_test::cells_t;

class ItemGenerationTest : public testing::Test {
protected:
    void SetUp() override {
        reset();
        set_cells({});
    }
    void TearDown() override { reset(); }

    static void reset() {
        gamedata_test::ResetSavedState();
        config::reset();
        info::invalidate_tables();
        data::reset_dungeon_mode();
        data::identification_streak() = {};
        data::process_data().script_roll_generators.reset();
    }

    void write_units(const std::vector<record_t>& records) {
        std::vector<info::unitinf_t> units;
        for (const record_t& r : records) {
            units.push_back(make_record(r));
        }
        std::sort(units.begin(), units.end(), info::unitinf_t::fld_less{});
        gamedata_test::write_table(tree_, "btUnit", units);
        info::invalidate_tables();
    }
    void write_passives(std::vector<info::passiveinf_t> rows) {
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.carrier_id() < b.carrier_id();
        });
        gamedata_test::write_table(tree_, "btPassive", rows);
        info::invalidate_tables();
    }
    // The dungeon table of mode 0 ("btDropped") and the rank table of
    // difficulty 0 ("btDroppednormal").
    void write_drops(std::vector<info::droppedinf_t> dungeon,
                     std::vector<info::droppedinf_t> rank = {}) {
        const auto by_id = [](const auto& a, const auto& b) { return a.id() < b.id(); };
        std::sort(dungeon.begin(), dungeon.end(), by_id);
        std::sort(rank.begin(), rank.end(), by_id);
        gamedata_test::write_table(tree_, "btDropped", dungeon);
        gamedata_test::write_table(tree_, "btDroppednormal", rank);
        info::invalidate_tables();
    }

    // Writes "btConfig" with `cells` (every checker marked, the rest empty)
    // and forgets the loaded cells.
    void set_cells(const cells_t& cells) { gamedata_test::write_config_cells(tree_, cells); }

    // A new entry of the record `id` (mode 0).
    static item_t make(std::int32_t id) { return item_t(info::find_unitinf(id), 0); }

    static std::int32_t item_random() { return data::get_int_value(data::item_random_var); }
    static void set_item_random(std::uint32_t state) {
        data::set_int_value(data::item_random_var, static_cast<std::int32_t>(state));
    }

    file_testing::FileTree tree_;
};

}  // namespace item_generation_test
