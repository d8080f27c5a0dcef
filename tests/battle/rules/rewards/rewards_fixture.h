#pragma once

// A floor battle for the rewards' tests: the kit's two rooms (room 0 at x
// 1..4, room 1 at x 9..12, y 1..3), a current floor record the test fills,
// the drop tables written as the test gives them, a difficulty record the
// test owns and helpers to read the floor objects.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/drop_records.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/process_data.h"
#include "tlib/floor_lookups.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace rewards_kit {

namespace info = tavrin::info;
namespace battle = tavrin::battle;

inline constexpr std::int32_t floor_id = 3001;
inline constexpr std::int32_t floor_level = 5;

// A drop record of `id` listed at every level 1..99 (step 1) at `percent`
// per cent, taking part in the ordinary modes.
inline info::droppedinf_t drop_row(std::int32_t id, std::int16_t percent,
                                   std::uint8_t modes = info::droppedinf_t::modes_0_and_2) {
    info::droppedinf_t r{};
    r.set_i32_at(0, id);
    r.set_i16_at(4, 1);
    r.set_i16_at(6, 99);
    r.set_i32_at(8, 1);
    r.set_i16_at(16, 1);
    r.set_i16_at(18, 99);
    r.set_i16_at(20, percent);
    r.set_i16_at(22, percent);
    r.set_u8_at(32, modes);
    return r;
}

// The same record listed at no level: only in the weighted lists.
inline info::droppedinf_t weighted_row(std::int32_t id, std::int16_t percent) {
    info::droppedinf_t r = drop_row(id, percent);
    r.set_i16_at(4, 200);
    r.set_i16_at(6, 200);
    return r;
}

// A unit record: id, kind, bytes 8, 20, 24 and 28 and the flag byte 71.
struct record_spec_t {
    std::int32_t id = 0;
    std::int32_t kind = 0;
    std::int32_t word_8 = 0;
    std::int32_t word_20 = 0;
    std::int32_t word_24 = 0;
    std::int32_t word_28 = 0;
    std::uint8_t flags_68 = 0;
    std::uint8_t flags_71 = 0;
    std::uint8_t flags_73 = 0;
    std::uint8_t flags_74 = 0;
    // The HP at level 1.
    float hp = 0.0f;
};

inline info::unitinf_t record_row(const record_spec_t& spec) {
    info::unitinf_t r = battle_kit::unit_row(
        {.id = spec.id, .kind = spec.kind, .bases = {spec.hp, 1.0f, 1.0f, 1.0f}});
    r.set_i32_at(8, spec.word_8);
    r.set_i32_at(20, spec.word_20);
    r.set_i32_at(24, spec.word_24);
    r.set_i32_at(28, spec.word_28);
    r.set_u8_at(68, spec.flags_68);
    r.set_u8_at(71, spec.flags_71);
    r.set_u8_at(73, spec.flags_73);
    r.set_u8_at(74, spec.flags_74);
    return r;
}

class RewardsBattle : public testing::Test {
protected:
    RewardsBattle() {
        floor = battle_kit::floor_row({.serial = floor_id, .level = floor_level});
        system().difficulty = &difficulty;
        system().state().item_generator = tavrin::Xorshift::xorshift_t<64>(0x1234567u, 0x89ABCDEFu);
        system().state().trap_generator = tavrin::Xorshift::xorshift_t<64>(0x2468ACEu, 0x13579BDFu);
        system().state().placement_generator = tavrin::Xorshift::xorshift_t<64>(0x0F0F0F0Fu, 0x1u);
        for (std::size_t i = 0; i < 4; ++i) {
            system().state().acquisition_generators[i] =
                tavrin::Xorshift::xorshift_t<64>(0x1000u + static_cast<std::uint32_t>(i), 7u);
        }
        tavrin::data::process_data().mode_values = {};
        store_floor();
    }
    ~RewardsBattle() override { tavrin::data::process_data().mode_values = {}; }

    battle::system_t& system() { return battle_.system(); }
    // Writes `floor` as the current floor's record; the drop key is its
    // level.
    void store_floor() {
        battle_.floors({floor}, floor_id);
        system().floor_state->value_18 = floor_level;
        system().floor_state->entry_word = static_cast<std::int32_t>(floor.floor_word());
        system().clear_floor_options();
    }
    void records(const std::vector<record_spec_t>& specs) {
        std::vector<info::unitinf_t> rows;
        for (const record_spec_t& spec : specs) {
            rows.push_back(record_row(spec));
        }
        battle_.unit_records(rows);
    }
    // The rank table of difficulty 0 and the ordinary dungeon table.
    void drops(const std::vector<info::droppedinf_t>& rank,
               const std::vector<info::droppedinf_t>& dungeon) {
        gamedata_test::write_table(battle_.tree, "btDroppednormal", rank);
        gamedata_test::write_table(battle_.tree, "btDropped", dungeon);
        info::invalidate_tables();
        store_floor();
    }
    // Every floor object, in cell order.
    std::vector<std::shared_ptr<battle::unit::lower_t>> objects() {
        return system().lowers->objects_in_rect({0, 0, 64, 64});
    }
    // Record id -> how many floor objects of it lie on the floor.
    std::map<std::int32_t, int> object_counts() {
        std::map<std::int32_t, int> out;
        for (const auto& object : objects()) {
            ++out[object->record != nullptr ? object->record->id() : 0];
        }
        return out;
    }

    battle_kit::floor_battle_t battle_;
    info::floorinf_t floor{};
    info::difficultyinf_t difficulty = info::default_difficultyinf();
};

}  // namespace rewards_kit
