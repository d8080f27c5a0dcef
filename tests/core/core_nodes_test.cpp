// Self-removing nodes, pre-shared creation and the holder nodes.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"
#include "core/holders.h"
#include "core_fixture.h"

namespace {

using tavrin::suicider::owner_list_t;

// Notes how it left its owner; optionally suicides in its advance.
class Leaver : public tavrin::suicider::node_t,
               public tavrin::suicider::has_on_suicide,
               public tavrin::advancer::node_t {
public:
    // All three pointers are borrowed and must outlive the node; the two flags may be null.
    explicit Leaver(std::vector<int>* told, bool* alive = nullptr,
                    bool* alive_after_suicide = nullptr)
        : told_(told), alive_(alive), alive_after_suicide_(alive_after_suicide) {
        // The flag lives outside the node, so a test can still read it once the node is freed.
        if (alive_)
            *alive_ = true;
    }
    ~Leaver() override {
        if (alive_)
            *alive_ = false;
    }
    // Notes 1 when the owner released the node and 0 when the node left by itself.
    void on_suicide(bool by_owner) override { told_->push_back(by_owner ? 1 : 0); }
    void advance(const tavrin::advancer::state_t&) override {
        // This gives up the owner's reference, yet members are used right after it. That works
        // only while the caller holds another strong reference for the length of the call.
        suicide();
        if (alive_after_suicide_)
            *alive_after_suicide_ = alive_ && *alive_;
    }

private:
    std::vector<int>* told_;
    bool* alive_;
    bool* alive_after_suicide_;
};

TEST(Suicider, SuicideLeavesTheOwnerAndTellsTheNode) {
    std::vector<int> told;
    owner_list_t owners;
    bool alive = false;
    std::weak_ptr<Leaver> watch;
    {
        auto node = std::make_shared<Leaver>(&told, &alive);
        watch = node;
        // Without an owner the call returns false and tells the node nothing, which is why only
        // one 0 is noted at the end.
        EXPECT_FALSE(node->suicide());  // not owned yet
        tavrin::suicider::attach(owners, node);
        tavrin::suicider::attach(owners, node);  // no second entry
        EXPECT_EQ(owners.size(), 1u);
        EXPECT_EQ(node->owner(), &owners);
    }
    EXPECT_TRUE(alive);  // the owner list holds it
    // The temporary from lock() keeps the node alive during the call and is gone when the
    // statement ends, so the node is already destroyed at the next check.
    ASSERT_TRUE(watch.lock()->suicide());
    EXPECT_FALSE(alive);
    EXPECT_TRUE(owners.empty());
    EXPECT_EQ(told, std::vector<int>{0});
}

TEST(Suicider, AttachingToAnotherListMovesTheNode) {
    std::vector<int> told;
    owner_list_t first;
    owner_list_t second;
    auto node = std::make_shared<Leaver>(&told);
    auto other = std::make_shared<Leaver>(&told);
    tavrin::suicider::attach(first, other);
    tavrin::suicider::attach(first, node);
    // Attaching to the second list takes the node out of the first, so a node is in one list at a
    // time and its owner pointer names that list.
    tavrin::suicider::attach(second, node);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], other);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(node->owner(), &second);
    EXPECT_TRUE(told.empty());  // moving is not leaving
    tavrin::suicider::attach(second, nullptr);
    EXPECT_EQ(second.size(), 1u);
}

TEST(Suicider, DetachGivesBackTheListsPointer) {
    std::vector<int> told;
    owner_list_t owners;
    auto a = std::make_shared<Leaver>(&told);
    auto b = std::make_shared<Leaver>(&told);
    tavrin::suicider::attach(owners, a);
    tavrin::suicider::attach(owners, b);
    // Detaching hands the list's strong reference to the caller, clears the owner and does not
    // call on_suicide. A second call has nothing to give and returns null.
    const std::shared_ptr<tavrin::suicider::node_t> taken = a->detach();
    EXPECT_EQ(taken, a);
    EXPECT_EQ(a->owner(), nullptr);
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], b);
    EXPECT_EQ(a->detach(), nullptr);
    EXPECT_TRUE(told.empty());
}

TEST(Suicider, TheOwnersReleaseGoesLastFirstAndTellsEachNode) {
    std::vector<int> order;
    owner_list_t owners;
    struct Ordered : tavrin::suicider::node_t, tavrin::suicider::has_on_suicide {
        Ordered(int id, std::vector<int>* order) : id(id), order(order) {}
        // The sign tells who ended it: 3 means released by the owner, -3 would mean the node's own
        // suicide.
        void on_suicide(bool by_owner) override { order->push_back(by_owner ? id : -id); }
        int id;
        std::vector<int>* order;
    };
    // Ids start at 1 because a 0 would look the same with either sign.
    for (int id = 1; id <= 3; ++id)
        tavrin::suicider::attach(owners, std::make_shared<Ordered>(id, &order));
    // Keeps node 2 alive past the release, to show that a survivor no longer points at the list
    // and can't suicide from it.
    auto kept = owners[1];
    tavrin::suicider::release_all(owners);
    EXPECT_TRUE(owners.empty());
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(kept->owner(), nullptr);
    EXPECT_FALSE(kept->suicide());
}

TEST(Suicider, ANodeThatSuicidesInItsAdvanceLivesUntilTheCallReturns) {
    std::vector<int> told;
    owner_list_t owners;
    tavrin::advancer::container_t advancers;
    bool alive = false;
    std::weak_ptr<Leaver> watch;
    bool alive_after_suicide = false;
    {
        // When this block ends the owner list has the only strong reference, as the advancers hold
        // the node weakly. The suicide in the broadcast then gives that one up.
        auto node = std::make_shared<Leaver>(&told, &alive, &alive_after_suicide);
        watch = node;
        advancers.push_back(node);
        tavrin::suicider::attach(owners, node);
    }
    advancers.broadcast(tavrin::advancer::state_t{});
    // The container held the node during its call; it died afterwards.
    EXPECT_TRUE(alive_after_suicide);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(told, std::vector<int>{0});
}

// --- Pre-shared creation -----------------------------------------------------

int g_constructed = 0;
// Both counts are globals so that they can be read after the object is gone; each test that uses
// them zeroes them first.
int g_destroyed = 0;

class Registered : public tavrin::pre_shared::enable_pre_shared_from_this<Registered> {
public:
    // The creating function supplies self, so callers pass only the arguments after it.
    Registered(const std::shared_ptr<Registered>& self, std::vector<std::weak_ptr<void>>* registry,
               bool fail)
        : enable_pre_shared_from_this<Registered>(self) {
        // Hands out a weak reference to itself before it is constructed.
        registry->push_back(self);
        // The base was given self, so this already works here. With the standard
        // enable_shared_from_this it would throw std::bad_weak_ptr inside a constructor.
        seen_self_in_constructor = shared_from_this() == self;
        // Throws after the weak reference was handed out and before the count, so a failed object
        // leaves a registry entry but is not counted as constructed.
        if (fail)
            throw std::runtime_error("no");
        ++g_constructed;
    }
    ~Registered() override { ++g_destroyed; }

    bool seen_self_in_constructor = false;
    // Raises the alignment of the whole class to 64, so creation must place the object on such a
    // boundary and not merely on the allocator's usual one.
    alignas(64) unsigned char wide_member[64] = {};
};

TEST(PreShared, TheConstructorSeesItsOwnSharedPointer) {
    g_constructed = g_destroyed = 0;
    std::vector<std::weak_ptr<void>> registry;
    {
        auto made = tavrin::pre_shared::create<Registered>(&registry, false);
        EXPECT_TRUE(made->seen_self_in_constructor);
        EXPECT_EQ(made->weak_from_this().lock(), made);
        EXPECT_EQ(registry.at(0).lock(), made);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made.get()) % 64, 0u);
        // Weak references don't count here, so 1 means creation left no strong reference of its
        // own behind.
        EXPECT_EQ(made.use_count(), 1);
    }
    EXPECT_EQ(g_constructed, 1);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_TRUE(registry[0].expired());
}

TEST(PreShared, AThrowingConstructorFreesTheBlockWithoutTheDestructor) {
    g_constructed = g_destroyed = 0;
    std::vector<std::weak_ptr<void>> registry;
    EXPECT_THROW(tavrin::pre_shared::create<Registered>(&registry, true), std::runtime_error);
    EXPECT_EQ(g_constructed, 0);
    // The object was never complete, so its destructor must not run although a shared pointer to
    // it already existed.
    EXPECT_EQ(g_destroyed, 0);
    // The weak reference handed out in the constructor is dead; the block
    // itself is freed (the sanitized build's leak check sees to that).
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_TRUE(registry[0].expired());
}

// --- Holders -------------------------------------------------------------------

using Holders = core_testing::CoreTest;

TEST_F(Holders, AnUnsellHoldsWhilePausedAndReleasesAfterItsRunningTime) {
    core_testing::stand_in_t body("Battle");
    auto core = MakeCore();
    auto object = std::make_shared<int>(1);
    std::weak_ptr<int> watch = object;
    // The object is moved in, so the holder has its only strong reference and the weak pointer
    // shows when the holder lets go.
    std::weak_ptr<tavrin::general::unsell_t> holder =
        tavrin::general::unsell_t::make(*core, 1.0, std::move(object));
    core->step(&body, false, 1.0 / 60);  // the clock's first step has no time

    body.active = 0;  // paused: not running
    // 600 steps of 1/60 make ten seconds, ten times the holder's running time, and none of it may
    // count.
    for (int i = 0; i < 600; ++i)
        core->step(&body, false, 1.0 / 60);
    EXPECT_FALSE(watch.expired());

    body.active = 1;
    // 59 steps give about 0.983 of the 1.0 seconds, so the object is still held; the 60th step
    // completes the time.
    for (int i = 0; i < 59; ++i)
        core->step(&body, false, 1.0 / 60);
    EXPECT_FALSE(watch.expired());
    core->step(&body, false, 1.0 / 60);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(holder.expired());
    EXPECT_EQ(core->owned_nodes.size(), 1u);  // only the restore node remains
}

TEST_F(Holders, AWatcherWhoseObjectIsGoneReleasesAtItsFirstRunningAdvance) {
    core_testing::stand_in_t body("Battle");
    auto core = MakeCore();
    auto object = std::make_shared<int>(2);
    std::weak_ptr<int> held = object;
    auto watched = std::make_shared<int>(3);
    // The watched object is passed as a copy and held weakly, so the test decides when it dies.
    // The other object is moved in and lives only through the holder.
    tavrin::general::watcher_1_t::make(*core, watched, std::move(object));
    core->step(&body, false, 0.1);
    EXPECT_FALSE(held.expired());
    watched.reset();
    body.active = 0;
    core->step(&body, false, 0.1);
    EXPECT_FALSE(held.expired());  // not running
    body.active = 1;
    core->step(&body, false, 0.1);
    EXPECT_TRUE(held.expired());
}

TEST_F(Holders, ATakeAlongImplementDropsPairsWhoseOwnerIsGone) {
    core_testing::stand_in_t body("Battle");
    auto core = MakeCore();
    using holder_t =
        tavrin::core::TAKE_ALONG_HOLDER::take_along_holder_t<std::shared_ptr<const int>>;
    auto holder = std::make_shared<holder_t>();
    auto owner_a = std::make_shared<const int>(0);
    auto owner_b = std::make_shared<const int>(0);
    auto kept_a = std::make_shared<const int>(10);
    auto kept_b = std::make_shared<const int>(20);
    // Taken before the moves below, which leave kept_a and kept_b empty.
    std::weak_ptr<const int> watch_a = kept_a;
    std::weak_ptr<const int> watch_b = kept_b;
    holder->pairs.emplace_back(owner_a, std::move(kept_a));
    holder->pairs.emplace_back(owner_b, std::move(kept_b));
    std::weak_ptr<tavrin::core::TAKE_ALONG_HOLDER::implement_t> implement =
        tavrin::core::TAKE_ALONG_HOLDER::take_along(*core, holder);
    holder.reset();
    EXPECT_TRUE(implement.lock()->owned());

    owner_a.reset();  // not the last pair: kept until the pairs behind it go
    core->step(&body, false, 0.1);
    EXPECT_FALSE(watch_a.expired());
    // Now the last pair has lost its owner. Once it is dropped, the first pair is last and its
    // owner is gone too, so both go in the same step, and with no pairs left the implement goes as
    // well.
    owner_b.reset();
    core->step(&body, false, 0.1);
    EXPECT_TRUE(watch_a.expired());
    EXPECT_TRUE(watch_b.expired());
    EXPECT_TRUE(implement.expired());
}

}  // namespace
