#pragma once

// The battle's game-data interface on the kit: a floor battle with the
// headless screen, item rows (a stackable herb, a throwable sword, a stone
// that blocks nothing), skill rows written on demand and a recording screen
// for the tests that look at the use a slot hands over.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "battle/io/battle_io.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/standin_screen.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/screen/screen_main.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/command_feed.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_io_kit {

namespace battle = tavrin::battle;
using tavrin::data::item_t;

inline constexpr std::int32_t herb = 0x03000001;     // stackable, throwable, kind 6
inline constexpr std::int32_t sword = 0x03000002;    // equipment, throwable, kind 7
inline constexpr std::int32_t stone = 0x03000003;    // stackable, kind 10, type 0x21000063
inline constexpr std::int32_t lens = 0x03000004;     // appraisal item, use kind 1
inline constexpr std::int32_t unknown = 0x03000005;  // unidentified by default
inline constexpr std::int32_t pit = 0x01000007;      // a trap (kind 3)

// One use a screen was handed: its rows, its floor item and bag index.
struct handed_use_t {
    std::int32_t skill = 0;
    std::int32_t shown = 0;
    std::uint32_t floor_item = 0;
    std::int32_t bag_index = 0;
    std::int32_t value = 0;
    bool targeted = false;
    // The governing row's effect id (its third int) and the suborders the
    // interface prepared.
    std::int32_t effect = 0;
    std::size_t suborders = 0;
};

// A screen that records what the interface hands it and runs nothing.
class recording_screen_t final : public battle::screen_t {
public:
    bool is_idle() const override { return true; }
    bool has_prepared_use() const override { return false; }
    void input(tavrin::inputter::state_t&) override {}

    bool start_use(battle::unit::player_unit_t&, tavrin::camp::node_t*,
                   battle::logic::use_context_t& use) override {
        record(use, false);
        return true;
    }
    bool start_attack(battle::unit::player_unit_t&, bool, tavrin::camp::node_t*) override {
        ++attacks;
        return true;
    }
    bool start_targeted_use(battle::unit::player_unit_t&, bool, tavrin::camp::node_t*,
                            battle::logic::use_context_t& use) override {
        record(use, true);
        return true;
    }
    void per_step_routine(battle::unit::player_unit_t&, bool, tavrin::camp::node_t*,
                          std::int32_t word, bool ending_motion) override {
        routines.push_back(std::to_string(word) + (ending_motion ? " motion" : " still"));
    }
    // The flows it does not run answer "no act" and leave a line in `calls`.
    battle::screen_pick_up_t pick_up_step(battle::unit::litem_t& item, battle::unit::player_unit_t&,
                                          battle::act::order_list_t&) override {
        calls.push_back("pick up " + std::to_string(item.serial));
        return {};
    }
    bool trap_flow(battle::unit::ltrap_t& trap, battle::unit::player_unit_t&,
                   battle::act::order_list_t&) override {
        calls.push_back("trap " + std::to_string(trap.serial));
        return false;
    }
    void play_orders(battle::act::order_list_t&, bool wait) override {
        calls.push_back(wait ? "play wait" : "play");
    }
    void add_completion_step(battle::logic::use_context_t&, std::int32_t kind,
                             const std::vector<item_t>& entries) override {
        calls.push_back("completion " + std::to_string(kind) + " " +
                        std::to_string(entries.size()));
    }
    void show_notice(std::u16string_view text, const tavrin::camp::notice_t*) override {
        calls.push_back("notice " + std::to_string(text.size()));
    }
    void show_manual(tavrin::camp::node_t*) override { calls.push_back("manual"); }

    std::vector<handed_use_t> uses;
    std::vector<std::string> routines;
    std::vector<std::string> calls;
    int attacks = 0;

private:
    void record(battle::logic::use_context_t& use, bool targeted) {
        handed_use_t h;
        h.skill = use.skill->id();
        h.shown = use.shown_skill != nullptr ? use.shown_skill->id() : 0;
        const auto item = use.floor_item.lock();
        h.floor_item = item != nullptr ? item->serial : 0;
        h.bag_index = use.bag_index;
        h.value = use.value;
        h.targeted = targeted;
        h.effect = use.skill->i32_at(8);
        h.suborders = use.pending_suborders.size();
        uses.push_back(h);
    }
};

inline tavrin::basic_string_t<char16_t> basic_text(const char16_t* text) {
    return tavrin::basic_string_t<char16_t>(text);
}

inline tavrin::info::skillinf_t skill_row(std::int32_t id, std::int32_t kind = 1) {
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(28, kind);
    return row;
}

class battle_io_test_t : public testing::Test {
protected:
    battle_io_test_t() {
        auto herb_row = battle_kit::unit_row({.id = herb, .kind = 6, .flags_68 = 0x81});
        herb_row.set_i32_at(24, 9);  // the stack limit
        auto sword_row = battle_kit::unit_row({.id = sword, .kind = 7, .flags_68 = 0x81});
        auto stone_row = battle_kit::unit_row(
            {.id = stone, .appearance = 0x21000063, .kind = 10, .flags_68 = 0x81});
        stone_row.set_i32_at(24, 9);
        auto lens_row = battle_kit::unit_row({.id = lens, .kind = 6, .flags_68 = 0x01});
        lens_row.set_i32_at(24, 9);
        lens_row.set_i32_at(32, 1);
        auto unknown_row = battle_kit::unit_row({.id = unknown, .kind = 6});
        unknown_row.set_i32_at(24, 9);
        battle_.unit_records({battle_kit::unit_row({.id = 10}), herb_row, sword_row, stone_row,
                              lens_row, unknown_row, battle_kit::unit_row({.id = pit, .kind = 3})});
        battle_.rig.game.ints.resize(16, 0);
        battle_.rig.game.ints[0] = 10;
    }
    ~battle_io_test_t() override {
        tavrin::bttext::reset();
        tavrin::info::invalidate_tables();
    }

    battle::system_t& system() { return battle_.system(); }
    tavrin::data::item_list_t& bag() { return battle_.rig.game.bag_list; }

    void skills(const std::vector<tavrin::info::skillinf_t>& rows) {
        gamedata_test::write_table(battle_.tree, "btSkill", rows);
        // Only the skill rows: the units hold their unit records.
        tavrin::info::skill_table.invalidate();
    }
    void texts(const battle_kit::texts_t& groups) {
        battle_kit::floor_data_t(battle_.tree).texts(groups);
    }
    // An identified entry of `id` holding `count` pieces (1 for equipment).
    item_t entry(std::int32_t id, std::int32_t count = 1) {
        item_t e(tavrin::info::find_unitinf(id), 2);
        if (!e.is_unique()) {
            e.stack = count;
        }
        return e;
    }
    std::shared_ptr<battle::unit::litem_t> lay(const item_t& item, std::int32_t x, std::int32_t y) {
        const battle::placed_lower_t placed =
            system().add_floor_item(item.info, {x, y}, 0, item, nullptr);
        return std::dynamic_pointer_cast<battle::unit::litem_t>(placed.object);
    }
    std::vector<std::shared_ptr<battle::unit::litem_t>> items_at(std::int32_t x, std::int32_t y) {
        std::vector<std::shared_ptr<battle::unit::litem_t>> out;
        for (const auto& object : system().lowers->objects_in_rect({x, y, x + 1, y + 1})) {
            if (auto item = std::dynamic_pointer_cast<battle::unit::litem_t>(object)) {
                out.push_back(item);
            }
        }
        return out;
    }
    // The facade lines built since `from` that start with `op`.
    std::vector<std::string> built_ops(const std::string& op, std::size_t from = 0) const {
        std::vector<std::string> out;
        for (const std::string& line : battle_.built(from)) {
            if (line.rfind(op + "(", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    // A headless screen for the battle (its run script below).
    std::shared_ptr<battle::main_t> headless() {
        auto screen = tavrin::pre_shared::create<battle::main_t>(system(), env_, script_);
        if (!screen_port_) {
            screen_port_.emplace();
        }
        screen_port_->show(system(), screen);
        return screen;
    }

    battle_kit::floor_battle_t battle_;
    battle_kit::passive_rows_t passives_;
    recording_screen_t screen_;
    // Installed by the first headless screen.
    std::optional<battle_kit::standin_screen_port_t> screen_port_;
    tavrin::process::stepping::process_t holder_{"Battle"};
    battle::battle_env_t env_{holder_, battle_.rig.game, battle_.rig.root,
                              [](bool, bool) { return std::shared_ptr<battle::system_t>(); }};
    battle_kit::screen_script_t script_;
};

}  // namespace battle_io_kit
