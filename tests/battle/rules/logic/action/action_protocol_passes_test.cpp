// The act's passes over its actions (global steps, hit pass, execute pass,
// outcome and pass levels) with probe classes, and the reflect test.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "action_board.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action_classes.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/passes.h"
#include "gamedata/state/dungeon_record.h"

namespace battle_action_protocol_passes {

using namespace action_board;

using trace_t = std::vector<std::string>;

// Traces name a target by the low byte of its serial, so 0x20000002 becomes "2".
std::string serial_of(const logic::target_t& target) {
    return std::to_string(target.unit->serial & 0xFF);
}

// Records its executes; answers `answer`.
class probe_t : public logic::action_t {
public:
    // The trace is kept as a pointer, so several probes write into one list and their relative
    // order can be checked. It must outlive the calls made on the probe.
    probe_t(act::action_t& act, logic::target_t& user, logic::identified_set_t& identified,
            logic::use_context_t& use, const info::skillinf_t& row, std::string name,
            trace_t& trace, bool answer = false)
        : action_t(act, user, identified, use, row, nullptr),
          name(std::move(name)),
          trace(&trace),
          answer(answer) {}
    // The subject's hit level is read at the moment of the call, so "h execute 2 at 0" means unit
    // 2 was executed on after a miss. The returned answer is what decides whether the turn hook
    // may follow.
    bool execute(act::subject_t& subject, logic::target_t& target, logic::target_list_t&) override {
        trace->push_back(name + " execute " + serial_of(target) + " at " +
                         std::to_string(subject.hit()));
        return answer;
    }
    std::string name;
    trace_t* trace;
    bool answer;
};

// A probe with its own hit test.
class hit_probe_t : public probe_t, public logic::has_is_hit_t {
public:
    // No answer is passed on, so this probe's execute returns false and asks for no turn.
    hit_probe_t(act::action_t& act, logic::target_t& user, logic::identified_set_t& identified,
                logic::use_context_t& use, const info::skillinf_t& row, std::string name,
                trace_t& trace, bool hits)
        : probe_t(act, user, identified, use, row, std::move(name), trace), hits(hits) {}
    // Logging before answering makes an omitted question visible as a missing trace entry.
    bool is_hit(logic::target_t& target) override {
        trace->push_back(name + " is_hit " + serial_of(target));
        return hits;
    }
    bool hits;
};

// A probe with both global steps.
class global_probe_t : public probe_t,
                       public logic::has_global_before_compute_t,
                       public logic::has_global_after_compute_t {
public:
    global_probe_t(act::action_t& act, logic::target_t& user, logic::identified_set_t& identified,
                   logic::use_context_t& use, const info::skillinf_t& row, std::string name,
                   trace_t& trace, bool took, bool marks)
        : probe_t(act, user, identified, use, row, std::move(name), trace),
          took(took),
          marks(marks) {}
    // Logs how many targets it was handed, then reports whether the step took effect. That result
    // moves the outcome only together with marks_outcome.
    bool global_before_compute(logic::target_list_t& targets) override {
        trace->push_back(name + " before " + std::to_string(targets.size()));
        return took;
    }
    bool marks_outcome() const override { return marks; }
    // Logs the pass level, which with an empty target list is 1.
    void global_after_compute(logic::target_list_t&, std::int32_t pass_level) override {
        trace->push_back(name + " after " + std::to_string(pass_level));
    }
    bool took;
    bool marks;
};

// Row flags B bit 4: hit-tested.
constexpr std::uint8_t tested = 0x10;
// The mask that accepts only the player's side (bit 1 asks for ally bit 0).
constexpr std::uint32_t player_side_only = 0x03;

// The fixture sets up one user, one enemy target and an act, then lets tests add probes to
// actions_ and call run. Probes share trace_, and their rows live in rows_, so a test can still
// alter a row after its probe was built.
class Passes : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        user_ = unit_at(0x20000001, side_of(0x01, 0), 2, 2);
        start_act(user_, effect_row(3));
        enemy_ = unit_at(0x20000002, side_of(0, 1), 3, 2);
        add_target(enemy_);
    }
    const info::skillinf_t& row(std::uint8_t flags_b = 0, std::uint32_t mask = 0,
                                std::int32_t kind = 3) {
        // Rows are allocated one by one, so growth of rows_ does not move a row that an action was
        // built from. The two zeros are the first parameter byte and row flags A.
        rows_.push_back(std::make_unique<info::skillinf_t>(effect_row(kind, 0, 0, flags_b, mask)));
        return *rows_.back();
    }
    void probe(const std::string& name, std::uint8_t flags_b = 0, std::uint32_t mask = 0,
               bool answer = false, std::int32_t kind = 3) {
        actions_.push_back(std::make_unique<probe_t>(*act_, *user_target_, identified_, *use_,
                                                     row(flags_b, mask, kind), name, trace_,
                                                     answer));
    }
    // Passing 0 for the flags gives an action that has a hit test but whose row does not ask for
    // one.
    void hit_probe(const std::string& name, bool hits, std::uint8_t flags_b = tested) {
        actions_.push_back(std::make_unique<hit_probe_t>(*act_, *user_target_, identified_, *use_,
                                                         row(flags_b), name, trace_, hits));
    }
    void global_probe(const std::string& name, bool took, bool marks) {
        actions_.push_back(std::make_unique<global_probe_t>(
            *act_, *user_target_, identified_, *use_, row(), name, trace_, took, marks));
    }
    // Returns the pass level of the whole run, which is separate from a target's hit level and
    // from the act's outcome.
    std::int32_t run(const logic::pass_hooks_t& hooks = {}) {
        return logic::run_passes(*act_, actions_, targets_, hooks);
    }
    // Looks the subject up by serial. The -1 for a target without a subject keeps that case apart
    // from a miss, which is 0.
    std::int32_t hit_of(const logic::target_t& target) {
        for (const act::subject_t& subject : act_->subjects) {
            if (subject.id == static_cast<gameid::UNIT_ID>(target.unit->serial)) {
                return subject.hit();
            }
        }
        return -1;
    }

    std::shared_ptr<battle_kit::test_unit_t> user_;
    std::shared_ptr<battle_kit::test_unit_t> enemy_;
    std::vector<std::unique_ptr<info::skillinf_t>> rows_;
    trace_t trace_;
};

TEST_F(Passes, ATargetNoMaskAcceptsKeepsItsLevelAndGetsNoExecute) {
    probe("a", 0, player_side_only);
    hit_probe("b", true, tested);
    // b's mask (0) accepts everyone: give it the player-only mask as well.
    rows_.back()->set_u32_at(72, player_side_only);
    const std::int32_t level = run();
    // The level of 2 says how far the run got, not that anything was hit: the target's own level
    // stays 0.
    EXPECT_EQ(level, 2) << "the target reached the hit pass";
    EXPECT_EQ(hit_of(*targets_[0]), 0);
    // The streamed front() is evaluated only when the expectation fails, and then the trace is not
    // empty.
    EXPECT_TRUE(trace_.empty()) << trace_.front();
    EXPECT_EQ(act_->outcome(), 0);
}

TEST_F(Passes, TheHitPassMissesOnlyWhenEveryTestedActionMisses) {
    struct case_t {
        const char* name;
        // 0 plain, 1 hit-tested plain, 2 hit-tested with a hit test, 3 a hit
        // test on a row that is not hit-tested.
        std::vector<std::pair<int, bool>> probes;
        std::int32_t level;
        std::vector<std::string> asked;
    };
    // One hit settles the target, so "hit first" leaves p1 unasked. A tested action without a hit
    // test counts as a hit. In the last case p0 would hit, but its row is untested, so p1's miss
    // alone decides and the level is 0.
    const std::vector<case_t> cases = {
        {"no tested action", {{0, false}, {0, false}}, 2, {}},
        {"a tested action without a hit test", {{1, false}}, 2, {}},
        {"miss then hit", {{2, false}, {2, true}}, 2, {"p0 is_hit 2", "p1 is_hit 2"}},
        {"hit first", {{2, true}, {2, false}}, 2, {"p0 is_hit 2"}},
        {"both miss", {{2, false}, {2, false}}, 0, {"p0 is_hit 2", "p1 is_hit 2"}},
        {"an untested hit test is not asked", {{3, true}, {2, false}}, 0, {"p1 is_hit 2"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        actions_.clear();
        trace_.clear();
        for (std::size_t i = 0; i < c.probes.size(); ++i) {
            const std::string name = "p" + std::to_string(i);
            const auto [shape, hits] = c.probes[i];
            // Shapes 2 and 3 both build a hit probe and differ only in the row flag. For shapes 0
            // and 1 the second member of the pair is ignored.
            if (shape >= 2) {
                hit_probe(name, hits, shape == 2 ? tested : 0);
            } else {
                probe(name, shape == 1 ? tested : 0);
            }
        }
        // The hit pass alone on a level the act routine set.
        std::int32_t level = 1;
        // The level goes in as 1 and is expected back as 2 or 0, so a pass that left it untouched
        // would fail every case.
        logic::hit_pass(actions_, *targets_[0], level);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(trace_, c.asked);
    }
}

TEST_F(Passes, EveryTargetGetsItsExecutesWhateverItsLevel) {
    auto second = unit_at(0x20000003, side_of(0, 1), 4, 2);
    add_target(second);
    // Only h is hit-tested, so its miss decides for the target; p takes no part in the hit pass
    // and still executes at 0.
    hit_probe("h", false);
    probe("p");
    // Two misses still return 2, since reaching the hit pass is what counts. The trace shows that
    // targets are the outer loop: unit 2 gets its hit test and its executes before unit 3 is
    // asked.
    EXPECT_EQ(run(), 2);
    // Both missed (level 0), and each action still executes on each.
    EXPECT_EQ(trace_, (trace_t{"h is_hit 2", "h execute 2 at 0", "p execute 2 at 0", "h is_hit 3",
                               "h execute 3 at 0", "p execute 3 at 0"}));
    EXPECT_EQ(act_->outcome(), 0);
}

TEST_F(Passes, GlobalStepsMoveTheOutcomeOnlyWhenTheyMarkIt) {
    struct case_t {
        bool took;
        bool marks;
        std::int32_t outcome;
    };
    // No targets: only the global steps move the level.
    const case_t cases[] = {{true, true, 2}, {false, true, 1}, {true, false, 0}, {false, false, 0}};
    // SetUp added the enemy; without removing it, its hit would raise the outcome and hide the
    // effect of the global steps.
    targets_.clear();
    for (const case_t& c : cases) {
        actions_.clear();
        trace_.clear();
        global_probe("g", c.took, c.marks);
        EXPECT_EQ(run(), 1) << "no target reached the hit pass";
        // A marking step gives 2 when it took effect and 1 when it did not. An unmarked step
        // leaves 0 either way.
        EXPECT_EQ(act_->outcome(), c.outcome) << c.took << c.marks;
        // The after step runs in all four cases, whatever the before step returned.
        EXPECT_EQ(trace_, (trace_t{"g before 0", "g after 1"}));
    }
}

TEST_F(Passes, AnAttacksGlobalStepNeverRaisesTheOutcome) {
    targets_.clear();
    const info::skillinf_t attack_row = effect_row(2);
    // Uses the real action that make_action builds for an attack row instead of a probe, so its
    // own global step is under test.
    actions_.push_back(
        logic::make_action(*act_, *user_target_, identified_, *use_, attack_row, nullptr));
    // A non-zero start value makes the clearing at the start of the run visible.
    act_->outcome() = 3;
    run();
    EXPECT_EQ(act_->outcome(), 0) << "cleared, then left alone";
}

TEST_F(Passes, AHitTargetMakesTheOutcomeTwoAndAHardHitThree) {
    probe("p");
    run();
    EXPECT_EQ(hit_of(*targets_[0]), 2);
    EXPECT_EQ(act_->outcome(), 2);

    // An execute that makes the hit hard.
    class hard_t : public probe_t {
    public:
        using probe_t::probe_t;
        bool execute(act::subject_t& subject, logic::target_t& target,
                     logic::target_list_t& targets) override {
            // Raised before the base execute. The outcome of 3 shows that the level is read back
            // after the executes, so an execute may change it.
            subject.hit() = 3;
            return probe_t::execute(subject, target, targets);
        }
    };
    actions_.clear();
    // Subjects are found again by serial, so the one left at level 2 by the first run is dropped
    // to give the second run a fresh start.
    act_->subjects.clear();
    actions_.push_back(
        std::make_unique<hard_t>(*act_, *user_target_, identified_, *use_, row(), "hard", trace_));
    run();
    EXPECT_EQ(act_->outcome(), 3);
}

TEST_F(Passes, TheActRoutinesExemptionsSettleTheLevelWithoutAHitPass) {
    // This probe would hit if asked. The trace below has no is_hit entry, which proves that the
    // exemption skips the hit pass.
    hit_probe("h", true);
    logic::pass_hooks_t hooks;
    hooks.exemption = [](act::subject_t&, logic::target_t&) { return logic::exemption_t::exempt; };
    // An exempt target settles at level 1 and is still executed on, yet the outcome stays 0. The
    // run returns 1 because no target reached the hit pass.
    EXPECT_EQ(run(hooks), 1);
    EXPECT_EQ(hit_of(*targets_[0]), 1);
    EXPECT_EQ(trace_, (trace_t{"h execute 2 at 1"}));
    EXPECT_EQ(act_->outcome(), 0);

    trace_.clear();
    act_->subjects.clear();
    hooks.exemption = [](act::subject_t&, logic::target_t&) {
        return logic::exemption_t::unreachable;
    };
    // An unreachable target returns the same pass level as an exempt one, but its hit level is 0
    // instead of 1.
    EXPECT_EQ(run(hooks), 1);
    EXPECT_EQ(hit_of(*targets_[0]), 0);
}

TEST_F(Passes, ATrueExecuteOfATurningKindTurnsTheTargetOnce) {
    // Kind 2 turns its target; kind 3 does not.
    probe("a", 0, 0, true, 3);
    probe("b", 0, 0, true, 2);
    probe("c", 0, 0, true, 2);
    logic::pass_hooks_t hooks;
    // Called after an execute that returned true on a row of a turning kind. Action a returns true
    // but has kind 3; b turns the target; c qualifies as well but comes after the one turn.
    hooks.turn = [this](act::subject_t& subject, logic::target_t&, logic::action_t& action) {
        // The cast holds because every action in this test was made by probe().
        trace_.push_back("turn by " + static_cast<probe_t&>(action).name);
        subject.after_direction = 4;
    };
    run(hooks);
    EXPECT_EQ(trace_,
              (trace_t{"a execute 2 at 2", "b execute 2 at 2", "turn by b", "c execute 2 at 2"}));
}

TEST_F(Passes, TheSubjectOfATargetIsFoundOrAddedBySerial) {
    // The subject is present before the run with level 1. The run must reuse it, keeping the size
    // at 1, and overwrite the level with 2.
    act_->subjects.emplace_back(*enemy_);
    act_->subjects.back().hit() = 1;
    probe("p");
    run();
    ASSERT_EQ(act_->subjects.size(), 1u);
    EXPECT_EQ(act_->subjects[0].hit(), 2);
}

TEST_F(Passes, TheWholeRunBuildsRunsAndDropsTheActionsOfTheRows) {
    // The counter is shared state, so it is zeroed here to make its final value equal the number
    // of actions built.
    globals().kept.action_serial = 0u;
    // An attack row with bit 0 (attack_t, then the implicit inflict_t) and
    // a repair row; the player user adds the automatic capture.
    const std::vector<info::skillinf_t> rows{effect_row(2, 0x01), effect_row(3)};
    std::vector<std::string> seen;
    logic::pass_hooks_t hooks;
    // Called once for the target although four actions are built, so the exemption is asked per
    // target, not per action. Answering none sends the target on to the hit pass.
    hooks.exemption = [&seen](act::subject_t& subject, logic::target_t&) {
        seen.push_back(std::to_string(subject.id & 0xFF));
        return logic::exemption_t::none;
    };
    // Unlike run(), this takes rows and builds the actions itself, so the fixture's actions_ stays
    // out of it.
    EXPECT_EQ(logic::run_actions(*act_, *user_target_, targets_, identified_, *use_, rows, nullptr,
                                 hooks),
              2);
    EXPECT_EQ(globals().kept.action_serial, 4u) << "attack, repair, inflict, capture";
    EXPECT_EQ(seen, (std::vector<std::string>{"2"}));
    EXPECT_EQ(hit_of(*targets_[0]), 2) << "no row is hit-tested";
    EXPECT_EQ(act_->outcome(), 2);
}

// ---- The reflect test.

class Reflect : public Board {
protected:
    // Ids of the passives that make a target reflect: kind 101 without a chance, and kind 137 with
    // the chance given as its value, 0.5 or 1.0.
    static constexpr std::int32_t carrier_101 = 0x7101;
    static constexpr std::int32_t carrier_137 = 0x7137;
    static constexpr std::int32_t carrier_137_full = 0x7138;

    void SetUp() override {
        Board::SetUp();
        write_passives({unit_data::passive(carrier_101, 101, 0),
                        unit_data::passive(carrier_137, 137, 0, 0.5f),
                        unit_data::passive(carrier_137_full, 137, 0, 1.0f)});
        user_ = unit_at(0x20000001, side_of(0x01, 0), 2, 2);
        target_unit_ = unit_at(0x20000002, side_of(0, 1), 3, 2);
        // A fixed state lets a test tell a draw from none: the generator still equals seed if
        // nothing was drawn.
        rig_.game.dungeon_record.generator(16) = seed;
    }
    // An attack row with bit 0 of its first parameter byte and the reflect
    // bit of row flags A; the skill's only row.
    // The answer of two asks; an exempted use is answered before the memo.
    std::int32_t test(std::int32_t carrier, const info::skillinf_t& skill,
                      const info::skillinf_t* base_row = nullptr, bool memoised = true) {
        // Zero gives nothing new. Passives from earlier calls in the same test stay on the unit,
        // and several tests rely on that.
        if (carrier != 0) {
            give(*target_unit_, carrier);
        }
        start_act(user_, skill);
        logic::target_t& target = add_target(target_unit_);
        auto action = logic::make_action(*act_, *user_target_, identified_, *use_, skill, base_row);
        const std::int32_t first = action->reflect_test(target);
        // The second ask must repeat the first answer. For a chance reflection a fresh draw could
        // differ and would also advance the generator.
        EXPECT_EQ(action->reflect_test(target), first) << "memo";
        if (memoised) {
            EXPECT_EQ(action->reflect_memo.at(target_unit_->serial), first);
        } else {
            // Some exemptions are decided before the memo is consulted, so they leave no entry.
            // Others are stored as 0, and the caller says which it expects.
            EXPECT_TRUE(action->reflect_memo.empty());
        }
        actions_.push_back(std::move(action));
        return first;
    }
    std::uint32_t g16() { return rig_.game.dungeon_record.generator(16); }

    static constexpr std::uint32_t seed = 0x12345678u;
    std::shared_ptr<battle_kit::test_unit_t> user_;
    std::shared_ptr<battle_kit::test_unit_t> target_unit_;
};

// One xorshift step (13 left, 17 right, 5 left).
std::uint32_t step(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

TEST_F(Reflect, AChanceReflectionDrawsOnceFromG16ForTwoAsks) {
    const info::skillinf_t skill = effect_row(2, 0x01, 0x20);
    // One chance draw: two outputs (state >> 1), u = (o1 + o2 x 2^31) / 2^62;
    // reflected when 0.5 > u.
    const std::uint32_t s1 = step(seed);
    const std::uint32_t s2 = step(s1);
    const double u = (static_cast<double>(s1 >> 1) + static_cast<double>(s2 >> 1) * 2147483648.0) /
                     4611686018427387904.0;
    const std::int32_t expected = 0.5 > u ? 2 : 0;
    EXPECT_EQ(test(carrier_137, skill), expected);
    // Two steps make one draw, so ending exactly on s2 proves that the second ask drew nothing.
    EXPECT_EQ(g16(), s2);
}

TEST_F(Reflect, KindOneHundredOneAndAFullChanceReflectWithoutADraw) {
    const info::skillinf_t skill = effect_row(2, 0x01, 0x20);
    EXPECT_EQ(test(carrier_101, skill), 1);
    EXPECT_EQ(g16(), seed);
    // Drops the first call's target, since test() adds the same unit again.
    targets_.clear();
    // With both kinds held the answer is 1, not 2, so kind 101 takes precedence over the chance.
    EXPECT_EQ(test(carrier_137_full, skill), 1) << "kind 101 still held";
}

TEST_F(Reflect, AFullChanceValueReflectsByChanceWithoutADraw) {
    // The answer 2 marks a reflection by chance, even when the value of 1.0 makes the draw
    // needless.
    EXPECT_EQ(test(carrier_137_full, effect_row(2, 0x01, 0x20)), 2);
    EXPECT_EQ(g16(), seed);
}

TEST_F(Reflect, TheExemptionsAnswerZeroWithoutADraw) {
    const info::skillinf_t base = effect_row(1);
    // No reflect bit; the skill cannot be reflected (byte 83 bit 0); a base
    // row; no attack row bit 0; bit 1 of the second parameter byte.
    info::skillinf_t unreflectable = effect_row(2, 0x01, 0x20);
    unreflectable.set_u8_at(83, 0x01);
    info::skillinf_t second_bit = effect_row(2, 0x01, 0x20);
    second_bit.set_u8_at(33, 0x02);
    // The 0.5 carrier given here stays on the target for the calls below. Each zero therefore
    // comes from its exemption and not from a missing passive, and a draw in any of them would
    // move the generator.
    EXPECT_EQ(test(carrier_137, effect_row(2, 0x01, 0x00), nullptr, false), 0);
    EXPECT_EQ(test(0, unreflectable, nullptr, false), 0);
    EXPECT_EQ(test(0, effect_row(2, 0x01, 0x20), &base, false), 0);
    // From here the exemptions are ones whose zero is stored in the memo, so the default memoised
    // check applies.
    EXPECT_EQ(test(0, effect_row(2, 0x00, 0x20)), 0);
    EXPECT_EQ(test(0, second_bit), 0);
    EXPECT_EQ(g16(), seed);
}

TEST_F(Reflect, TheUserAndAnObjectsUseAreNeverReflected) {
    // Kind 101 reflects without a chance, so a zero for the user can come only from being the
    // user.
    give(*user_, carrier_101);
    const info::skillinf_t skill = effect_row(2, 0x01, 0x20);
    start_act(user_, skill);
    auto action = logic::make_action(*act_, *user_target_, identified_, *use_, skill, nullptr);
    EXPECT_EQ(action->reflect_test(*user_target_), 0);
    give(*target_unit_, carrier_101);
    logic::target_t& target = add_target(target_unit_);
    // Set after the action was built and after the first ask. The action sees the change through
    // the use context it was given, so this second zero comes from the object's use.
    use_->source_record = &records_[1];
    EXPECT_EQ(action->reflect_test(target), 0);
}

}  // namespace battle_action_protocol_passes
