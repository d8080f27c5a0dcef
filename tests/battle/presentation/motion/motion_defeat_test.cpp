// The defeat presentation: the defeat chain of every defeat kind with its
// script event and result variables, the waits for the death motion, the
// skipped and party forms, and the three defeat orders' bodies.
//
// The kit's actors answer motion_time_of(7) ("DEAD") with 0.75 s. The unit
// rows: kind 500 waits for death exactly, 501 waits 0.5 s longer, 502
// has neither flag (no wait).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_orders_fixture.h"
#include "battle/presentation/act/dead_orders.h"
#include "battle/presentation/act/defeat_orders.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace defeat_testing {

using namespace tavrin::battle::act;
using strings = std::vector<std::string>;

constexpr gameid::UNIT_ID kUnit = 0x20000004;

class DefeatChain : public act_testing::ActOrdersFixture {
protected:
    void SetUp() override {
        ActOrdersFixture::SetUp();
        gamedata_test::write_table(
            tree_, "btUnit",
            std::vector<tavrin::info::unitinf_t>{
                battle_kit::unit_row({.id = 500, .flags_69 = 0x20, .flags_70 = 0x04}),
                battle_kit::unit_row({.id = 501, .flags_70 = 0x04}),
                battle_kit::unit_row({.id = 502})});
        tavrin::info::invalidate_tables();
        SetScriptVar("BtlParam", -1);
        SetScriptVar("BtlResult", -1);
    }
    void TearDown() override {
        tavrin::info::invalidate_tables();
        ActOrdersFixture::TearDown();
    }

    // The event names queued so far, oldest first; each request's handler
    // runs and the queue is emptied (as the screen does).
    strings ServeEvents() {
        strings names;
        auto& queue = H().adventure().requests;
        while (!queue.empty()) {
            names.push_back(std::string(queue.front().label.begin(), queue.front().label.end()));
            if (queue.front().before)
                queue.front().before();
            queue.pop_front();
        }
        return names;
    }
    std::size_t Count(const std::string& op) { return Started(op).size(); }

    file_testing::FileTree tree_;
};

// Kinds 0 and below kill ("BtlResult" from the kill flag), 1 to 5 seize
// (1 for kinds 1 and 4); kind 3 has no death motion; 4 and 5 add single
// effect 31. "BtlParam" is the kind id (502), not the unit's id.
TEST_F(DefeatChain, EveryKindRaisesItsEventResultMotionAndEffect) {
    struct row_t {
        std::int32_t kind;
        bool kill_result;
        const char* event;
        std::int32_t result;
        bool motion;
        bool effect;
    };
    const row_t rows[] = {
        {0, true, "kill", 1, true, false},  {0, false, "kill", 0, true, false},
        {-2, true, "kill", 1, true, false}, {1, false, "seize", 1, true, false},
        {2, true, "seize", 0, true, false}, {3, true, "seize", 0, false, false},
        {4, false, "seize", 1, true, true}, {5, true, "seize", 0, true, true},
    };
    for (const row_t& row : rows) {
        Restart();
        GiveActor(kUnit);
        SetScriptVar("BtlParam", -1);
        const auto token = std::make_shared<std::int32_t>(0);
        push_ptr out;
        perform_defeat(out, F(), After(), kUnit, 502, {2, 3, 3, 4}, false, row.kill_result, false,
                       token, row.kind, false, false);
        Run(0.25);
        EXPECT_EQ(ServeEvents(), strings{row.event}) << row.kind;
        EXPECT_EQ(GetScriptVar("BtlParam"), 502) << row.kind;
        EXPECT_EQ(GetScriptVar("BtlResult"), row.result) << row.kind;
        // The actor takes the token once the 0.75 s pose has played.
        Run(1.0);
        EXPECT_EQ(Count("play_motion"), row.motion ? 1u : 0u) << row.kind;
        EXPECT_EQ(Count("keep_with_actor"), row.motion ? 1u : 0u) << row.kind;
        EXPECT_EQ(H().recorder().text().find("31,") != std::string::npos, row.effect)
            << row.kind << "\n"
            << H().recorder().text();
        EXPECT_EQ(Count("dead"), 1u) << row.kind;
    }
}

// The dead presentation waits for the empty event queue, then for the
// death motion: exactly its 0.75 s (kind 500), 0.75 + 0.5 s (501), or not
// at all (502, a kind without the flag, and a kind without a row).
TEST_F(DefeatChain, TheDeadPresentationWaitsForTheMotionExactlyOrHalfASecondMore) {
    struct row_t {
        std::int32_t kind_id;
        double wait;
    };
    for (const row_t row : {row_t{500, 0.75}, row_t{501, 1.25}, row_t{502, 0.0}, row_t{999, 0.0}}) {
        Restart();
        GiveActor(kUnit);
        const death_wait_t flags = death_wait_of(row.kind_id);
        const auto token = std::make_shared<std::int32_t>(0);
        push_ptr out;
        const double t0 = H().now();
        perform_defeat(out, F(), After(), kUnit, row.kind_id, {}, false, true, false, token, 0,
                       flags.wait_for_death, flags.exact_wait);
        Run(0.125);
        ServeEvents();
        const double served = H().now();
        Run(2.0);
        ASSERT_GE(StartOf("dead"), 0.0) << row.kind_id;
        EXPECT_NEAR(StartOf("dead") - served, row.wait, kSlack) << row.kind_id;
        EXPECT_GT(served, t0);
    }
}

// Skipped: no death motion, no event, no wait; dead gets true. The party:
// the motion and the wait but no event.
TEST_F(DefeatChain, ASkipShowsNothingButTheDeadAndThePartyRaisesNoEvent) {
    GiveActor(kUnit);
    auto token = std::make_shared<std::int32_t>(0);
    push_ptr out;
    perform_defeat(out, F(), After(), kUnit, 500, {}, false, true, true, token, 0, true, true);
    Run(0.25);
    EXPECT_TRUE(ServeEvents().empty());
    EXPECT_EQ(Count("play_motion"), 0u);
    ASSERT_EQ(Started("dead").size(), 1u);
    EXPECT_NE(Started("dead")[0].find("dead(" + std::to_string(kUnit) + ", true)"),
              std::string::npos)
        << Started("dead")[0];

    Restart();
    GiveActor(kUnit);
    token = std::make_shared<std::int32_t>(0);
    const double t0 = H().now();
    perform_defeat(out, F(), After(), kUnit, 500, {}, true, true, false, token, 0, true, true);
    Run(2.0);
    EXPECT_TRUE(ServeEvents().empty()) << "the party raises no event";
    EXPECT_EQ(Count("play_motion"), 1u);
    EXPECT_NEAR(StartOf("dead") - t0, 0.75, 2 * kSlack);
}

// The token lives with the actor (keep_with_actor) and in the last
// callback, which drops its copy when it runs.
TEST_F(DefeatChain, TheTokenOutlivesTheChainOnlyInTheActor) {
    GiveActor(kUnit);
    auto token = std::make_shared<std::int32_t>(0);
    const std::weak_ptr<std::int32_t> watched = token;
    push_ptr out;
    perform_defeat(out, F(), After(), kUnit, 502, {}, true, true, false, token, 0, false, false);
    token.reset();
    Run(0.5);
    EXPECT_FALSE(watched.expired()) << "kept by the actor";
}

// The orders: dead_to_hide_t runs the chain with its unit_id as the kind
// and friendly as "no event"; dead_anime_t plays the pose after its delay;
// dead_to_hide_like_t is the chain's tail (no motion, no event).
TEST_F(DefeatChain, TheOrdersBodiesBuildTheChainOrItsParts) {
    GiveActor(kUnit);
    dead_to_hide_t hide(0, 0, kUnit);
    hide.unit_id = 500;
    hide.style = 4;
    push_ptr out;
    hide.body(out, F(), After());
    Run(0.125);
    EXPECT_EQ(ServeEvents(), strings{"seize"});
    EXPECT_EQ(GetScriptVar("BtlParam"), 500);
    EXPECT_EQ(GetScriptVar("BtlResult"), 1);
    Run(1.5);
    EXPECT_EQ(Count("play_motion"), 1u);
    EXPECT_EQ(Count("dead"), 1u);

    Restart();
    GiveActor(kUnit);
    dead_anime_t anime(kUnit, 0, kUnit, 0.5);
    const double t0 = H().now();
    anime.body(out, F(), After());
    Run(1.5);
    EXPECT_NEAR(StartOf("play_motion") - t0, 0.5, kSlack);
    EXPECT_EQ(Count("keep_with_actor"), 1u);
    EXPECT_EQ(Count("dead"), 0u);

    Restart();
    GiveActor(kUnit);
    dead_to_hide_like_t like(kUnit, {}, 1, kUnit, 501, 1, 0.25);
    const double t1 = H().now();
    like.body(out, F(), After());
    Run(2.0);
    EXPECT_TRUE(ServeEvents().empty());
    EXPECT_EQ(Count("play_motion"), 0u);
    EXPECT_NEAR(StartOf("dead") - t1, 0.25 + 1.25, 2 * kSlack) << "delay, then 0.75 + 0.5";
}

// The suborder at the act's end (2.0): the pose, 0.75 + 0.5 s for a row
// that waits (the exact flag not read), dead and the token's release; with
// its dead flag set, no pose and no wait.
TEST_F(DefeatChain, TheSuborderEndsThePresenceAtTheActsEnd) {
    GiveActor(kUnit);
    dead_to_hide_like_so sub(kUnit, 500, 1);
    timing_t timing = ActTiming();
    const double t0 = H().now();
    sub.perform(F(), Holders(), &timing);
    Run(4.0);
    EXPECT_NEAR(StartOf("play_motion") - t0, 2.0, 2 * kSlack);
    EXPECT_NEAR(StartOf("dead") - t0, 2.0 + 1.25, 3 * kSlack);

    Restart();
    GiveActor(kUnit);
    dead_to_hide_like_so flagged(kUnit, 500, 1);
    flagged.dead_flag = true;
    const double t1 = H().now();
    flagged.perform(F(), Holders(), &timing);
    Run(3.0);
    EXPECT_EQ(Count("play_motion"), 0u);
    EXPECT_NEAR(StartOf("dead") - t1, 2.0, 2 * kSlack);
}

}  // namespace defeat_testing
