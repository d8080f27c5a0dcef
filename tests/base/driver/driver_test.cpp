// Driver webs: chains, pushes onto stopped nodes, dummies, joins, the
// on-finished call, the drive broadcast and the destruction of nodes.

#include "base/driver/driver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tavrin::driver::container_t;
using tavrin::driver::dummy_t;
using tavrin::driver::has_on_drive_t;
using tavrin::driver::make_stopper;
using tavrin::driver::node_t;
using tavrin::driver::stopper_t;
using Log = std::vector<std::string>;

// Logs "name+" at its start and "name-" at its stop.
class Rec : public node_t {
public:
    // The log is borrowed and must outlive the node's starts and stops.
    Rec(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
    const std::string& name() const { return name_; }

protected:
    void on_start() override { log_->push_back(name_ + "+"); }
    void on_stop() override { log_->push_back(name_ + "-"); }

private:
    std::string name_;
    Log* log_;
};

// A recording node driven every advance; logs "name*" and runs `action`.
class Driven : public Rec, public has_on_drive_t {
public:
    Driven(std::string name, Log* log, std::function<void()> action = {})
        : Rec(std::move(name), log), log_(log), action_(std::move(action)) {}
    void on_drive() override {
        log_->push_back(name() + "*");
        // An empty std::function throws when called, so a node without an action has to skip it.
        if (action_)
            action_();
    }

private:
    // The base class keeps its pointer private, so this class holds a second one to the same log.
    Log* log_;
    std::function<void()> action_;
};

std::shared_ptr<Rec> rec(const std::string& name, Log* log) {
    return std::make_shared<Rec>(name, log);
}

TEST(DriverWeb, ChainStartsEachNodeWhenItsParentStops) {
    Log log;
    container_t web;
    auto a = rec("A", &log);
    auto b = rec("B", &log);
    auto c = rec("C", &log);
    web.push(a);
    // push returns the node it was given, not the parent. B only waits here, because A is still
    // running.
    EXPECT_EQ(a->push(b), b);
    b->push(c);
    EXPECT_TRUE(a->started());
    EXPECT_FALSE(b->started());
    a->stop();
    EXPECT_TRUE(b->started());
    EXPECT_FALSE(c->started());
    b->stop();
    EXPECT_TRUE(c->started());
    // "A-" comes before "B+": a node's own stop hook runs before its pending nodes start.
    EXPECT_EQ(log, (Log{"A+", "A-", "B+", "B-", "C+"}));
    // drive returns true while a node is running, here C, and false once the last one has stopped.
    EXPECT_TRUE(web.drive(0.1));
    c->stop();
    EXPECT_FALSE(web.drive(0.1));
}

TEST(DriverWeb, PushOntoStoppedNodeStartsAtOnceOrComesBackUnstarted) {
    Log log;
    auto a = rec("A", &log);
    {
        container_t web;
        web.push(a);
        a->stop();
        auto b = rec("B", &log);
        // A has stopped but its web is alive, so B starts at once in that web instead of joining
        // A's queue.
        EXPECT_EQ(a->push(b), b);
        EXPECT_TRUE(b->started());
        EXPECT_EQ(a->pending_count(), 0U);
    }
    auto c = rec("C", &log);
    // The web was destroyed at the end of the block, so there is nowhere to start C. It comes back
    // unstarted and is not queued, as A will not stop again to release it.
    EXPECT_EQ(a->push(c), c);
    EXPECT_FALSE(c->started());
    EXPECT_EQ(a->pending_count(), 0U);
}

TEST(DriverWeb, EmptyPushQueuesDummiesThatResolveInOneDrive) {
    Log log;
    container_t web;
    auto a = rec("A", &log);
    web.push(a);
    // An empty pointer becomes a dummy, so the caller still gets a node that later pushes can hang
    // on.
    const std::shared_ptr<node_t> d1 = a->push(std::shared_ptr<node_t>());
    ASSERT_NE(std::dynamic_pointer_cast<dummy_t>(d1), nullptr);
    const std::shared_ptr<node_t> d2 = d1->push(std::shared_ptr<node_t>());
    ASSERT_NE(std::dynamic_pointer_cast<dummy_t>(d2), nullptr);
    auto b = rec("B", &log);
    d2->push(b);
    EXPECT_FALSE(d1->started());
    a->stop();
    EXPECT_TRUE(d1->started());
    // A dummy does not stop when it starts; it waits for a drive.
    EXPECT_FALSE(d1->stopped());
    EXPECT_FALSE(d2->started());
    // One drive runs the whole cascade: d1 stops and starts d2, d2 stops and starts B. B is an
    // ordinary node and keeps running, hence the true result.
    EXPECT_TRUE(web.drive(0.1));
    EXPECT_TRUE(d1->stopped());
    EXPECT_TRUE(d2->stopped());
    EXPECT_TRUE(b->started());
    EXPECT_FALSE(b->stopped());
}

TEST(DriverWeb, RootPushOfEmptyPointerStartsADummy) {
    container_t web;
    const std::shared_ptr<node_t> d = web.push(std::shared_ptr<node_t>());
    ASSERT_NE(std::dynamic_pointer_cast<dummy_t>(d), nullptr);
    EXPECT_TRUE(d->started());
    EXPECT_FALSE(web.detail()->first_alive());
    // The dummy stops within this drive, which therefore already reports an idle web.
    EXPECT_FALSE(web.drive(0.1));
    EXPECT_TRUE(d->stopped());
}

TEST(DriverJoin, StopperWaitsUntilTheNodeObjectIsGone) {
    Log log;
    container_t web;
    auto a = rec("A", &log);
    web.push(a);
    // A has nothing pending, so it is itself the single leaf, and the stopper is queued on it.
    const std::shared_ptr<node_t> j = a->join();
    auto stopper = std::dynamic_pointer_cast<stopper_t>(j);
    ASSERT_NE(stopper, nullptr);
    EXPECT_EQ(stopper->leaf_count(), 1U);
    EXPECT_FALSE(j->started());
    a->stop();
    // The stopper starts when A stops, but it ends only once the A object has been destroyed.
    EXPECT_TRUE(j->started());
    EXPECT_FALSE(j->stopped());
    web.drive(0.1);
    EXPECT_FALSE(j->stopped());  // the test still owns A
    a.reset();
    // Destroying A is not enough by itself: the stopper looks at its leaves during a drive.
    EXPECT_FALSE(j->stopped());
    web.drive(0.1);
    EXPECT_TRUE(j->stopped());
}

TEST(DriverJoin, PredicateSelectsSubtrees) {
    auto named = [](const std::string& n) {
        // The returned lambda copies the name, so it does not depend on the argument's lifetime.
        // The cast rejects nodes that are not Rec.
        return [n](const node_t& node) {
            const auto* r = dynamic_cast<const Rec*>(&node);
            return r != nullptr && r->name() == n;
        };
    };
    struct Case {
        std::string match;
        std::uint32_t leaves;  // 0: a dummy comes back
    };
    // A with B and C pending, D pending on B.
    for (const Case& k : {Case{"A", 2}, Case{"B", 1}, Case{"C", 1}, Case{"D", 1}, Case{"X", 0}}) {
        SCOPED_TRACE(k.match);
        Log log;
        container_t web;
        auto a = rec("A", &log);
        auto b = rec("B", &log);
        auto c = rec("C", &log);
        auto d = rec("D", &log);
        web.push(a);
        a->push(b);
        a->push(c);
        b->push(d);
        const std::shared_ptr<node_t> j = a->join(named(k.match));
        if (k.leaves == 0) {
            EXPECT_NE(std::dynamic_pointer_cast<dummy_t>(j), nullptr);
            // Without a match the dummy is queued on A itself, next to B and C: 3 pending nodes.
            EXPECT_EQ(a->pending_count(), 3U);
        } else {
            auto s = std::dynamic_pointer_cast<stopper_t>(j);
            ASSERT_NE(s, nullptr);
            // A match selects the ends of the subtree below it. "A" gives C and D, so 2 leaves;
            // "B" gives D, so 1.
            EXPECT_EQ(s->leaf_count(), k.leaves);
            // The stopper hangs on the leaves, so A still has just B and C. D gets it in each
            // matching case but "C", where C is the leaf.
            EXPECT_EQ(a->pending_count(), 2U);
            EXPECT_EQ(d->pending_count(), k.match == "C" ? 0U : 1U);
        }
    }
}

TEST(DriverJoin, TwoLeavesStartAtFirstStopAndCompleteWhenBothAreGone) {
    Log log;
    container_t web;
    auto a = rec("A", &log);
    auto b = rec("B", &log);
    web.push(a);
    web.push(b);
    // Joining from the web takes both running nodes as leaves of one stopper.
    const std::shared_ptr<node_t> j = web.join();
    auto after = rec("After", &log);
    j->push(after);
    a->stop();
    // The first leaf to stop starts the stopper, even though B is still running.
    EXPECT_TRUE(j->started());
    a.reset();
    web.drive(0.1);
    EXPECT_FALSE(j->stopped());
    b->stop();
    web.drive(0.1);
    // B has stopped, but the test still owns it, so the stopper keeps waiting.
    EXPECT_FALSE(j->stopped());
    b.reset();
    web.drive(0.1);
    EXPECT_TRUE(j->stopped());
    EXPECT_TRUE(after->started());
}

TEST(DriverJoin, JoinIntoMakesOrReusesTheStopper) {
    Log log;
    container_t web;
    auto a = rec("A", &log);
    auto b = rec("B", &log);
    web.push(a);
    web.push(b);
    std::shared_ptr<stopper_t> s;
    // A null pointer is filled with a new stopper. The second call finds it set and adds B as
    // another leaf to the same object.
    a->join_into(s);
    ASSERT_NE(s, nullptr);
    const std::shared_ptr<stopper_t> first = s;
    b->join_into(s);
    EXPECT_EQ(s, first);
    EXPECT_EQ(s->leaf_count(), 2U);
    // Nothing matches: a dummy on the node is the only leaf.
    std::shared_ptr<stopper_t> t;
    a->join_into(t, [](const node_t&) { return false; });
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->leaf_count(), 1U);
    EXPECT_EQ(a->pending_count(), 2U);  // the first stopper and the dummy
}

TEST(DriverJoin, RootJoinOnIdleWebStartsADummy) {
    container_t web;
    std::shared_ptr<node_t> j = web.join();
    ASSERT_NE(std::dynamic_pointer_cast<dummy_t>(j), nullptr);
    EXPECT_TRUE(j->started());
    std::shared_ptr<stopper_t> s;
    // The dummy from the first join is running by now, so it becomes the leaf this stopper waits
    // for.
    web.join_into(s);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->started());
    web.drive(0.1);  // the dummy stops and starts the stopper, which still sees it
    EXPECT_TRUE(j->stopped());
    EXPECT_TRUE(s->started());
    EXPECT_FALSE(s->stopped());
    web.drive(0.1);
    EXPECT_FALSE(s->stopped());  // the test still owns the dummy
    const std::weak_ptr<node_t> gone = j;
    j.reset();
    // The test held the last owner: neither the web nor the stopper keeps a watched node alive.
    EXPECT_TRUE(gone.expired());
    web.drive(0.1);
    EXPECT_TRUE(s->stopped());
}

TEST(DriverWeb, OnFinishedAtNextAdvanceOnlyWhenIdle) {
    Log log;
    int finished = 0;
    container_t web([&finished] { ++finished; });
    auto a = rec("A", &log);
    web.push(a);
    a->stop();
    // The web counts as finished as soon as A stops, but the callback waits for the next drive and
    // then runs once.
    EXPECT_TRUE(web.detail()->finished());
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(web.drive(0.1));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(web.drive(0.1));
    EXPECT_EQ(finished, 1);

    auto b = rec("B", &log);
    web.push(b);
    b->stop();
    // Pushing C before the next drive withdraws the pending finish, so the callback count stays at
    // 1.
    auto c = rec("C", &log);
    web.push(c);
    EXPECT_TRUE(web.drive(0.1));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(web.detail()->finished());
}

TEST(DriverWeb, EmptyOnFinishedAndIdleTests) {
    container_t web;
    // first_alive returns true when no running entry is left, and false when it finds one.
    EXPECT_TRUE(web.detail()->first_alive());
    EXPECT_FALSE(web.drive(0.1));
    Log log;
    auto a = rec("A", &log);
    auto b = rec("B", &log);
    web.push(a);
    web.push(b);
    a->stop();
    // A stopped node keeps its entry until something erases it. The first_alive call below does
    // that for the entry at the front, so the order of these checks matters.
    EXPECT_EQ(web.detail()->running().size(), 2U);
    EXPECT_FALSE(web.detail()->first_alive());
    EXPECT_EQ(web.detail()->running().size(), 1U);  // the leading stopped entry went
    b->stop();
    EXPECT_TRUE(web.drive(0.1) == false);
}

TEST(DriverWeb, NodeStoppedDuringBroadcastKeepsItsEmptiedEntry) {
    Log log;
    container_t web;
    std::shared_ptr<Driven> y;
    // Captures `y` by reference because Y is created after X; `y` must be set before the first
    // drive.
    auto x = std::make_shared<Driven>("X", &log, [&y] { y->stop(); });
    y = std::make_shared<Driven>("Y", &log);
    auto z = std::make_shared<Driven>("Z", &log);
    web.push(x);
    web.push(y);
    web.push(z);
    log.clear();
    EXPECT_TRUE(web.drive(0.1));
    // X stops Y before the broadcast reaches it, so Y logs its stop but no drive, and Z still gets
    // its turn.
    EXPECT_EQ(log, (Log{"X*", "Y-", "Z*"}));
    auto& entries = web.detail()->running().entries();
    ASSERT_EQ(entries.size(), 3U);
    // The entry is emptied rather than erased, so the list keeps its three positions while the
    // broadcast walks it.
    EXPECT_EQ(*std::next(entries.begin()), nullptr);
}

TEST(DriverWeb, AdvancerRegistrationDrivesTheWeb) {
    Log log;
    tavrin::advancer::container_t advancers;
    container_t web;
    advancers.push_back(web.detail());
    auto x = std::make_shared<Driven>("X", &log);
    web.push(x);
    // web.drive is not called here: the broadcast reaches X through the registered detail.
    advancers.broadcast(tavrin::advancer::state_t{});
    EXPECT_EQ(log, (Log{"X+", "X*"}));
}

TEST(DriverDestruction, RunningNodeStartsItsPendingNodesWithoutThrowing) {
    Log log;
    container_t web;
    auto a = rec("A", &log);
    auto b = rec("B", &log);
    web.push(a);
    a->push(b);
    // The web lets go of A while it runs; its last owner drops it.
    web.detail()->running().clear();
    // Destroying a node that is still running starts its pending nodes, so B is not lost with its
    // parent.
    EXPECT_NO_THROW(a.reset());
    EXPECT_TRUE(b->started());
    EXPECT_FALSE(b->stopped());
}

TEST(DriverDestruction, UnownedNodeStopsWithoutThrowing) {
    Log log;
    auto b = rec("B", &log);
    {
        Rec a("A", &log);
        a.push(b);
        // A was never started and no shared_ptr owns it. Its stop hook still runs, but without a
        // container it cannot start B.
        EXPECT_NO_THROW(a.stop());
    }
    EXPECT_FALSE(b->started());  // A never had a container
    EXPECT_EQ(log, (Log{"A-"}));
}

TEST(DriverJoin, RootJoinErasesStoppedEntriesOnlyInItsOutermostWalk) {
    Log log;
    container_t web;
    auto a = rec("A", &log);
    auto b = rec("B", &log);
    auto c = rec("C", &log);
    // C goes in first so that a live entry leads the list and the two stopped ones stay behind it.
    web.push(c);
    web.push(a);
    web.push(b);
    a->stop();
    b->stop();
    auto& running = web.detail()->running();
    ASSERT_EQ(running.size(), 3U);
    // Inside the walk neither the idle test nor a nested join erases.
    std::uint32_t seen = 0;
    const std::shared_ptr<node_t> j = web.join([&](const node_t&) {
        // Runs the nested calls on the first visit only; `seen` becomes nonzero after that.
        if (seen == 0) {
            EXPECT_FALSE(web.detail()->first_alive());
            // Matches nothing, so it starts a dummy and the list grows from 3 entries to 4.
            web.join([](const node_t&) { return false; });
            seen = running.size();
        }
        return true;
    });
    EXPECT_NE(std::dynamic_pointer_cast<stopper_t>(j), nullptr);
    EXPECT_EQ(seen, 4U);  // C, the two stopped entries, the dummy
    // The outer walk erased the two stopped entries; the nested join
    // started a dummy behind C.
    EXPECT_EQ(running.size(), 2U);
    EXPECT_EQ(running.entries().front(), c);
}

TEST(DriverJoin, PendingCycleEndsTheCollection) {
    Log log;
    container_t web;
    auto a = rec("A", &log);
    auto b = rec("B", &log);
    a->push(b);
    b->push(a);
    // Each node waits on the other, so no leaf exists. The walk must notice the repeat and hand
    // back a dummy instead of going round forever.
    const std::shared_ptr<node_t> j = a->join();
    EXPECT_NE(std::dynamic_pointer_cast<dummy_t>(j), nullptr);
    // Starting and stopping both breaks the cycle of owners.
    web.push(a);
    // Stopping a node empties its pending list. Without that, A and B would keep owning each other
    // and never be freed.
    a->stop();
    b->stop();
    EXPECT_EQ(a->pending_count(), 0U);
    EXPECT_EQ(b->pending_count(), 0U);
}

}  // namespace
