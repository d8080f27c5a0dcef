// Process bodies: creation by the two holders, forwarding to the core, and
// the two hand-backs.

#include "core/process_body.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "core_fixture.h"

namespace {

using core_testing::stand_in_t;
using core_testing::test_core_t;
using tavrin::process::immediate::process_t;
namespace stepping = tavrin::process::stepping;

// Lists the names bottom first, the order in which GetStack holds them, so the last name is the
// process on top. A null entry becomes "(null)" because it has no name to ask for.
std::vector<std::string> StackNames() {
    std::vector<std::string> names;
    for (CProcess* p : CProcess::GetStack())
        names.push_back(p ? p->Name() : "(null)");
    return names;
}

class Bodies : public core_testing::CoreTest {
protected:
    // Keeps a second owner of the new core in made_, so a test can look into the core after the
    // body has taken it. The next call replaces that owner, and a test that checks the core's
    // release has to reset made_ first.
    std::shared_ptr<test_core_t> Made() {
        made_ = tavrin::pre_shared::create<test_core_t>(5.0, nullptr, nullptr);
        return made_;
    }
    std::shared_ptr<test_core_t> made_;
};

TEST_F(Bodies, ImmediateCreationPutsARunningBodyOnTop) {
    process_t camp("Camp");
    stand_in_t script("Script");
    // The script is already on the stack when the body is made, so a result of "Script", "Camp"
    // shows that the immediate flavour goes on top and does not slip beneath scripts.
    ASSERT_EQ(camp.create([&] { return Made(); }), 1);
    ASSERT_NE(camp.body, nullptr);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Script", "Camp"}));
    EXPECT_EQ(camp.body->active, 1);
    EXPECT_EQ(camp.body->visible, 1);
    EXPECT_EQ(camp.body->mode, 1);
    EXPECT_FALSE(camp.body->frozen);
    EXPECT_EQ(camp.body->core_ptr, made_.get());
    EXPECT_EQ(camp.body->ref_count, 1);
    // A second creation is refused and changes nothing.
    EXPECT_EQ(camp.create([&] { return Made(); }), -1);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Script", "Camp"}));
}

struct FailureCase {
    const char* name;
    int kind;  // 0 throws a standard exception, 1 throws something else, 2 gives no core
};

// googletest prints the parameter through this operator when a case fails, which gives the case
// name in place of raw bytes.
std::ostream& operator<<(std::ostream& os, const FailureCase& c) {
    return os << c.name;
}

class FailedCreation : public Bodies, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedCreation, LeavesNoBodyBehind) {
    const int kind = GetParam().kind;
    // The return type is spelled out because the branches would otherwise deduce nullptr_t from
    // the last return, which is not the shared pointer a factory has to give.
    auto factory = [kind]() -> std::shared_ptr<test_core_t> {
        if (kind == 0)
            throw std::runtime_error("no floor");
        // An int does not derive from std::exception, so a handler for standard exceptions alone
        // would let it escape from create.
        if (kind == 1)
            throw 7;
        return nullptr;
    };
    process_t camp("Camp");
    stepping::process_t battle("Battle");
    EXPECT_EQ(camp.create(factory), 0);
    EXPECT_EQ(battle.create(factory), 0);
    EXPECT_EQ(camp.body, nullptr);
    EXPECT_EQ(battle.body, nullptr);
    EXPECT_TRUE(CProcess::GetStack().empty());
    const auto lines = LogLines();
    // One line for each failed creation and no more: the refusal is logged once by each holder.
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 can match at the start only, so this is a prefix test. Whatever
    // follows the prefix is left open, as the three causes need not read alike.
    EXPECT_EQ(lines[0].rfind(u"error: Camp: the mode could not be made", 0), 0u);
    EXPECT_EQ(lines[1].rfind(u"error: Battle: the mode could not be made", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedCreation,
                         ::testing::Values(FailureCase{"StandardException", 0},
                                           FailureCase{"OtherException", 1},
                                           FailureCase{"NoCore", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, TheBodyForwardsToItsCore) {
    ActivateMainWindow();
    process_t camp("Camp");
    ASSERT_EQ(camp.create([&] { return Made(); }), 1);
    CProcess* body = camp.body;
    EXPECT_EQ(body->Update(0.1), 1);
    EXPECT_EQ(made_->current_body(), body);
    // A WPARAM of 0 is WA_INACTIVE, so the message tells of losing the foreground and the core's
    // clock has to drop its flag.
    EXPECT_EQ(body->HandleMessage(Shell.MainWindow, WM_ACTIVATE, 0, 0), 1);
    EXPECT_FALSE(made_->clock().foreground);
    // The token keeps the core going: with nothing alive in life, Draw would end the camp and
    // remove the body that the last line still expects.
    auto token = std::make_shared<int>(0);
    made_->life.push_back(token);
    EXPECT_EQ(body->Draw(), 1);
    EXPECT_EQ(camp.body, body);
}

TEST_F(Bodies, AnEndedCampIsRemovedAtTheEndOfItsDraw) {
    process_t camp("Camp");
    stand_in_t script("Script");
    ASSERT_EQ(camp.create([&] { return Made(); }), 1);
    // A weak pointer, taken before made_ is reset, watches the core without keeping it alive. With
    // made_ still set, the expiry check at the end could not hold.
    std::weak_ptr<test_core_t> core = made_;
    made_.reset();
    auto token = std::make_shared<int>(0);
    // life does not own the token. Resetting the local pointer below is enough to end the core,
    // which a shared copy in the list would prevent.
    core.lock()->life.push_back(token);
    EXPECT_EQ(camp.body->Draw(), 1);
    token.reset();
    EXPECT_EQ(camp.body->Draw(), 0);  // drawn, then handed back
    EXPECT_EQ(camp.body, nullptr);
    EXPECT_EQ(StackNames(), std::vector<std::string>{"Script"});
    EXPECT_TRUE(core.expired());
}

TEST_F(Bodies, TheHolderReleasesItsBodyWhenItEnds) {
    std::weak_ptr<test_core_t> core;
    {
        process_t camp("Camp");
        ASSERT_EQ(camp.create([&] { return Made(); }), 1);
        // Taken after create, since made_ is filled only when the factory runs. The holder then
        // goes out of scope with the body still on the stack, and both the body and its core must
        // go with it.
        core = made_;
        made_.reset();
    }
    EXPECT_TRUE(core.expired());
    EXPECT_TRUE(CProcess::GetStack().empty());
}

TEST_F(Bodies, ABattleMadeByAScriptLiesBelowItStoppedAndHidden) {
    stepping::process_t battle("Battle");
    stand_in_t title("Title");
    stand_in_t script("Script");
    // Before the creation the stack is Title, Script. The new body goes under the script on top
    // and over the title, so the script that made the battle keeps running above it.
    ASSERT_EQ(battle.create([&] { return Made(); }), 1);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Title", "Battle", "Script"}));
    EXPECT_EQ(battle.body->active, 0);
    EXPECT_EQ(battle.body->visible, 0);
    EXPECT_EQ(battle.body->mode, 0);
    EXPECT_FALSE(battle.running);
    EXPECT_EQ(made_->suspends, 0);  // it was not running
    EXPECT_EQ(battle.create([&] { return Made(); }), -1);
}

// The stepping hand-back over stacks of stand-ins, the body on top.
struct HandBackCase {
    const char* name;
    std::vector<std::string> below;  // bottom first, under the body
    std::vector<std::string> after;  // the stack afterwards, bottom first
};

std::ostream& operator<<(std::ostream& os, const HandBackCase& c) {
    return os << c.name;
}

class SteppingHandBack : public Bodies, public ::testing::WithParamInterface<HandBackCase> {};

// Only the unbroken run of scripts directly under the body changes sides. From Title, Script,
// Script, Battle the two scripts go above and the result is Title, Battle, Script, Script; with a
// title directly below the body nothing moves.
TEST_P(SteppingHandBack, MovesTheScriptsBelowBackAboveAndStops) {
    const HandBackCase& c = GetParam();
    stepping::process_t battle("Battle");
    std::vector<std::unique_ptr<stand_in_t>> stand_ins;
    ASSERT_EQ(battle.create([&] { return Made(); }), 1);
    CProcess::GetStack().clear();
    for (const std::string& name : c.below)
        stand_ins.push_back(std::make_unique<stand_in_t>(name.c_str()));
    CProcess::GetStack().push_back(battle.body);
    // Running, as the battle's run leaves it.
    battle.running = true;
    battle.body->mode = 1;
    battle.body->active = 1;
    battle.body->visible = 1;

    EXPECT_TRUE(battle.hand_back());
    EXPECT_EQ(StackNames(), c.after);
    EXPECT_FALSE(battle.running);
    EXPECT_EQ(battle.body->mode, 0);
    EXPECT_EQ(battle.body->active, 0);
    // The hand-back stops the body but leaves it visible, unlike a freshly created battle, which
    // starts hidden as well.
    EXPECT_EQ(battle.body->visible, 1);
    EXPECT_EQ(made_->suspends, 1);
    // Stopped already: a second hand-back suspends nothing more.
    EXPECT_TRUE(battle.hand_back());
    EXPECT_EQ(made_->suspends, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SteppingHandBack,
                         ::testing::Values(HandBackCase{"TwoScriptsOverTitle",
                                                        {"Title", "Script", "Script"},
                                                        {"Title", "Battle", "Script", "Script"}},
                                           HandBackCase{"ATitleBetweenStopsTheRun",
                                                        {"Script", "Title"},
                                                        {"Script", "Title", "Battle"}},
                                           HandBackCase{"OnlyTheBody", {}, {"Battle"}},
                                           HandBackCase{"AllScripts",
                                                        {"Script", "Script", "Script"},
                                                        {"Battle", "Script", "Script", "Script"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, NullEntriesAreSkippedAndTheOrderOfTheScriptsKept) {
    stepping::process_t battle("Battle");
    ASSERT_EQ(battle.create([&] { return Made(); }), 1);
    CProcess::GetStack().clear();
    stand_in_t title("Title");
    stand_in_t first("Script");
    // The stack is now Title, Script, null, Script, Battle from the bottom. The null must neither
    // end the run of scripts nor move with it, so the body lands at index 2 with both scripts
    // above it.
    CProcess::GetStack().push_back(nullptr);
    stand_in_t second("Script");
    CProcess::GetStack().push_back(battle.body);
    // The battle was never set running here, which shows that the reordering does not depend on
    // the running flag.
    battle.hand_back();
    const CProcess::Stack& stack = CProcess::GetStack();
    ASSERT_EQ(stack.size(), 5u);
    EXPECT_EQ(stack[0], &title);
    EXPECT_EQ(stack[2], battle.body);
    EXPECT_EQ(stack[3], &first);
    EXPECT_EQ(stack[4], &second);
}

TEST_F(Bodies, ABodyNotOnTopMovesNothing) {
    stepping::process_t battle("Battle");
    ASSERT_EQ(battle.create([&] { return Made(); }), 1);
    stand_in_t script("Script");
    stand_in_t title("Title");
    const auto before = StackNames();
    battle.running = true;
    battle.hand_back();
    EXPECT_EQ(StackNames(), before);
    // Nothing moved, yet the running battle was still suspended: stopping does not depend on the
    // body's place in the stack.
    EXPECT_EQ(made_->suspends, 1);
}

TEST_F(Bodies, TheHolderBringsItsBodyToTheTopKeepingTheOthersInOrder) {
    stepping::process_t battle("Battle");
    stand_in_t title("Title");
    stand_in_t script("Script");
    // Made under the script, the body sits in the middle once the menu is added, so bringing it up
    // has to close the gap without disturbing the three others.
    ASSERT_EQ(battle.create([&] { return Made(); }), 1);
    stand_in_t menu("Menu");
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Title", "Battle", "Script", "Menu"}));
    battle.bring_body_to_top();
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Title", "Script", "Menu", "Battle"}));
    // On top already: nothing moves.
    battle.bring_body_to_top();
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Title", "Script", "Menu", "Battle"}));
}

TEST_F(Bodies, AHolderWithoutABodyBringsNothingToTheTop) {
    stepping::process_t battle("Battle");
    stand_in_t title("Title");
    stand_in_t script("Script");
    // The holder's body is null here, so the call has to return before it searches or changes the
    // stack.
    battle.bring_body_to_top();
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Title", "Script"}));
}

TEST_F(Bodies, ASteppingBodyThatEndsHandsBackAndStays) {
    stepping::process_t battle("Battle");
    stand_in_t script("Script");
    ASSERT_EQ(battle.create([&] { return Made(); }), 1);
    // The battle's run: the body on top, running.
    CProcess::BringToTop(battle.body);
    battle.running = true;
    battle.body->mode = 1;
    battle.body->active = 1;
    battle.body->visible = 1;
    // The result stays 1 where an ended camp gives 0, because the stepping flavour keeps its body
    // and only moves it below the scripts.
    EXPECT_EQ(battle.body->Draw(), 1);  // nothing keeps it: handed back
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Battle", "Script"}));
    EXPECT_EQ(made_->suspends, 1);
    EXPECT_NE(battle.body, nullptr);
}

TEST_F(Bodies, TheGlobalHoldersAreNamedCampAndBattle) {
    EXPECT_STREQ(tavrin::process::camp_process().name, "Camp");
    EXPECT_STREQ(tavrin::process::battle_process().name, "Battle");
    EXPECT_EQ(tavrin::process::camp_process().body, nullptr);
}

TEST_F(Bodies, TheResetReleasesOneReferenceOfEachGlobalBody) {
    auto& camp = tavrin::process::camp_process();
    auto& battle = tavrin::process::battle_process();
    stand_in_t script("Script");
    ASSERT_EQ(camp.create([&] { return Made(); }), 1);
    // The weak pointer has to be taken between the two creations, since the second call of Made
    // overwrites made_ with the battle's core.
    std::weak_ptr<test_core_t> camp_core = made_;
    ASSERT_EQ(battle.create([&] { return Made(); }), 1);
    std::weak_ptr<test_core_t> battle_core = made_;
    made_.reset();
    // Somebody else holds the battle's body too.
    ++battle.body->ref_count;

    tavrin::process::release_mode_bodies();
    EXPECT_EQ(camp.body, nullptr);
    EXPECT_TRUE(camp_core.expired());
    ASSERT_NE(battle.body, nullptr);
    EXPECT_EQ(battle.body->ref_count, 1);
    const std::vector<std::string> names = StackNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Camp"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Battle"), 1);

    tavrin::process::release_mode_bodies();
    EXPECT_EQ(battle.body, nullptr);
    EXPECT_TRUE(battle_core.expired());
    EXPECT_EQ(StackNames(), std::vector<std::string>{"Script"});
    // Without bodies it does nothing.
    tavrin::process::release_mode_bodies();
}

// A system type bound to the immediate flavour.
class camp_like_t : public test_core_t {
public:
    // pre_shared::create supplies the self pointer as the first argument, which is why the test
    // below can call it with no arguments of its own.
    camp_like_t(const std::shared_ptr<camp_like_t>& self) : test_core_t(self, 1.0) {}
};

TEST_F(Bodies, AFlavourBoundToItsSystemTypeTakesThatFactory) {
    tavrin::process::common::process_ex<camp_like_t, process_t> camp("Camp");
    std::shared_ptr<camp_like_t> made;
    // The factory returns a pointer to the derived type, without a cast to the base, and made
    // keeps a copy to compare with the body's core.
    EXPECT_EQ(camp.create([&] {
        made = tavrin::pre_shared::create<camp_like_t>();
        return made;
    }),
              1);
    EXPECT_EQ(camp.body->core_ptr, made.get());
    made.reset();
}

}  // namespace
