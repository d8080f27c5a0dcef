/*
 * Checks that CProcess objects keep one shared stack in step with their lifetimes, and that lookup
 * and reordering on it behave. A test builds processes as locals or unique_ptrs, which puts the
 * newest on top, then reads the order back through StackNames, bottom first. The stack belongs to
 * the whole program, so the fixture insists on an empty one before each test and clears it
 * afterwards.
 */
#include "app/process.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> StackNames() {
    std::vector<std::string> names;
    for (const CProcess* p : CProcess::GetStack())
        names.push_back(p->Name());
    return names;
}

class ProcessStack : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CProcess::GetStack().empty()); }
    void TearDown() override { CProcess::GetStack().clear(); }
};

TEST_F(ProcessStack, ConstructionPushesAndDestructionRemovesOnlyThatProcess) {
    auto a = std::make_unique<CProcess>("A");
    auto b = std::make_unique<CProcess>("B");
    auto c = std::make_unique<CProcess>("C");
    EXPECT_EQ(CProcess::Top(), c.get());
    EXPECT_EQ(a->ref_count, 1);
    EXPECT_EQ(a->active, 1);
    EXPECT_EQ(a->visible, 1);
    b.reset();
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "C"}));
    c.reset();
    a.reset();
    EXPECT_EQ(CProcess::Top(), nullptr);
}

TEST_F(ProcessStack, FindOnEmptyStackOrMissingNameGivesBegin) {
    EXPECT_EQ(CProcess::Find("Script"), CProcess::GetStack().begin());
    CProcess title("Title");
    EXPECT_EQ(CProcess::Find("Script"), CProcess::GetStack().begin());
    EXPECT_EQ(CProcess::Find("title"), CProcess::GetStack().begin()) << "names are case-sensitive";
}

// Find gives the position one past the match, which leaves begin() free to mean that nothing
// matched. With Script, Camp, Script on the stack, "Script" gives index 3 and "Camp" gives index
// 2, so the process itself sits at it - 1.
TEST_F(ProcessStack, FindGivesThePositionAboveTheMatchNearestTheTop) {
    CProcess low("Script");
    CProcess middle("Camp");
    CProcess high("Script");
    const auto it = CProcess::Find("Script");
    ASSERT_NE(it, CProcess::GetStack().begin());
    EXPECT_EQ(*(it - 1), &high);
    const auto camp = CProcess::Find("Camp");
    EXPECT_EQ(*(camp - 1), &middle);
}

TEST_F(ProcessStack, BringToTopRotatesAndKeepsTheOthersInOrder) {
    CProcess a("A");
    CProcess b("B");
    CProcess c("C");
    CProcess d("D");
    // B leaves index 1 for the end, and C and D each move down one place.
    EXPECT_EQ(CProcess::BringToTop(&b), &b);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "C", "D", "B"}));
}

TEST_F(ProcessStack, BringToTopOfTheTopChangesNothing) {
    CProcess a("A");
    CProcess b("B");
    EXPECT_EQ(CProcess::BringToTop(&b), &b);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ProcessStack, BringToTopOfNullOrAStrangerGivesNull) {
    CProcess a("A");
    EXPECT_EQ(CProcess::BringToTop(nullptr), nullptr);
    auto stranger = std::make_unique<CProcess>("X");
    // The newest process is last, so this takes out the stranger while the object itself lives on.
    CProcess::GetStack().pop_back();  // no longer on the stack
    EXPECT_EQ(CProcess::BringToTop(stranger.get()), nullptr);
    stranger.reset();  // destroying a process that is not on the stack leaves it alone
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A"}));
}

TEST_F(ProcessStack, IsTopAndIsNameCompareWholeNames) {
    EXPECT_FALSE(CProcess::IsTop("Script"));
    CProcess script("Script");
    EXPECT_TRUE(CProcess::IsTop("Script"));
    EXPECT_FALSE(CProcess::IsTop("Scrip"));
    EXPECT_TRUE(script.IsName("Script"));
    EXPECT_FALSE(script.IsName("Script2"));
    EXPECT_FALSE(script.IsName(nullptr));
}

TEST_F(ProcessStack, BaseOperationsReturnTheirDefaults) {
    CProcess p("P");
    EXPECT_EQ(p.Update(0.5), 1);
    EXPECT_EQ(p.Draw(), 1);
    EXPECT_EQ(p.HandleMessage(nullptr, 0x100, 0, 0), 1);
}

}  // namespace
