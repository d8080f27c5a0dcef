// A stepped trap under the player on a kit floor: what spares the player
// (the partner's support, the avoidance roll, an item given up), what the
// flow presents, how the trap is disposed of, and the floor's questions
// with their answers.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/screen/screen_main.h"
#include "battle/screen/screen_trap_rules.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/small_records.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/command_feed.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace battle = tavrin::battle;

// Springs a trap under the player on a kit floor and checks what follows: whether the player is
// spared, what is shown, what happens to the trap and which result the battle gets. In the floor
// tests lay must run first, as it fills the tables, places player and trap on one cell and makes
// the screen; spring then runs the trap flow. Checks read the script's trace through traced and
// the kit's recorded calls through built_has, besides the game state. The last tests call the
// avoidance and guard rules without a floor.
constexpr std::int32_t snare_id = 0x01000010;
constexpr std::int32_t guard_item = 0x02000040;
constexpr std::int32_t support_skill = 0x10000033;
// Trace lines and recorded calls print serials in decimal, hence the text form. lay adds the
// player first and the trap second, and the tests expect 0x20000001 and 0x20000002 in that order,
// so the two must not be swapped.
const std::string snare_serial = std::to_string(0x20000002);

tavrin::info::passiveinf_t passive_row(std::int32_t carrier, std::int32_t kind, float value,
                                       std::int32_t first = 0, std::int32_t key = 0) {
    // The braces zero the whole record, so fields that aren't set here read as 0. In these tests
    // rows of kind 70 use value and key for the partner's support, and first for the item that is
    // given up.
    tavrin::info::passiveinf_t row{};
    row.set_i32_at(0, carrier);
    row.set_i32_at(8, key);
    row.set_i32_at(12, kind);
    row.set_i32_at(16, first);
    row.set_f32_at(32, value);
    return row;
}

tavrin::data::item_t stack_of(std::int32_t id, std::int32_t count) {
    tavrin::data::item_t entry;
    entry.id = id;
    entry.stack = count;
    return entry;
}

class ScreenTrap : public testing::Test {
protected:
    ScreenTrap() {
        tavrin::data::reset_latest_result();
        gamedata_test::write_data(
            battle_.tree, "btText",
            battle_kit::text_table_bytes({{0,
                                           {{1, "Go on?"},
                                            {21, "Stairs"},
                                            {22, "Go down?"},
                                            {23, "Exit"},
                                            {24, "Leave?"},
                                            {29, "You fell into %s."},
                                            {30, "Fall"}}},
                                          {1,
                                           {{snare_id, "Snare"},
                                            {20, "Aide"},
                                            {guard_item, "Charm"},
                                            {support_skill, "Cover"}}},
                                          {119, {{0, "<item> breaks."}}},
                                          {120, {{0, "You dodge <trap>."}}},
                                          {128, {{0, "You notice <trap>."}}},
                                          {139, {{0, "Stairs lie here."}}},
                                          {140, {{0, "An exit lies here."}}},
                                          {265, {{0, "<unit> covers you with <skill>."}}}}));
        tavrin::bttext::reset();
        script_.trace = [this](const std::string& line) { trace_.push_back(line); };
    }
    ~ScreenTrap() override {
        tavrin::bttext::reset();
        tavrin::data::reset_latest_result();
    }

    // The tables: the player's record `player_id` (with `passives`), the
    // trap of category 4, kind `kind`, flags byte 71.
    void lay(std::int32_t kind, std::uint8_t flags, std::int32_t player_id = 10,
             const std::vector<tavrin::info::passiveinf_t>& passives = {},
             std::int32_t category = 4) {
        // The category goes in as the unit row's kind, while the trap's own kind is a separate
        // field at offset 20.
        tavrin::info::unitinf_t row = battle_kit::unit_row({.id = snare_id, .kind = category});
        row.set_i32_at(20, kind);
        row.set_u8_at(71, flags);
        battle_.unit_records({battle_kit::unit_row({.id = 10, .bases = {50, 1, 1, 1}}),
                              battle_kit::unit_row({.id = 20, .bases = {50, 1, 1, 1}}),
                              battle_kit::unit_row({.id = 30, .bases = {50, 1, 1, 1}}), row});
        // The player's own rows are the game data's table of the player.
        rows_ = passives;
        // The player table is given the addresses of these rows, so the loop runs over the member
        // copy and not the parameter, which may be a temporary. Assigning rows_ again could leave
        // the table with stale addresses, so call lay once per test.
        for (const tavrin::info::passiveinf_t& passive : rows_) {
            battle_.rig.game.player_table->insert(
                {tavrin::info::passive_kind(passive.kind()), {{player_id, 0, &passive}, 1u}});
        }
        player_ = battle_.player(2, 2, player_id);
        player_->dir = 0;
        const battle::placed_lower_t placed = battle_.system().add_floor_object(
            tavrin::info::find_unitinf(snare_id), {2, 2}, 0, 0, nullptr, false);
        trap_ = std::dynamic_pointer_cast<battle::unit::ltrap_t>(placed.object);
        ASSERT_NE(trap_, nullptr);
        trap_->hidden = true;
        // The pit test expects this number back as the value of the battle's result.
        trap_->no = static_cast<std::int32_t>(0x80000003u);
        screen_ =
            tavrin::pre_shared::create<tavrin::battle::main_t>(battle_.system(), env_, script_);
        // Taken last, so calls recorded while the floor was being laid don't show up in built.
        built_from_ = battle_.rig.kit.recorder.lines.size();
    }

    battle::trap_flow_result_t spring(bool not_stepped = false) {
        lines_ = {u"You step on a snare."};
        return screen_->trigger_trap(*trap_, *player_, lines_, not_stepped);
    }

    // The facade calls the flow made.
    std::vector<std::string> built() const { return battle_.built(built_from_); }
    bool built_has(const std::string& start) const {
        const std::vector<std::string> calls = built();
        return std::any_of(calls.begin(), calls.end(),
                           [&start](const std::string& call) { return call.rfind(start, 0) == 0; });
    }
    bool traced(const std::string& line) const {
        return std::find(trace_.begin(), trace_.end(), line) != trace_.end();
    }
    bool on_floor() { return !battle_.system().lowers->objects_in_rect({0, 0, 64, 64}).empty(); }

    battle_kit::floor_battle_t battle_;
    // Members are built in the order they stand: env_ needs battle_ and holder_ before it, and the
    // screen made later takes env_ and script_, which are destroyed after screen_ lets go of it.
    tavrin::process::stepping::process_t holder_{"Battle"};
    battle::battle_env_t env_{holder_, battle_.rig.game, battle_.rig.root,
                              [](bool, bool) { return std::shared_ptr<battle::system_t>(); }};
    battle_kit::screen_script_t script_;
    std::vector<std::string> trace_;
    std::shared_ptr<battle::unit::player_unit_t> player_;
    std::shared_ptr<battle::unit::ltrap_t> trap_;
    std::shared_ptr<tavrin::battle::main_t> screen_;
    std::vector<std::u16string> lines_;
    std::vector<tavrin::info::passiveinf_t> rows_;
    std::size_t built_from_ = 0;
};

class ScreenTrapQuiet : public ScreenTrap, public testing::WithParamInterface<std::int32_t> {};

TEST_P(ScreenTrapQuiet, KindsFiveAndSevenQueueNothing) {
    // Flag 0x01 reveals a trap of kind 1 and 0x02 removes it. Here both are set, and still the
    // trap stays on the floor, nothing is recorded and the stepped line is left in place.
    lay(GetParam(), 0x03);
    const battle::trap_flow_result_t result = spring();
    EXPECT_EQ(result.chain, nullptr);
    EXPECT_TRUE(built().empty());
    EXPECT_EQ(lines_, std::vector<std::u16string>{u"You step on a snare."});
    EXPECT_TRUE(on_floor());
    EXPECT_TRUE(trace_.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScreenTrapQuiet, testing::Values(5, 7));

TEST_F(ScreenTrap, AHiddenTrapMetWithoutAStepOnlyNamesItself) {
    lay(1, 0x00);
    spring(true);
    // The trap was laid with kind 1, but the traced kind is 0, as when support or an item spares
    // the player; a trap that strikes traces 1.
    EXPECT_TRUE(traced("trap " + snare_serial + " kind 0 skill 0"));
    EXPECT_FALSE(traced("trap act " + snare_serial + ": no skill"));
    // The lines went to the battle log: group 128's only.
    EXPECT_TRUE(lines_.empty());
    EXPECT_TRUE(built_has("log("));
    for (const std::string& call : built()) {
        if (call.rfind("log(", 0) == 0) {
            EXPECT_NE(call.find("You notice"), std::string::npos) << call;
        }
    }
}

TEST_F(ScreenTrap, ThePartnerOfPlayerTenSupports) {
    // A value of 1.0 makes the support certain, and the row's key names the skill.
    lay(1, 0x00, 10, {passive_row(10, 70, 1.0f, 0, support_skill)});
    // Passive rolls wait for the battle's start.
    battle_.system().init_token.reset();
    const double before = screen_->input_hold_until;
    const battle::trap_flow_result_t result = spring();
    EXPECT_NE(result.chain, nullptr);
    EXPECT_TRUE(traced("trap " + snare_serial + ": support 20"));
    EXPECT_TRUE(traced("trap " + snare_serial + " kind 0 skill 0"));
    EXPECT_TRUE(traced("trap mark 37"));
    EXPECT_TRUE(traced("trap support 20 satellite"));
    EXPECT_FALSE(traced("trap act " + snare_serial + ": no skill"));
    // The hold must reach at least the 0.625 at which the player's step back returns; the small
    // margin allows for rounding in the sum.
    EXPECT_GE(screen_->input_hold_until, before + 0.625 - 1e-9);
    EXPECT_TRUE(built_has("satellite(20"));
    EXPECT_TRUE(built_has("show_result(10, 37"));
    EXPECT_TRUE(built_has("show_result(20, 40"));
    EXPECT_TRUE(built_has("pop_exclamation((2, 2))"));
    // Facing 0: the player steps back the opposite way (4) with the
    // support's timing and height.
    EXPECT_TRUE(built_has("step(" + std::to_string(0x20000001) +
                          ", {from (2, 2) direction 4, out 0 0.1, return at 0.625, back "
                          "0.30000001192092896 0.2, warp null, distance 1})"));
    // The cell's centre is (-25, 0, -2.5) on this floor; 1.5 ahead along
    // facing 0 (+z) and 0.25 back in depth: z = -1.25; turned half a turn.
    EXPECT_TRUE(
        built_has("satellite(20, (-25, 0, -1.25), 3.1415927410125732, \"SUPPORT\", "
                  "{3, true}, 1, 0.2, 0.3)"));
    // The support's lines follow the stepped one in the log.
    EXPECT_TRUE(built_has("log(1, \"[80ffff]Aide[] covers you with [ff80ff]Cover[].\")"));
}

TEST_F(ScreenTrap, PlayerThirtyGetsNoSupport) {
    // The same kind of passive as in the test above, but carried by player 30: the trap strikes
    // and no satellite is made.
    lay(1, 0x00, 30, {passive_row(30, 70, 1.0f, 0, support_skill)});
    battle_.system().init_token.reset();
    spring();
    EXPECT_FALSE(traced("trap " + snare_serial + ": support 20"));
    EXPECT_TRUE(traced("trap " + snare_serial + " kind 1 skill 0"));
    EXPECT_FALSE(built_has("satellite("));
}

// The avoidance roll at probabilities 0 and 1 (no draw decides): the
// configured base chance (cell 30; missing is 0.0) and the party's kind-13
// factors.
struct roll_case_t {
    const char* name;
    // False leaves cell 30 out of the configuration, which is a different case from setting it to
    // 0.0.
    bool configured;
    double base;
    // 0 stands for no passive row; above 0 it can cancel an avoidance, below 0 it can grant a
    // second try.
    float factor;
    bool avoided;
};

std::ostream& operator<<(std::ostream& out, const roll_case_t& c) {
    return out << c.name;
}

class ScreenTrapRoll : public ScreenTrap, public testing::WithParamInterface<roll_case_t> {};

// The case "certain" rolls at 1.0 and avoids; "cancelled" has factor 1.0, which takes that away;
// "second" misses at 0.0 but gets another try at 1.0 from the factor -1.0.
TEST_P(ScreenTrapRoll, AvoidsAsTheBaseAndTheTendencySay) {
    const roll_case_t& c = GetParam();
    if (c.configured) {
        battle_.config({{30, c.base}});
    }
    std::vector<tavrin::info::passiveinf_t> passives;
    if (c.factor != 0.0f) {
        passives.push_back(passive_row(10, 13, c.factor));
    }
    lay(1, 0x00, 10, passives);
    spring();
    EXPECT_EQ(traced("trap " + snare_serial + ": avoided"), c.avoided);
    EXPECT_EQ(traced("trap mark 13"), c.avoided);
    EXPECT_EQ(traced("trap " + snare_serial + " kind 1 skill 0"), !c.avoided);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenTrapRoll,
                         testing::Values(roll_case_t{"missing", false, 0.0, 0.0f, false},
                                         roll_case_t{"certain", true, 1.0, 0.0f, true},
                                         roll_case_t{"cancelled", true, 1.0, 1.0f, false},
                                         roll_case_t{"second", true, 0.0, -1.0f, true}),
                         [](const testing::TestParamInfo<roll_case_t>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ScreenTrap, AnItemGuardUsesUpOnePiece) {
    // The row names an item and no skill, so what spares the player is one piece of the stack: 3
    // becomes 2.
    lay(1, 0x00, 10, {passive_row(10, 70, 0.0f, guard_item)});
    battle_.rig.game.bag_list.entries = {stack_of(guard_item, 3)};
    spring();
    ASSERT_EQ(battle_.rig.game.bag_list.entries.size(), 1u);
    EXPECT_EQ(battle_.rig.game.bag_list.entries[0].stack, 2);
    EXPECT_TRUE(traced("trap mark 14"));
    EXPECT_TRUE(traced("trap " + snare_serial + " kind 0 skill 0"));
}

TEST_F(ScreenTrap, AnItemGuardPassesOverAWornPiece) {
    lay(1, 0x00, 10, {passive_row(10, 70, 0.0f, guard_item)});
    tavrin::data::item_t worn;
    worn.id = guard_item;
    worn.flags = tavrin::data::item_unique;
    worn.owner = 10;
    // The worn piece stands first, so taking the first entry with the right id would be wrong; the
    // flow must go on to the stack and bring it from 2 to 1.
    battle_.rig.game.bag_list.entries = {worn, stack_of(guard_item, 2)};
    spring();
    ASSERT_EQ(battle_.rig.game.bag_list.entries.size(), 2u);
    EXPECT_EQ(battle_.rig.game.bag_list.entries[0].owner, 10);
    EXPECT_EQ(battle_.rig.game.bag_list.entries[1].stack, 1);
}

TEST_F(ScreenTrap, WithoutTheGuardsItemTheTrapStrikes) {
    lay(1, 0x00, 10, {passive_row(10, 70, 0.0f, guard_item)});
    // One id off, so the bag isn't empty but holds nothing that matches; the stack must stay at 2.
    battle_.rig.game.bag_list.entries = {stack_of(guard_item + 1, 2)};
    spring();
    EXPECT_EQ(battle_.rig.game.bag_list.entries[0].stack, 2);
    EXPECT_FALSE(traced("trap mark 14"));
    EXPECT_TRUE(traced("trap " + snare_serial + " kind 1 skill 0"));
}

TEST_F(ScreenTrap, RemovalCountsTheTrap) {
    lay(1, 0x02);
    battle_.system().removed_traps = 4;
    spring();
    EXPECT_FALSE(on_floor());
    EXPECT_EQ(battle_.system().removed_traps, 5u);
    EXPECT_TRUE(built_has("erase_actor(" + snare_serial));
}

TEST_F(ScreenTrap, TheRemovedCountSkipsZeroAfterAnOverflow) {
    lay(1, 0x02);
    // The largest 32-bit value plus one wraps to 0, which is passed over, so the count becomes 1.
    battle_.system().removed_traps = 0xFFFFFFFFu;
    spring();
    EXPECT_EQ(battle_.system().removed_traps, 1u);
}

TEST_F(ScreenTrap, RevealingFadesTheTrapIn) {
    lay(1, 0x01);
    spring();
    EXPECT_TRUE(on_floor());
    EXPECT_FALSE(trap_->hidden);
    EXPECT_TRUE(built_has("fade_actor(" + snare_serial + ", true, false"));
}

// The kit's HUD makes no box: an exit or a pit leaves the floor at once.
TEST_F(ScreenTrap, WithoutABoxAPitLeavesAtOnce) {
    lay(3, 0x04);
    spring();
    EXPECT_EQ(battle_.rig.game.latest_result.result, 4);
    EXPECT_EQ(battle_.rig.game.latest_result.value, static_cast<std::int32_t>(0x80000003u));
    // Mark 13 is also traced when a trap is avoided, so on its own it doesn't tell a pit from an
    // avoided trap.
    EXPECT_TRUE(traced("trap mark 13"));
    EXPECT_TRUE(traced("exit question " + snare_serial + ": no box"));
    EXPECT_TRUE(built_has("drop("));
}

TEST_F(ScreenTrap, ExitAnswers) {
    lay(2, 0x00);
    const auto destination = static_cast<std::int32_t>(0x80000003u);
    // No keeps the player on the floor.
    battle::main_t::exit_answer(screen_, destination)(false);
    // -1 is what the constructor's reset leaves: no result yet. No has to be tested before yes, as
    // a result once set isn't replaced.
    EXPECT_EQ(battle_.rig.game.latest_result.result, -1);
    // Yes leaves toward the destination.
    battle::main_t::exit_answer(screen_, destination)(true);
    EXPECT_EQ(battle_.rig.game.latest_result.result, 4);
    EXPECT_EQ(battle_.rig.game.latest_result.value, destination);
}

TEST_F(ScreenTrap, ASetResultStays) {
    lay(2, 0x00);
    battle_.rig.game.latest_result.result = 2;
    battle_.rig.game.latest_result.value = 9;
    battle::main_t::exit_answer(screen_, 5)(true);
    EXPECT_EQ(battle_.rig.game.latest_result.result, 2);
    EXPECT_EQ(battle_.rig.game.latest_result.value, 9);
}

TEST_F(ScreenTrap, AQuestionRunsItsYesEitherWayAndNotAfterTheScreenWent) {
    lay(3, 0x00);
    int runs = 0;
    const auto count = [&runs](const std::shared_ptr<tavrin::driver::node_t>&) { ++runs; };
    // Unlike the exit answer, this one runs the callback for no as well as yes, hence two runs;
    // the same answer object may be called more than once.
    const auto answer = battle::main_t::question_answer(screen_, count);
    answer(false);
    answer(true);
    EXPECT_EQ(runs, 2);
    // A late answer, the screen gone, does nothing.
    battle::main_t::question_answer(std::weak_ptr<battle::main_t>(), count)(true);
    battle::main_t::exit_answer(std::weak_ptr<battle::main_t>(), 7)(true);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(battle_.rig.game.latest_result.result, -1);
}

TEST(ScreenTrapRules, AvoidanceAtTheCertainEnds) {
    struct row_t {
        double base;
        double sum;
        bool avoided;
    };
    // The first roll has chance base. A positive sum is the chance to cancel a success, so 1.0
    // with 1.0 is not avoided; a negative one is the chance of a second try after a miss, so 0.0
    // with -1.0 is avoided. At 1.0 with -0.5 the first roll has already succeeded and the sum
    // doesn't matter.
    for (const row_t& row :
         {row_t{0.0, 0.0, false}, row_t{1.0, 0.0, true}, row_t{1.0, 1.0, false},
          row_t{1.0, -0.5, true}, row_t{0.0, -1.0, true}, row_t{0.0, 1.0, false}}) {
        tavrin::Xorshift::xorshift_t<64> generator{std::uint64_t{0x0139408DCBBF7A44ull}};
        EXPECT_EQ(battle::trap_avoided(generator, row.base, row.sum), row.avoided)
            << row.base << " " << row.sum;
    }
}

TEST(ScreenTrapRules, AnUncertainRollDrawsFromTheGenerator) {
    // Base 0.5: the first draw decides, a second (sum 0.5) may cancel it.
    tavrin::Xorshift::xorshift_t<64> generator{std::uint64_t{0x0139408DCBBF7A44ull}};
    // Copied before any draw, so both start from the same state and yield the same numbers.
    tavrin::Xorshift::xorshift_t<64> replay = generator;
    const bool first = tavrin::chance(replay, 0.5);
    // The short circuit keeps the draws in step with the rule: the second is made only when the
    // first succeeded.
    const bool expected = first && !tavrin::chance(replay, 0.5);
    EXPECT_EQ(battle::trap_avoided(generator, 0.5, 0.5), expected);
}

TEST(ScreenTrapRules, TheGuardsEntryIsTheFirstUnwornOne) {
    tavrin::data::item_list_t bag;
    tavrin::data::item_t worn;
    worn.id = guard_item;
    worn.flags = tavrin::data::item_unique;
    worn.owner = 20;
    tavrin::data::item_t loose = worn;
    loose.owner = 0;
    // Index 0 is another item and index 1 is worn by 20. The loose piece carries the same flag, so
    // it is the owner of 0 that makes entry 2 the one picked; an id not in the bag gives -1.
    bag.entries = {stack_of(1, 1), worn, loose};
    EXPECT_EQ(battle::guard_item_index(bag, guard_item), 2);
    EXPECT_EQ(battle::guard_item_index(bag, guard_item + 1), -1);
}

}  // namespace
