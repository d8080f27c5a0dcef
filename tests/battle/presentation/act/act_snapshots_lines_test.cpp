// Timed object suborders and log lines of an act: the two line
// constructors and the pushers, and each family performed at its moment on
// the kit (steps of 0.125 s, the clock counting the current step; a
// moment's wait ends in the step that reaches its time, at least the first,
// and its nodes start in that step). Every act
// here has start 0.25, impact 0.5, follow 1.25, result 1.5, finish 1.75 and
// all_end 2.0.

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "act_snapshots_fixture.h"
#include "battle/presentation/act/timed_suborders.h"

namespace act_testing {
namespace act_snapshots_lines {

using strings = std::vector<std::string>;
using text_t = log_text_t;

// Checks log lines, discards, shows and hides from their creation to the step in which they run.
// The fixture builds one act with serial 41, the tests fill its suborder list, and each suborder
// is then performed with the same two wait holders and timing table. Performing queues the work;
// it runs later, as the harness is stepped, so checks made between the two see it still waiting.
// What ran is read back from the recorder's "t=" lines, filtered by operation name.
constexpr double kDt = 0.125;

// These times are whole multiples of the 0.125 step and exact in binary, so a moment falls on a
// step without rounding: impact 0.5 is step 4, follow 1.25 is step 10.
timing_t line_timing() {
    timing_t t;
    t.start = 0.25;
    t.impact = 0.5;
    t.follow = 1.25;
    t.result = 1.5;
    t.finish = 1.75;
    t.all_end = 2.0;
    return t;
}

// A text may have no block at all; the null check makes that a count of 0.
std::int32_t refs(const text_t& text) {
    return text.block() != nullptr ? text.block()->refs.load() : 0;
}

class ActSnapshotsLines : public ActSnapshotFixture {
protected:
    // The unit comes first because the act takes its snapshot from it. The base constructor has
    // already set the counter to 41, so the act and the lines pushed later carry that number.
    ActSnapshotsLines() {
        user_ = Unit(1, 0, 1);
        act_ = Act(*user_, skill_with(1));
    }

    // Performs every suborder of the act in list order on the act's two
    // holders, then runs `steps` steps.
    void Perform(int steps) {
        // Holders() replaces both timelines on each call, so it is called once here and its result
        // shared by the whole list.
        const wait_holders_t holders = Holders();
        for (const suborder_ptr& sub : act_->suborders)
            sub->perform(F(), holders, &timing_);
        for (int k = 0; k < steps; ++k)
            H().step(kDt);
    }
    // The started lines of `op` (its "end" lines left out).
    strings Ran(const std::string& op) {
        // The space before the name and the bracket after it make the match exact: a name that
        // merely contains op is not taken.
        strings out;
        for (const std::string& line : Lines("t="))
            if (line.find(" " + op + "(") != std::string::npos &&
                line.find(" end ") == std::string::npos)
                out.push_back(line);
        return out;
    }

    // The suborders receive the address of this table, so it is a member that outlives the call to
    // Perform.
    timing_t timing_ = line_timing();
    std::shared_ptr<battle_kit::test_unit_t> user_;
    // Owns the suborders; the raw pointers the pushers return are good for as long as this act
    // keeps its list.
    std::unique_ptr<action_t> act_;
};

// ---------------------------------------------------------------- constructors

TEST_F(ActSnapshotsLines, AMovedTextEmptiesItsSourceAndASharedOneRaisesItsCount) {
    text_t moved(u"moved");
    // Noted before the move, as the source no longer has it afterwards. The same address in the
    // line proves that the characters were not copied.
    const auto* block = moved.block();
    show_log_t<4>* a = act_->add_show_log4_moved(std::move(moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(a->text.block(), block) << "taken over, not copied";
    EXPECT_EQ(refs(a->text), 1);

    const text_t shared(u"shared");
    show_log_t<4>* b = act_->add_show_log4(shared);
    EXPECT_EQ(shared.view(), std::u16string_view(u"shared"));
    EXPECT_EQ(b->text.block(), shared.block());
    // One count for the local text and one for the line; both point at the same block.
    EXPECT_EQ(refs(shared), 2);
    EXPECT_FALSE(b->suppress) << "the pushers pass an empty flag";
    EXPECT_TRUE(b->log_owner.expired());
}

TEST_F(ActSnapshotsLines, AnEmptyTextStillMakesALine) {
    show_log_t<3>* line = act_->add_show_log3(text_t());
    ASSERT_EQ(act_->suborders.size(), 1u);
    EXPECT_EQ(act_->suborders[0].get(), line);
    EXPECT_TRUE(line->text.empty());
    // Eight steps reach t = 1.0, well past impact at 0.5. The recorded arguments are the suppress
    // flag, the serial, the text and the log owner.
    Perform(8);
    EXPECT_EQ(Ran("log_unless"), (strings{"t=0.5 log_unless(null, 41, \"\", gone)"}));
}

TEST_F(ActSnapshotsLines, ALineBuiltAfterTheCounterMovedCarriesTheNewValue) {
    EXPECT_EQ(act_->serial, 41u);
    globals_.kept.act_serial = 42;
    show_log_t<8>* line = act_->add_show_log8(text_t(u"later"));
    EXPECT_EQ(line->serial, 42u);
    EXPECT_EQ(act_->serial, 41u) << "the act keeps its own stamp";

    // The constructor stamps the value it finds; the suppress flag moves in.
    auto flag = std::make_shared<const bool>(true);
    // Made on its own and never added to the act. Moving a shared_ptr leaves the source empty,
    // which the check on flag below relies on.
    const show_log_t<2> made(text_t(u"two"), std::move(flag), &globals_);
    EXPECT_EQ(made.serial, 42u);
    EXPECT_EQ(made.moment, 2);
    EXPECT_FALSE(flag);
    ASSERT_TRUE(made.suppress);
    EXPECT_TRUE(*made.suppress);
    EXPECT_EQ(show_log_t<5>(text_t(u"x"), nullptr, nullptr).serial, 0u)
        << "no kept values, serial 0";
}

TEST_F(ActSnapshotsLines, EveryPusherAppendsOneLineOfItsMoment) {
    text_t t(u"t");
    // Elements of a braced list are evaluated from left to right, so the pushes happen in the
    // order written here. The index comparison in the loop depends on that.
    const std::vector<std::pair<suborder_t*, std::int32_t>> pushed = {
        {act_->add_show_log0(text_t(u"0")), 0},
        {act_->add_show_log1_moved(text_t(u"1")), 1},
        {act_->add_show_log3(t), 3},
        {act_->add_show_log3_moved(text_t(u"3")), 3},
        {act_->add_show_log4(t), 4},
        {act_->add_show_log4_moved(text_t(u"4")), 4},
        {act_->add_show_log5_moved(text_t(u"5")), 5},
        {act_->add_show_log6_moved(text_t(u"6")), 6},
        {act_->add_show_log7_moved(text_t(u"7")), 7},
        {act_->add_show_log8(t), 8},
        {act_->add_show_log8_moved(text_t(u"8")), 8},
    };
    ASSERT_EQ(act_->suborders.size(), pushed.size());
    for (std::size_t k = 0; k < pushed.size(); ++k) {
        EXPECT_EQ(act_->suborders[k].get(), pushed[k].first) << k;
        // The cast succeeds for lines of every moment pushed here, so one pointer type is enough
        // to read moment and serial from them all.
        const auto* line = dynamic_cast<const show_log_t<0>*>(pushed[k].first);
        ASSERT_NE(line, nullptr) << k;
        EXPECT_EQ(line->moment, pushed[k].second) << k;
        EXPECT_EQ(line->serial, 41u) << k;
    }
    // The local t holds one count and the pushes to moments 3, 4 and 8 add one each: 1 + 3 = 4.
    // The moved texts have blocks of their own.
    EXPECT_EQ(refs(t), 4) << "three shared lines";

    // Hands ownership to the caller, so the act's list must still have the length it had before.
    const std::unique_ptr<show_log_t<0>> alone = make_show_log0(text_t(u"alone"), &globals_);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->moment, 0);
    EXPECT_EQ(act_->suborders.size(), pushed.size()) << "made, not appended";
}

// ---------------------------------------------------------------- lines shown

TEST_F(ActSnapshotsLines, LinesShowAtTheirMomentsAndOneMomentKeepsListOrder) {
    // Pushed out of time order, so the sorted result can come from the waits alone; the two lines
    // of moment 4 show that equal times keep list order.
    act_->add_show_log8(text_t(u"end"));
    act_->add_show_log4_moved(text_t(u"first"));
    act_->add_show_log1_moved(text_t(u"start"));
    act_->add_show_log4(text_t(u"second"));
    act_->add_show_log0(text_t(u"zero"));
    // 24 steps end at t = 3.0, past the last line at 2.125.
    Perform(24);
    // 0: a wait of 0.0 still takes one step, 0.125; 8: all_end + 1/30 =
    // 2.0333, rounded up to the step 2.125.
    EXPECT_EQ(Ran("log_unless"), (strings{
                                     "t=0.125 log_unless(null, 41, \"zero\", gone)",
                                     "t=0.25 log_unless(null, 41, \"start\", gone)",
                                     "t=1.25 log_unless(null, 41, \"first\", gone)",
                                     "t=1.25 log_unless(null, 41, \"second\", gone)",
                                     "t=2.125 log_unless(null, 41, \"end\", gone)",
                                 }));
}

// ---------------------------------------------------------------- discards

TEST_F(ActSnapshotsLines, ADiscardKeepsItsObjectUntilItsMoment) {
    auto at_impact = std::make_shared<int>(3);
    auto at_zero = std::make_shared<int>(0);
    std::weak_ptr<int> impact_watch = at_impact;
    std::weak_ptr<int> zero_watch = at_zero;
    // Moving the pointer in leaves the suborder as the sole owner, so the weak watch expires
    // exactly when the act's side lets go.
    act_->suborders.push_back(std::make_unique<discard_object_t<3>>(std::move(at_impact)));
    act_->suborders.push_back(std::make_unique<discard_object_t<0>>(std::move(at_zero)));
    act_->suborders.push_back(std::make_unique<discard_object_t<7>>(nullptr));
    // Perform is not used here, because the test has to look at the suborders after they are
    // performed and before the first step.
    const wait_holders_t holders = Holders();
    for (const suborder_ptr& sub : act_->suborders)
        sub->perform(F(), holders, &timing_);
    // The suborder gives its pointer away as soon as it is performed, long before its moment. The
    // object lives on, as the next check shows, so performing the same suborder again would have
    // nothing left to discard.
    EXPECT_FALSE(static_cast<discard_object_t<0>&>(*act_->suborders[0]).object)
        << "given to the node";
    EXPECT_FALSE(impact_watch.expired());
    H().step(kDt);  // step 1 (t = 0.125): the wait of 0.0 ends, moment 0 runs
    EXPECT_TRUE(zero_watch.expired());
    EXPECT_FALSE(impact_watch.expired());
    H().steps(2, kDt);  // 0.25, 0.375
    EXPECT_FALSE(impact_watch.expired());
    H().step(kDt);  // step 4 (t = 0.5): impact
    EXPECT_TRUE(impact_watch.expired());
    // 20 more steps go from 0.5 to 3.0, so the null object's turn at 2.0 is passed as well.
    H().steps(20, kDt);  // the empty one runs at all_end and releases nothing
}

TEST_F(ActSnapshotsLines, SeveralObjectsGoTogetherAtFollow) {
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    std::weak_ptr<int> wa = a;
    std::weak_ptr<int> wb = b;
    // The list's temporaries are gone at the end of this statement and the locals are emptied by
    // the moves, so the suborder alone keeps both objects alive.
    act_->suborders.push_back(std::make_unique<discard_objects_t<4>>(
        std::vector<std::shared_ptr<void>>{std::move(a), std::move(b)}));
    // Nine steps stop one short of follow, so the next single step pins the release to t = 1.25.
    Perform(9);  // up to t = 1.125
    EXPECT_FALSE(wa.expired());
    EXPECT_FALSE(wb.expired());
    EXPECT_EQ(Ran("clear_nodes"), strings{});
    H().step(kDt);  // step 10 (t = 1.25): follow
    EXPECT_TRUE(wa.expired());
    EXPECT_TRUE(wb.expired());
    EXPECT_EQ(Ran("clear_nodes"), (strings{"t=1.25 clear_nodes([live, live])"}));
}

// ---------------------------------------------------------------- shows and hides

TEST_F(ActSnapshotsLines, HidesAtAllEndEachWithItsOwnFadeAndExpiredTokensPushNothing) {
    // Held in locals for the whole test; the third token is a temporary that dies within its own
    // statement, so its entry is already expired when the suborder is performed and unit 3 has no
    // call.
    auto first = std::make_shared<std::int32_t>(0);
    auto second = std::make_shared<std::int32_t>(0);
    auto hides = std::make_unique<hides_so<7>>();
    hides->entries.emplace_back(2, 0.5, first);
    hides->entries.emplace_back(3, 0.25, std::make_shared<std::int32_t>(0));  // expired
    hides->entries.emplace_back(4, 1.5, second);
    hides->mode = 2;
    // A set flag reads "at once" in the recorded call: hold_in is the third argument, and
    // hold_out, left false, is the fourth.
    hides->hold_in = true;
    // Moving the unique_ptr into the list does not move the object, so this pointer stays good
    // while the act owns it.
    auto* raw = hides.get();
    act_->suborders.push_back(std::move(hides));
    Perform(20);
    // The locals still hold two of the tokens, so an expired handle here means the suborder
    // emptied the handle itself, not that the token died.
    for (const auto& entry : raw->entries)
        EXPECT_TRUE(std::get<2>(entry).expired()) << "every handle is emptied";
    EXPECT_EQ(Ran("hide_actor"), (strings{
                                     "t=2 hide_actor(2, live, at once, not at once, 2, 0.5)",
                                     "t=2 hide_actor(4, live, at once, not at once, 2, 1.5)",
                                 }));
}

TEST_F(ActSnapshotsLines, ShowsAtImpactTogether) {
    auto token = std::make_shared<std::int32_t>(0);
    auto shows = std::make_unique<shows_so<3>>();
    shows->entries.emplace_back(5, token);
    shows->entries.emplace_back(6, token);
    // Has no token, so no call for unit 7 appears below.
    shows->entries.emplace_back(7, std::weak_ptr<std::int32_t>());
    shows->hold_out = true;
    act_->suborders.push_back(std::move(shows));
    act_->suborders.push_back(std::make_unique<hides_so<5>>());  // no entries, no nodes
    // Twelve steps end at t = 1.5, past impact at 0.5.
    Perform(12);
    EXPECT_EQ(Ran("show_actor"), (strings{
                                     "t=0.5 show_actor(5, live, not at once, at once, 0)",
                                     "t=0.5 show_actor(6, live, not at once, at once, 0)",
                                 }));
    EXPECT_EQ(Ran("hide_actor"), strings{});
}

}  // namespace act_snapshots_lines
}  // namespace act_testing
