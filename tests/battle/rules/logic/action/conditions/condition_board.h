#pragma once

// The condition family's actions on the kit's two-room floor: condition
// records with their group rows, passive carriers given to test units, the
// act of a user with its records, and the dungeon record's condition and
// duration streams by their seeds.
//
//   condition_board::Board fixture: Tables({Condition(0x24000001)}, {Carrier(...)});
//   auto enemy = Unit(0, 1); Give(*enemy, 0x70000001);

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/emit/conditions_fixture.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "gamedata/items/passives.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace condition_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace bu = tavrin::battle::unit;
namespace info = tavrin::info;
using strings = std::vector<std::string>;
using conditions_testing::condition_spec_t;

inline constexpr std::int32_t skill_id = 0x22000100;
inline constexpr float nan_real = __builtin_nanf("");

// A passive row of `carrier`: kind, value, value 2 and the three reals.
inline info::passiveinf_t carrier_row(std::int32_t carrier, std::int32_t kind, std::int32_t value,
                                      std::int32_t value2 = 0, float real0 = 0.0f,
                                      float real1 = 0.0f, float real2 = 0.0f) {
    info::passiveinf_t p = conditions_testing::passive_row(carrier, kind, value, real0, real1);
    p.set_i32_at(20, value2);
    p.set_f32_at(40, real2);
    return p;
}

// An effect row of `kind` of the skill with its words and reals by offset.
struct effect_spec_t {
    std::int32_t kind = 4;
    std::int32_t word_32 = 0;
    std::int32_t word_36 = static_cast<std::int32_t>(0x80000000u);
    std::int32_t word_40 = static_cast<std::int32_t>(0x80000000u);
    std::int32_t word_44 = static_cast<std::int32_t>(0x80000000u);
    std::int32_t word_48 = 0;
    float real_52 = nan_real;
    float real_56 = nan_real;
    float real_60 = nan_real;
    float real_64 = 0.0f;
    std::uint8_t flags_84 = 0;
    std::uint8_t flags_85 = 0;
};

inline info::skillinf_t effect(const effect_spec_t& spec) {
    info::skillinf_t row{};
    row.set_i32_at(0, skill_id);
    row.set_i32_at(28, spec.kind);
    row.set_i32_at(32, spec.word_32);
    row.set_i32_at(36, spec.word_36);
    row.set_i32_at(40, spec.word_40);
    row.set_i32_at(44, spec.word_44);
    row.set_i32_at(48, spec.word_48);
    row.set_f32_at(52, spec.real_52);
    row.set_f32_at(56, spec.real_56);
    row.set_f32_at(60, spec.real_60);
    row.set_f32_at(64, spec.real_64);
    row.set_u8_at(84, spec.flags_84);
    row.set_u8_at(85, spec.flags_85);
    return row;
}

// The first seed from `from` on whose first chance draw falls in [lo, hi).
inline std::uint32_t seed_drawing(double lo, double hi, std::uint32_t from = 0x1234u) {
    for (std::uint32_t seed = from;; ++seed) {
        tavrin::Xorshift::xorshift_t<32> copy(seed);
        const double u = copy.uniform_real();
        if (u >= lo && u < hi) {
            return seed;
        }
    }
}

// The state of a stream seeded with `seed` after `draws` chance draws.
inline std::uint32_t after_draws(std::uint32_t seed, int draws) {
    tavrin::Xorshift::xorshift_t<32> copy(seed);
    for (int i = 0; i < draws; ++i) {
        copy.uniform_real();
    }
    return copy.state();
}

class Board : public conditions_testing::conditions_fixture_t<battle_kit::recorded_floor_board_t> {
protected:
    Board() {
        battle_kit::texts_t texts = conditions_testing::condition_texts();
        for (const std::int32_t key : {198, 199, 217, 218, 234, 300}) {
            texts[2][key] = "K" + std::to_string(key) + " <unit>";
        }
        texts[2][198] = "K198 <unit> <skill>";
        texts[2][217] = "K217 <unit> <str>";
        texts[2][218] = "K218 <unit> <str>";
        texts[2][300] = "K300 <unit> <item>";
        texts_.texts(texts);
    }
    ~Board() override {
        actions_.clear();
        targets_.clear();
        records_.clear();
        user_.reset();
        use_.reset();
        act_.reset();
    }

    // The condition records (each with its group row of kind 200) and the
    // carriers' rows.
    // `removable` group rows have flag bit 0; `rowless` conditions have no
    // group row (a grant never adds them).
    void Tables(const std::vector<info::conditioninf_t>& conditions,
                std::vector<info::passiveinf_t> rows = {},
                const std::vector<std::int32_t>& removable = {},
                const std::vector<std::int32_t>& rowless = {}) {
        for (const info::conditioninf_t& c : conditions) {
            const std::int32_t id = c.i32_at(0);
            if (std::find(rowless.begin(), rowless.end(), id) != rowless.end()) {
                continue;
            }
            info::passiveinf_t row = conditions_testing::passive_row(id, 200);
            if (std::find(removable.begin(), removable.end(), id) != removable.end()) {
                row.set_u8_at(44, 0x01);
            }
            rows.push_back(row);
        }
        gamedata_test::write_table(battle_.tree, "btCondition", conditions);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.i32_at(0) < b.i32_at(0); });
        battle_.passives(rows);
    }
    static info::conditioninf_t Condition(const condition_spec_t& spec, std::int32_t reflect_0 = 0,
                                          std::int32_t reflect_1 = 0) {
        info::conditioninf_t c = conditions_testing::condition_row(spec);
        c.set_i32_at(16, reflect_0);
        c.set_i32_at(20, reflect_1);
        return c;
    }
    static const info::conditioninf_t& Record(std::int32_t id) {
        const info::conditioninf_t* record = info::find_conditioninf(id);
        EXPECT_NE(record, nullptr) << std::hex << id;
        return *record;
    }
    static void Give(battle_kit::test_unit_t& unit, std::int32_t carrier, std::uint32_t count = 1) {
        tavrin::data::add_passives_by_id(carrier, *unit.own, count);
        unit.clear_caches();
    }

    // The act of `user` with the skill row `skill`; its user record and a
    // skill-use context.
    void Start(const std::shared_ptr<bu::unit_t>& user) {
        skill_.set_i32_at(0, skill_id);
        act_ = std::make_unique<act::action_t>(*user, skill_, act::action_t::creation_t{});
        // Subjects handed out by reference stay where they are.
        act_->subjects.reserve(16);
        user_ = std::make_unique<logic::target_t>(user);
        use_ =
            std::make_unique<logic::use_context_t>(skill_, 0, std::weak_ptr<bu::object_t>{}, false);
    }
    template <class T>
    T& Make(const info::skillinf_t& row) {
        rows_.push_back(std::make_unique<info::skillinf_t>(row));
        actions_.push_back(
            std::make_unique<T>(*act_, *user_, identified_, *use_, *rows_.back(), nullptr));
        return static_cast<T&>(*actions_.back());
    }
    logic::target_t& Target(const std::shared_ptr<bu::unit_t>& unit) {
        records_.push_back(std::make_unique<logic::target_t>(unit));
        return *records_.back();
    }
    act::subject_t& Subject(const bu::unit_t& unit, std::int32_t hit = 2) {
        act_->subjects.emplace_back(unit);
        act_->subjects.back().hit() = hit;
        return act_->subjects.back();
    }
    strings Suborders() const {
        const battle_kit::order_dump_t dump = battle_kit::dump_act(*act_);
        return strings(dump.lines.begin() + 1, dump.lines.end());
    }

    std::uint32_t& G3() { return game().dungeon_record.generator(3); }
    std::uint32_t& G4() { return game().dungeon_record.generator(4); }
    std::uint32_t& G5() { return game().dungeon_record.generator(5); }

    info::skillinf_t skill_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    std::vector<std::unique_ptr<info::skillinf_t>> rows_;
    std::vector<std::unique_ptr<logic::target_t>> records_;
    logic::target_list_t targets_;
    std::vector<std::unique_ptr<logic::action_t>> actions_;
};

}  // namespace condition_board
