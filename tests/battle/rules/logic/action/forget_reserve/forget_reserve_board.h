#pragma once

// A floor battle for the forgetting, plain, absorb, message and reserve
// actions: unit records (a hero, a monster, a fixed monster, two traps,
// items), battle texts as visible stand-ins, test units and traps on cells
// and one act whose actions are built as the program builds them (the
// root's builders). The act's suborders are read back by class.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace forget_reserve_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

inline constexpr std::int32_t hero_id = 10;
inline constexpr std::int32_t monster_id = 500;
inline constexpr std::int32_t fixed_id = 501;
// A trap that hides again (byte 71 bit 0) and one that does not.
inline constexpr std::int32_t hiding_trap_id = 600;
inline constexpr std::int32_t plain_trap_id = 601;
// A plain item, a unique weapon and an item that is always known.
inline constexpr std::int32_t herb_id = 0x02000101;
inline constexpr std::int32_t sword_id = 0x02000102;
inline constexpr std::int32_t known_id = 0x02000103;
inline constexpr std::int32_t unset = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t board_skill = 0x22000D00;

// An effect row of `kind`: ints 32, 36, 40, floats 52 and 56.
inline info::skillinf_t effect_row(std::int32_t kind, std::int32_t at32 = 0, std::int32_t at36 = 0,
                                   std::int32_t at40 = 0, float at52 = 0.0f, float at56 = 0.0f,
                                   std::int32_t id = board_skill) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(28, kind);
    row.set_i32_at(32, at32);
    row.set_i32_at(36, at36);
    row.set_i32_at(40, at40);
    std::memcpy(row.bytes + 52, &at52, sizeof at52);
    std::memcpy(row.bytes + 56, &at56, sizeof at56);
    return row;
}

inline unit::side_t sides(std::uint8_t ally, std::uint8_t foe) {
    unit::side_t side;
    side.ally = ally;
    side.foe = foe;
    return side;
}

class Board : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = hero_id, .bases = {50, 5, 5, 5}},
                       {.id = monster_id, .bases = {20, 1, 1, 1}},
                       {.id = fixed_id, .bases = {20, 1, 1, 1}, .flags_70 = 0x02},
                       {.id = hiding_trap_id, .kind = 4, .flags_71 = 0x01},
                       {.id = plain_trap_id, .kind = 4},
                       {.id = herb_id, .kind = 6},
                       {.id = sword_id, .kind = 7},
                       {.id = known_id, .kind = 6, .flags_68 = 0x01}});
    }
    void TearDown() override {
        actions_.clear();
        user_target_.reset();
        act_.reset();
        use_.reset();
    }

    tavrin::battle::system_t& battle() { return battle_.system(); }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }

    // The battle texts: group -> key -> text.
    void texts(const battle_kit::texts_t& groups) { data_.texts(groups); }

    // A test unit of `record` with `side` at a cell, entered into the
    // battle.
    std::shared_ptr<battle_kit::test_unit_t> unit_at(std::uint32_t serial, unit::side_t side,
                                                     std::int32_t x, std::int32_t y,
                                                     std::int32_t record = monster_id) {
        return battle_kit::enter(battle(), battle_kit::make_test_unit(battle_kit::fixed_record(
                                               battle(), serial, record, x, y, side)));
    }

    std::shared_ptr<unit::ltrap_t> trap_at(std::uint32_t serial, std::int32_t x, std::int32_t y,
                                           bool hidden, std::int32_t record = hiding_trap_id) {
        return battle_kit::lay_trap(battle(), serial, record, x, y, hidden);
    }

    // A new act of `user` with `row`. A non-null `object_record` makes the
    // use come from a battle object of that record with `source_serial` and
    // `hit_roll`.
    void start(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row,
               std::int32_t object_record = 0, std::int32_t source_serial = 0,
               bool hit_roll = true) {
        actions_.clear();
        row_ = row;
        act_ = std::make_unique<act::action_t>(*user, row_, act::action_t::creation_t{});
        user_target_ = std::make_unique<logic::target_t>(user);
        if (object_record != 0) {
            use_ = std::make_unique<logic::use_context_t>(
                source_serial, info::find_unitinf(object_record), row_, hit_roll);
        } else {
            use_ = std::make_unique<logic::use_context_t>(row_, 0, std::weak_ptr<unit::object_t>{},
                                                          false);
        }
    }
    // The row's action as the program builds it.
    logic::action_t& build() {
        actions_.push_back(
            logic::make_action(*act_, *user_target_, identified_, *use_, row_, nullptr));
        EXPECT_NE(actions_.back(), nullptr);
        return *actions_.back();
    }
    // Builds the row's action and runs its global step.
    bool run_global() {
        auto* global = dynamic_cast<logic::has_global_before_compute_t*>(&build());
        EXPECT_NE(global, nullptr);
        logic::target_list_t targets;
        return global != nullptr && global->global_before_compute(targets);
    }

    // The act's suborders of class T, in order.
    template <class T>
    std::vector<const T*> suborders_of() const {
        std::vector<const T*> out;
        for (const auto& suborder : act_->suborders) {
            if (const auto* found = dynamic_cast<const T*>(suborder.get())) {
                out.push_back(found);
            }
        }
        return out;
    }
    // The texts of the act's log lines of moment `moment` (-1: any), in
    // order, as UTF-8.
    std::vector<std::string> logs(std::int32_t moment = 4) const {
        std::vector<std::string> out;
        for (const act::show_log_t<0>* line : suborders_of<act::show_log_t<0>>()) {
            if (moment < 0 || line->moment == moment) {
                out.push_back(utf8(line->text.view()));
            }
        }
        return out;
    }
    static std::string utf8(std::u16string_view text) {
        std::string out;
        for (const char16_t c : text) {
            out.push_back(static_cast<char>(c));
        }
        return out;
    }

    battle_kit::floor_battle_t battle_;
    battle_kit::floor_data_t data_{battle_.tree};
    info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    std::vector<std::unique_ptr<logic::action_t>> actions_;
};

}  // namespace forget_reserve_board
