// The per-target phase of an act: hit states, log lines, reactions (counter,
// the player's triggered skills, answer skills, imitation), completion
// (cell memory, defeat handling) and the steps after the last target, on a
// floor battle with probe actions.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/phase/hit_reactions.h"
#include "battle/rules/logic/action/phase/result_recorder.h"
#include "battle/rules/logic/action/phase/target_phase.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_per_target_phase {

namespace act = tavrin::battle::act;
namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using strings = std::vector<std::string>;
using unit_data::passive;

constexpr std::int32_t skill_id = 0x22000100;
constexpr std::int32_t answer_other = 0x22000200;  // byte 84 bit 5: aimed at others
constexpr std::int32_t answer_self = 0x22000201;   // byte 84 bit 4: on itself
constexpr std::int32_t answer_none = 0x22000202;   // neither: yields nothing
constexpr std::int32_t mimic_a = 0x22000300;
constexpr std::int32_t mimic_b = 0x22000301;
constexpr std::int32_t pending_skill = 0x22000400;
// The triggered skills are party-bonus keys (high byte 0x13).
constexpr std::int32_t damage_key = 0x13000001;
constexpr std::int32_t bad_key = 0x13000002;

constexpr std::int32_t hero = 10;      // passive 90 at 1.0
constexpr std::int32_t hero2 = 20;     // passives 151 and 149, no counter
constexpr std::int32_t slime = 500;    // a plain enemy
constexpr std::int32_t counter = 501;  // passive 90 at 1.0
constexpr std::int32_t immune = 502;   // passive 139 naming the skill
constexpr std::int32_t mimic = 503;    // passive 126
constexpr std::int32_t companion = 100;
constexpr std::int32_t never = 504;     // 140 at chance 0.0
constexpr std::int32_t always = 505;    // 140 at chance 1.0, aimed at others
constexpr std::int32_t lower = 506;     // 140: 1.0 on itself, 0.9999 aimed at others
constexpr std::int32_t fallback = 507;  // 140: 1.0 on itself, 0.9999 yielding nothing
constexpr std::int32_t stubborn = 508;  // 90 at 1.0 and 140 at 1.0
constexpr std::int32_t jelly = 510;     // what splits and calls make

info::skillinf_t skill_row(std::int32_t id, std::int32_t kind, std::uint8_t byte_84 = 0,
                           std::uint8_t byte_85 = 0, std::uint32_t mask = 0) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(28, kind);
    row.set_u32_at(72, mask);
    row.set_u8_at(84, byte_84);
    row.set_u8_at(85, byte_85);
    return row;
}

// A triggered row of `kind`: link `key`, rates 100/100/100, chance 1.0.
info::passiveinf_t trigger_row(std::int32_t carrier, std::int32_t kind, std::int32_t key) {
    info::passiveinf_t row = passive(carrier, kind, 100, 1.0f, 0.0f, 100);
    row.set_i32_at(8, key);
    row.set_i32_at(24, 100);
    return row;
}

// A kind-140 row: skill, seen test value, report flag, chance of column 0.
info::passiveinf_t answer_row(std::int32_t carrier, std::int32_t skill, float chance) {
    info::passiveinf_t row = passive(carrier, 140, skill, chance, 0.0f, 0);
    return row;
}

// A kind-126 row: range and sight class in its first value, one skill.
info::passiveinf_t mimic_row(std::int32_t carrier, std::int16_t range, std::int16_t cls,
                             std::int32_t skill) {
    info::passiveinf_t row{};
    row.set_i32_at(0, carrier);
    row.set_i32_at(12, 126);
    row.set_i32_at(16, static_cast<std::int32_t>((static_cast<std::uint32_t>(cls) << 16) |
                                                 static_cast<std::uint16_t>(range)));
    row.set_i32_at(20, skill);
    row.set_i32_at(24, static_cast<std::int32_t>(0x80000000u));
    row.set_i32_at(28, static_cast<std::int32_t>(0x80000000u));
    return row;
}

using trace_t = strings;

// Records its executes and hit tests; answers `answer` to execute.
class phase_probe_t : public logic::action_t, public logic::has_is_hit_t {
public:
    phase_probe_t(act::action_t& act, logic::target_t& user, logic::identified_set_t& identified,
                  logic::use_context_t& use, const info::skillinf_t& row, std::string name,
                  trace_t& trace, bool hits)
        : action_t(act, user, identified, use, row, nullptr),
          name(std::move(name)),
          trace(&trace),
          hits(hits) {}
    bool execute(act::subject_t& subject, logic::target_t& target, logic::target_list_t&) override {
        trace->push_back(name + " execute " + std::to_string(target.unit->serial & 0xFF));
        if (move_to != nullptr) {
            subject.to_cell = *move_to;
        }
        if (damage > 0.0) {
            target.damage_taken += damage;
        }
        return answer;
    }
    bool is_hit(logic::target_t& target) override {
        trace->push_back(name + " is_hit " + std::to_string(target.unit->serial & 0xFF));
        return hits;
    }
    std::string name;
    trace_t* trace;
    bool hits;
    bool answer = false;
    double damage = 0.0;
    const act::cell_rect* move_to = nullptr;
};

class TargetPhase : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = hero, .bases = {50, 5, 5, 5}},
                       {.id = hero2, .bases = {50, 5, 5, 5}},
                       {.id = slime, .bases = {30, 1, 1, 1}},
                       {.id = counter, .bases = {30, 1, 1, 1}},
                       {.id = immune, .bases = {30, 1, 1, 1}},
                       {.id = mimic, .bases = {30, 1, 1, 1}},
                       {.id = companion, .kind = 1, .bases = {30, 1, 1, 1}},
                       {.id = never, .bases = {30, 1, 1, 1}},
                       {.id = always, .bases = {30, 1, 1, 1}},
                       {.id = lower, .bases = {30, 1, 1, 1}},
                       {.id = fallback, .bases = {30, 1, 1, 1}},
                       {.id = stubborn, .bases = {30, 1, 1, 1}},
                       {.id = jelly, .bases = {20, 1, 1, 1}}});
        // Every row the tests need: rewriting the table later would drop the
        // records the units were made with.
        std::vector<info::passiveinf_t> passives{
            passive(counter, 90, 0, 1.0f), passive(immune, 139, skill_id),
            passive(immune, 90, 0, 1.0f), passive(hero, 90, 0, 1.0f),
            trigger_row(hero2, 151, damage_key), trigger_row(hero2, 149, bad_key),
            trigger_row(slime, 149, bad_key), mimic_row(mimic, 9, 0, mimic_b),
            mimic_row(mimic, 9, 0, mimic_a), answer_row(never, answer_other, 0.0f),
            answer_row(always, answer_other, 1.0f), answer_row(lower, answer_self, 1.0f),
            answer_row(lower, answer_other, 0.9999f), answer_row(fallback, answer_self, 1.0f),
            answer_row(fallback, answer_none, 0.9999f), passive(stubborn, 90, 0, 1.0f),
            answer_row(stubborn, answer_other, 1.0f),
            // 160: the class test of id 999 (no
            // record) fails, so group 0x24000030
            // is stripped from the other allies.
            passive(hero, 160, 999, 0.0f, 0.0f, 0x24000030)};
        // The table is looked up by carrier: rows sorted by carrier id.
        std::stable_sort(passives.begin(), passives.end(),
                         [](const info::passiveinf_t& a, const info::passiveinf_t& b) {
                             return a.i32_at(0) < b.i32_at(0);
                         });
        battle_.passives(passives);
        rows_ = {skill_row(skill_id, 2, 0x02),
                 skill_row(answer_other, 2, 0x20),
                 skill_row(answer_self, 2, 0x10),
                 skill_row(answer_none, 2),
                 skill_row(mimic_a, 2),
                 skill_row(mimic_b, 2),
                 skill_row(pending_skill, 2),
                 skill_row(damage_key, 2),
                 skill_row(bad_key, 2)};
        gamedata_test::write_table(battle_.tree, "btSkill", rows_);
        info::invalidate_tables();
        battle_kit::floor_data_t(battle_.tree)
            .texts(
                {{1, {{hero, "Hero"}, {slime, "Slime"}, {immune, "Wisp"}}},
                 {2, {{209, "<unit> 209"}, {210, "<unit> 210"}, {191, "<unit> dodged <skill>"}}}});
        battle_.system().init_token.reset();
        // The party bonus lists both keys for player 30 only: the gate passes
        // for the board's players.
        for (const std::int32_t key : {damage_key, bad_key}) {
            info::passiveinf_t row = passive(0, 145, key);
            row.set_i32_at(28, 30);
            bonus_rows_.push_back(row);
        }
        for (const info::passiveinf_t& row : bonus_rows_) {
            tavrin::data::insert_party_bonus(battle_.system().party_bonus_table, row);
        }
        battle_.system().party_bonus_table_level = battle_.rig.game.player_best_level();
        hero_ = battle_.player(2, 2);
    }

    // The player units' own rows come from the game data's player table.
    void give_player(std::int32_t carrier) {
        tavrin::data::add_passives_by_id(carrier, *battle_.rig.game.player_table, 1);
    }
    // The act of `user` with the skill's first row; the user's context.
    void start(const std::shared_ptr<unit::unit_t>& user, std::uint8_t first_84 = 0x02) {
        skill_ = skill_row(skill_id, 2, first_84);
        act_ = std::make_unique<act::action_t>(*user, skill_, act::action_t::creation_t{});
        user_ = std::make_unique<logic::target_t>(user);
        use_ = std::make_unique<logic::use_context_t>(skill_, 0, std::weak_ptr<unit::object_t>{},
                                                      false);
    }
    logic::target_t& target(const std::shared_ptr<unit::unit_t>& unit) {
        targets_.push_back(std::make_unique<logic::target_t>(unit));
        return *targets_.back();
    }
    phase_probe_t& probe(const std::string& name, bool hits = true, std::uint8_t byte_85 = 0,
                         std::uint8_t byte_84 = 0) {
        probe_rows_.push_back(
            std::make_unique<info::skillinf_t>(skill_row(skill_id, 3, byte_84, byte_85)));
        actions_.push_back(std::make_unique<phase_probe_t>(
            *act_, *user_, identified_, *use_, *probe_rows_.back(), name, trace_, hits));
        return static_cast<phase_probe_t&>(*actions_.back());
    }
    logic::target_phase_t phase() {
        return {battle_.system(),
                *act_,
                actions_,
                targets_,
                *user_,
                *use_,
                recorder_,
                false,
                false,
                1,
                1,
                {},
                {},
                {}};
    }
    void run(bool on_sanctuary = false) {
        logic::target_phase_t p = phase();
        p.on_sanctuary = on_sanctuary;
        logic::run_target_phase(p);
    }
    // The act's suborder lines.
    strings lines() const {
        strings out;
        for (const std::string& line : battle_kit::dump_act(*act_).lines) {
            if (line.rfind("  ", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
    // The first reaction queue as "USER>TARGET skill flags".
    strings reactions() {
        strings out;
        for (const auto& r : battle_.system().reactions) {
            const auto u = r->user.lock();
            const auto t = r->target.lock();
            out.push_back(std::to_string(u ? u->record_id() : 0) + ">" +
                          std::to_string(t ? t->record_id() : 0) + " " +
                          std::to_string(r->skill != nullptr ? r->skill->id() : 0) + " " +
                          std::to_string(r->use_flags));
        }
        return out;
    }

    battle_kit::floor_battle_t battle_;
    std::vector<info::skillinf_t> rows_;
    std::deque<info::passiveinf_t> bonus_rows_;
    std::shared_ptr<unit::player_unit_t> hero_;
    info::skillinf_t skill_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    logic::target_list_t targets_;
    std::vector<std::unique_ptr<info::skillinf_t>> probe_rows_;
    std::vector<std::unique_ptr<logic::action_t>> actions_;
    logic::result_recorder_t recorder_;
    trace_t trace_;
};

TEST_F(TargetPhase, ASanctuarySparesAndNoActionRuns) {
    // The user on a sanctuary spares every target outside its own footprint.
    start(hero_);
    auto enemy = battle_.enemy(3, 2, slime);
    target(enemy);
    target(hero_);
    probe("p");
    run(true);
    ASSERT_EQ(act_->subjects.size(), 2u);
    EXPECT_EQ(act_->subjects[0].hit(), 1);
    EXPECT_EQ(targets_[0]->protected_byte, 1);
    EXPECT_EQ(act_->subjects[1].hit(), 2);
    EXPECT_EQ(trace_, (strings{"p execute 1"}));
}

TEST_F(TargetPhase, ATargetOnASanctuaryTrapIsSpared) {
    start(hero_);
    auto enemy = battle_.enemy(3, 2, slime);
    logic::target_t& c = target(enemy);
    c.on_trap = {1, 3, 2, 1};  // the cached kind-5 trap test at its origin
    probe("p");
    run();
    EXPECT_EQ(act_->subjects[0].hit(), 1);
    EXPECT_FALSE(act_->subjects[0].spared);
    EXPECT_TRUE(trace_.empty());
}

TEST_F(TargetPhase, AMarkerWithSpareByteZeroSparesWithoutAScan) {
    start(hero_);
    const int marker = 0;
    use_->marker = &marker;
    use_->marker_spare = 0;
    target(battle_.enemy(3, 2, slime));
    probe("p", true, 0x10);
    run();
    EXPECT_EQ(act_->subjects[0].hit(), 1);
    EXPECT_TRUE(act_->subjects[0].spared);
    EXPECT_TRUE(trace_.empty());
}

TEST_F(TargetPhase, AMarkedUseWhoseRowsAllSpareSparesAfterItsActions) {
    start(hero_);
    const int marker = 0;
    use_->marker = &marker;
    target(battle_.enemy(3, 2, slime));
    probe("p", true, 0, 0x04);
    run();
    EXPECT_EQ(trace_, (strings{"p execute 2"}));
    EXPECT_EQ(act_->subjects[0].hit(), 1);
    EXPECT_TRUE(act_->subjects[0].spared);
    EXPECT_EQ(act_->outcome(), 1);
}

TEST_F(TargetPhase, AnImmuneTargetIsMissedButItsLinesAndReactionsFollow) {
    start(hero_);
    auto enemy = battle_.enemy(3, 2, immune);
    logic::target_t& c = target(enemy);
    c.noted_209 = 1;
    probe("p");
    run();
    EXPECT_EQ(act_->subjects[0].hit(), 0);
    EXPECT_EQ(trace_, (strings{"p execute 2"}));
    EXPECT_EQ(lines(), (strings{"  show_log_t<3> moment=3 act=1 text=\"[ff8000]Wisp[] 209\" "
                                "suppress=null log_owner=gone"}));
    EXPECT_EQ(reactions(), (strings{"502>10 0 0"}));
}

TEST_F(TargetPhase, TheFirstHitTestThatHitsDecidesAndBothMissingLeaveZero) {
    struct case_t {
        bool first;
        bool second;
        std::int32_t state;
        strings asked;
    };
    const case_t cases[] = {
        {true, false, 2, {"a is_hit", "a execute", "b execute"}},
        {false, true, 2, {"a is_hit", "b is_hit", "a execute", "b execute"}},
        {false, false, 0, {"a is_hit", "b is_hit", "a execute", "b execute"}},
    };
    for (const case_t& k : cases) {
        targets_.clear();
        actions_.clear();
        trace_.clear();
        start(hero_);
        auto enemy = battle_.enemy(3, 2, slime);
        target(enemy);
        probe("a", k.first, 0x10);
        probe("b", k.second, 0x10);
        run();
        EXPECT_EQ(act_->subjects[0].hit(), k.state) << k.first << k.second;
        strings asked;
        for (const std::string& step : k.asked) {
            asked.push_back(step + " " + std::to_string(enemy->serial & 0xFF));
        }
        EXPECT_EQ(trace_, asked);
        battle_.system().units.erase(targets_[0]->unit->serial);
    }
}

TEST_F(TargetPhase, ACounterOfOneAlwaysQueuesAndEndsTheTargetsReactions) {
    // The enemy strikes the hero, who has a counter of 1.0, a pending
    // reaction and a bad condition: only the counter is queued.
    give_player(hero);
    auto enemy = battle_.enemy(3, 2, slime);
    start(enemy);
    logic::target_t& c = target(hero_);
    c.pending_reaction.skill = info::find_skillinf(pending_skill);
    c.bad_condition = 1;
    probe("p").damage = 5.0;
    run();
    EXPECT_EQ(reactions(), (strings{"10>500 0 0"}));
}

TEST_F(TargetPhase, APendingReactionIsQueuedInsteadOfThePinchAndDamageReactions) {
    give_player(hero2);
    auto other_hero = battle_.player(2, 3, hero2);
    auto enemy = battle_.enemy(3, 2, slime);
    start(enemy);
    logic::target_t& c = target(other_hero);
    c.pending_reaction = {info::find_skillinf(pending_skill), 0};
    probe("p").damage = 5.0;
    run();
    EXPECT_EQ(reactions(), (strings{"20>20 " + std::to_string(pending_skill) + " 265"}));
    // Without a pending reaction the damage reaction (151) is queued.
    battle_.system().reactions.clear();
    targets_.clear();
    actions_.clear();
    start(enemy);
    target(other_hero);
    probe("p").damage = 5.0;
    run();
    EXPECT_EQ(reactions(), (strings{"20>20 " + std::to_string(damage_key) + " 265"}));
}

TEST_F(TargetPhase, TheBadConditionReactionIsTriedWithoutDamageAndNeverForOthers) {
    give_player(hero2);
    auto other_hero = battle_.player(2, 3, hero2);
    auto enemy = battle_.enemy(3, 2, slime);
    start(enemy);
    logic::target_t& c = target(other_hero);
    c.bad_condition = 1;
    probe("p");
    run();
    EXPECT_EQ(reactions(), (strings{"20>20 " + std::to_string(bad_key) + " 265"}));

    // An enemy target with the same row and flag: nothing.
    battle_.system().reactions.clear();
    targets_.clear();
    actions_.clear();
    start(other_hero);
    logic::target_t& other = target(enemy);
    other.bad_condition = 1;
    probe("p").damage = 3.0;
    run();
    EXPECT_TRUE(reactions().empty());
}

// ---- Answer skills (passive 140).

class AnswerSkills : public TargetPhase {
protected:
    // The hero strikes an enemy of foe bit 1 of record `id` for 5 damage;
    // the reaction generator starts at `word`.
    strings strike(std::int32_t id, std::uint32_t word = 0x12345678u) {
        battle_.system().reactions.clear();
        targets_.clear();
        actions_.clear();
        trace_.clear();
        battle_.rig.game.dungeon_record.generator(26) = word;
        start(hero_, 0);
        auto enemy = battle_.enemy(3, 2, id, 0x02);
        target(enemy);
        probe("p").damage = 5.0;
        run();
        battle_.system().units.erase(enemy->serial);
        return reactions();
    }
};

TEST_F(AnswerSkills, AChanceOfZeroNeverAnswersAndOneAlwaysDoes) {
    EXPECT_TRUE(strike(never).empty());
    EXPECT_EQ(strike(always), (strings{"505>10 " + std::to_string(answer_other) + " 123"}));
}

TEST_F(AnswerSkills, LowerChancesAreTriedFirst) {
    // The copy's one draw (for the 0.9999 row) from 0x12345678 must pass.
    tavrin::Xorshift::xorshift_t<32> s(0x12345678u);
    ASSERT_LT(s.uniform_real(), 0.9999);
    // 0.9999 before 1.0: the row aimed at others answers the hero.
    EXPECT_EQ(strike(lower), (strings{"506>10 " + std::to_string(answer_other) + " 123"}));
    // A lower row that yields nothing gives way to the next: on itself.
    EXPECT_EQ(strike(fallback), (strings{"507>507 " + std::to_string(answer_self) + " 123"}));
}

TEST_F(AnswerSkills, TheReactionGeneratorMovesOneStepPerCheck) {
    for (const std::int32_t id : {never, always, lower, fallback}) {
        strike(id, 0x0BADCAFEu);
        tavrin::Xorshift::xorshift_t<32> once(0x0BADCAFEu);
        once.discard(1);
        EXPECT_EQ(battle_.rig.game.dungeon_record.generator(26), once.state()) << id;
    }
}

TEST_F(AnswerSkills, AMovedTargetGetsNoCounterNorAnswer) {
    EXPECT_EQ(strike(stubborn), (strings{"508>10 0 0"}));
    battle_.system().reactions.clear();
    targets_.clear();
    actions_.clear();
    start(hero_, 0);
    auto enemy = battle_.enemy(3, 2, stubborn, 0x02);
    target(enemy);
    const act::cell_rect knocked{4, 2, 5, 3};
    phase_probe_t& p = probe("p");
    p.damage = 5.0;
    p.move_to = &knocked;
    const std::uint32_t before = battle_.rig.game.dungeon_record.generator(26);
    run();
    EXPECT_TRUE(reactions().empty());
    EXPECT_EQ(battle_.rig.game.dungeon_record.generator(26), before);
}

// ---- Imitation (passive 126).

TEST_F(TargetPhase, AnNpcImitatesOncePerTurnAndUser) {
    // Two mimics in room 0 with the hero (sight class 0, range 9); the hero
    // strikes three slimes. The first slime lets mimic A imitate, the second
    // mimic B (A holds the stamp), the third nobody.
    auto a = battle_.enemy(3, 1, mimic);
    auto b = battle_.enemy(4, 3, mimic);
    const tavrin::Xorshift::xorshift_t<64> a_stream = logic::ai_of(*a)->stream[2];
    const tavrin::Xorshift::xorshift_t<64> b_stream = logic::ai_of(*b)->stream[2];
    start(hero_);
    target(battle_.enemy(3, 2, slime));
    target(battle_.enemy(4, 2, slime));
    target(battle_.enemy(1, 2, slime));
    run();
    // Candidates in ascending id order: mimic_a, mimic_b; the pick is one
    // draw of the third stream mod 2.
    tavrin::Xorshift::xorshift_t<64> a_next = a_stream;
    tavrin::Xorshift::xorshift_t<64> b_next = b_stream;
    const std::int32_t a_pick = a_next.next() % 2 == 0 ? mimic_a : mimic_b;
    const std::int32_t b_pick = b_next.next() % 2 == 0 ? mimic_a : mimic_b;
    EXPECT_EQ(reactions(), (strings{"503>503 " + std::to_string(a_pick) + " 237",
                                    "503>503 " + std::to_string(b_pick) + " 237"}));
    EXPECT_EQ(logic::ai_of(*a)->stream[2], a_next);
    EXPECT_EQ(logic::ai_of(*b)->stream[2], b_next);
    const std::array<std::int32_t, 2> stamp{1, hero};
    EXPECT_EQ(battle_.system().imitation_stamp, stamp);

    // The next turn: A imitates again.
    battle_.system().reactions.clear();
    ++battle_.system().state().turn_pc;
    targets_.clear();
    start(hero_);
    target(battle_.enemy(2, 3, slime));
    run();
    ASSERT_EQ(battle_.system().reactions.size(), 1u);
    EXPECT_EQ(battle_.system().reactions.front()->user.lock(), a);
}

// ---- Completion.

TEST_F(TargetPhase, DefeatedTargetsLeaveTheBattleAndOnlyCountingEnemiesAreRecorded) {
    battle_.rig.game.valet_records[companion] = {};
    unit::valet_init_record_t init;
    init.system = &battle_.system();
    init.serial = battle_.system().take_serial();
    init.record = info::find_unitinf(companion);
    init.x = 1;
    init.y = 1;
    init.side.ally = unit::side_t::ally_valet;
    auto valet = tavrin::battle::make_valet_unit(init);
    battle_.system().add_unit(valet);
    valet->set_hp(0.0, false);
    ASSERT_FALSE(valet->is_alive());
    auto boss = battle_.enemy(3, 2, slime, 0x02);
    boss->change().hp = 0.5;
    auto plain = battle_.enemy(4, 2, slime, 0x01);
    plain->change().hp = 0.5;
    auto alive = battle_.enemy(1, 2, slime, 0x02);
    start(hero_);
    target(valet);
    target(boss);
    target(plain);
    target(alive);
    run();
    EXPECT_EQ(recorder_.defeat_record, (std::vector<std::uint32_t>{boss->serial}));
    for (const auto& gone : {valet->serial, boss->serial, plain->serial}) {
        EXPECT_EQ(battle_.system().units.count(gone), 0u) << gone;
    }
    EXPECT_EQ(battle_.system().units.count(alive->serial), 1u);
    EXPECT_EQ(act_->subjects[1].state, 1);
    EXPECT_EQ(act_->subjects[3].state, 0);
}

TEST_F(TargetPhase, AnNpcRemembersTheUsersCellsNewestFirstAndAtMostFour) {
    std::deque<std::int32_t> memory;
    logic::merge_special_cells(memory, {5, 6});
    EXPECT_EQ(memory, (std::deque<std::int32_t>{5, 6}));
    memory = {1, 2, 3, 4, 5, 6};
    // Held cells come to the front in list order; absent cells are not
    // added; the memory is cut to 4.
    logic::merge_special_cells(memory, {4, 9, 2});
    EXPECT_EQ(memory, (std::deque<std::int32_t>{4, 2, 1, 3}));
}

TEST_F(TargetPhase, TheFacingTowardsTheUser) {
    auto enemy = battle_.enemy(4, 2, slime);
    hero_->dir = 6;
    // The hero at (2, 2) lies west of the enemy: direction 6.
    EXPECT_EQ(logic::facing_towards_user(*enemy, *hero_), 6);
    EXPECT_EQ(logic::facing_towards_user(*hero_, *hero_), -1);
    // On the same footprint: the user's facing turned around.
    enemy->footprint = hero_->footprint;
    EXPECT_EQ(logic::facing_towards_user(*enemy, *hero_), 2);
    hero_->dir = 9;
    EXPECT_EQ(logic::facing_towards_user(*enemy, *hero_), -1);
}

}  // namespace battle_per_target_phase

namespace battle_per_target_phase {

// Records the hit mode its after-compute step is handed.
class after_probe_t : public phase_probe_t, public logic::has_global_after_compute_t {
public:
    using phase_probe_t::phase_probe_t;
    void global_after_compute(logic::target_list_t& targets, std::int32_t mode) override {
        trace->push_back(name + " after " + std::to_string(targets.size()) + " " +
                         std::to_string(mode));
    }
};

TEST_F(TargetPhase, AfterTheLastTargetTheStepsRunAndTheLeadEntryIsMarked) {
    start(hero_);
    auto first = battle_.enemy(3, 2, slime);
    target(first);
    target(battle_.enemy(4, 2, slime));
    probe_rows_.push_back(std::make_unique<info::skillinf_t>(skill_row(skill_id, 3)));
    actions_.push_back(std::make_unique<after_probe_t>(*act_, *user_, identified_, *use_,
                                                       *probe_rows_.back(), "g", trace_, true));
    act_->user_result_word = 1;
    user_->refresh_byte = 1;
    run();
    // Both targets reached the action scan: hit mode 2.
    EXPECT_EQ(trace_.back(), "g after 2 2");
    EXPECT_EQ(act_->outcome(), 2);
    EXPECT_EQ(act_->user_result_state, 2);
    ASSERT_NE(act_->lead_target, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(act_->lead_target->id), first->serial);
    ASSERT_EQ(act_->others.count(first->serial), 1u);
    EXPECT_EQ(act_->others.at(first->serial).state, logic::act_marker);
    EXPECT_EQ(user_->refresh_byte, 0);
}

TEST_F(TargetPhase, AMissMessageNamesTheTargetAndTheSkill) {
    // Byte 82 bit 1 on the skill, a base first row (kind 1), a target below
    // state 2 (spared by its trap).
    start(hero_);
    skill_.set_i32_at(28, 1);
    skill_.set_u8_at(82, 0x02);
    auto enemy = battle_.enemy(3, 2, slime);
    logic::target_t& c = target(enemy);
    c.on_trap = {1, 3, 2, 1};
    run();
    EXPECT_EQ(lines(), (strings{"  show_log_t<4> moment=4 act=1 text=\"[ff8000]Slime[] dodged "
                                "[ff80ff][]\" suppress=null log_owner=gone"}));
}

}  // namespace battle_per_target_phase

namespace battle_per_target_phase {

TEST_F(TargetPhase, PassiveKind160StripsItsGroupsFromTheOtherAllies) {
    give_player(hero);
    battle_.rig.game.valet_records[companion] = {};
    unit::valet_init_record_t init;
    init.system = &battle_.system();
    init.serial = battle_.system().take_serial();
    init.record = info::find_unitinf(companion);
    init.x = 1;
    init.y = 1;
    init.side.ally = unit::side_t::ally_valet;
    auto valet = tavrin::battle::make_valet_unit(init);
    battle_.system().add_unit(valet);
    tavrin::data::condition_entry_t stripped;
    stripped.id = 0x24000030;
    tavrin::data::condition_entry_t kept;
    kept.id = 0x24000031;
    valet->granted_passives()->insert(stripped);
    valet->granted_passives()->insert(kept);
    start(hero_);
    target(battle_.enemy(3, 2, slime));
    run();
    EXPECT_FALSE(valet->has_group(0x24000030));
    EXPECT_TRUE(valet->has_group(0x24000031));
    // The companion was no target: a context was made for it.
    ASSERT_EQ(targets_.size(), 2u);
    EXPECT_EQ(targets_[1]->unit, valet.get());
    EXPECT_EQ(targets_[1]->conditions_changed, 1);
}

}  // namespace battle_per_target_phase

namespace battle_per_target_phase {

TEST_F(TargetPhase, AStruckNpcRemembersTheUsersCellsAndPlansAfterAFreeHostileHit) {
    // Byte 84 bit 5 and a user in its special state without a lock: the
    // user's cells (2, 2) -> 2 + 14 x 2 = 30 go to the NPC's memory. A free
    // plain use on the other side: plan_a = {cell of (3, 2) = 31, facing,
    // turn}.
    hero_->special_state = true;
    start(hero_, 0x20);
    auto enemy = battle_.enemy(3, 2, slime);
    target(enemy);
    logic::target_phase_t p = phase();
    p.free = true;
    logic::run_target_phase(p);
    const logic::ai_t* ai = logic::ai_of(*enemy);
    EXPECT_EQ(ai->special_cells, (std::deque<std::int32_t>{30}));
    EXPECT_EQ(ai->plan_a, (logic::plan_t{31, enemy->dir, battle_.system().state().turn_pc}));
}

}  // namespace battle_per_target_phase

namespace battle_per_target_phase {

TEST_F(TargetPhase, SplitsAndCallsAppendSubjectsWhileTheTargetIsResolved) {
    // A split request of two records (the split list) and a call of one:
    // three subjects are appended behind the target's record, which is
    // reached again by index afterwards (marked, its results recorded).
    start(hero_, 0);
    auto enemy = battle_.enemy(3, 2, slime);
    enemy->change().hp = 9.0;
    logic::target_t& c = target(enemy);
    c.split_request = std::make_unique<logic::split_request_t>();
    c.split_request->records = {jelly, jelly};
    c.call_request = std::make_unique<logic::call_request_t>();
    c.call_request->records = {jelly};
    c.result_list = {7};
    c.noted_209 = 1;
    probe("p");
    run();
    ASSERT_EQ(act_->subjects.size(), 4u);
    EXPECT_EQ(act_->subjects[0].id, static_cast<std::int32_t>(enemy->serial));
    EXPECT_EQ(act_->subjects[0].state, logic::act_marker);
    EXPECT_EQ(act_->subjects[0].result_codes, (std::vector<std::int32_t>{7}));
    EXPECT_EQ(act_->subjects[0].shown_entry.id, slime);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(act_->subjects[i].hit(), 2) << i;
        EXPECT_EQ(act_->subjects[i].record_id, jelly) << i;
    }
    // floor((9 + 1) x 0.5) = 5 for the split units; the called one keeps
    // its own 20.
    EXPECT_EQ(battle_.system().units.at(act_->subjects[1].id)->raw_hp(), 5.0);
    EXPECT_EQ(battle_.system().units.at(act_->subjects[3].id)->raw_hp(), 20.0);
    EXPECT_EQ(battle_.system().spawned.size(), 3u);
}

}  // namespace battle_per_target_phase

namespace battle_per_target_phase {

TEST_F(TargetPhase, ADecayThatEndsTheGroupIsReportedAndRefreshesTheTarget) {
    // One grant of group 0x24000015 at strength 0.5: the decay takes it to
    // -0.5, below the expiry, so the unit loses the group; the report and
    // the refresh (an actor-condition suborder) follow.
    info::conditioninf_t source{};
    source.set_i32_at(0, 0x24000015);
    start(hero_, 0);
    auto enemy = battle_.enemy(3, 2, slime);
    tavrin::data::condition_entry_t grant;
    grant.id = 0x24000015;
    grant.condition = &source;
    grant.value = 0.5;
    enemy->granted_passives()->insert(grant);
    ASSERT_TRUE(enemy->has_group(0x24000015));
    logic::target_t& c = target(enemy);
    c.decay_byte = 1;
    run();
    EXPECT_FALSE(enemy->has_group(0x24000015));
    EXPECT_EQ(c.refresh_byte, 0);
    const strings all = lines();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().rfind("  actor_condition_so unit=" + std::to_string(enemy->serial), 0), 0u)
        << all.back();
}

}  // namespace battle_per_target_phase
