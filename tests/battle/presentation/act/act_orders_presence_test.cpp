// Presence orders: discards, shows and hides, removal, entry, immediate
// moves, the end of a hug and the mirror. Bodies run after a reference node
// ("after") that starts in the step after the body ran; expected times are
// counted from it. The kit's fade requests (hide_actor) last 0.5 s before
// their node ends; its subside lasts 1 / speed seconds.

#include <cfloat>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "act_orders_fixture.h"
#include "base/driver/advancer.h"
#include "battle/presentation/act/move.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/stage.h"
#include "core/core.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace act_testing {
namespace act_orders_presence {

using strings = std::vector<std::string>;

// Calls the bodies of presence orders directly and checks which operations they build, when those
// start and what the body answers in `out`. A test usually makes an order, pushes the reference
// node, calls the body, reads the built calls and then steps the clock. Built calls are in the
// trace as soon as the body returns, but start and end times exist only after stepping, so they
// must be read after Run or ExpiryOf. Loops over several cases call Restart first, so that a case
// does not read the trace of the one before. Entries that need a real actor run on a battle system
// with its own recorder.
class ActOrdersPresence : public ActOrdersFixture {
protected:
    // The time of the mark `label`.
    double MarkTime(const std::string& label) {
        // A mark is found by the end of its start line. The space before the label keeps "after"
        // from matching a longer word with that ending, and the size test keeps the unsigned
        // subtraction from wrapping on a line shorter than the label.
        for (const std::string& line : H().recorder().lines)
            if (line.rfind("t=", 0) == 0 && line.size() > label.size() &&
                line.compare(line.size() - label.size() - 1, std::string::npos, " " + label) == 0)
                return TimeOf(line);
        // Nothing stops the test here: a mark that never started gives -1, and the caller's time
        // comparison is left to fail on it.
        return -1.0;
    }
};

// ---------------------------------------------------------------- discards

TEST_F(ActOrdersPresence, ADiscardReleasesItsTokensAfterItsDelay) {
    // delay 0.0 is the plain discard: the release runs with `after`; 0.5
    // runs it 0.5 s later. The order's own copies go with the order.
    struct row_t {
        bool waited;
        // Used only when `waited` is set, since the plain discard takes no delay.
        double delay;
        double expected;
    };
    // The middle row shows that a waited discard with delay 0.0 behaves like the plain one.
    for (const row_t row : {row_t{false, 0.0, 0.0}, row_t{true, 0.0, 0.0}, row_t{true, 0.5, 0.5}}) {
        Restart();
        auto token = std::make_shared<std::int32_t>(0);
        // A weak pointer, so that watching the token does not keep it alive.
        const std::weak_ptr<const void> watched = token;
        std::unique_ptr<discard_t> order =
            row.waited
                ? std::make_unique<waited_discard_t>(
                      1, 0, std::vector<std::shared_ptr<void>>{token}, row.delay)
                : std::make_unique<discard_t>(1, 0, std::vector<std::shared_ptr<void>>{token});
        // The test's own copy has to go, or the token could not expire however the order behaves.
        token.reset();
        EXPECT_TRUE(order->is_enabled());
        const push_ptr after = After();
        push_ptr out;
        order->body(out, F(), after);
        EXPECT_NE(out, after) << "the release is the result";
        // Dropped before the wait, so that only what the body put into its node still holds the
        // token. With the order alive, its own copies would keep the token and ExpiryOf would run
        // into its limit and give -1.
        order.reset();
        // Steps the clock itself, which also starts the `after` mark; that is why MarkTime can be
        // read just below without a Run.
        const double released = ExpiryOf(watched);
        ASSERT_GE(released, 0.0);
        EXPECT_NEAR(released - MarkTime("after"), row.expected, kSlack)
            << "waited " << row.waited << " delay " << row.delay;
        EXPECT_EQ(Started("clear_nodes").size(), 1u);
    }
}

TEST_F(ActOrdersPresence, AnEmptyDiscardLeavesNoNodeAndNoRecord) {
    auto order = std::make_shared<waited_discard_t>(1, 0);
    EXPECT_FALSE(order->is_enabled());
    const std::size_t before = H().recorder().lines.size();
    perform_orders(F(), order_list_t{order});
    Run(0.1);
    EXPECT_EQ(H().recorder().lines.size(), before);
    // The flag is still set after the pass, so perform_orders went past the disabled order instead
    // of counting it as performed.
    EXPECT_TRUE(order->unperformed);
}

// ---------------------------------------------------------------- shows and hides

TEST_F(ActOrdersPresence, HideAndShowAskForTheirFadesAndPassAfterOn) {
    auto token = std::make_shared<std::int32_t>(0);
    hide_t hide(4, 0);
    hide.token = token;
    hide.unit = 4;
    // The fade mode is left at its default, which is the 2 expected in front of this level in the
    // built call.
    hide.level = 0.25;
    hide.first_flag = true;
    show_t show(4, 0);
    show.token = token;
    show.unit = 4;
    const push_ptr after = After();
    push_ptr out;
    hide.body(out, F(), after);
    EXPECT_EQ(out, after);
    show.body(out, F(), after);
    EXPECT_EQ(out, after);
    const strings hides = Built("hide_actor");
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_NE(hides[0].find("hide_actor(4, live,"), std::string::npos) << hides[0];
    EXPECT_NE(hides[0].find(", 2, 0.25)"), std::string::npos) << "mode 2, level" << hides[0];
    const strings shows = Built("show_actor");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_NE(shows[0].find(", 1)"), std::string::npos) << "mode 1: " << shows[0];
    // Long enough for both requests to start. Their 0.5 s fades are still running then, which does
    // not matter as only the start times are read.
    Run(0.1);
    EXPECT_NEAR(StartOf("hide_actor"), MarkTime("after"), kSlack);
    EXPECT_NEAR(StartOf("show_actor"), MarkTime("after"), kSlack);
}

TEST_F(ActOrdersPresence, HidesFadeOnlyTheLiveEntriesAllAtOnce) {
    auto live_a = std::make_shared<std::int32_t>(0);
    auto live_b = std::make_shared<std::int32_t>(0);
    // The only owner dies with the inner block, so this is a token that once lived and has
    // expired, not one that was never set.
    std::weak_ptr<std::int32_t> gone;
    {
        auto expired = std::make_shared<std::int32_t>(0);
        gone = expired;
    }
    hides_t order(0, 0);
    order.flag = true;
    // The expired entry stands between two live ones, so the test also shows that skipping it does
    // not end the walk over the entries.
    order.entries = {{live_a, 0.5, 5}, {gone, 0.0, 6}, {live_b, 0.0, 7}};
    const push_ptr after = After();
    push_ptr out;
    order.body(out, F(), after);
    EXPECT_EQ(out, after);
    const strings built = Built("hide_actor");
    ASSERT_EQ(built.size(), 2u);
    EXPECT_NE(built[0].find("hide_actor(5, live,"), std::string::npos) << built[0];
    EXPECT_NE(built[0].find(", -1, 0.5)"), std::string::npos) << built[0];
    EXPECT_NE(built[1].find("hide_actor(7, live,"), std::string::npos) << built[1];
    Run(0.1);
    // Compared without slack, because both requests chain after the same node and so begin in the
    // same step.
    EXPECT_EQ(StartOf("hide_actor", 0), StartOf("hide_actor", 1)) << "they start together";
}

TEST_F(ActOrdersPresence, HidesWithOnlyExpiredEntriesPushNothing) {
    std::weak_ptr<std::int32_t> gone;
    {
        auto expired = std::make_shared<std::int32_t>(0);
        gone = expired;
    }
    hides_t order(0, 0);
    order.entries = {{gone, 0.0, 6}, {gone, 1.0, 7}};
    const push_ptr after = After();
    // Counted after the reference node was pushed, so that only lines added by the body could
    // change the number.
    const std::size_t before = H().recorder().lines.size();
    push_ptr out;
    order.body(out, F(), after);
    // Even with nothing pushed the body must answer `after`, so that whatever comes next still has
    // a node to chain on.
    EXPECT_EQ(out, after);
    EXPECT_EQ(H().recorder().lines.size(), before);
}

// ---------------------------------------------------------------- removal

TEST_F(ActOrdersPresence, ARemovalErasesAtOnceOrAfterItsFade) {
    // 0.0: erase with `after`. 0.4: the fade request (the kit's request
    // node ends 0.5 s after it starts), then 0.4 s, then the erase.
    for (const double fade : {0.0, 0.4}) {
        Restart();
        del_unit_actor_t order(0, 0, 9, fade);
        const push_ptr after = After();
        push_ptr out;
        order.body(out, F(), after);
        EXPECT_EQ(out, after);
        // Covers the longer case: about 0.5 s for the fade request and 0.4 s for the wait put the
        // erase near 0.9 s after the mark.
        Run(1.5);
        const double erased = StartOf("erase_actor");
        ASSERT_GE(erased, 0.0) << fade;
        if (fade == 0.0) {
            EXPECT_TRUE(Built("hide_actor").empty());
            EXPECT_NEAR(erased, MarkTime("after"), kSlack);
        } else {
            const strings hides = Built("hide_actor");
            ASSERT_EQ(hides.size(), 1u);
            EXPECT_NE(hides[0].find(", -1, 0)"), std::string::npos) << hides[0];
            EXPECT_NEAR(StartOf("hide_actor"), MarkTime("after"), kSlack);
            // Measured from the end of the fade request, not from the mark, so that only the 0.4 s
            // wait is tested and not the length of the kit's request.
            EXPECT_NEAR(erased - EndOf("hide_actor"), 0.4, kSlack);
        }
    }
}

TEST_F(ActOrdersPresence, AFadedRemovalDropsItsTokenOnlyAfterTheErase) {
    del_unit_actor_t order(0, 0, 9, 0.4);
    const push_ptr after = After();
    push_ptr out;
    order.body(out, F(), after);
    // The completion token is already recorded when the body returns, before any step. Stopping
    // here protects the index on the next line.
    ASSERT_EQ(H().recorder().fade_completions.size(), 1u);
    const std::weak_ptr<const void> token = H().recorder().fade_completions[0];
    EXPECT_FALSE(token.expired()) << "the last node holds it";
    // Has to come before StartOf, because stepping until the token expires is what makes the erase
    // run at all.
    const double dropped = ExpiryOf(token);
    const double erased = StartOf("erase_actor");
    ASSERT_GE(erased, 0.0);
    // Together with the next check this bounds the drop from both sides: never before the erase
    // starts, and at most the slack after it.
    EXPECT_GE(dropped, erased);
    EXPECT_NEAR(dropped, erased, kSlack);
}

TEST_F(ActOrdersPresence, HidesFadeUnderTheEntriesOwnTokens) {
    auto live = std::make_shared<std::int32_t>(0);
    hides_t order(0, 0);
    order.entries = {{live, 0.5, 5}};
    const push_ptr after = After();
    push_ptr out;
    order.body(out, F(), after);
    ASSERT_EQ(H().recorder().fade_completions.size(), 1u);
    // Neither side ordering before the other means that both pointers share one control block.
    // This compares the owners without locking the weak pointer.
    EXPECT_FALSE(H().recorder().fade_completions[0].owner_before(live) ||
                 live.owner_before(H().recorder().fade_completions[0]))
        << "the entry's token itself";
    // The order is still in scope here, so the token expiring shows that its entry, too, holds the
    // token only weakly.
    live.reset();
    EXPECT_TRUE(H().recorder().fade_completions[0].expired()) << "no node keeps it alive";
}

TEST_F(ActOrdersPresence, ARemovalWithANegativeOrNaNFadeTimeErasesAtOnce) {
    // Only a fade time above 0.0 fades first.
    for (const double fade : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        Restart();
        del_unit_actor_t order(0, 0, 9, fade);
        const push_ptr after = After();
        push_ptr out;
        order.body(out, F(), after);
        Run(0.1);
        EXPECT_TRUE(Built("hide_actor").empty());
        EXPECT_NEAR(StartOf("erase_actor"), MarkTime("after"), kSlack) << fade;
    }
}

// ---------------------------------------------------------------- entry

TEST_F(ActOrdersPresence, AnEntryDropsInSettlesAndPlaysItsEffect) {
    // Not a battle system's facade: no actor is made, the appearance steps
    // are pushed all the same. Lift and settling with `after`, effect 41
    // once the 1.0 s settling ended.
    tavrin::info::unitinf_t row = battle_kit::unit_row({.id = 100, .size = 1});
    auto unit = battle_kit::make_test_unit(&row, 12);
    // Set before the order is made, because the order records the cell (3, 4) and the facing 2 in
    // its constructor.
    unit->footprint = {3, 4, 4, 5};
    unit->dir = 2;
    add_unit_actor_t order(12, 0, unit, 1);
    EXPECT_EQ(order.cell_x, 3);
    EXPECT_EQ(order.cell_y, 4);
    EXPECT_EQ(order.direction, 2);
    // Moves the unit away after the recording, so that the checks below can tell the recorded
    // place from the present one.
    unit->footprint = {6, 6, 7, 7};
    unit->dir = 5;
    const push_ptr after = After();
    push_ptr out;
    order.body(out, F(), after);
    EXPECT_EQ(out, after);
    EXPECT_TRUE(Built("create_actor").empty());
    EXPECT_EQ(Built("actor_height"), (strings{"actor_height(12, 10)"}));
    EXPECT_EQ(Built("subside"), (strings{"subside(12, 1)"}));
    ASSERT_EQ(Built("play_singly").size(), 1u);
    // Only the beginning of the call is compared. The area [3, 4, 4, 5) is the recorded cell (3,
    // 4) extended by the unit's size of 1, not the present footprint at (6, 6).
    EXPECT_EQ(
        Built("play_singly")[0].rfind("play_singly(41, [3, 4, 4, 5), [12], [[3, 4, 4, 5)])", 0), 0u)
        << "at the recorded place: " << Built("play_singly")[0];
    Run(1.5);
    EXPECT_NEAR(StartOf("actor_height"), MarkTime("after"), kSlack);
    // The subside was built with speed 1, so it lasts 1 / 1 = 1.0 s, and the effect may start only
    // after that.
    EXPECT_NEAR(StartOf("play_singly") - MarkTime("after"), 1.0, kSlack);
    EXPECT_EQ(unit->footprint, (tavrin::h_rect_t<std::int32_t>{6, 6, 7, 7}));
    EXPECT_EQ(unit->dir, 5);
}

TEST_F(ActOrdersPresence, AnEntryOfAGoneUnitAddsNothing) {
    tavrin::info::unitinf_t row = battle_kit::unit_row({.id = 100, .size = 1});
    auto unit = battle_kit::make_test_unit(&row, 12);
    add_unit_actor_t order(12, 0, unit, 1);
    // Drops the test's reference after the order was made; the order does not keep the unit alive,
    // so its body finds none.
    unit.reset();
    const push_ptr after = After();
    const std::size_t before = H().recorder().lines.size();
    push_ptr out;
    order.body(out, F(), after);
    EXPECT_EQ(out, after);
    EXPECT_EQ(H().recorder().lines.size(), before);
}

TEST_F(ActOrdersPresence, TheRecordedPlaceIsLentAndGivenBackEvenWhenTheOperationThrows) {
    tavrin::info::unitinf_t row = battle_kit::unit_row({.id = 100, .size = 2});
    auto unit = battle_kit::make_test_unit(&row, 12);
    unit->footprint = {1, 1, 3, 3};
    unit->dir = 4;
    base_add_unit_actor_t place(unit);
    // Overrides what the constructor took from the unit, so that the recorded place differs from
    // the footprint in both cell and facing.
    place.cell_x = 5;
    place.cell_y = 6;
    place.direction = 7;
    tavrin::h_rect_t<std::int32_t> seen{};
    std::int32_t seen_dir = -1;
    // The exception thrown inside must not leave at_recorded_place; what matters is that the
    // unit's place is put back all the same.
    EXPECT_NO_THROW(place.at_recorded_place([&](tavrin::battle::unit::unit_t& u) {
        seen = u.footprint;
        seen_dir = u.dir;
        u.size = 3;  // the size is read again on the way back
        u.dir = 0;
        throw std::runtime_error("creation failed");
    }));
    // The lent footprint is built from the recorded cell and the size at that moment, 2: from (5,
    // 6) to (5 + 2, 6 + 2) = (7, 8).
    EXPECT_EQ(seen, (tavrin::h_rect_t<std::int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(seen_dir, 7);
    // On the way back the old corner (1, 1) is combined with the new size 3, which gives (4, 4) as
    // the far corner and not the former (3, 3).
    EXPECT_EQ(unit->footprint, (tavrin::h_rect_t<std::int32_t>{1, 1, 4, 4}));
    EXPECT_EQ(unit->dir, 4);

    unit.reset();
    bool ran = false;
    place.at_recorded_place([&](tavrin::battle::unit::unit_t&) { ran = true; });
    EXPECT_FALSE(ran) << "a gone unit runs nothing";
}

// On a battle system's own facade the actor is made first, from the unit
// as it stood when the order was made.
class ActOrdersEntryOnSystem : public ActOrdersOnSystem {};

TEST_F(ActOrdersEntryOnSystem, TheActorIsMadeAtTheRecordedPlaceBeforeTheLift) {
    tavrin::battle::unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000031;
    init.record = &row_;
    init.x = 2;
    init.y = 3;
    init.dir = 6;
    auto unit = battle_kit::make_test_unit(init);
    ASSERT_TRUE(system_->add_unit(unit));
    add_unit_actor_t order(static_cast<std::int32_t>(unit->serial), 0, unit, 1);
    // From here on the unit stands elsewhere than when the order was made, so an actor at (2, 3)
    // with facing 6 can only come from the recorded values.
    unit->footprint = {4, 4, 5, 5};
    unit->dir = 1;

    tavrin::Interface::interface_t& facade = *system_->interface_view;
    const std::size_t from = rig_.kit.recorder.lines.size();
    // This fixture does not have the Mark helper, so a wait of zero seconds serves as the node to
    // chain on.
    const push_ptr after = facade.container()->push(facade.wait_time(0.0));
    push_ptr out;
    order.body(out, facade, after);
    EXPECT_EQ(out, after);
    // The unit is back at its present place as soon as the body returns, before any step runs. The
    // creation that runs later must therefore already carry the recorded cell and facing.
    EXPECT_EQ(unit->footprint, (tavrin::h_rect_t<std::int32_t>{4, 4, 5, 5}));
    EXPECT_EQ(unit->dir, 1);
    // Eight frames of 1/64 s make 0.125 s, enough for the creation and the lift to start.
    Step(8);

    // Copies only the lines written since `from`, so earlier lines from adding the unit cannot
    // match. The indexes returned by `find` count within this copy.
    std::vector<std::string> lines(rig_.kit.recorder.lines.begin() + static_cast<long>(from),
                                   rig_.kit.recorder.lines.end());
    // The first line that begins with `head` and holds `text`.
    const auto find = [&](const std::string& head, const std::string& text) {
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k].rfind(head, 0) == 0 && lines[k].find(text) != std::string::npos)
                return static_cast<long>(k);
        // A long literal, because both returns of the lambda must have the same type for its
        // return type to be deduced.
        return -1L;
    };
    const std::string serial = std::to_string(0x20000031);
    // Lines with "build " tell when a call was built, while the checks further down use the
    // "add_actor(" and "t=" lines, which tell when it ran.
    const long created = find("build ", "create_actor(" + serial + ")");
    const long lifted = find("build ", "actor_height(" + serial + ", 10)");
    ASSERT_GE(created, 0);
    ASSERT_GE(lifted, 0);
    EXPECT_LT(created, lifted) << "the creation is pushed first";
    const long added = find("add_actor(", serial + ", (2, 3), 6");
    EXPECT_GE(added, 0) << "made from the recorded cell and facing";
    // The check also fails when the lift never started, since `find` then gives -1, which is below
    // any index found for the creation.
    EXPECT_LT(added, find("t=", " actor_height(" + serial)) << "and runs before the lift";
}

TEST_F(ActOrdersEntryOnSystem, WithoutTheActorRecordNoActorIsMadeAndTheLiftStillComes) {
    // Without this hook there is no record to create an actor from, which takes away just the
    // creation and leaves the rest of the entry.
    rig_.root.hooks.unit_actor_init.Clear();
    tavrin::battle::unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000032;
    init.record = &row_;
    auto unit = battle_kit::make_test_unit(init);
    ASSERT_TRUE(system_->add_unit(unit));
    add_unit_actor_t order(static_cast<std::int32_t>(unit->serial), 0, unit, 1);
    tavrin::Interface::interface_t& facade = *system_->interface_view;
    const std::size_t from = rig_.kit.recorder.lines.size();
    const push_ptr after = facade.container()->push(facade.wait_time(0.0));
    push_ptr out;
    order.body(out, facade, after);
    std::vector<std::string> built;
    // Keeps only the text before the first bracket, so the list below checks names and order but
    // not arguments. As no step runs in this test, only build lines are expected.
    for (std::size_t k = from; k < rig_.kit.recorder.lines.size(); ++k)
        built.push_back(rig_.kit.recorder.lines[k].substr(0, rig_.kit.recorder.lines[k].find('(')));
    EXPECT_EQ(built, (strings{"build actor_height", "build subside", "build play_singly"}));
}

TEST_F(ActOrdersEntryOnSystem, AFailedCreationLeavesTheUnitWhereItStands) {
    // Clears the hook from the set-up, so that the throwing one below stands alone.
    rig_.root.hooks.unit_actor_init.Clear();
    rig_.root.hooks.unit_actor_init.Set(
        [](tavrin::battle::state_t&, tavrin::battle::unit::unit_t& unit)
            -> std::shared_ptr<tavrin::Interface::unit_actor_init_t> {
            unit.size = 2;  // read again on the way back
            throw std::runtime_error("no actor record");
        });
    tavrin::battle::unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000033;
    init.record = &row_;
    init.x = 1;
    init.y = 1;
    auto unit = battle_kit::make_test_unit(init);
    ASSERT_TRUE(system_->add_unit(unit));
    add_unit_actor_t order(static_cast<std::int32_t>(unit->serial), 0, unit, 1);
    unit->footprint = {4, 5, 5, 6};
    unit->dir = 3;
    tavrin::Interface::interface_t& facade = *system_->interface_view;
    const push_ptr after = facade.container()->push(facade.wait_time(0.0));
    push_ptr out;
    // The failure must stay inside the body, because the orders chained behind this one still need
    // the node it answers.
    EXPECT_NO_THROW(order.body(out, facade, after));
    EXPECT_EQ(out, after);
    // The hook changed the size to 2 before it threw, so the corner (4, 5) comes back with the far
    // corner (4 + 2, 5 + 2) = (6, 7).
    EXPECT_EQ(unit->footprint, (tavrin::h_rect_t<std::int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(unit->dir, 3);
}

// ---------------------------------------------------------------- immediate moves and hugs

TEST_F(ActOrdersPresence, AnImmediateMoveTurnsPlacesAndSettlesForGood) {
    imm_move_t order(3);
    // The constructor is given only a key, so the wait mode 1 comes from the class itself.
    EXPECT_EQ(order.wait_mode, 1);
    order.unit = 3;
    order.cell_x = 4;
    order.cell_y = 5;
    order.direction = 6;
    const push_ptr after = After();
    push_ptr out;
    order.body(out, F(), after);
    EXPECT_EQ(out, after);
    EXPECT_EQ(Built("turn"), (strings{"turn(3, 6, false, false)"}));
    EXPECT_EQ(Built("place_actor"), (strings{"place_actor(3, (4, 5))"}));
    // The kit's subside lasts 1 / speed seconds, so with the largest float as the speed it is over
    // practically at once and the unit does not visibly settle.
    EXPECT_EQ(Built("subside"),
              (strings{"subside(3, " + battle_kit::number_text(3.4028234663852886e+38) + ")"}));
    // Ties the literal used above to FLT_MAX widened to double, so that the expected text is known
    // to stand for that value.
    EXPECT_EQ(3.4028234663852886e+38, static_cast<double>(FLT_MAX));
    Run(0.1);
    EXPECT_LT(IndexOf(" turn(3"), IndexOf(" place_actor(3"));
    EXPECT_LT(IndexOf(" place_actor(3"), IndexOf(" subside(3"));
}

TEST_F(ActOrdersPresence, TheEndOfAHugPlacesTurnsAndAnswersTheEnd) {
    end_hug_t order(2, 0, 2);
    order.cell_x = 1;
    order.cell_y = 2;
    order.direction = 3;
    const push_ptr after = After();
    push_ptr out;
    order.body(out, F(), after);
    EXPECT_NE(out, after);
    // Pushed behind the answered node to show that whatever follows waits until the hug has ended,
    // not just until the reference node.
    out->push(Mark("behind the end"));
    Run(0.1);
    EXPECT_LT(IndexOf(" place_actor(2, (1, 2))"), IndexOf(" turn(2, 3,"));
    EXPECT_LT(IndexOf(" turn(2, 3,"), IndexOf(" end_hug(2)"));
    EXPECT_LT(IndexOf(" end_hug(2)"), IndexOf(" behind the end"));
}

// ---------------------------------------------------------------- mirror

TEST_F(ActOrdersPresence, AMirrorPlaysTogetherAndAnswersItsHalfSecondWait) {
    mirror_t order(5, 0, 5);
    order.rect = {1, 1, 3, 3};
    const push_ptr after = After();
    push_ptr out;
    order.body(out, F(), after);
    // Has to hold before the mark is pushed on `out`; on `after` itself the mark would not measure
    // the mirror's wait.
    ASSERT_NE(out, after);
    out->push(Mark("behind the mirror"));
    Run(1.0);
    EXPECT_NEAR(StartOf("se"), MarkTime("after"), kSlack);
    // Cuts off the "t=<s> " prefix up to the first space, so that the call is compared without its
    // time.
    EXPECT_EQ(Started("se")[0].substr(Started("se")[0].find(' ') + 1), "se(\"ef906\", 1)");
    EXPECT_NEAR(StartOf("play_singly"), MarkTime("after"), kSlack);
    EXPECT_EQ(
        Built("play_singly")[0].rfind("play_singly(46, [1, 1, 3, 3), [5], [[1, 1, 3, 3)])", 0), 0u);
    // The answered node is the 0.5 s wait, so the follower starts half a second after the mark,
    // however long the sound and the effect last.
    EXPECT_NEAR(MarkTime("behind the mirror") - MarkTime("after"), 0.5, kSlack);
}

TEST_F(ActOrdersPresence, AfterAMirrorTheNextMoveChainsInTheSubContainer) {
    // Unit 3 works 0.5 s in the main container. Without the mirror its move
    // waits for that work; after the mirror it starts at once.
    for (const bool mirrored : {false, true}) {
        Restart();
        // Pushed before the orders are performed, so that unit 3 is already busy in the main
        // container when its move is chained.
        F().container()->push(Work(3, 0.5));
        order_list_t orders;
        if (mirrored) {
            // Key 7 and target 3 differ on purpose: the target is the unit whose move follows.
            auto mirror = std::make_shared<mirror_t>(7, 0, 3);
            // Keeps the mirror's wait out of the main container; the move after it is then
            // expected to chain in the sub container.
            mirror->wait_in_main = false;
            orders.push_back(mirror);
        }
        auto move = std::make_shared<move_t>();
        move->unit = 3;
        move->duration = 0.25;
        orders.push_back(move);
        perform_orders(F(), orders);
        Run(1.0);
        const double turned = StartOf("turn");
        ASSERT_GE(turned, 0.0);
        if (mirrored) {
            // 0.25 lies halfway between an immediate start and the 0.5 s at which the main work
            // ends, so the two outcomes cannot be confused.
            EXPECT_LT(turned, 0.25) << "chained in the sub container";
        } else {
            // A wider margin of 4 * 4 / 1024, about 0.016 s, because the move starts behind a
            // longer chain and each link may begin up to one step late.
            EXPECT_NEAR(turned, 0.5, 4 * kSlack) << "gated by the main work";
        }
    }
}

}  // namespace act_orders_presence
}  // namespace act_testing
