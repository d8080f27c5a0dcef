/*
 * Exercises a smart pointer over two kinds of object: those with an AddRef and Release count, and
 * those with a single owner, for which a RefTraits specialisation turns sharing off. A counted
 * object is born with count 1, the creator's reference: adopt takes it over, share adds another,
 * and detach gives it back to the caller. Deletion is observed through variables outside the
 * object, which stay readable after it is gone.
 */
#include "base/ref.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A counted object that reports its deletion through a flag it is given.
class Counted {
public:
    explicit Counted(bool* deleted) : deleted_(deleted) {}
    // Virtual because Release deletes through the base class, also when the object is a
    // DerivedCounted.
    virtual ~Counted() { *deleted_ = true; }
    int AddRef() { return ++count; }
    int Release() {
        // The new count is kept in a local, since the member may not be read once the object has
        // deleted itself.
        const int left = --count;
        if (left == 0)
            delete this;
        return left;
    }
    int count = 1;

private:
    bool* deleted_;
};

class DerivedCounted : public Counted {
public:
    using Counted::Counted;
};

// An object with one owner and no count, freed by delete.
struct Single {
    // A counter rather than a flag, so that a second deletion would show as 2.
    explicit Single(int* deletions) : deletions_(deletions) {}
    ~Single() { ++*deletions_; }
    int* deletions_;
};

}  // namespace

// The specialisation has to stand before the first use of Ref<Single>, including the assertions
// below, or the primary template would be instantiated instead.
template <>
struct RefTraits<Single> {
    static constexpr bool kShared = false;
    static void Release(Single* object) { delete object; }
};

static_assert(std::is_copy_constructible_v<Ref<Counted>>);
static_assert(!std::is_copy_constructible_v<Ref<Single>>);
static_assert(!std::is_copy_assignable_v<Ref<Single>>);
static_assert(std::is_move_constructible_v<Ref<Single>>);

TEST(Ref, AdoptTakesTheCreatorsReferenceAndTheDestructorReleasesIt) {
    bool deleted = false;
    {
        const Ref<Counted> ref = Ref<Counted>::adopt(new Counted(&deleted));
        EXPECT_EQ(ref->count, 1);
    }
    EXPECT_TRUE(deleted);
}

TEST(Ref, ShareAddsAReferenceOfItsOwn) {
    bool deleted = false;
    auto* object = new Counted(&deleted);
    {
        const Ref<Counted> ref = Ref<Counted>::share(object);
        EXPECT_EQ(object->count, 2);
    }
    EXPECT_FALSE(deleted);
    EXPECT_EQ(object->count, 1);
    // Gives up the creator's own reference, which share left alone; it is the last one.
    object->Release();
    EXPECT_TRUE(deleted);
}

TEST(Ref, CopiesAddAndMovesKeepTheCount) {
    bool deleted = false;
    Ref<Counted> a = Ref<Counted>::adopt(new Counted(&deleted));
    Counted* object = a.get();
    Ref<Counted> b = a;
    EXPECT_EQ(object->count, 2);
    Ref<Counted> c = std::move(a);
    EXPECT_EQ(object->count, 2);
    EXPECT_FALSE(a);
    c = b;  // the same object: the count stays
    EXPECT_EQ(object->count, 2);
    // The pointer a was emptied by the move, so only c still holds a reference: 2 - 1 = 1.
    b.reset();
    EXPECT_EQ(object->count, 1);
    c = nullptr;
    EXPECT_TRUE(deleted);
}

TEST(Ref, SelfAssignmentKeepsTheObject) {
    bool deleted = false;
    Ref<Counted> a = Ref<Counted>::adopt(new Counted(&deleted));
    Ref<Counted>& alias = a;
    // Releasing the old object before taking the new one would drop the only reference from 1 to 0
    // and delete the object being assigned.
    a = alias;
    a = std::move(alias);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->count, 1);
    EXPECT_FALSE(deleted);
}

TEST(Ref, OutReleasesTheOldObjectAndOwnsWhatTheCreatorFills) {
    bool first_deleted = false;
    bool second_deleted = false;
    Ref<Counted> ref = Ref<Counted>::adopt(new Counted(&first_deleted));
    // Models a creator that overwrites the pointer without looking at it, so out() must release
    // the old object first. The new one arrives with count 1 and is adopted as it is.
    auto create = [&](Counted** out) { *out = new Counted(&second_deleted); };
    create(ref.out());
    EXPECT_TRUE(first_deleted);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->count, 1);
    ref.reset();
    EXPECT_TRUE(second_deleted);
}

TEST(Ref, ResetWithAnObjectAdoptsIt) {
    bool first_deleted = false;
    bool second_deleted = false;
    Ref<Counted> ref = Ref<Counted>::adopt(new Counted(&first_deleted));
    ref.reset(new Counted(&second_deleted));
    EXPECT_TRUE(first_deleted);
    EXPECT_FALSE(second_deleted);
    EXPECT_EQ(ref->count, 1);
}

TEST(Ref, DetachHandsTheReferenceToTheCaller) {
    bool deleted = false;
    Ref<Counted> ref = Ref<Counted>::adopt(new Counted(&deleted));
    Counted* object = ref.detach();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(deleted);
    // The count was not touched by detach, so the caller's Release is the one that reaches 0.
    EXPECT_EQ(object->Release(), 0);
    EXPECT_TRUE(deleted);
}

TEST(Ref, DerivedObjectsConvertToTheirBase) {
    bool deleted = false;
    Ref<DerivedCounted> derived = Ref<DerivedCounted>::adopt(new DerivedCounted(&deleted));
    Ref<Counted> copied = derived;
    EXPECT_EQ(copied->count, 2);
    // The converting move transfers the reference of derived, so the count stays at 2 and the two
    // resets below are enough to free the object.
    Ref<Counted> moved = std::move(derived);
    EXPECT_EQ(moved->count, 2);
    EXPECT_TRUE(moved == copied);
    copied.reset();
    moved.reset();
    EXPECT_TRUE(deleted);
}

TEST(Ref, ContainersReleaseEveryElement) {
    bool deleted[3] = {};
    {
        std::vector<Ref<Counted>> list;
        // By reference, so that each object reports to its own array element and not to a loop
        // variable that is gone.
        for (bool& flag : deleted)
            list.push_back(Ref<Counted>::adopt(new Counted(&flag)));
        // Erasing the front moves the later elements forward; only the first object may be
        // released by that.
        list.erase(list.begin());
        EXPECT_TRUE(deleted[0]);
        EXPECT_FALSE(deleted[1]);
    }
    EXPECT_TRUE(deleted[1]);
    EXPECT_TRUE(deleted[2]);
}

TEST(Ref, SingleOwnerObjectsMoveAndAreDeletedOnce) {
    int deletions = 0;
    {
        Ref<Single> a = Ref<Single>::adopt(new Single(&deletions));
        Ref<Single> b = std::move(a);
        EXPECT_FALSE(a);
        // Moves the object back into an emptied pointer; nothing is deleted until the scope ends.
        a = std::move(b);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}
