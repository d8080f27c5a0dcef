// The pointer containers: walks, appends and deaths during walks, re-sorts
// by the change counters, and the advancer and draw orders.

#include "base/driver/ptr_container.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/advancer.h"
#include "core/core_globals.h"
#include "core/draw_node.h"

namespace core_containers_test {

namespace {

using tavrin::advancer::state_t;
using Log = std::vector<std::string>;

// The optional action runs inside the node's own call, which is how these tests change the
// container in the middle of a walk.
class Advancer : public tavrin::advancer::node_t {
public:
    Advancer(std::string name, std::int32_t priority, Log* log, std::function<void()> action = {})
        : node_t(priority), name_(std::move(name)), log_(log), action_(std::move(action)) {}
    // The name is logged before the action runs, so a node that starts a nested walk or throws has
    // already left its entry.
    void advance(const state_t&) override {
        log_->push_back(name_);
        if (action_)
            action_();
    }

private:
    std::string name_;
    // Borrowed from the test. Each test declares its Log first, so it outlives the container and
    // the nodes that write to it.
    Log* log_;
    std::function<void()> action_;
};

class Drawn : public tavrin::draw::node_t {
public:
    Drawn(std::string name, std::int32_t priority, float depth, Log* log)
        : node_t(priority, depth), name_(std::move(name)), log_(log) {}
    // The prefix tells a prepare entry from a draw entry in the shared log.
    void prepare(const tavrin::draw::context_t&) override { log_->push_back("prepare " + name_); }
    void draw(const tavrin::draw::context_t&) override { log_->push_back(name_); }

private:
    std::string name_;
    Log* log_;
};

class ContainersTest : public ::testing::Test {
protected:
    // Resetting on both sides of a test keeps global state from passing between tests in either
    // direction.
    void SetUp() override { tavrin::core::reset_globals_for_testing(); }
    void TearDown() override { tavrin::core::reset_globals_for_testing(); }

    // Sorting has to come first because broadcast goes in list order. The sort is skipped when the
    // counter has not moved since the last one.
    void Walk(tavrin::advancer::container_t& c) {
        c.sort_if_changed();
        c.broadcast(state_t{});
    }
};

TEST_F(ContainersTest, ANodeAppendedDuringAWalkIsCalledInThatWalk) {
    Log log;
    tavrin::advancer::container_t c;
    std::shared_ptr<Advancer> late;
    // The container holds only weak references, so the new node has to be kept in "late". The same
    // variable stops the second walk from appending another node. Appended at the tail, -10 is
    // called after 5 in the first walk and before it once sorted.
    auto first = std::make_shared<Advancer>("first", 5, &log, [&] {
        if (!late)
            late = c.push_back(std::make_shared<Advancer>("late", -10, &log));
    });
    c.push_back(first);
    Walk(c);
    EXPECT_EQ(log, (Log{"first", "late"}));
    // Sorted by its priority before the next walk.
    log.clear();
    Walk(c);
    EXPECT_EQ(log, (Log{"late", "first"}));
}

// The outer node logs twice, once from each walk. The inner walk passes over the dead victim and
// leaves two entries; the outer walk then reaches that entry and unlinks it, leaving one.
TEST_F(ContainersTest, ANestedWalkErasesNothingAndTheOutermostWalkDoes) {
    Log log;
    tavrin::advancer::container_t c;
    auto victim = std::make_shared<Advancer>("victim", 2, &log);
    bool nested = false;
    auto outer = std::make_shared<Advancer>("outer", 1, &log, [&] {
        if (nested)
            return;
        // Set before the inner broadcast, which calls this same node again; otherwise the
        // recursion would not end.
        nested = true;
        victim.reset();
        c.broadcast(state_t{});  // meets the dead entry
        EXPECT_EQ(c.size(), 2u);
    });
    c.push_back(outer);
    c.push_back(victim);
    Walk(c);
    EXPECT_EQ(log, (Log{"outer", "outer"}));
    EXPECT_EQ(c.size(), 1u);
}

TEST_F(ContainersTest, AnAppendDuringAWalkDoesNotPruneTheEnds) {
    Log log;
    tavrin::advancer::container_t c;
    auto front_victim = std::make_shared<Advancer>("front", 0, &log);
    auto back_victim = std::make_shared<Advancer>("back", 0, &log);
    std::shared_ptr<Advancer> added;
    // All priorities are 0, so the sort keeps append order and this node runs between the two
    // victims. "back" dies before the walk gets to it and is never logged.
    auto adder = std::make_shared<Advancer>("adder", 0, &log, [&] {
        if (added)
            return;
        front_victim.reset();
        back_victim.reset();
        added = std::make_shared<Advancer>("added", 0, &log);
        c.push_back(added);
        // Two dead and two live entries. Pruning here would have removed the dead front and back
        // and left two, changing the list under the running walk.
        EXPECT_EQ(c.size(), 4u);
    });
    c.push_back(front_victim);
    c.push_back(adder);
    c.push_back(back_victim);
    Walk(c);
    EXPECT_EQ(log, (Log{"front", "adder", "added"}));
    // The walk unlinked the dead entry it met; the front one died after the
    // walk had passed it.
    EXPECT_EQ(c.size(), 3u);
}

TEST_F(ContainersTest, AnAppendOutsideAWalkDropsDeadEntriesAtTheEndsOnly) {
    Log log;
    tavrin::advancer::container_t c;
    auto a = std::make_shared<Advancer>("a", 0, &log);
    auto b = std::make_shared<Advancer>("b", 0, &log);
    auto middle = std::make_shared<Advancer>("middle", 0, &log);
    auto e = std::make_shared<Advancer>("e", 0, &log);
    auto d = std::make_shared<Advancer>("d", 0, &log);
    // The braced list holds copies of the pointers, but only until the loop ends. The resets below
    // therefore drop the last owners and the nodes really die.
    for (const auto& n : {a, b, middle, e, d})
        c.push_back(n);
    a.reset();
    middle.reset();
    d.reset();
    c.push_back(std::shared_ptr<Advancer>());  // null: prunes, appends nothing
    EXPECT_EQ(c.size(), 3u);                   // "middle" stays until a walk reaches it
    // From b, middle, e, the walk unlinks the dead middle entry and calls the other two.
    Walk(c);
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(log, (Log{"b", "e"}));
}

TEST_F(ContainersTest, EqualPrioritiesKeepTheirOrderAcrossReSorts) {
    Log log;
    tavrin::advancer::container_t c;
    std::vector<std::shared_ptr<Advancer>> nodes;
    for (const char* name : {"t1", "t2", "t3"})
        nodes.push_back(c.push_back(std::make_shared<Advancer>(name, 3, &log)));
    nodes.push_back(c.push_back(std::make_shared<Advancer>("low", 1, &log)));
    Walk(c);
    // The value 2 is never sorted on, since sorting waits for the next walk. By then t1 is 3
    // again, and only a stable sort keeps it ahead of t2 and t3.
    nodes[0]->set_priority(2);
    nodes[0]->set_priority(3);  // back, but the counter moved: sorts again
    Walk(c);
    EXPECT_EQ(log, (Log{"low", "t1", "t2", "t3", "low", "t1", "t2", "t3"}));
}

// The counter belongs to the kind of container, not to one object. Each container compares it with
// its own stamp, so a change elsewhere costs it one extra sort but a change of its own is not
// missed.
TEST_F(ContainersTest, SortingHappensOnlyWhenTheKindsCounterMoved) {
    Log log;
    tavrin::advancer::container_t c;
    auto n = c.push_back(std::make_shared<Advancer>("n", 0, &log));
    EXPECT_TRUE(c.sort_if_changed());
    EXPECT_FALSE(c.sort_if_changed());
    // An append to another container of the kind moves the counter too.
    tavrin::advancer::container_t other;
    other.push_back(std::make_shared<Advancer>("o", 0, &log));
    EXPECT_TRUE(c.sort_if_changed());
    n->set_priority(0);  // unchanged
    EXPECT_FALSE(c.sort_if_changed());
    // A new container starts stamped with the counter.
    tavrin::advancer::container_t fresh;
    EXPECT_EQ(fresh.stamp(), tavrin::advancer::container_t::change_counter());
}

TEST_F(ContainersTest, DeadEntriesSortBehindLiveOnes) {
    Log log;
    tavrin::advancer::container_t c;
    // By priority alone -5 would lead the list. Its entry has to go last because the node is dead
    // by the time of the sort.
    auto dead = c.push_back(std::make_shared<Advancer>("dead", -5, &log));
    auto live = c.push_back(std::make_shared<Advancer>("live", 9, &log));
    c.push_back(std::make_shared<Advancer>("kept", 0, &log));  // expires at once
    dead.reset();
    c.sort();
    // A sort moves dead entries but does not remove them, so all three are still counted.
    ASSERT_EQ(c.entries().size(), 3u);
    EXPECT_FALSE(c.entries().front().expired());
    EXPECT_TRUE(c.entries().back().expired());
}

TEST_F(ContainersTest, ClearDuringAWalkEmptiesTheEntriesInPlace) {
    Log log;
    tavrin::advancer::container_t c;
    // The test keeps this node alive throughout. It goes uncalled because clear emptied its entry,
    // not because the node died.
    auto second = std::make_shared<Advancer>("second", 1, &log);
    auto first = std::make_shared<Advancer>("first", 0, &log, [&] {
        c.clear();
        // Both entries remain, now empty, so the running walk still has valid places to step
        // through.
        EXPECT_EQ(c.size(), 2u);
    });
    c.push_back(first);
    c.push_back(second);
    Walk(c);
    EXPECT_EQ(log, Log{"first"});
    // The emptied entry ahead of the walk went; the one it had passed goes
    // at the next walk.
    EXPECT_EQ(c.size(), 1u);
    Walk(c);
    EXPECT_EQ(c.size(), 0u);
}

TEST_F(ContainersTest, AThrowingNodeLeavesTheWalkDepthBalanced) {
    Log log;
    tavrin::advancer::container_t c;
    auto thrower = c.push_back(
        std::make_shared<Advancer>("thrower", 0, &log, [] { throw std::runtime_error("boom"); }));
    // A depth left at 1 would make later walks count as nested, and dead entries would then stay
    // in the list.
    EXPECT_THROW(c.broadcast(state_t{}), std::runtime_error);
    EXPECT_EQ(c.walk_depth(), 0);
}

// The draw order: ascending priority, then larger depth first, NaN last.
struct DrawCase {
    const char* name;
    std::vector<std::pair<std::int32_t, float>> nodes;  // appended in this order
    // Depths are written as std::to_string prints them, with six decimals, so 2.0f at priority 5
    // is "5/2.000000".
    Log order;                                          // names "p/d" as drawn
};

// Google Test uses this to print the parameter; without it a failure would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const DrawCase& c) {
    return os << c.name;
}

class DrawOrder : public ContainersTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawOrder, SortedDrawFollowsPriorityThenDepth) {
    const DrawCase& c = GetParam();
    Log log;
    tavrin::draw::container_t draws;
    std::vector<std::shared_ptr<Drawn>> nodes;
    for (const auto& [priority, depth] : c.nodes) {
        // NaN is spelled out by hand because its printed form can differ between platforms, for
        // example in the sign.
        const std::string name = std::to_string(priority) + "/" +
                                 (std::isnan(depth) ? std::string("nan") : std::to_string(depth));
        nodes.push_back(draws.push_back(std::make_shared<Drawn>(name, priority, depth, &log)));
    }
    // No sort is called first: draw sorts by itself when the counter has moved, which the appends
    // above ensured.
    draws.draw(tavrin::draw::context_t{});
    Log expected;
    for (const std::string& s : c.order)
        expected.push_back(s);
    EXPECT_EQ(log, expected);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Google Test needs the case names to be unique and made of letters, digits or underscores. In the
// second case priority 0 comes first despite its NaN, since depth counts only within one priority.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawOrder,
    ::testing::Values(DrawCase{"LargerDepthFirstThenLowerPriority",
                               {{5, 1.0f}, {5, 2.0f}, {4, 0.0f}},
                               {"4/0.000000", "5/2.000000", "5/1.000000"}},
                      DrawCase{"NaNDepthsGoLastWithinTheirPriority",
                               {{1, kNaN}, {1, 3.0f}, {1, kNaN}, {1, -1.0f}, {0, kNaN}},
                               {"0/nan", "1/3.000000", "1/-1.000000", "1/nan", "1/nan"}},
                      DrawCase{"EqualOrdersKeepTheirAppendOrder",
                               {{2, 1.0f}, {2, 1.0f}, {-7, 1.0f}},
                               {"-7/1.000000", "2/1.000000", "2/1.000000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// NaN compares false with everything, so a plain depth comparison would not be a valid ordering
// for a sort. One node in three has a NaN depth here, spread over four priorities.
TEST_F(ContainersTest, ManyNaNDepthsSortWithoutFault) {
    Log log;
    tavrin::draw::container_t draws;
    std::vector<std::shared_ptr<Drawn>> nodes;
    for (int i = 0; i < 200; ++i) {
        const float depth = i % 3 == 0 ? kNaN : static_cast<float>((i * 37) % 11);
        nodes.push_back(draws.push_back(std::make_shared<Drawn>("n", i % 4, depth, &log)));
    }
    draws.sort();
    std::shared_ptr<tavrin::draw::node_t> previous;
    for (const auto& entry : draws.entries()) {
        const auto node = entry.lock();
        ASSERT_TRUE(node);
        if (previous) {
            // No node may order before its predecessor. Equal neighbours pass, as less is false
            // both ways for them.
            EXPECT_FALSE(tavrin::draw::detail::container_t::less(*node, *previous));
        }
        previous = node;
    }
    // The last node has priority 3, and that group contains NaN depths, for example at i = 3.
    EXPECT_TRUE(std::isnan(previous->depth()));
}

TEST_F(ContainersTest, RangedDrawTakesAClosedRangeOfPriorities) {
    Log log;
    tavrin::draw::container_t draws;
    std::vector<std::shared_ptr<Drawn>> nodes;
    for (std::int32_t p : {11, 10, 0, -1, 5})
        nodes.push_back(draws.push_back(std::make_shared<Drawn>(std::to_string(p), p, 0, &log)));
    // Both bounds are included: 0 and 10 are drawn, -1 and 11 are not. The result is in priority
    // order although 10 was appended before 0 and 5.
    draws.draw_range(tavrin::draw::context_t{}, 0, 10);
    EXPECT_EQ(log, (Log{"0", "5", "10"}));
}

TEST_F(ContainersTest, PrepareGoesInListOrderWithoutASort) {
    Log log;
    tavrin::draw::container_t draws;
    auto b = draws.push_back(std::make_shared<Drawn>("b", 9, 0, &log));
    auto a = draws.push_back(std::make_shared<Drawn>("a", 1, 0, &log));
    // The list is still unsorted here, so b with priority 9 is prepared before a with priority 1.
    // The draw that follows sorts and reverses them.
    draws.broadcast(tavrin::draw::context_t{});
    draws.draw(tavrin::draw::context_t{});
    EXPECT_EQ(log, (Log{"prepare b", "prepare a", "a", "b"}));
}

TEST_F(ContainersTest, SetOrderMovesTheDrawCounterOnlyOnAChange) {
    Log log;
    auto n = std::make_shared<Drawn>("n", 3, 1.5f, &log);
    // Held by reference, so later reads see the moved value, while "before" is a copy taken after
    // the node was built.
    std::uint32_t& counter = tavrin::draw::detail::container_t::change_counter();
    const std::uint32_t before = counter;
    n->set_order(3, 1.5f);
    EXPECT_EQ(counter, before);
    n->set_order(3, 2.5f);
    EXPECT_EQ(counter, before + 1);
    n->set_order(3, kNaN);
    // NaN is unequal to itself, so a plain comparison would see a change here and force a needless
    // sort.
    n->set_order(3, kNaN);  // NaN to NaN is no change
    EXPECT_EQ(counter, before + 2);
    EXPECT_EQ(n->priority(), 3);
}

// A driver-style list: shared pointers, never sorted, emptied entries.
struct Command {
    explicit Command(Log* log) : log(log) {}
    Log* log;
};
using CommandList =
    tavrin::ptr_container::container_t<Command, tavrin::none_key, std::shared_ptr<Command>>;

TEST_F(ContainersTest, AnUnkeyedListOfSharedPointersKeepsItsNodes) {
    Log log;
    CommandList list;
    auto c = list.push_back(std::make_shared<Command>(&log));
    std::weak_ptr<Command> watch = c;
    // The list is now the only owner. An entry holding a weak pointer would have expired at this
    // point.
    c.reset();
    EXPECT_FALSE(watch.expired());  // the list owns it
    // Without a key there is nothing to sort by, so even the append above asks for no sort.
    EXPECT_FALSE(list.sort_if_changed());
    int calls = 0;
    list.broadcast([&](const std::shared_ptr<Command>&) {
        ++calls;
        list.entries().front().reset();  // emptied during its own call
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(list.size(), 1u);  // the emptied entry waits for the next walk
    list.broadcast([&](const std::shared_ptr<Command>&) { ++calls; });
    EXPECT_EQ(list.size(), 0u);
}

}  // namespace

}  // namespace core_containers_test
