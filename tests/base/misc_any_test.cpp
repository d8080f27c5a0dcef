/*
 * Checks the ownership rules of a 16-byte value that can hold a scalar, string, array, map or
 * arbitrary object. Copies are deep, moves hand the body over and leave the source empty, and
 * assignment frees what was held before. Two kinds of evidence are used: body pointers are
 * compared for identity, and a tracked type keeps a count of its living instances outside the
 * values, which has to fall back to zero.
 */
#include "base/any.h"

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

using any::CAny;

namespace {

// Counts live copies, so that a test sees every body destroyed exactly once.
struct Tracked {
    // The increment goes through the member, because the parameter has been moved from and is null
    // by then.
    explicit Tracked(std::shared_ptr<int> counter) : live(std::move(counter)) { ++*live; }
    // Declaring this constructor suppresses the implicit move, so a moved Tracked is counted as a
    // copy too.
    Tracked(const Tracked& other) : live(other.live) { ++*live; }
    // Assignment would swap the counter pointer without adjusting either count.
    Tracked& operator=(const Tracked&) = delete;
    ~Tracked() { --*live; }
    std::shared_ptr<int> live;
};

}  // namespace

TEST(Any, IsFourWordsAndStartsEmpty) {
    CAny value;
    EXPECT_EQ(sizeof(CAny), 16u);
    EXPECT_TRUE(value.empty());
    EXPECT_EQ(value.string(), nullptr);
    EXPECT_EQ(value.object<int>(), nullptr);
}

TEST(Any, ScalarsCopyBitForBitAndOnlyKindsOneToFourAreScalars) {
    const CAny scalar = CAny::Scalar(3, 0x0123456789ABCDEFull);
    const CAny copy = scalar;
    EXPECT_EQ(copy.kind(), 3u);
    EXPECT_EQ(copy.scalar_bits(), 0x0123456789ABCDEFull);
    // Tags 0 and 5 sit just outside the range and give an empty value, although the bits passed
    // are not zero.
    EXPECT_TRUE(CAny::Scalar(0, 5).empty());
    EXPECT_TRUE(CAny::Scalar(5, 5).empty());
}

TEST(Any, CopyingAnArrayOfAMapOfAStringMakesNewObjectsAndLeavesTheSourceIntact) {
    CAny::Map map;
    map.emplace(u"name", CAny(std::u16string(u"sword")));
    CAny::Array array;
    array.emplace_back(std::move(map));
    CAny source(std::move(array));

    // Held on the heap so that the copy can be destroyed while the source lives on; a body shared
    // by mistake would then show up as damage to the source.
    auto copy = std::make_unique<CAny>(source);
    ASSERT_NE(copy->array(), nullptr);
    EXPECT_NE(copy->array(), source.array());
    const CAny& copied_map = copy->array()->at(0);
    const CAny& source_map = source.array()->at(0);
    EXPECT_NE(copied_map.map(), source_map.map());
    // The copied table keeps its shape as well as its entries.
    EXPECT_EQ(copied_map.map()->bucket_count(), source_map.map()->bucket_count());
    EXPECT_EQ(copied_map.map()->max_load_factor(), source_map.map()->max_load_factor());
    const CAny& copied_text = copied_map.map()->at(u"name");
    const CAny& source_text = source_map.map()->at(u"name");
    EXPECT_NE(copied_text.string(), source_text.string());
    EXPECT_EQ(*copied_text.string(), u"sword");

    copy.reset();
    EXPECT_EQ(*source.array()->at(0).map()->at(u"name").string(), u"sword");
}

TEST(Any, AnObjectCopiedTwiceHoldsThreeBodiesEachDestroyedOnce) {
    auto live = std::make_shared<int>(0);
    {
        const CAny first = CAny::Object(Tracked(live));
        EXPECT_EQ(*live, 1);
        const CAny second = first;
        const CAny third = second;
        EXPECT_EQ(*live, 3);
        EXPECT_NE(first.body(), second.body());
        EXPECT_NE(second.body(), third.body());
        EXPECT_NE(third.object<Tracked>(), nullptr);
        // Asking for a type other than the stored one gives null.
        EXPECT_EQ(third.object<int>(), nullptr);
    }
    EXPECT_EQ(*live, 0);
}

TEST(Any, AMovedFromValueIsEmptyAndFreesNothing) {
    auto live = std::make_shared<int>(0);
    CAny source = CAny::Object(Tracked(live));
    CAny target = std::move(source);
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(*live, 1);
    source.reset();
    EXPECT_EQ(*live, 1);
    EXPECT_NE(target.object<Tracked>(), nullptr);
}

TEST(Any, AGrowingArrayMovesItsElementsWithoutCopies) {
    auto live = std::make_shared<int>(0);
    CAny::Array values;
    for (int i = 0; i < 40; ++i)
        values.push_back(CAny::Object(Tracked(live)));
    // Bodies left behind while the array grows would push the count above 40, and bodies freed too
    // early would pull it below.
    EXPECT_EQ(*live, 40);
    values.clear();
    EXPECT_EQ(*live, 0);
}

TEST(Any, AssignmentReplacesAndFreesTheOldValue) {
    auto live = std::make_shared<int>(0);
    CAny value = CAny::Object(Tracked(live));
    const CAny text(std::u16string(u"row"));
    value = text;
    EXPECT_EQ(*live, 0);
    EXPECT_EQ(*value.string(), u"row");
    EXPECT_NE(value.string(), text.string());
    value = value;  // self-assignment keeps the value
    EXPECT_EQ(*value.string(), u"row");
}
