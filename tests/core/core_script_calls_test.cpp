// The script-call mixin with a fake script host: the default script, the
// request queue, the "after" callables, the life token and its check, and
// the destruction.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script_calls.h"
#include "core_fixture.h"
#include "script/message/window_bar.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"

namespace {

using core_testing::fake_script_host_t;
using core_testing::recorder_node_t;
using core_testing::stand_in_t;
using tavrin::core::adv_request_t;
using tavrin::core::has_adv_t;
using String = tavrin::basic_string_t<char16_t>;

// --- The default script ---------------------------------------------------------------

struct DefaultCase {
    // Goes through the name generator below into the gtest name, so it must be unique and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::u16string> stack;  // from the top down
    std::u16string expected;            // the path; empty for none
};

// gtest prints the parameter of a failing case through this; without it the struct would show up
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const DefaultCase& c) {
    return os << c.name;
}

class DefaultScript : public ::testing::TestWithParam<DefaultCase> {};

// Entries are tried from the top down. With {"Battle_Test", "main"} the first is passed over as a
// test script, whatever its letter case, and "main" gives script\main.lua. If nothing but test
// scripts is named, the topmost named one is taken after all.
TEST_P(DefaultScript, IsTheFirstNamedEntryThatIsNotATestScript) {
    const DefaultCase& c = GetParam();
    fake_script_host_t host;
    host.stack = c.stack;
    has_adv_t calls(&host);
    calls.choose_default_script();
    EXPECT_EQ(std::u16string(calls.default_script.view()), c.expected);
}

// The case of the letters is ignored when matching but kept in the path, so "TEST" gives
// script\TEST.lua. "test.lua" still counts as a test script, yet ".lua" is added even to a name
// that has it, hence town.lua.lua. The whole name must match: "battle_test2" is an ordinary
// script.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultScript,
    ::testing::Values(
        DefaultCase{"BattleTestAboveMain", {u"Battle_Test", u"main"}, u"script\\main.lua"},
        DefaultCase{"TestAlone", {u"test"}, u"script\\test.lua"},
        DefaultCase{"OnlyTestScriptsFallBackToTheTopOne",
                    {u"", u"TEST", u"battle_test"},
                    u"script\\TEST.lua"},
        DefaultCase{"UnnamedEntriesAreSkipped", {u"", u"camp"}, u"script\\camp.lua"},
        DefaultCase{
            "TheExtensionIsNotPartOfTheName", {u"test.lua", u"town.lua"}, u"script\\town.lua.lua"},
        DefaultCase{"ALongerNameIsNotATestScript", {u"battle_test2"}, u"script\\battle_test2.lua"},
        DefaultCase{"NoNamedEntry", {u"", u""}, u""}, DefaultCase{"EmptyStack", {}, u""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Requests on a core ---------------------------------------------------------------

class ScriptCalls : public core_testing::CoreTest {
protected:
    // The body comes first so that scripts started later lie above it on the process stack. The
    // mixin and the core point at each other, so calls_->core can be set only once the core
    // exists.
    void SetUp() override {
        CoreTest::SetUp();
        body_ = std::make_unique<stand_in_t>("Battle");
        calls_ = std::make_unique<has_adv_t>(&host_);
        core_ = MakeCore(5.0, nullptr, calls_.get());
        calls_->core = core_.get();
        recorder_ = core_->advancers().push_back(std::make_shared<recorder_node_t>());
        core_->step(body_.get(), false, 0.1);  // the first frame has no time
        // Drops what the warm-up frame recorded, so that the tests count states from their own
        // first step.
        recorder_->states.clear();
    }
    // The core goes before calls_, whose raw pointer it was given, and calls_ goes before the
    // host's scripts are ended. The body leaves the process stack last, as it was the first to
    // enter.
    void TearDown() override {
        recorder_.reset();
        cores_.clear();
        core_.reset();
        calls_.reset();
        host_.end_scripts();
        body_.reset();
        CoreTest::TearDown();
    }

    // Both callables write to events_, which shows their order. A null `script` leaves the
    // request's script unset, which selects the mixin's default script. The lambdas capture the
    // fixture, so they must not outlive it.
    adv_request_t Request(const char16_t* label, const std::string& name,
                          const char16_t* script = nullptr) {
        adv_request_t r;
        if (script)
            r.script = String(script);
        r.label = String(label);
        r.before = [this, name] { events_.push_back("before " + name); };
        // Also notes how many states the recorder has seen so far; 0 means that no node was
        // stepped before "after". The recorder is null when this runs from the mixin's destructor.
        r.after = [this, name] {
            events_.push_back("after " + name);
            if (recorder_)
                after_advancing_.push_back(recorder_->states.size());
        };
        return r;
    }
    void Step() { core_->step(body_.get(), false, 1.0 / 60); }

    // Declared before calls_, which keeps a pointer to it, so the host also outlives the mixin
    // when members are destroyed in reverse order.
    fake_script_host_t host_;
    std::unique_ptr<stand_in_t> body_;
    std::unique_ptr<has_adv_t> calls_;
    std::shared_ptr<core_testing::test_core_t> core_;
    std::shared_ptr<recorder_node_t> recorder_;
    std::vector<std::string> events_;
    // One entry per "after" call: the size of recorder_->states at that moment.
    std::vector<std::size_t> after_advancing_;
};

// Both requests are used up by a single step. The "before" callable runs even for the label that
// turns out to be missing, and the skip is reset ahead of each call attempt.
TEST_F(ScriptCalls, AMissingLabelIsDroppedAndTheNextIsCalledInTheSameFrame) {
    host_.missing = {"gone"};
    calls_->default_script = String(u"script\\main.lua");
    calls_->push(Request(u"gone", "first"));
    calls_->push(Request(u"here", "second", u"talk"));
    Step();
    EXPECT_EQ(host_.log,
              (std::vector<std::string>{"reset skip", "call gone", "reset skip", "call here"}));
    // The first request names no script and gets the default path as it stands; the second one's
    // "talk" is expanded to script\talk.lua.
    EXPECT_EQ(host_.paths, (std::vector<std::u16string>{u"script\\main.lua", u"script\\talk.lua"}));
    EXPECT_EQ(events_, (std::vector<std::string>{"before first", "before second"}));
    EXPECT_TRUE(calls_->called);
    EXPECT_FALSE(calls_->requests_pending());
    // The first one's "after" was replaced by the second one's.
    ASSERT_TRUE(calls_->after);
    EXPECT_EQ(CProcess::Top(), host_.scripts.back().get());
}

TEST_F(ScriptCalls, AfterRunsInTheFirstAdvancingStepOnTopAfterTheScript) {
    calls_->push(Request(u"talk", "talk"));
    Step();
    EXPECT_EQ(events_, (std::vector<std::string>{"before talk"}));
    ASSERT_TRUE(calls_->life_token);
    // While the script is on top: no advancing step, no "after", the token
    // holds the mode.
    for (int i = 0; i < 3; ++i) {
        Step();
        // A true result means the mode lives on; here the token is what keeps it.
        EXPECT_TRUE(core_->draw(body_.get()));
    }
    EXPECT_EQ(events_.size(), 1u);
    for (const auto& state : recorder_->states)
        EXPECT_FALSE(state.advancing);
    // The script ends: the next frame step calls "after" once, before any
    // node advanced in it.
    host_.end_scripts();
    // Emptied so that the 0 expected in after_advancing_ can come only from "after" running ahead
    // of the nodes in this frame.
    recorder_->states.clear();
    // Needed for the end of the test: the draw interrupts input only while the clock is in the
    // foreground.
    core_->clock().foreground = true;
    Step();
    EXPECT_EQ(events_, (std::vector<std::string>{"before talk", "after talk"}));
    EXPECT_EQ(after_advancing_, (std::vector<std::size_t>{0}));
    ASSERT_FALSE(recorder_->states.empty());
    EXPECT_TRUE(recorder_->states.front().advancing);
    Step();
    EXPECT_EQ(events_.size(), 2u);
    // The draw lets the token go and holds input back for 0.25 s.
    EXPECT_TRUE(calls_->life_token);
    EXPECT_FALSE(core_->draw(body_.get()));
    EXPECT_FALSE(calls_->life_token);
    EXPECT_TRUE(core_->clock().interrupted);
    EXPECT_DOUBLE_EQ(core_->clock().countdown, 0.25);
}

// Calls the hook directly, without the core's step, so that `advancing` and the process order can
// be varied one at a time.
TEST_F(ScriptCalls, TheStepHookWaitsForTheModeToBeOnTopAndAdvancing) {
    calls_->push(Request(u"talk", "talk"));
    tavrin::inputter::state_t state;
    state.advancing = false;
    EXPECT_FALSE(calls_->step(body_.get(), state, core_->life));
    EXPECT_FALSE(calls_->life_token);  // nothing happens unless advancing
    state.advancing = true;
    // Becomes the top process for as long as it lives, which puts body_ below it.
    stand_in_t above("Script");
    EXPECT_FALSE(calls_->step(body_.get(), state, core_->life));
    EXPECT_TRUE(calls_->life_token);  // held, but not run below another process
    EXPECT_TRUE(calls_->requests_pending());
    EXPECT_TRUE(host_.log.empty());
}

TEST_F(ScriptCalls, TheTokenCheckHoldsPendingRequestsAndWaitsForTheTop) {
    calls_->push(Request(u"talk", "talk"));
    calls_->check_token(body_.get(), core_->life);
    ASSERT_TRUE(calls_->life_token);
    // The life list holds a weak entry, so the token dies with the mixin's own reference.
    EXPECT_EQ(core_->life.entries.back().lock(), calls_->life_token);
    // With nothing pending, the process above is the one reason left to keep the token.
    calls_->requests.clear();
    {
        stand_in_t above("Script");
        calls_->check_token(body_.get(), core_->life);
        EXPECT_TRUE(calls_->life_token);
    }
    core_->clock().foreground = false;
    calls_->check_token(body_.get(), core_->life);
    EXPECT_FALSE(calls_->life_token);
    EXPECT_FALSE(core_->clock().interrupted);  // only in the foreground
}

// One step calls "talk" and leaves "later" waiting behind its script; "never" is added afterwards.
// Destroying the mixin runs the "after" of "talk" and neither callable of the other two.
TEST_F(ScriptCalls, DestructionCallsAfterCollectsAndDropsTheRest) {
    calls_->push(Request(u"talk", "talk"));
    calls_->push(Request(u"later", "later"));
    Step();
    ASSERT_EQ(host_.log.back(), "call talk");
    // A weak reference watches the token without prolonging its life.
    std::weak_ptr<std::int32_t> token = calls_->life_token;
    ASSERT_FALSE(token.expired());
    calls_->push(Request(u"never", "never"));
    // The core goes first, as in a system that derives from both.
    cores_.clear();
    recorder_.reset();
    core_.reset();
    calls_.reset();
    EXPECT_EQ(events_, (std::vector<std::string>{"before talk", "after talk"}));
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(host_.collections, 1);
    EXPECT_EQ(host_.log.back(), "collect");
}

TEST_F(ScriptCalls, LabelsAreCalledInUtf8) {
    // U+4F1A becomes the bytes E4 BC 9A and U+8A71 becomes E8 A9 B1, the six bytes expected in the
    // log.
    calls_->push(Request(u"\u4f1a\u8a71", "talk"));
    Step();
    ASSERT_FALSE(host_.log.empty());
    EXPECT_EQ(host_.log.back(), "call \xe4\xbc\x9a\xe8\xa9\xb1");
}

// This one uses the program's real host, which works on the global scenario state; the state is
// therefore reset before the test and again after it, so that nothing leaks into others.
TEST(ProgramScriptHost, ResetSkipClearsTheRequestAndReevaluatesAnActiveSkip) {
    ResetScenarioForTesting();
    WindowBarState& m = Scenario().Modes();
    // Skipping by the latch: the latch goes, and with it the skip.
    m.skip_latch = true;
    m.skip_now = true;
    tavrin::core::program_script_host().reset_skip();
    EXPECT_FALSE(m.skip_latch);
    EXPECT_FALSE(m.skip_now);
    // A latch without an active skip is only cleared.
    m.skip_latch = true;
    m.skip_now = false;
    tavrin::core::program_script_host().reset_skip();
    EXPECT_FALSE(m.skip_latch);
    EXPECT_FALSE(m.skip_now);
    ResetScenarioForTesting();
}

}  // namespace
