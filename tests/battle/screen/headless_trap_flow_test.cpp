// The headless screen's flow of a trap under the player: the quiet kinds,
// a hidden trap met without a step, the disposal by the record's flags,
// the trap's act and the pit's question.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/screen/screen_main.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/bttext.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/command_feed.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace battle = tavrin::battle;

// A trap record: category, trap kind (byte 20), flags byte 71.
struct trap_case_t {
    const char* name;
    std::int32_t category;
    std::int32_t kind;
    std::uint8_t flags;
    bool not_stepped;
    // What the flow leaves: the trap on the floor, still hidden, the lines
    // of the batch, the trace.
    bool on_floor;
    bool hidden;
    std::vector<std::u16string> lines;
    std::vector<std::string> trace;
};

std::ostream& operator<<(std::ostream& out, const trap_case_t& c) {
    return out << c.name;
}

constexpr std::int32_t flow_trap_id = 0x01000010;
// The serial the floor gives the trap: the player takes the first.
const std::string flow_serial = std::to_string(0x20000002);

class HeadlessTrapFlow : public testing::Test {
protected:
    HeadlessTrapFlow() {
        tavrin::data::reset_latest_result();
        gamedata_test::write_data(
            battle_.tree, "btText",
            battle_kit::text_table_bytes(
                {{1, {{flow_trap_id, "Snare"}}}, {128, {{0, "You notice <trap>."}}}}));
        tavrin::bttext::reset();
        script_.trace = [this](const std::string& line) { trace_.push_back(line); };
    }
    ~HeadlessTrapFlow() override {
        tavrin::bttext::reset();
        tavrin::data::reset_latest_result();
    }

    // Lays a trap of `c` (its own skill `skill` at byte 24) under the player
    // at (2, 2) and runs its flow with one stepped line in the batch.
    tavrin::battle::trap_flow_result_t spring(const trap_case_t& c, std::int32_t skill = 0) {
        tavrin::info::unitinf_t row =
            battle_kit::unit_row({.id = flow_trap_id, .kind = c.category});
        row.set_i32_at(20, c.kind);
        row.set_i32_at(24, skill);
        row.set_u8_at(71, c.flags);
        battle_.unit_records({battle_kit::unit_row({.id = 10}), row});
        player_ = battle_.player(2, 2);
        const battle::placed_lower_t placed = battle_.system().add_floor_object(
            tavrin::info::find_unitinf(flow_trap_id), {2, 2}, 0, 0, nullptr, false);
        trap_ = std::dynamic_pointer_cast<battle::unit::ltrap_t>(placed.object);
        EXPECT_NE(trap_, nullptr);
        trap_->hidden = true;
        trap_->no = static_cast<std::int32_t>(0x80000003u);
        screen_ =
            tavrin::pre_shared::create<tavrin::battle::main_t>(battle_.system(), env_, script_);
        lines_ = {u"You step on a snare."};
        built_from_ = battle_.rig.kit.recorder.lines.size();
        return screen_->trigger_trap(*trap_, *player_, lines_, c.not_stepped);
    }

    // The batch's lines: those the flow left, then those it logged (the
    // text of each "log(KEY, \"TEXT\")" call since the screen was made).
    std::vector<std::u16string> batch_lines() const {
        std::vector<std::u16string> out = lines_;
        for (std::size_t i = built_from_; i < battle_.rig.kit.recorder.lines.size(); ++i) {
            const std::string& call = battle_.rig.kit.recorder.lines[i];
            if (call.rfind("build log(", 0) != 0) {
                continue;
            }
            const std::size_t open = call.find('"');
            const std::size_t close = call.rfind('"');
            if (open != std::string::npos && close > open) {
                const std::string text = call.substr(open + 1, close - open - 1);
                out.emplace_back(text.begin(), text.end());
            }
        }
        return out;
    }

    bool on_floor() { return !battle_.system().lowers->objects_in_rect({0, 0, 64, 64}).empty(); }

    battle_kit::floor_battle_t battle_;
    tavrin::process::stepping::process_t holder_{"Battle"};
    battle::battle_env_t env_{holder_, battle_.rig.game, battle_.rig.root,
                              [](bool, bool) { return std::shared_ptr<battle::system_t>(); }};
    battle_kit::screen_script_t script_;
    std::vector<std::string> trace_;
    std::shared_ptr<battle::unit::player_unit_t> player_;
    std::shared_ptr<battle::unit::ltrap_t> trap_;
    std::shared_ptr<tavrin::battle::main_t> screen_;
    std::vector<std::u16string> lines_;
    std::size_t built_from_ = 0;
};

class HeadlessTrapFlowCases : public HeadlessTrapFlow,
                              public testing::WithParamInterface<trap_case_t> {};

TEST_P(HeadlessTrapFlowCases, LeavesTheTrapTheLinesAndTheTraceOfItsCase) {
    const trap_case_t& c = GetParam();
    const tavrin::battle::trap_flow_result_t result = spring(c);
    EXPECT_FALSE(result.restart);
    EXPECT_EQ(on_floor(), c.on_floor);
    EXPECT_EQ(trap_->hidden, c.hidden);
    EXPECT_EQ(batch_lines(), c.lines);
    EXPECT_EQ(trace_, c.trace);
}

// Kinds 5 and 7 do nothing at all (their batch stays as it was; the
// others' batch goes to the battle log); a hidden trap of category 4 met
// without a step names itself (group 128 in place of its stepped line),
// does not act, and is still disposed of by its flags; a trap of another
// category acts whether stepped or not; bit 1 removes the trap, bit 0
// reveals it; without a skill row of the record's id the act does
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessTrapFlowCases,
    testing::Values(
        trap_case_t{"kind5", 4, 5, 0x03, false, true, true, {u"You step on a snare."}, {}},
        trap_case_t{"kind7", 3, 7, 0x03, true, true, true, {u"You step on a snare."}, {}},
        trap_case_t{
            "unstepped4",
            4,
            1,
            0x01,
            true,
            true,
            false,
            {u"You notice [40ff40]Snare[]."},
            {"trap " + flow_serial + " kind 0 skill 0", "trap " + flow_serial + ": revealed"}},
        trap_case_t{
            "unstepped3",
            3,
            1,
            0x00,
            true,
            true,
            true,
            {u"You step on a snare."},
            {"trap " + flow_serial + " kind 1 skill 0", "trap act " + flow_serial + ": no skill"}},
        trap_case_t{"removed",
                    3,
                    1,
                    0x03,
                    false,
                    false,
                    true,
                    {u"You step on a snare."},
                    {"trap " + flow_serial + " kind 1 skill 0", "trap " + flow_serial + ": removed",
                     "trap act " + flow_serial + ": no skill"}}),
    [](const testing::TestParamInfo<trap_case_t>& info) { return std::string(info.param.name); });

// A pit asks the floor's question; the kit's HUD makes no box, so the floor
// ends at once with {4, the trap's destination}.
TEST_F(HeadlessTrapFlow, APitLeavesTheFloorWithItsDestination) {
    spring({"pit", 3, 3, 0x00, false, true, true, {}, {}});
    EXPECT_EQ(battle_.rig.game.latest_result.result, 4);
    EXPECT_EQ(battle_.rig.game.latest_result.value, static_cast<std::int32_t>(0x80000003u));
    ASSERT_GE(trace_.size(), 2u);
    EXPECT_EQ(trace_[trace_.size() - 2], "exit question " + flow_serial + ": no box");
    EXPECT_EQ(trace_.back(),
              "leave floor " + std::to_string(static_cast<std::int32_t>(0x80000003u)));
}

// A trap's own skill (byte 24) plays first as an act of the player, its
// presentation; the trap's act proper is the skill row of the record's id,
// which this trap lacks.
TEST_F(HeadlessTrapFlow, ItsOwnSkillPlaysAsThePlayersActBeforeItsAct) {
    constexpr std::int32_t shown_skill = 0x22001602;
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, shown_skill);
    row.set_i32_at(8, 0x23FFFFFF);
    row.set_i32_at(28, 2);
    const std::vector<tavrin::info::skillinf_t> rows = {row};
    gamedata_test::write_data(
        battle_.tree, "btSkill",
        tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows)));
    tavrin::info::skill_table.invalidate();
    std::vector<std::int32_t> played;
    script_.order_lists = [&played](const battle::act::order_list_t& orders, std::uint64_t) {
        for (const auto& order : orders) {
            if (const auto* act = dynamic_cast<const battle::act::action_t*>(order.get())) {
                played.push_back(act->skill.i32_at(0));
            }
        }
    };
    spring({"shown", 3, 1, 0x00, false, true, true, {}, {}}, shown_skill);
    tavrin::info::skill_table.invalidate();
    EXPECT_EQ(played, std::vector<std::int32_t>{shown_skill});
    EXPECT_EQ(trace_, (std::vector<std::string>{
                          "trap " + flow_serial + " kind 1 skill " + std::to_string(shown_skill),
                          "trap act " + flow_serial + ": no skill"}));
}

}  // namespace
