// Unit snapshots and the act action as records: the HP change to show,
// copies and moves, construction from battle units, the act's construction
// steps and its defeat entries.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "act_snapshots_fixture.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/interface/warp_record.h"
#include "tools/battle_kit/system_harness.h"

namespace act_testing {
namespace act_snapshots_records {

// Checks the records behind an act: the HP change shown to the player, how unit snapshots copy and
// move, what they take from a battle unit, how an act is put together and which defeat entries it
// builds. Snapshots are taken at construction, so units, player and counter have to be in place
// before the act is made. Copies share one HP record, while owned pointers such as the position
// and knockback records travel by move. Defeat entries point back into the act's own subjects and
// user, so those must stay put afterwards.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------- shown_delta

struct delta_case_t {
    // The rows fill this in the order old value, new value, maximum, requested change, bounded
    // flag, footer argument.
    hp_ex record;
    std::int32_t shown;
    const char* why;
};

// GoogleTest uses this overload to print the parameter of a failing row; without it the report
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const delta_case_t& c) {
    return out << "{" << c.record.old_value << ", " << c.record.new_value << ", "
               << c.record.max_value << ", " << c.record.requested_delta << ", "
               << (c.record.bounded ? "bounded" : "free") << "} (" << c.why << ")";
}

class ActSnapshotsDelta : public ::testing::TestWithParam<delta_case_t> {};

// The table covers two ways. With the flag clear and the new value between the ends, the result is
// new minus old after truncation. With an end reached or the flag set, it is the larger in size of
// the request and the distance from the old value to the end in that direction: old 30, new 0,
// request -50 gives min(-30, -50) = -50. A request of 0 with the flag set shows 0.
TEST_P(ActSnapshotsDelta, ShowsTheChangeTheRulesAskedFor) {
    EXPECT_EQ(shown_delta(GetParam().record), GetParam().shown);
}

// The bounds that out-of-range values must clamp to, as a plain cast of such a double is undefined
// in C++. 1e12 becomes 2147483647 and -1e12 becomes -2147483648.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Table, ActSnapshotsDelta,
    ::testing::Values(
        // Emptied gauge: min(-30, -50) = -50, the full blow.
        delta_case_t{{30, 0, 50, -50, false, 0}, -50, "a blow past the gauge's end"},
        // Bounded, positive: max(50 - 40, 20) = 20.
        delta_case_t{{40, 50, 50, 20, true, 0}, 20, "a bounded heal"},
        // Neither end reached: 20 - 10.
        delta_case_t{{10, 20, 50, 10, false, 0}, 10, "a plain heal"},
        // Truncated first: 10 - 30 = -20 (the request -20.5 plays no part).
        delta_case_t{{30.7, 10.2, 50, -20.5, false, 0}, -20, "fractions truncated"},
        delta_case_t{{25, 25, 50, 0, false, 0}, 0, "no change"},
        delta_case_t{{25, 25, 50, 0, true, 0}, 0, "no change, bounded"},
        // Emptied by less than it held: min(-30, -10) = -30.
        delta_case_t{{30, 0, 50, -10, false, 0}, -30, "emptied by a smaller request"},
        // Bounded, negative: min(-30, -40) = -40, though 5 remain.
        delta_case_t{{30, 5, 50, -40, true, 0}, -40, "a bounded blow"},
        // Full gauge: max(50 - 40, 5) = 10.
        delta_case_t{{40, 50, 50, 5, false, 0}, 10, "filled by a smaller request"},
        // NaN reads as 0: 20 - 0.
        delta_case_t{{kNaN, 20, 50, 20, false, 0}, 20, "NaN first value"},
        // Saturated: first 0, last and max at the top, max(kMax - 0, kMax).
        delta_case_t{{0, 1e12, 1e12, 1e12, false, 0}, kMax, "saturated upward"},
        // first kMax, last kMin, request kMin: min(-kMax, kMin) = kMin.
        delta_case_t{{1e12, -1e12, 50, -1e12, false, 0}, kMin, "saturated downward"},
        // The gauge orders' cases. Flag set, limit not reached: still the
        // smaller of -first and the total, min(-30, -10) = -30.
        delta_case_t{{30, 20, 50, -10, true, 0}, -30, "bounded, short of the end"},
        // Flag set on a full gauge: max(50 - 50, 10) = 10 (a heal that
        // changed nothing still pops its request).
        delta_case_t{{50, 50, 50, 10, true, 0}, 10, "bounded heal on a full gauge"},
        // Flag clear, old = new away from the ends: 0, no pop-up.
        delta_case_t{{40, 40, 50, -5, false, 0}, 0, "unchanged, flag clear"}));

TEST(ActSnapshotsHpRecord, TheFirstChangeMakesTheRecordAndSetsTheOldValueOnce) {
    // Starts null and is filled in by the first call. The second call keeps the old value of 50,
    // replaces the new value, maximum and footer argument, and adds its request to the total: -10
    // + -15 = -25.
    std::shared_ptr<hp_ex> record;
    add_hp_ex(record, 50, 40, 60, -10, false, 1);
    add_hp_ex(record, 40, 25, 70, -15, true, 2);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->old_value, 50);
    EXPECT_EQ(record->new_value, 25);
    EXPECT_EQ(record->max_value, 70);
    EXPECT_EQ(record->requested_delta, -25);
    EXPECT_TRUE(record->bounded);
    EXPECT_EQ(record->footer_arg, 2);
}

// ---------------------------------------------------------------- copies and moves

using ActSnapshotsCopies = ActSnapshotFixture;

TEST_F(ActSnapshotsCopies, CopiesShareTheHpChangeAndDropThePositionRecordAndCentre) {
    const auto u = Unit(0x20000002, 0, 1, 3, 4);
    // A plain unit_t, so the copy below runs the base snapshot's copy constructor.
    unit_t original(*u);
    add_hp_ex(original.hp_change, 10, 5, 10, -5, false, 0);
    original.position_record = std::make_unique<position_record_t>();
    original.voice_kinds = {12};
    // The floor's rectangle centre: a one-cell rectangle gives its cell.
    EXPECT_EQ(original.centre_of(), (std::pair<float, float>{3.0f, 4.0f}));

    // Taken after centre_of has filled the original's cache; otherwise a clear centre_known in the
    // copy would prove nothing.
    const unit_t copy(original);
    EXPECT_EQ(copy.hp_change, original.hp_change) << "one shared record";
    // The original and the copy are the two owners. A later change made through either one is seen
    // by both.
    EXPECT_EQ(original.hp_change.use_count(), 2);
    EXPECT_EQ(copy.position_record, nullptr);
    EXPECT_FALSE(copy.centre_known);
    EXPECT_EQ(copy.voice_kinds, (std::vector<std::int32_t>{12}));
    EXPECT_EQ(copy.cell, (cell_rect{3, 4, 4, 5}));
}

TEST_F(ActSnapshotsCopies, MovesKeepThePositionRecordAsTheTargetsGrow) {
    const auto u = Unit(0x20000002, 0, 1);
    std::vector<subject_t> subjects;
    subjects.emplace_back(*u);
    // The raw address is kept to show that the very same record arrives in the grown vector, not
    // an equal one.
    auto* record = new position_record_t{1.5f, 2.5f, 3};
    subjects[0].position_record.reset(record);
    // Fills the cache before the vector grows, so that the check further down can see it dropped.
    subjects[0].centre_of();
    // A vector moves its elements to larger storage only if the move cannot throw or the type
    // cannot be copied; otherwise it copies them. A copy would drop the position record, so this
    // loop also guards that property of the move.
    for (int k = 0; k < 8; ++k)
        subjects.emplace_back(*u);  // grows several times
    EXPECT_EQ(subjects[0].position_record.get(), record) << "carried by every move";
    EXPECT_FALSE(subjects[0].centre_known) << "the cache is not carried";
    // owner is the element's own address. Carrying it over in a move would leave it pointing at
    // storage that the vector has already freed.
    for (const subject_t& s : subjects)
        EXPECT_EQ(s.owner, &s) << "owner names the element itself";
}

TEST_F(ActSnapshotsCopies, MakeSubjectsMovesEveryPointerAndResetsOwner) {
    const auto u = Unit(0x20000002, 0, 1);
    std::vector<subject_t> from;
    from.emplace_back(*u);
    from.emplace_back(*u);
    from[0].knockback = std::make_unique<crash_record_t>();
    from[0].knockback->unit = 9;
    from[1].pile = std::make_shared<pileup_t>(*u);
    from[1].extras = std::make_unique<extras_t>();
    add_hp_ex(from[1].hp_change, 1, 2, 3, 1, false, 0);
    // Remembered before the move empties the source, to prove that the record changes hands and is
    // not made anew.
    const auto* knockback = from[0].knockback.get();

    // Raw bytes with the right alignment and no living objects, so make_subjects has to construct
    // its results in place; assigning to them would be undefined.
    alignas(subject_t) unsigned char raw[2 * sizeof(subject_t)];
    auto* out = reinterpret_cast<subject_t*>(raw);
    subject_t* end = make_subjects(from.data(), from.data() + 2, out);
    // The return value is one past the last element built, as with the standard library's
    // uninitialized algorithms.
    EXPECT_EQ(end, out + 2);
    EXPECT_EQ(out[0].knockback.get(), knockback);
    EXPECT_EQ(from[0].knockback, nullptr);
    EXPECT_TRUE(out[1].pile);
    EXPECT_FALSE(from[1].pile);
    EXPECT_TRUE(out[1].extras);
    EXPECT_EQ(out[1].hp_change->new_value, 2);
    EXPECT_EQ(out[0].owner, &out[0]);
    EXPECT_EQ(out[1].owner, &out[1]);
    EXPECT_EQ(from[0].owner, &from[0]) << "the sources still name themselves";
    // The byte array does not know about the subjects built in it, so their destructors are called
    // by hand; without that the records moved into them would leak.
    out[0].~subject_t();
    out[1].~subject_t();
}

// ---------------------------------------------------------------- construction

using ActSnapshotsTaking = ActSnapshotFixture;

TEST_F(ActSnapshotsTaking, ASnapshotTakesTheUnitsIdentitySidesAndBytes) {
    const auto u = Unit(0x20000007, 0x02, 0x00, 5, 6);
    // Side bytes pack into one word from the lowest up: ally in bits 0 to 7, foe in bits 8 to 15,
    // byte2 in bits 16 to 23. Here 0x02, 0x00 and 0x40 give 0x00400002. This and the next two
    // changes must precede the snapshot, which does not follow the unit afterwards.
    u->side.byte2 = 0x40;
    u->grant_group(0x24000005);
    u->special_state = true;
    const subject_t s(*u);
    EXPECT_EQ(s.id, 0x20000007);
    EXPECT_EQ(s.record_id, 100);
    EXPECT_EQ(s.record, &row_);
    EXPECT_EQ(s.sides, 0x00400002u);
    EXPECT_TRUE(s.silenced);
    EXPECT_FALSE(s.is_hidden());
    EXPECT_FALSE(s.fixing);
    EXPECT_TRUE(s.commandable);
    EXPECT_TRUE(s.free_for_command) << "the lock is free";
    EXPECT_EQ(s.cell, (cell_rect{5, 6, 6, 7}));
    EXPECT_EQ(s.to_cell, s.cell);
    // From here on the checks mostly concern what construction leaves unset: -1 for the direction,
    // empty pointers and a state of 0.
    EXPECT_EQ(s.direction_index, -1);
    EXPECT_EQ(s.knockback, nullptr);
    EXPECT_FALSE(s.pile);
    EXPECT_EQ(s.owner, &s);
    // NaN marks an offset not yet set. It never compares equal, even to itself, so the test needs
    // isnan.
    EXPECT_TRUE(std::isnan(s.result_offset));
    EXPECT_EQ(s.state, 0);
    EXPECT_FALSE(s.hp_change);

    // Must be a named variable: a temporary would give the lock back before the second snapshot is
    // taken.
    const auto lock = u->lock();
    EXPECT_FALSE(subject_t(*u).free_for_command) << "a holder keeps the lock";
}

TEST_F(ActSnapshotsTaking, TheUserTakesItsSystemFacingAndTheCreatorsFlags) {
    // Filled by hand because the fixture's Unit helper has no way to pass a direction. The unit is
    // not added to the system; the snapshot still finds it through the pointer given here.
    unit_ns::init_record_t init;
    init.system = &system_;
    init.serial = 0x20000006;
    init.record = &row_;
    init.dir = 5;
    const auto u = battle_kit::make_test_unit(init);
    // The first flag arrives as creator_flag and the second as passive_flag; they differ so that a
    // swap would be noticed.
    const user_t user(*u, true, false, nullptr);
    EXPECT_EQ(user.system, &system_);
    EXPECT_EQ(user.direction, 5);
    EXPECT_EQ(user.ai_record, nullptr) << "not computer-controlled";
    EXPECT_TRUE(user.creator_flag);
    EXPECT_FALSE(user.passive_flag);
    EXPECT_TRUE(user.skill_passives.empty());
    EXPECT_TRUE(user.passive_values.empty()) << "filled only with the passive flag";
    EXPECT_TRUE(user.scaled_passives.empty());
    EXPECT_FALSE(user.killer);
}

TEST_F(ActSnapshotsTaking, AHiddenStealthyUnitIsTakenHidden) {
    unit_ns::init_record_t init;
    init.system = &system_;
    init.serial = 0x20000008;
    init.record = &row_;
    init.side.foe = 1;
    auto npc = std::make_shared<battle_kit::test_npc_t>(init);
    // Taken before the token exists, so the unit's side and class alone do not make it hidden. The
    // token set on the next line is the one change between the two snapshots.
    EXPECT_FALSE(unit_t(*npc).is_hidden());
    npc->hide_token = std::make_shared<std::int32_t>(0);
    const unit_t hidden(*npc);
    EXPECT_TRUE(hidden.ai_side);
    EXPECT_TRUE(hidden.ai_side_again);
    EXPECT_TRUE(hidden.is_hidden());
}

TEST_F(ActSnapshotsTaking, KnockbackAnswersFollowTheClass) {
    const auto u = Unit(0x20000002, 0, 1);
    EXPECT_FALSE(pre_unit_t(*u).has_knockback());
    EXPECT_FALSE(unit_t(*u).has_knockback());
    EXPECT_FALSE(user_t(*u, false, false, nullptr).has_knockback());
    // The same call answers false and then true on one object, so the answer is worked out from
    // the pointer when asked and not stored at construction.
    subject_t s(*u);
    EXPECT_FALSE(s.has_knockback());
    s.knockback = std::make_unique<crash_record_t>();
    EXPECT_TRUE(s.has_knockback());
    // Seen through the base type the answer is still the subject's, so the call is virtual; a
    // plain unit_t above said false.
    const unit_t& as_unit = s;
    EXPECT_TRUE(as_unit.has_knockback()) << "answered by the subject's own operation";

    pileup_t pile(*u);
    // Set first and alone, to show that the answer depends on knockback and not on this record.
    pile.second = std::make_unique<crash_record_t>();
    EXPECT_FALSE(pile.has_knockback()) << "the second record plays no part";
    pile.knockback = std::make_unique<crash_record_t>();
    EXPECT_TRUE(pile.has_knockback());
    EXPECT_EQ(pile.owner, &pile);
    EXPECT_EQ(pile.fraction, 1.0);
    EXPECT_EQ(pile.crash_delay, 0.0);
}

TEST_F(ActSnapshotsTaking, TheGradeQueriesCompareWithTwoAndThree) {
    const auto u = Unit(0x20000002, 0, 1);
    subject_t s(*u);
    const struct {
        std::int32_t grade;
        bool hit;
        bool hard;
    } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}};
    for (const auto& c : cases) {
        // hit() returns a reference to the stored grade, so this assignment writes result_grade.
        // Grade 2 is the lowest that counts as a hit and 3 the lowest that counts as a hard one.
        s.hit() = c.grade;
        EXPECT_EQ(s.result_grade, c.grade);
        EXPECT_EQ(s.is_hit(), c.hit) << c.grade;
        EXPECT_EQ(s.is_hit_hard(), c.hard) << c.grade;
    }
}

// ---------------------------------------------------------------- the act

using ActSnapshotsAction = ActSnapshotFixture;

TEST_F(ActSnapshotsAction, ConstructionTakesThePlayerTheCounterAndTheUser) {
    // The player has to be on the system before the act is made, since the constructor looks it up
    // there and copies its id and cell.
    const auto player = Player(0x20000001, 2, 3);
    const auto enemy = Unit(0x20000005, 0, 1, 6, 7);
    action_t::creation_t creation;
    creation.speaker = 33;
    creation.flag = 4;
    creation.options = 2;
    creation.value = -9;
    // A non-null pointer here is what makes the act build its warp record; the test after this one
    // leaves it out and gets none.
    creation.warp_info = std::make_shared<int>(1);
    creation.warp_value = 12;
    const auto act = Act(*enemy, skill_with(0x21000010), creation);
    EXPECT_EQ(act->system, &system_);
    EXPECT_EQ(act->player_id, 0x20000001);
    EXPECT_EQ(act->player_cell, (cell_rect{2, 3, 3, 4}));
    // Points at a member of the act itself, so its value is tied to this object's address.
    EXPECT_EQ(act->player_cell_ref, &act->player_cell);
    EXPECT_EQ(act->serial, 41u);
    EXPECT_EQ(act->skill.id(), 0x21000010);
    EXPECT_EQ(act->value, -9);
    EXPECT_EQ(act->options, 2);
    EXPECT_EQ(act->speaker, 33);
    EXPECT_EQ(act->flag, 4);
    EXPECT_EQ(act->user.id, 0x20000005);
    EXPECT_EQ(act->user.system, &system_);
    // Starts as the user's own cell: a one-cell unit at (6, 7) gives {6, 7, 7, 8}.
    EXPECT_EQ(act->aim, (cell_rect{6, 7, 7, 8}));
    EXPECT_EQ(act->camera, 1);
    ASSERT_TRUE(act->warp);
    EXPECT_EQ(act->warp->value, 12);
    // The record names the user of the act, not the player, although both are on the system.
    EXPECT_EQ(act->warp->unit, 0x20000005);
    EXPECT_EQ(act->warp->info, creation.warp_info);
    EXPECT_EQ(act->warp->serial, 0);
    EXPECT_TRUE(act->warp->returns);
    EXPECT_TRUE(act->subjects.empty());
    EXPECT_TRUE(act->valets.empty());
    EXPECT_EQ(act->result_grade, 0);
    EXPECT_EQ(act->move_info, nullptr);
    EXPECT_FALSE(act->is_multi_target());
}

TEST_F(ActSnapshotsAction, WithoutAPlayerTheCellIsUnsetAndWithoutInformationNoWarp) {
    const auto enemy = Unit(0x20000005, 0, 1);
    const auto act = Act(*enemy, skill_with(1));
    // No player shows as id 0 and a rectangle of unset coordinates, so code that reads the cell
    // has to allow for that; cell (0, 0) would be a real place.
    EXPECT_EQ(act->player_id, 0);
    EXPECT_EQ(act->player_cell, kUnsetRect);
    EXPECT_FALSE(act->warp);
}

TEST_F(ActSnapshotsAction, TheLiveCompanionsAreListedOnlyForSkillsThatAskForThem) {
    Player(0x20000001);
    const auto a = Valet(0x20000002, 1);
    const auto b = Valet(0x20000003, 2);
    const auto c = Valet(0x20000004, 3);
    // Half a point is above zero and the companion still counts as fallen, so it is missing from
    // the list below.
    b->raw_hp_value = 0.5;
    // 0xEF is binary 1110 1111, every bit but 0x10. The empty list shows that no other bit of the
    // byte asks for companions; the second act sets 0x10 alone and gets them.
    const auto without = Act(*a, skill_with(1, {{81, 0xEF}}));
    EXPECT_TRUE(without->valets.empty()) << "bit 0x10 of byte 81 clear";
    const auto with = Act(*a, skill_with(1, {{81, 0x10}}));
    EXPECT_EQ(with->valets, (std::vector<gameid::UNIT_ID>{0x20000002, 0x20000004}))
        << "roster order, the fallen one left out";
}

TEST_F(ActSnapshotsAction, ASubjectsListThatGrowsReachesSeveralTargets) {
    const auto enemy = Unit(0x20000005, 0, 1);
    auto act = Act(*enemy, skill_with(1));
    act->subjects.emplace_back(*enemy);
    EXPECT_FALSE(act->is_multi_target());
    // The same unit again is enough: the query goes by the number of entries, not by different
    // ids.
    act->subjects.emplace_back(*enemy);
    EXPECT_TRUE(act->is_multi_target());
}

// Three conditions must hold together: a side bit or bit 0x04 of byte 82, either bit 0x02 or 0x04
// of byte 86, and the player's answer. The first three rows reach the side condition in different
// ways; each of the last three breaks one condition and keeps the other two.
TEST(ActSnapshotsCamera, TheFramingIsDroppedOnlyWhenSideSkillAndPlayerAllSaySo) {
    const struct {
        std::uint32_t sides;
        int byte82;
        int byte86;
        bool player_29;
        bool dropped;
        const char* why;
    } cases[] = {
        {0x0001, 0, 0x02, true, true, "the player's side"},
        {0x0200, 0, 0x04, true, true, "bit 0x02 of the enemy-side byte"},
        {0x0100, 0x04, 0x02, true, true, "bit 0x04 of skill byte 82"},
        {0x0100, 0, 0x02, true, false, "a plain enemy"},
        {0x0001, 0, 0x01, true, false, "neither framing bit of byte 86"},
        {0x0001, 0, 0x06, false, false, "the player does not answer 29"},
    };
    for (const auto& c : cases) {
        const auto skill = skill_with(1, {{82, c.byte82}, {86, c.byte86}});
        EXPECT_EQ(drops_camera(c.sides, skill, c.player_29), c.dropped) << c.why;
    }
}

TEST_F(ActSnapshotsAction, PerformRunsThePerformerThroughTheBattlesHook) {
    // A separate battle with hooks, because the fixture's own system has none; it serves further
    // down as the bare case.
    battle_kit::system_harness_t rig;
    rig.fill_hooks();
    tavrin::battle::system_t& battle = rig.make();
    unit_ns::init_record_t init;
    init.system = &battle;
    init.serial = 0x20000009;
    init.record = &row_;
    const auto actor = battle_kit::make_test_unit(init);
    // Set before the act is built, as the act stamps itself on construction. The 77 in the hook's
    // line shows that the act's stamp got through.
    battle.globals->kept.act_serial = 77;
    action_t act(*actor, skill_with(1), {});
    stage_t stage(F());
    // Drops whatever the set-up has recorded, so the comparison sees calls from perform alone.
    rig.hook_calls.clear();
    act.perform(stage);
    EXPECT_EQ(rig.hook_calls, (std::vector<std::string>{"perform_action 77"}));

    // A bare battle without hooks, and an act without a battle, show nothing.
    const auto bare = Unit(0x20000002, 0, 1);
    // There is nothing to compare here: the call passes by returning without a hook to run.
    Act(*bare, skill_with(1))->perform(stage);
    // Made without a system, so the act has neither a battle nor kept values to read, and its
    // serial falls back to 0.
    const auto lone = battle_kit::make_test_unit(&row_, 0x20000003);
    const auto act_alone = Act(*lone, skill_with(1));
    EXPECT_EQ(act_alone->system, nullptr);
    EXPECT_EQ(act_alone->serial, 0u);
    act_alone->perform(stage);
}

// ---------------------------------------------------------------- defeats

using ActSnapshotsDefeats = ActSnapshotFixture;

// Makes a crash record whose values follow from the unit number, so an entry shows which record it
// came from: unit 9 gives record 709 and the cell {9, 1, 10, 2}. A non-zero state means that the
// unit falls.
std::unique_ptr<crash_record_t> pushed(gameid::UNIT_ID unit, std::int32_t state,
                                       std::int32_t cause = 0) {
    auto r = std::make_unique<crash_record_t>();
    r->unit = unit;
    r->record_id = 700 + unit;
    r->sides = 0x100;
    r->to = {unit, 1, unit + 1, 2};
    r->state = state;
    r->cause = cause;
    return r;
}

TEST_F(ActSnapshotsDefeats, EntriesFollowTheSubjectsThenThePushedThenTheUser) {
    const auto user_unit = Unit(0x20000001, 0, 1);
    const auto target = Unit(0x20000002, 1, 0);
    auto act = Act(*user_unit, skill_with(1));
    // A pushes B (a subject that falls) and a pile-up drives on unit 9 (not
    // a target, it falls in the crash) and B again; C falls with a defeat
    // kind only; D is untouched.
    act->subjects.emplace_back(*target);
    act->subjects.emplace_back(*target);
    act->subjects.emplace_back(*target);
    act->subjects.emplace_back(*target);
    // Taken after the last append, since growth would leave these references dangling.
    subject_t& a = act->subjects[0];
    subject_t& b = act->subjects[1];
    subject_t& c = act->subjects[2];
    // Snapshots of one target share its id, so distinct ids are written in by hand; the defeat
    // entries match pushed units to subjects by them.
    a.id = 2;
    b.id = 3;
    c.id = 4;
    act->subjects[3].id = 5;
    // Names unit 3, which is b. With b in the subject list this record adds no entry of its own,
    // but it marks b's entry as involved.
    a.knockback = pushed(3, 1);
    a.pile = std::make_shared<pileup_t>(*target);
    a.pile->knockback = pushed(9, 1, 2);
    // Names b a second time; the total of four entries below shows that this makes no duplicate.
    a.pile->second = pushed(3, 1);
    b.state = 1;
    b.cause = 3;
    b.defeat_kind = 4;
    c.defeat_kind = 2;
    // The unset state is not 0, and that is enough for the user to get an entry.
    act->user.state = static_cast<std::int32_t>(0x80000000u);
    act->user.killer = std::make_shared<unit_t>(*target);

    act->build_defeats();
    ASSERT_EQ(act->defeats.size(), 4u);
    const defeat_entry_t& first = act->defeats[0];
    EXPECT_EQ(first.id, 3);
    // The entry holds the address of the subject inside the act's vector, so the list must not
    // grow or shrink while the entries are in use.
    EXPECT_EQ(first.snapshot, &b) << "made from the subject, once";
    EXPECT_TRUE(first.involved) << "pushed by A";
    EXPECT_EQ(first.cause, 3);
    EXPECT_EQ(first.defeat_kind, 4);
    EXPECT_FALSE(first.killer);

    const defeat_entry_t& second = act->defeats[1];
    EXPECT_EQ(second.id, 4);
    EXPECT_EQ(second.state, 0) << "a defeat kind alone makes an entry";
    EXPECT_FALSE(second.involved);

    const defeat_entry_t& third = act->defeats[2];
    EXPECT_EQ(third.id, 9);
    // Unit 9 is no subject, so there is no snapshot to point at; the record id, sides, cell and
    // cause are taken from the crash record instead.
    EXPECT_EQ(third.snapshot, nullptr);
    EXPECT_EQ(third.record_id, 709);
    EXPECT_EQ(third.sides, 0x100u);
    EXPECT_EQ(third.to_cell, (cell_rect{9, 1, 10, 2}));
    EXPECT_EQ(third.cause, 2);
    EXPECT_EQ(third.defeat_kind, 0);
    EXPECT_TRUE(third.involved);

    const defeat_entry_t& last = act->defeats[3];
    EXPECT_EQ(last.id, 0x20000001);
    // The user's entry comes last and points at the act's own member, with the killer shared from
    // it.
    EXPECT_EQ(last.snapshot, &act->user);
    EXPECT_EQ(last.killer, act->user.killer);
    EXPECT_FALSE(last.involved);
}

TEST_F(ActSnapshotsDefeats, APusherThatFallsIsInvolvedAndAFallenUserIsNotEnteredTwice) {
    const auto user_unit = Unit(0x20000001, 0, 1);
    auto act = Act(*user_unit, skill_with(1));
    act->subjects.emplace_back(*user_unit);
    act->subjects[0].id = 6;
    act->subjects[0].state = 1;
    act->subjects[0].pile = std::make_shared<pileup_t>(*user_unit);
    // The pushed unit is the user itself, with a falling state. It would make an entry like unit 9
    // in the test before, were the user not entered from its own snapshot.
    act->subjects[0].pile->knockback = pushed(0x20000001, 1);  // drove into the user
    act->user.state = 1;
    act->build_defeats();
    // One entry for the subject and one for the user, although the user is named both by the
    // pile-up and by its own state.
    ASSERT_EQ(act->defeats.size(), 2u);
    EXPECT_EQ(act->defeats[0].id, 6);
    EXPECT_TRUE(act->defeats[0].involved) << "it has a pile-up chain";
    EXPECT_EQ(act->defeats[1].id, 0x20000001);
    EXPECT_EQ(act->defeats[1].snapshot, &act->user) << "the user's own entry, last";
}

TEST_F(ActSnapshotsDefeats, NobodyFallingMakesNoEntries) {
    const auto user_unit = Unit(0x20000001, 0, 1);
    auto act = Act(*user_unit, skill_with(1));
    act->subjects.emplace_back(*user_unit);
    // Unit 7 was driven back but its state is 0, so it did not fall. Being pushed is not enough
    // for an entry, and the subject and the user keep state 0 too.
    act->subjects[0].knockback = pushed(7, 0);
    act->build_defeats();
    EXPECT_TRUE(act->defeats.empty());
}

}  // namespace act_snapshots_records
}  // namespace act_testing
