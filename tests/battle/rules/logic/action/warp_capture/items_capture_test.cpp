// Capturing: the attempt that reaches the record's threshold, a failed
// draw outside a pinch, captures switched off, a companion sent back, the
// capture of the acting unit itself, and the automatic capture of a unit
// defeated by one blow.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/arrivals/arrival_actions.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/warp_capture/capture.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/party/valets.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/small_records.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_items_capture {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
namespace data = tavrin::data;

// Checks capturing by attempt and the automatic capture after a defeat, on a floor with a player,
// wolves and a companion. A test calls capture() or auto_capture(), which builds the act, the
// user's target, the use context and then the action; it wraps the victim in a target, and
// compute() decides and writes the lines. Results are read from the subject, the saved records,
// the attempt counts and the act's log. Several rules say that no random number may be used, so
// the capture generator's state is often compared before and after.
constexpr std::int32_t hero_id = 10;
constexpr std::int32_t aide_id = 20;
constexpr std::int32_t wolf_id = 500;
constexpr std::int32_t wolf_valet_id = 503;
constexpr std::int32_t bound_id = 610;
constexpr std::size_t capture_generator = 18;

info::skillinf_t capture_row() {
    info::skillinf_t row{};
    row.set_i32_at(0, 0x22002001);
    row.set_i32_at(28, 11);
    return row;
}

// The capture record of the wolf: its valet, the attempt threshold, the
// chance's four factors (the base a to b over the attempts, the HP factor
// c to d) and the automatic capture's chance.
info::captureinf_t wolf_capture(std::int32_t threshold, float base, float automatic) {
    // The same base is written for both ends of the attempts range, and the HP factor is 1 at both
    // ends, so the chance equals `base` whatever the attempt or the HP: 0.5 stays 0.5. The
    // threshold is the attempt count at which a capture lands without any chance.
    info::captureinf_t row{};
    row.set_i32_at(0, wolf_id);
    row.set_i32_at(4, wolf_valet_id);
    row.set_i32_at(8, threshold);
    row.set_f32_at(12, base);
    row.set_f32_at(16, base);
    row.set_f32_at(20, 1.0f);
    row.set_f32_at(24, 1.0f);
    row.set_f32_at(28, automatic);
    return row;
}

// The companion the wolf becomes starts at level 5 (byte 33).
info::unitinf_t wolf_valet_row() {
    info::unitinf_t row =
        battle_kit::unit_row({.id = wolf_valet_id, .kind = 1, .bases = {20, 1, 1, 1}});
    row.set_u8_at(33, 5);
    return row;
}

class Capture : public testing::Test {
protected:
    void SetUp() override {
        // The unit a capture turns into needs a record as well, so the wolf's valet stands beside
        // the wolf. The last record has bit 2 of byte 73 set, which the summon test at the end
        // relies on.
        battle_.unit_records({
            battle_kit::unit_row({.id = hero_id, .kind = 1, .bases = {50, 5, 5, 5}}),
            battle_kit::unit_row({.id = aide_id, .kind = 1, .bases = {30, 4, 4, 4}}),
            battle_kit::unit_row({.id = wolf_id, .kind = 1, .bases = {20, 1, 1, 1}}),
            wolf_valet_row(),
            battle_kit::unit_row(
                {.id = bound_id, .kind = 1, .bases = {20, 1, 1, 1}, .flags_73 = 0x04}),
        });
        texts_.texts({{1, {{hero_id, "Hero"}, {aide_id, "Aide"}, {wolf_id, "Wolf"}}},
                      {2,
                       {{95, "<unit> refused"},
                        {98, "<unit> got away"},
                        {183, "<unit> joined"},
                        {220, "<unit> joined anew"},
                        {238, "<unit> went back"},
                        {242, "<unit> followed"},
                        {254, "<unit> was not weak"},
                        {255, "no captures"}}}});
        // With base 0 an ordinary attempt can land only by reaching the threshold, here the second
        // try.
        captures(wolf_capture(2, 0.0f, 0.5f));
        // Gives each of the 30 generators a different, non-zero start. An xorshift state of 0
        // would stay 0 for ever, and fixed starts make the draws the same on each run.
        for (std::size_t i = 0; i < 30; ++i) {
            dungeon().g[i] = 0x2468ACEu + 97u * static_cast<std::uint32_t>(i);
        }
    }
    void TearDown() override {
        // The action goes first because it was built from the act, the targets and the use context
        // released after it.
        action_.reset();
        targets_.clear();
        user_target_.reset();
        act_.reset();
        use_.reset();
    }

    // Writes the whole table, so a call inside a test replaces the row from SetUp. The loaded
    // tables must be dropped afterwards, or lookups could go on with the old row.
    void captures(const info::captureinf_t& row) {
        gamedata_test::write_table(battle_.tree, "btCapture", std::vector{row});
        info::invalidate_tables();
    }

    tavrin::battle::system_t& system() { return battle_.system(); }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }
    data::dungeon_state_t& dungeon() { return game().dungeon_record; }

    std::shared_ptr<unit::player_unit_t> player() {
        auto made = battle_.player(2, 2, hero_id);
        made->set_hp(50.0, false);
        return made;
    }
    // 20 HP is full health for the wolf and 0 a defeated one. Loops pass a new x each time, so
    // every wolf gets its own cell.
    std::shared_ptr<unit::enemy_unit_t> wolf(double hp = 20.0, std::int32_t x = 3) {
        auto made = battle_.enemy(x, 2, wolf_id);
        made->set_hp(hp, false);
        return made;
    }
    // Joins the party in two separate steps, added to the system and then registered in the party
    // chain. The side is set beforehand because make_init_record() takes it as an input.
    std::shared_ptr<unit::unit_t> companion() {
        unit::side_t side;
        side.ally = unit::side_t::ally_valet;
        unit::valet_init_record_t init;
        unit::make_init_record(init, &system(), *system().serial_counter,
                               info::find_unitinf(aide_id), {2, 3}, 4, side, system().state().seeds,
                               nullptr);
        auto made = tavrin::battle::make_valet_unit(init);
        system().add_unit(made);
        system().register_in_party_chain(made);
        made->set_hp(30.0, false);
        return made;
    }

    // The row is filled first because the act is built from it. A fresh act also starts with an
    // empty log, so lines() shows what the latest action wrote and nothing from earlier ones.
    void start(const std::shared_ptr<unit::unit_t>& user) {
        row_ = capture_row();
        act_ = std::make_unique<act::action_t>(*user, row_, act::action_t::creation_t{});
        user_target_ = std::make_unique<logic::target_t>(user);
        use_ =
            std::make_unique<logic::use_context_t>(row_, 0, std::weak_ptr<unit::object_t>{}, false);
    }
    // The reference stays good until the next capture() or auto_capture() replaces action_, so an
    // earlier one must not be used after that. The new object also starts with an empty memo,
    // which is how a test makes a second attempt.
    logic::capture_t& capture(const std::shared_ptr<unit::unit_t>& user) {
        start(user);
        auto made = std::make_unique<logic::capture_t>(*act_, *user_target_, identified_, *use_,
                                                       row_, nullptr);
        logic::capture_t& out = *made;
        action_ = std::move(made);
        return out;
    }
    // The automatic form takes a synthetic row of kind 74 in place of the capture row used for the
    // act. `forced` is the answer used when a single blow defeated the unit.
    logic::action_t& auto_capture(const std::shared_ptr<unit::unit_t>& user, bool forced) {
        start(user);
        action_ = logic::make_auto_capture(*act_, *user_target_, identified_, *use_,
                                           logic::make_synthetic_row(74), nullptr, forced);
        return *action_;
    }
    logic::target_t& target_of(const std::shared_ptr<unit::unit_t>& unit) {
        targets_.push_back(std::make_unique<logic::target_t>(unit));
        return *targets_.back();
    }
    // Sets the hit grade by hand, as no hit step runs before compute() here. The default 2 is high
    // enough for a capture and 0 is not.
    act::subject_t& subject(logic::target_t& target, std::int32_t hit = 2) {
        act::subject_t& out = action_->subject_for(*target.unit);
        out.hit() = hit;
        return out;
    }
    bool run(logic::target_t& target, std::int32_t hit = 2) {
        return action_->compute(subject(target, hit), target);
    }
    // The act's log lines as "<moment>:<text>".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& line : battle_kit::dump_act(*act_).lines) {
            const std::size_t log = line.find("show_log_t<");
            const std::size_t at = line.find(" text=\"");
            if (log == std::string::npos || at == std::string::npos) {
                continue;
            }
            const std::size_t from = at + 7;
            // The mark is eleven characters long and the moment is read as the single character
            // after it: show_log_t<7> with the text abc becomes 7:abc.
            out.push_back(line.substr(log + 11, 1) + ":" +
                          line.substr(from, line.find('"', from) - from));
        }
        return out;
    }

    battle_kit::floor_battle_t battle_;
    // Takes the tree of battle_ when constructed, so it must be declared after it.
    battle_kit::floor_data_t texts_{battle_.tree};
    info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    logic::target_list_t targets_;
    std::unique_ptr<logic::action_t> action_;
};

TEST_F(Capture, TheTripleNamesTheValetOfTheCaptureRecord) {
    auto hero = player();
    auto enemy = wolf();
    auto aide = companion();
    const logic::capture_triple_t of_wolf = logic::capture_target(*enemy);
    EXPECT_EQ(of_wolf.valet_id, wolf_valet_id);
    ASSERT_NE(of_wolf.capture, nullptr);
    EXPECT_EQ(of_wolf.capture->unit_id(), wolf_id);
    EXPECT_EQ(of_wolf.valet_record, info::find_unitinf(wolf_valet_id));
    // A unit of the party's side becomes what it is.
    const logic::capture_triple_t of_aide = logic::capture_target(*aide);
    EXPECT_EQ(of_aide.valet_id, aide_id);
    // No capture record is involved, so a caller must expect null here even though the id and the
    // valet record are set.
    EXPECT_EQ(of_aide.capture, nullptr);
    EXPECT_EQ(of_aide.valet_record, info::find_unitinf(aide_id));
    (void)hero;
}

TEST_F(Capture, AFailedDrawOutsideAPinchWritesTwoLinesAndTheThresholdAttemptLandsWithoutADraw) {
    auto hero = player();
    auto enemy = wolf();
    // Attempt 1 of 2: the chance is 0 (base 0), so nothing is drawn; at
    // full HP the wolf is not in a pinch: -2.
    auto& first = capture(hero);
    logic::target_t& target = target_of(enemy);
    const std::uint32_t before = dungeon().g[capture_generator];
    // Asking counts the attempt and stores the code, and the compute() that follows works from the
    // stored one.
    EXPECT_EQ(first.hit_code(target, logic::capture_target(*enemy)), logic::capture_failed);
    EXPECT_FALSE(run(target));
    EXPECT_EQ(lines(), (std::vector<std::string>{"4:[ff8000]Wolf[] got away",
                                                 "4:[ff8000]Wolf[] was not weak"}));
    EXPECT_EQ(game().capture_attempts[wolf_valet_id], 1);
    // The code is kept for the action: no second attempt is counted.
    EXPECT_FALSE(first.is_hit(target));
    EXPECT_EQ(game().capture_attempts[wolf_valet_id], 1);
    // Attempt 2 reaches the threshold: captured at the player's level.
    capture(hero);
    logic::target_t& again = target_of(enemy);
    act::subject_t& s = subject(again);
    ASSERT_TRUE(action_->compute(s, again));
    // Neither a chance of 0 nor the threshold needs a number, so the state is the same after both
    // attempts.
    EXPECT_EQ(dungeon().g[capture_generator], before);
    EXPECT_EQ(s.capture_result, 1);
    EXPECT_FALSE(s.sent_back);
    EXPECT_EQ(system().capture_count, 1);
    ASSERT_EQ(game().valet_records.count(wolf_valet_id), 1u);
    EXPECT_EQ(game().capture_attempts.count(wolf_valet_id), 0u) << "the attempts go";
    EXPECT_EQ(game().dungeon2_record.capture_list,
              (std::vector<data::dungeon2_state_t::capture_entry_t>{{wolf_valet_id, 2 * 14 + 3}}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"7:[ff8000]Wolf[] joined"}));
}

TEST_F(Capture, TheAlternateTextAnnouncesTheNewCompanion) {
    // Threshold 1 makes the first attempt land, which keeps chance out of a test about wording.
    captures(wolf_capture(1, 0.0f, 0.5f));
    auto hero = player();
    auto enemy = wolf();
    system().capture_alt_text = true;
    capture(hero);
    logic::target_t& target = target_of(enemy);
    ASSERT_TRUE(run(target));
    EXPECT_EQ(lines(), (std::vector<std::string>{"7:[ff8000]Wolf[] joined anew"}));
}

// Made at the player's level 1, the companion keeps its base level 5 as
// its best level; the difficulty's rule bit 3 raises it back to that.
TEST_F(Capture, TheDifficultysRuleRaisesTheNewCompanionToItsBestLevel) {
    captures(wolf_capture(1, 0.0f, 0.5f));
    // 0x08 is bit 3 alone; difficulty 3 has no rule bit set and serves for comparison.
    game().add_difficulty(2, 0x08);
    game().add_difficulty(3, 0x00);
    auto hero = player();
    std::int32_t x = 3;
    for (const std::int32_t difficulty : {2, 3}) {
        game().difficulty_value = difficulty;
        // Without this the second pass would find the companion made in the first one already on
        // record.
        game().valet_records.clear();
        auto enemy = wolf(20.0, x++);
        capture(hero);
        logic::target_t& target = target_of(enemy);
        ASSERT_TRUE(run(target));
        const data::valet_record_t& record = game().valet_records.at(wolf_valet_id);
        EXPECT_EQ(record.level.best_level, 5) << difficulty;
        EXPECT_EQ(record.level.level, difficulty == 2 ? 5 : 1) << difficulty;
    }
}

TEST_F(Capture, ALowGradeRefusesWithTheFailureLine) {
    captures(wolf_capture(1, 0.0f, 0.5f));
    auto hero = player();
    auto enemy = wolf();
    capture(hero);
    logic::target_t& target = target_of(enemy);
    // The attempt itself would succeed at threshold 1, so grade 0 is the one thing that stops it.
    act::subject_t& s = subject(target, 0);
    EXPECT_FALSE(action_->compute(s, target));
    EXPECT_EQ(s.hit(), 1);
    // The code was 0: the line of any other code.
    EXPECT_EQ(lines(), (std::vector<std::string>{"4:[ff8000]Wolf[] got away"}));
    EXPECT_TRUE(game().valet_records.empty());
}

TEST_F(Capture, CapturesSwitchedOffAreRefusedBeforeTheAttemptIsCounted) {
    auto hero = player();
    auto enemy = wolf();
    struct case_t {
        bool switch_on;
        bool modes_set;
    };
    // Either state is enough to refuse: the switch off with the modes set, or the switch on with
    // the modes unset.
    for (const case_t c : {case_t{false, true}, case_t{true, false}}) {
        system().drop_switches[4] = c.switch_on ? 1 : 0;
        game().modes_set = c.modes_set;
        capture(hero);
        logic::target_t& target = target_of(enemy);
        EXPECT_FALSE(run(target));
        EXPECT_EQ(lines(), (std::vector<std::string>{"4:no captures"}));
        // The count must stay empty, or trying while captures are off would bring the threshold
        // nearer.
        EXPECT_TRUE(game().capture_attempts.empty());
        EXPECT_EQ(static_cast<logic::capture_t&>(*action_).hit_memo.size(), 0u)
            << "a gate answer is not kept";
    }
}

TEST_F(Capture, ThePlayerSideAndTheActingUnitItselfAreRefused) {
    auto hero = player();
    auto enemy = wolf();
    auto& own = capture(hero);
    logic::target_t& self = target_of(hero);
    // The hero is both on the player's side and the acting unit, so this pair does not show which
    // rule refuses. The wolf capturing itself below tests the second rule alone.
    EXPECT_EQ(own.hit_code(self, logic::capture_target(*hero)), logic::capture_refused);
    auto& by_wolf = capture(enemy);
    logic::target_t& itself = target_of(enemy);
    EXPECT_EQ(by_wolf.hit_code(itself, logic::capture_target(*enemy)), logic::capture_refused);
    EXPECT_FALSE(run(itself));
    EXPECT_EQ(lines(), (std::vector<std::string>{"4:[ff8000]Wolf[] refused"}));
    EXPECT_TRUE(game().capture_attempts.empty());
}

TEST_F(Capture, AUnitInAPinchFailsWithCodeOne) {
    captures(wolf_capture(5, 0.0f, 0.5f));
    auto hero = player();
    // 2 of 20 HP is below the pinch ratio; a base of 0 draws nothing.
    auto enemy = wolf(2.0);
    auto& c = capture(hero);
    logic::target_t& target = target_of(enemy);
    // The ratio is 2 / 20 = 0.1, and the first of 5 attempts is far from the threshold. Code 1 in
    // place of capture_failed is what leaves out the line about not being weak.
    EXPECT_EQ(c.hit_code(target, logic::capture_target(*enemy)), 1);
    EXPECT_FALSE(run(target));
    EXPECT_EQ(lines(), (std::vector<std::string>{"4:[ff8000]Wolf[] got away"}));
}

TEST_F(Capture, AChanceBelowOneIsDrawnOnTheCaptureStream) {
    captures(wolf_capture(5, 0.5f, 0.5f));
    auto hero = player();
    auto enemy = wolf();
    // Base 0.5 at full HP (factor 1): one draw against 0.5.
    data::dungeon_state_t copy;
    copy.g[capture_generator] = dungeon().g[capture_generator];
    const double drawn = data::capture_stream(copy).uniform_real();
    auto& c = capture(hero);
    logic::target_t& target = target_of(enemy);
    // The chance must be strictly greater than the draw to land. A miss gives capture_failed and
    // not 1, because the wolf is at full HP.
    EXPECT_EQ(c.hit_code(target, logic::capture_target(*enemy)),
              0.5 > drawn ? 0 : logic::capture_failed);
    EXPECT_EQ(dungeon().g[capture_generator], copy.g[capture_generator]);
}

TEST_F(Capture, AnOwnCompanionIsSentBack) {
    auto hero = player();
    auto aide = companion();
    game().valet_records[aide_id] = data::make_valet_record(aide_id);
    capture(hero);
    logic::target_t& target = target_of(aide);
    act::subject_t& s = subject(target);
    ASSERT_TRUE(action_->compute(s, target));
    // Result 3 with sent_back set tells this apart from a new capture, which gives 1 and leaves
    // the flag unset. The capture count and the capture list stay as they were.
    EXPECT_EQ(s.capture_result, 3);
    EXPECT_TRUE(s.sent_back);
    EXPECT_EQ(system().capture_count, 0);
    EXPECT_TRUE(game().dungeon2_record.capture_list.empty());
    EXPECT_TRUE(game().capture_attempts.empty()) << "a companion counts no attempt";
    EXPECT_EQ(lines(), (std::vector<std::string>{"7:[80ffff]Aide[] went back"}));
}

TEST_F(Capture, AOneBlowDefeatIsDecidedByTheForcedFlagWithoutADraw) {
    auto hero = player();
    struct case_t {
        bool forced;
        bool captured;
    };
    std::int32_t x = 3;
    for (const case_t c : {case_t{true, true}, case_t{false, false}}) {
        game().valet_records.clear();
        auto enemy = wolf(0.0, x++);
        auto_capture(hero, c.forced);
        logic::target_t& target = target_of(enemy);
        // No blow is struck in the test, so its traces are written by hand: 20.5 damage against a
        // maximum of 20 means that one blow was enough.
        target.max_hp = 20.0;
        target.damage_taken = 20.5;
        const std::uint32_t before = dungeon().g[capture_generator];
        act::subject_t& s = subject(target);
        EXPECT_EQ(action_->compute(s, target), c.captured);
        EXPECT_EQ(dungeon().g[capture_generator], before);
        EXPECT_EQ(game().valet_records.count(wolf_valet_id), c.captured ? 1u : 0u);
        EXPECT_EQ(s.capture_result, c.captured ? 4 : 0);
        EXPECT_EQ(lines(), c.captured ? std::vector<std::string>{"7:[ff8000]Wolf[] followed"}
                                      : std::vector<std::string>{});
    }
}

TEST_F(Capture, AnAutomaticCaptureOtherwiseDrawsTheRecordsChance) {
    auto hero = player();
    auto enemy = wolf(0.0);
    data::dungeon_state_t copy;
    copy.g[capture_generator] = dungeon().g[capture_generator];
    const bool won = data::capture_stream(copy).chance(0.5);
    // The forced flag is on but does not decide here: 19 damage against a maximum of 20 is no
    // one-blow defeat, so the record's chance of 0.5 is drawn.
    auto_capture(hero, true);
    logic::target_t& target = target_of(enemy);
    target.max_hp = 20.0;
    target.damage_taken = 19.0;
    EXPECT_EQ(run(target), won);
    EXPECT_EQ(dungeon().g[capture_generator], copy.g[capture_generator]);
    EXPECT_EQ(system().capture_count, won ? 1 : 0);
}

TEST_F(Capture, NoAutomaticCaptureOfALivingUnitAnOwnedValetOrWhileSwitchedOff) {
    auto hero = player();
    struct case_t {
        double hp;
        bool owned;
        bool switch_on;
    };
    std::int32_t x = 3;
    // Each case has one obstacle: still alive, already owned, or switched off. The forced flag is
    // on throughout and does not override them.
    for (const case_t c :
         {case_t{5.0, false, true}, case_t{0.0, true, true}, case_t{0.0, false, false}}) {
        auto enemy = wolf(c.hp, x++);
        game().valet_records.clear();
        if (c.owned) {
            game().valet_records[wolf_valet_id] = data::make_valet_record(wolf_valet_id);
        }
        system().drop_switches[4] = c.switch_on ? 1 : 0;
        auto_capture(hero, true);
        logic::target_t& target = target_of(enemy);
        target.max_hp = 20.0;
        target.damage_taken = 20.0;
        const std::uint32_t before = dungeon().g[capture_generator];
        EXPECT_FALSE(run(target));
        // The refusal comes before the draw, so a hopeless case uses up no number.
        EXPECT_EQ(dungeon().g[capture_generator], before);
    }
}

// The summoned companion's record takes the summoner's level only for a
// DP companion (byte 73 bit 2); without a unit record there is none.
TEST_F(Capture, TheSummonedValetSyncAnswersByTheCompanionsRecord) {
    // The saved state is shared beyond this fixture, so it is emptied here and again at the end to
    // keep records from leaking between tests.
    data::saved_state().dvalet.reset();
    const data::level_exp_t level{7, 9, 400};
    struct case_t {
        std::int32_t id;
        std::int32_t code;
    };
    for (const case_t c : {case_t{0x7777, 0}, case_t{aide_id, -1}, case_t{bound_id, 1}}) {
        EXPECT_EQ(logic::sync_summoned_valet(c.id, level), c.code) << c.id;
        const data::valet_record_t* record = data::peek_valet(c.id);
        // Nothing was saved beforehand, so a record found here was made by the call. The aide gets
        // one too, though it does not take the given level.
        EXPECT_EQ(record != nullptr, c.code != 0) << c.id;
        if (record != nullptr) {
            EXPECT_EQ(record->level == level, c.code == 1) << c.id;
        }
    }
    data::saved_state().dvalet.reset();
}

}  // namespace battle_items_capture
