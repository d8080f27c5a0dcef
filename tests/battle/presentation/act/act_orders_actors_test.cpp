// Actor suborders of an act at their own moments. Every act here has start
// 0.25, impact 0.5, follow 1.25, finish 1.75 and end 2.0, counted from the
// perform (the moment waits start in the next step). The kit's fade
// requests (hide_actor) last 0.5 s before their node ends.

#include <memory>
#include <string>
#include <vector>

#include "act_orders_fixture.h"
#include "base/driver/advancer.h"
#include "battle/presentation/act/actor_suborders.h"
#include "core/core.h"
#include "tools/battle_kit/recording/call_text.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace act_testing {
namespace act_orders_actors {

using strings = std::vector<std::string>;

class ActOrdersActors : public ActOrdersFixture {
protected:
    // Performs `sub` on fresh holders; the perform's time is t0_.
    void Perform(suborder_t& sub) {
        // Taken before the perform, since the moments count from there. A test that performs its
        // suborders itself has to set this first, or Since measures from a stale time.
        t0_ = H().now();
        sub.perform(F(), Holders(), &timing_);
    }
    double Since(const std::string& op, std::size_t index = 0) {
        // A negative start means the operation never began. It is passed on as -1.0 without
        // subtracting t0_, which lies far from all the moments expected here and so fails the
        // comparison clearly.
        const double t = StartOf(op, index);
        return t < 0.0 ? -1.0 : t - t0_;
    }

    timing_t timing_ = ActTiming();
    double t0_ = 0.0;
};

// ---------------------------------------------------------------- erasing

TEST_F(ActOrdersActors, AnEraseHappensAtItsMomentAtOnceOrAfterItsFade) {
    struct row_t {
        double fade;
        bool late;
        double moment;
    };
    // The rows cover no fade, a fade, the late moment, and a negative fade, which counts as none.
    // In the second row the hide starts at 0.5 and the erase follows 0.5 s later, at about 1.0.
    for (const row_t row : {row_t{0.0, false, 0.5}, row_t{0.5, false, 0.5}, row_t{0.0, true, 1.25},
                            row_t{-1.0, false, 0.5}}) {
        Restart();
        erase_actor_t sub;
        sub.unit = 8;
        sub.fade_time = row.fade;
        sub.late = row.late;
        Perform(sub);
        Run(3.0);
        if (row.fade > 0.0) {
            EXPECT_NEAR(Since("hide_actor"), row.moment, kSlack);
            const strings hides = Built("hide_actor");
            ASSERT_EQ(hides.size(), 1u);
            // The expected text is made by the kit's own formatter, so the search does not depend
            // on how a fade timing is printed.
            EXPECT_NE(hides[0].find(battle_kit::value_text(
                          tavrin::Interface::fade_timing_t::seconds(row.fade))),
                      std::string::npos)
                << "fades over fade_time: " << hides[0];
            // Measured from the end of the hide, not from the perform: the erase has to wait until
            // the fade node is done, or the actor would vanish halfway through.
            EXPECT_NEAR(StartOf("erase_actor") - EndOf("hide_actor"), row.fade, kSlack);

        } else {
            EXPECT_TRUE(Built("hide_actor").empty());
            EXPECT_NEAR(Since("erase_actor"), row.moment, kSlack)
                << "fade " << row.fade << " late " << row.late;
        }
    }
}

TEST_F(ActOrdersActors, AFadedEraseDropsItsTokenOnlyAfterTheErase) {
    erase_actor_t sub;
    sub.unit = 8;
    sub.fade_time = 0.5;
    Perform(sub);
    ASSERT_EQ(H().recorder().fade_completions.size(), 1u);
    // Held weakly, because a strong reference in the test would itself keep the token alive and
    // the drop could never be seen.
    const std::weak_ptr<const void> token = H().recorder().fade_completions[0];
    const double dropped = ExpiryOf(token);
    const double erased = StartOf("erase_actor");
    ASSERT_GE(erased, 0.0);
    // The first check gives the order, the second the distance: the token may go in the step of
    // the erase or just after it, but not earlier, as the fade would then be released with the
    // actor still present.
    EXPECT_GE(dropped, erased);
    EXPECT_NEAR(dropped, erased, kSlack);
}

TEST_F(ActOrdersActors, AKeptTokenLivesWithTheActor) {
    // The token is to be kept by an actor, so unit 2 needs one before the suborder is performed.
    GiveActor(2);
    hide_actor_t sub;
    sub.unit = 2;
    sub.keep_token = true;
    Perform(sub);
    // The hide starts at 0.5 and its fade ends at about 1.0. At 1.5 the request no longer accounts
    // for a living token, so something else must be holding it.
    Run(1.5);
    ASSERT_EQ(H().recorder().fade_completions.size(), 1u);
    EXPECT_FALSE(H().recorder().fade_completions[0].expired()) << "the actor keeps it";
}

TEST_F(ActOrdersActors, ErasingSeveralReleasesTheHeldObjectFirstThenAllAtOnce) {
    for (const int size : {0, 3}) {
        Restart();
        erase_actors_t sub;
        sub.units = {4, 5};
        auto held = std::make_shared<std::int32_t>(0);
        const std::weak_ptr<const void> watched = held;
        // Moved, not copied, so that the suborder has the only share. The weak pointer then tells
        // exactly when the last owner lets go.
        sub.held = std::move(held);
        sub.vanish_size = size;
        Perform(sub);
        EXPECT_EQ(sub.held, nullptr) << "its own reference is given up";
        EXPECT_FALSE(watched.expired()) << "the release node holds it";
        const double released = ExpiryOf(watched);
        EXPECT_NEAR(released - t0_, 0.5, kSlack);
        // The release comes first at the impact. The short run gives the smoke and the erases
        // after it time to start before they are looked up.
        Run(0.1);
        if (size == 0) {
            EXPECT_TRUE(Built("vanish_smoke").empty());
        } else {
            EXPECT_EQ(Built("vanish_smoke"), (strings{"vanish_smoke(4, 3)", "vanish_smoke(5, 3)"}));
            EXPECT_LT(IndexOf(" vanish_smoke(4, 3)"), IndexOf(" erase_actor(4)"));
        }
        EXPECT_NEAR(Since("erase_actor", 0), 0.5, kSlack);
        // Compared exactly, without slack: both erases have to start in the same step.
        EXPECT_EQ(StartOf("erase_actor", 0), StartOf("erase_actor", 1));
    }
}

TEST_F(ActOrdersActors, ALateEraseOfSeveralWaitsForTheFollow) {
    erase_actors_t sub;
    sub.units = {4};
    sub.late = true;
    Perform(sub);
    Run(2.0);
    EXPECT_NEAR(Since("erase_actor"), 1.25, kSlack);
}

// ---------------------------------------------------------------- fades

TEST_F(ActOrdersActors, IgnitionSoundsOnlyWithBothFlags) {
    struct row_t {
        bool first;
        bool second;
        bool sound;
    };
    // One flag alone, either way round, must stay silent, so both single cases are listed beside
    // the case with both. The fade itself is expected in all three.
    for (const row_t row :
         {row_t{true, false, false}, row_t{false, true, false}, row_t{true, true, true}}) {
        Restart();
        ignite_actor_t sub;
        sub.unit = 3;
        sub.first_flag = row.first;
        sub.second_flag = row.second;
        Perform(sub);
        Run(1.5);
        EXPECT_EQ(Built("fade_actor").size(), 1u);
        EXPECT_NEAR(Since("fade_actor"), 0.5, kSlack);
        if (row.sound) {
            ASSERT_EQ(Started("se").size(), 1u);
            EXPECT_NE(Started("se")[0].find("se(\"sb050\", 1)"), std::string::npos);
            // The kit's at-once fade ends with its start.
            EXPECT_NEAR(Since("se"), 0.6, kSlack);
        } else {
            EXPECT_TRUE(Built("se").empty()) << row.first << row.second;
        }
    }
}

TEST_F(ActOrdersActors, AHideKeepsItsTokenWithTheActorWhenAsked) {
    for (const bool keep : {false, true}) {
        Restart();
        auto handle = std::make_shared<std::int32_t>(0);
        hide_actor_t sub;
        sub.unit = 2;
        sub.handle = handle;
        sub.fade_mode = 3;
        sub.keep_token = keep;
        Perform(sub);
        Run(1.0);
        EXPECT_EQ(Built("keep_with_actor").size(), keep ? 1u : 0u);
        ASSERT_EQ(H().recorder().fade_completions.size(), 1u);
        const std::weak_ptr<const void>& under = H().recorder().fade_completions[0];
        // Neither owner ordering before the other means that both share one control block. This
        // compares ownership and not addresses, so it also holds for a token that points elsewhere
        // or has expired.
        const bool same_owner = !under.owner_before(handle) && !handle.owner_before(under);
        EXPECT_EQ(same_owner, !keep) << "with keep_token a token of its own";
        ASSERT_EQ(Started("hide_actor").size(), 1u);
        // The 3 is the fade_mode set above, carried through to the request.
        EXPECT_NE(Started("hide_actor")[0].find(", 3, 0)"), std::string::npos);
        EXPECT_NEAR(Since("hide_actor"), 0.5, kSlack);
        if (keep) {
            // The token has to be with the actor before the hide starts, so the keeping must not
            // trail the request.
            EXPECT_LT(IndexOf(" keep_with_actor(2"), IndexOf(" hide_actor(2"));
        }
    }
}

TEST_F(ActOrdersActors, AModificationSetsTheShapeThenTheFooter) {
    for (const bool at_zero : {false, true}) {
        Restart();
        modify_actor_s sub;
        sub.record.unit = 6;
        sub.record.shape = 140;
        sub.record.size = 2.0f;
        sub.record.footer_text = u"HP";
        sub.record.max_value = 40.0;
        sub.record.value = 25.0;
        sub.at_zero = at_zero;
        Perform(sub);
        Run(1.0);
        EXPECT_NEAR(Since("modify_actor"), at_zero ? 0.0 : 0.5, kSlack);
        EXPECT_EQ(Built("modify_actor").size(), 1u);
        // The maximum comes before the current value: 40 is max_value and 25 is value.
        EXPECT_EQ(Built("animate_footer_hp"), (strings{"animate_footer_hp(6, 0, 40, 25)"}));
        EXPECT_EQ(Built("set_footer"), (strings{"set_footer(6, \"HP\")"}));
        EXPECT_LT(IndexOf(" modify_actor(6"), IndexOf(" animate_footer_hp(6"));
        EXPECT_LT(IndexOf(" animate_footer_hp(6"), IndexOf(" set_footer(6"));
    }
}

// ---------------------------------------------------------------- turning, moving, dashing

TEST_F(ActOrdersActors, TurnsMovesAndDashesHappenAtTheFinish) {
    turn_actor_t turn;
    turn.unit = 1;
    turn.direction = 2;
    move_actor_t move;
    move.unit = 2;
    move.direction = 3;
    move.cell = {4, 4};
    dash_actor_t dash;
    dash.unit = 3;
    dash.direction = 4;
    dash.cell = {5, 6};
    dash_actor_t kept;
    kept.unit = 4;
    kept.cell = {1, 1};
    kept.keep_regard = true;
    t0_ = H().now();
    // The four suborders share one pair of holders, which is why Perform is not used: it would
    // take fresh ones for each. Their order in the list is also the order expected in the trace.
    const wait_holders_t holders = Holders();
    for (suborder_t* sub : std::initializer_list<suborder_t*>{&turn, &move, &dash, &kept})
        sub->perform(F(), holders, &timing_);
    Run(2.5);
    // The move and both dashes turn their actor as well. The last entry has direction 0 because
    // kept leaves its direction unset; keep_regard does not suppress the turn.
    EXPECT_EQ(Built("turn"), (strings{"turn(1, 2, false, false)", "turn(2, 3, false, false)",
                                      "turn(3, 4, false, false)", "turn(4, 0, false, false)"}));
    EXPECT_NEAR(Since("turn"), 1.75, kSlack);
    EXPECT_EQ(Built("place_actor"), (strings{"place_actor(2, (4, 4))", "place_actor(3, (5, 6))",
                                             "place_actor(4, (1, 1))"}));
    // Only the dash without keep_regard moves the camera, before its turn.
    EXPECT_EQ(Built("reset_follow").size(), 1u);
    ASSERT_EQ(Built("look_at_cell").size(), 1u);
    EXPECT_NE(Built("look_at_cell")[0].find("(5, 6)"), std::string::npos);
    EXPECT_LT(IndexOf(" reset_follow("), IndexOf(" look_at_cell("));
    EXPECT_LT(IndexOf(" look_at_cell("), IndexOf(" turn(3, 4"));
}

// ---------------------------------------------------------------- hugs

TEST_F(ActOrdersActors, AHugBeginsAtTheStartButNeverBeforeZero) {
    // A start of -0.5 lies before the perform and is clamped, so the hug begins at 0.0. The start
    // of 0.25 is used as it stands.
    for (const double start : {-0.5, 0.25}) {
        Restart();
        timing_.start = start;
        begin_hug_so sub;
        sub.unit = 1;
        sub.partner = 2;
        sub.gentle = true;
        Perform(sub);
        Run(1.0);
        EXPECT_EQ(Built("begin_hug"), (strings{"begin_hug(1, 2, true)"}));
        EXPECT_NEAR(Since("begin_hug"), start < 0.0 ? 0.0 : start, kSlack) << start;
    }
}

TEST_F(ActOrdersActors, AHugEndsAtTheImpactAfterPlacingAndTurning) {
    end_hug_so sub;
    sub.unit = 7;
    sub.cell = {2, 3};
    sub.direction = 5;
    Perform(sub);
    Run(1.0);
    EXPECT_NEAR(Since("place_actor"), 0.5, kSlack);
    // The actor is placed and turned while the hug still holds, and only then released.
    EXPECT_LT(IndexOf(" place_actor(7, (2, 3))"), IndexOf(" turn(7, 5"));
    EXPECT_LT(IndexOf(" turn(7, 5"), IndexOf(" end_hug(7)"));
}

// ---------------------------------------------------------------- entries

// Entries on a battle system's own facade, so the actor is made.
class ActOrdersEntries : public ActOrdersOnSystem {
protected:
    // The names of the operations built since `from`.
    strings BuiltNames(std::size_t from) {
        strings out;
        const auto& lines = rig_.kit.recorder.lines;
        // Starting at `from` leaves out what earlier steps built. For "build turn(1, 2" the
        // bracket is at index 10, so 10 - 6 = 4 characters are taken after the prefix, giving
        // "turn".
        for (std::size_t k = from; k < lines.size(); ++k)
            if (lines[k].rfind("build ", 0) == 0)
                out.push_back(lines[k].substr(6, lines[k].find('(') - 6));
        return out;
    }
};

TEST_F(ActOrdersEntries, EachEntryModePushesItsSteps) {
    struct row_t {
        std::int32_t mode;
        strings steps;
    };
    // Each row lists the steps in the order they are built. Modes 2 and 3 have the same steps and
    // differ only in the effect's number, checked further down. Mode 4 hides twice: once for
    // `hidden`, as in the other rows, and once of its own.
    const row_t rows[] = {
        {1,
         {"create_actor", "actor_height", "clear_nodes", "subside", "play_singly", "hide_actor",
          "animate_footer_hp", "set_conditions"}},
        {2,
         {"play_singly", "clear_nodes", "create_actor", "hide_actor", "animate_footer_hp",
          "set_conditions"}},
        {3,
         {"play_singly", "clear_nodes", "create_actor", "hide_actor", "animate_footer_hp",
          "set_conditions"}},
        {4,
         {"clear_nodes", "create_actor", "hide_actor", "hide_actor", "animate_footer_hp",
          "set_conditions"}},
        {5,
         {"create_actor", "play_animation", "hide_actor", "animate_footer_hp", "set_conditions"}},
        {0, {"clear_nodes", "create_actor", "hide_actor", "animate_footer_hp", "set_conditions"}},
    };
    tavrin::Interface::interface_t& facade = *system_->interface_view;
    std::uint32_t serial = 0x20000041;
    for (const row_t& row : rows) {
        tavrin::battle::unit::init_record_t init;
        init.system = system_;
        // The rows share one battle system, so each unit gets a serial of its own.
        init.serial = serial++;
        init.record = &row_;
        init.x = 3;
        init.y = 2;
        auto unit = battle_kit::make_test_unit(init);
        ASSERT_TRUE(system_->add_unit(unit));
        auto visibility = std::make_shared<std::int32_t>(0);
        add_actor_t sub(unit);
        sub.serial = static_cast<std::int32_t>(unit->serial);
        sub.max_hp = 30.0;
        sub.hp = 20.0;
        sub.conditions = {3, 9};
        sub.auras = {5};
        sub.hidden = true;
        sub.handle = std::make_shared<std::int32_t>(0);
        sub.entry_mode = row.mode;
        sub.visibility = visibility;
        // Moved only after the suborder was made. The effect must still play at the entry cell (3,
        // 2), whose area prints as [3, 2, 4, 3), and the unit must be back at (6, 6) after the
        // perform.
        unit->footprint = {6, 6, 7, 7};

        const std::size_t from = rig_.kit.recorder.lines.size();
        tavrin::Interface::timeline_t first{{}, &facade, facade.container()};
        tavrin::Interface::timeline_t second{{}, &facade, facade.container()};
        timing_t timing;
        timing.impact = 0.5;
        sub.perform(facade, {&first, &second}, &timing);
        // Checked without a step in between: the whole chain is built inside perform, and only its
        // running waits for time.
        EXPECT_EQ(BuiltNames(from), row.steps) << "mode " << row.mode;
        EXPECT_EQ(unit->footprint, (tavrin::h_rect_t<std::int32_t>{6, 6, 7, 7}));
        const auto& lines = rig_.kit.recorder.lines;
        for (std::size_t k = from; k < lines.size(); ++k) {
            if (lines[k].rfind("build play_singly(", 0) == 0) {
                EXPECT_NE(lines[k].find("[3, 2, 4, 3)"), std::string::npos)
                    << "at the entry position: " << lines[k];
                const char* id = row.mode == 1 ? "(41," : row.mode == 2 ? "(35," : "(32,";
                EXPECT_NE(lines[k].find(id), std::string::npos) << lines[k];
            }
            if (lines[k].rfind("build set_conditions(", 0) == 0) {
                EXPECT_NE(lines[k].find("[3, 9]"), std::string::npos) << lines[k];
            }
            if (lines[k].rfind("build play_animation(", 0) == 0) {
                EXPECT_NE(lines[k].find("\"ENTRY\", true, 5"), std::string::npos) << lines[k];
            }
        }
        // Lets the nodes just pushed begin before the next row adds a new unit to the same facade.
        Step(4);
    }
}

TEST_F(ActOrdersEntries, EntryModeFourKeepsTheNewActorHiddenForASecond) {
    // The hide request ends after the kit's 0.5 s fade; its token goes
    // 1.0 s later.
    tavrin::Interface::interface_t& facade = *system_->interface_view;
    tavrin::battle::unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000061;
    init.record = &row_;
    auto unit = battle_kit::make_test_unit(init);
    ASSERT_TRUE(system_->add_unit(unit));
    add_actor_t sub(unit);
    sub.entry_mode = 4;
    tavrin::Interface::timeline_t first{{}, &facade, facade.container()};
    tavrin::Interface::timeline_t second{{}, &facade, facade.container()};
    // Fades already recorded are counted first, so the index picks out the one this entry
    // requests.
    const std::size_t fades = rig_.kit.recorder.fade_completions.size();
    sub.perform(facade, {&first, &second}, nullptr);
    ASSERT_EQ(rig_.kit.recorder.fade_completions.size(), fades + 1);
    const std::weak_ptr<const void> token = rig_.kit.recorder.fade_completions[fades];
    const double from = rig_.kit.recorder.now;
    // The limit of 4.0 s ends the loop if the token is never dropped. The check below then fails,
    // as 4.0 is far from 1.5.
    while (!token.expired() && rig_.kit.recorder.now < from + 4.0)
        Step(1);
    EXPECT_NEAR(rig_.kit.recorder.now - from, 1.5, 4.0 / 64.0);
}

TEST_F(ActOrdersEntries, AnEntryShowsTheActorOnlyWhileItsVisibilityLivesAndNotForAGoneUnit) {
    tavrin::Interface::interface_t& facade = *system_->interface_view;
    tavrin::battle::unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000051;
    init.record = &row_;
    auto unit = battle_kit::make_test_unit(init);
    ASSERT_TRUE(system_->add_unit(unit));
    add_actor_t sub(unit);
    sub.entry_mode = 7;
    tavrin::Interface::timeline_t first{{}, &facade, facade.container()};
    tavrin::Interface::timeline_t second{{}, &facade, facade.container()};
    std::size_t from = rig_.kit.recorder.lines.size();
    sub.perform(facade, {&first, &second}, nullptr);
    // The steps of mode 0 without the hide, since `hidden` is not set here: a mode with no steps
    // of its own, such as 7, falls back to the plain entry.
    EXPECT_EQ(BuiltNames(from),
              (strings{"clear_nodes", "create_actor", "animate_footer_hp", "set_conditions"}));

    // This unit is not added to the battle, so the local pointer is its last owner once the
    // suborder is made, and the reset ends it.
    auto loose = battle_kit::make_test_unit(&row_, 0x20000052);
    add_actor_t gone(loose);
    gone.entry_mode = 1;
    loose.reset();
    from = rig_.kit.recorder.lines.size();
    gone.perform(facade, {&first, &second}, nullptr);
    // For a living unit mode 1 would build eight steps. With the unit gone the perform must leave
    // the trace as it was.
    EXPECT_TRUE(BuiltNames(from).empty());
}

}  // namespace act_orders_actors
}  // namespace act_testing
