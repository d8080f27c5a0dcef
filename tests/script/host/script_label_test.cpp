/*
 * Drives scripts that are divided into labels. The engine keeps a stack of entries, each a script
 * and a label; a step calls the loop function of the top entry and acts on the result code it
 * returns, to jump, call, replace the entry or return. The tests generate scripts that print each
 * call, run steps, and compare the new log lines, the recorded hook events and the stack. The
 * script has to be written before StartTrial, which also sets the point from which NewLines
 * counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/localized_path.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/host/script_stack.h"
#include "script/script_fixture.h"
#include "support/port_swap.h"

namespace script_label_test {

namespace {

using script_testing::HookEvent;
using script_testing::RecordedHookEvents;
using script_testing::ScriptTest;
using Lines = std::vector<std::string>;
using Events = std::vector<HookEvent>;

// Defines both functions that creation calls, so that no "function not found" lines get into the
// compared logs.
constexpr char kGlobal[] = "function reload() end\nfunction init() end\n";

// A script whose label functions print what they are called with. `body`
// fills the table R: R[label] is the label's step, returning the result code,
// script and label (nothing: wait).
std::string LabelScript(const std::string& name, const std::string& prefix,
                        const std::string& body) {
    // R is declared first so that the functions capture the local, and the body comes last to fill
    // it. Name and prefix differ for a script such as "a-b": its functions are called _a_b_jump_
    // and so on, but they print "a-b". "return f()" hands on all the results of the step, and an
    // unknown label returns nothing.
    return "local R = {}\n"
           "function _" +
           prefix + "_jump_(label) print('jump " + name +
           " ' .. label) end\n"
           "function _" +
           prefix +
           "_exist_(label) return R[label] ~= nil end\n"
           "function _" +
           prefix +
           "_loop_(label)\n"
           "  print('loop " +
           name +
           " ' .. label)\n"
           "  local f = R[label]\n"
           "  if f then return f() end\n"
           "end\n" +
           body;
}

// Steps that give their results once and then wait.
constexpr char kOnce[] = R"(
local function once(...)
  local results, done = {...}, false
  return function()
    if done then return nil end
    done = true
    return unpack(results)
  end
end
)";

class ScriptLabelTest : public ScriptTest {
protected:
    ScriptLabelTest() {
        WriteScript("_global", kGlobal);
        script_testing::InstallRecordingHook();
    }

    void WriteTrial(const std::string& body) const {
        // kOnce goes in front of the body because once is a local, visible only to the code after
        // it.
        WriteScript("trial", LabelScript("trial", "trial", std::string(kOnce) + body));
    }
    // Starts "trial" at "top" and forgets what that logged and reported.
    ScriptEngine* StartTrial() {
        StartEntryScript("top");
        ScriptEngine* engine = GetScriptEngine();
        EXPECT_EQ(engine->stack.size(), 1u);
        // The mark must be taken after the start, so that the lines of engine creation and of the
        // first jump stay out of NewLines.
        start_lines_ = Logged().size();
        RecordedHookEvents().clear();
        return engine;
    }
    // Valid only while the log has not shrunk since StartTrial; a test that resets the host has to
    // call StartTrial again.
    std::vector<std::string> NewLines() const {
        const std::vector<std::string> lines = Logged();
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(start_lines_),
                                        lines.end());
    }
    // The form of one line in the script call stack listing, for example the path of "trial"
    // followed by "[top]:".
    std::string Listed(const std::string& name, const std::string& label) const {
        const std::u16string path = ScriptPath(name);
        return Utf8(ResolveLocalizedPath(path.c_str(), nullptr)) + "[" + label + "]:";
    }

    std::size_t start_lines_ = 0;
};

TEST_F(ScriptLabelTest, EntryScriptStartsAtTopWithItsOwnProcess) {
    WriteTrial("");
    // Calls StartEntryScript itself because StartTrial would clear the events and skip the lines
    // checked here.
    StartEntryScript("top");
    ScriptEngine* engine = GetScriptEngine();
    ASSERT_EQ(engine->stack.size(), 1u);
    const ScriptStackEntry& entry = engine->stack.back();
    EXPECT_EQ(entry.path, ScriptPath("trial"));
    EXPECT_EQ(entry.name, u"trial");
    EXPECT_EQ(entry.label, "top");
    EXPECT_EQ(entry.prefix, u"trial");
    EXPECT_EQ(Logged(), (Lines{"jump trial top"}));
    EXPECT_EQ(RecordedHookEvents(), (Events{{kScriptHookPushed, 1}, {kScriptHookExecDone, 1}}));
    EXPECT_EQ(engine->outermost, 1);
}

// Waiting keeps the entry as it is: each step calls the loop function once, with no new jump and
// no hook event.
TEST_F(ScriptLabelTest, StepThatReturnsNothingWaits) {
    WriteTrial("");
    StartTrial();
    EXPECT_TRUE(RunScript());
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(NewLines(), (Lines{"loop trial top", "loop trial top"}));
    EXPECT_TRUE(RecordedHookEvents().empty());
}

TEST_F(ScriptLabelTest, JumpWithEmptyLabelReentersTheCurrentLabel) {
    // once is needed because the new entry runs in the same step. A label that jumped to itself
    // each time would keep that step from ending.
    WriteTrial("R.top = once('j', nil, '')");
    ScriptEngine* engine = StartTrial();
    EXPECT_TRUE(RunScript());
    // The entry is popped and pushed afresh, and the new one runs in the same step.
    EXPECT_EQ(NewLines(), (Lines{"loop trial top", "jump trial top", "loop trial top"}));
    EXPECT_EQ(RecordedHookEvents(),
              (Events{{kScriptHookPopped, 0}, {kScriptHookPushed, 1}, {kScriptHookJumpDone, 1}}));
    ASSERT_EQ(engine->stack.size(), 1u);
    EXPECT_EQ(engine->stack.back().label, "top");
}

TEST_F(ScriptLabelTest, CallWithEmptyScriptPushesTheSameScriptAtTheLabel) {
    WriteTrial("R.top = once('call', '', 'x')\nR.x = function() end");
    ScriptEngine* engine = StartTrial();
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(NewLines(), (Lines{"loop trial top", "jump trial x", "loop trial x"}));
    // A call pushes without popping, so unlike a jump it records no popped event and the caller
    // stays underneath.
    EXPECT_EQ(RecordedHookEvents(), (Events{{kScriptHookPushed, 1}, {kScriptHookCallDone, 1}}));
    ASSERT_EQ(engine->stack.size(), 2u);
    EXPECT_EQ(engine->stack[1].path, engine->stack[0].path);
    // The index counts down from the top of the stack: 0 is the called label and 1 its caller.
    // Past the bottom, or below 0, the result is null.
    EXPECT_STREQ(GetScriptName(0), "x");
    EXPECT_STREQ(GetScriptName(1), "top");
    EXPECT_EQ(std::u16string(GetScriptFileName(1)), u"trial");
    EXPECT_EQ(GetScriptName(2), nullptr);
    EXPECT_EQ(GetScriptFileName(-1), nullptr);
}

// Exec pops before it pushes, so the depth stays 1 and there is no caller to return to.
TEST_F(ScriptLabelTest, ExecReplacesTheEntry) {
    WriteTrial("R.top = once('e', 'other', 'start')");
    WriteScript("other", LabelScript("other", "other", "R.start = function() end"));
    ScriptEngine* engine = StartTrial();
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(NewLines(), (Lines{"loop trial top", "jump other start", "loop other start"}));
    EXPECT_EQ(RecordedHookEvents(),
              (Events{{kScriptHookPopped, 0}, {kScriptHookPushed, 1}, {kScriptHookExecDone, 1}}));
    ASSERT_EQ(engine->stack.size(), 1u);
    EXPECT_EQ(engine->stack.back().path, ScriptPath("other"));
}

TEST_F(ScriptLabelTest, ReturnFromTheOnlyEntryEmptiesTheStack) {
    WriteTrial("R.top = once('r')");
    ScriptEngine* engine = StartTrial();
    EXPECT_TRUE(RunScript());
    EXPECT_TRUE(engine->stack.empty());
    EXPECT_EQ(RecordedHookEvents(),
              (Events{{kScriptHookPopped, 0}, {kScriptHookQueryScenarioOnTop, 0}}));
    // An empty stack is not an error: the step succeeds and calls no script function.
    EXPECT_TRUE(RunScript());  // nothing left to run
    EXPECT_EQ(NewLines(), (Lines{"loop trial top"}));
}

TEST_F(ScriptLabelTest, ReturnReentersTheCallerAtItsOwnLabel) {
    // top uses once as well, because it is entered again after the return and would otherwise call
    // sub again in the same step.
    WriteTrial("R.top = once('c', '', 'sub')\nR.sub = once('r')");
    ScriptEngine* engine = StartTrial();
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(NewLines(), (Lines{"loop trial top", "jump trial sub", "loop trial sub",
                                 "jump trial top", "loop trial top"}));
    // The first two events belong to the call. Then sub is popped and the hook is asked whether
    // the scenario is on top. The last pop and push are the caller being entered afresh, which is
    // why its jump function runs a second time.
    EXPECT_EQ(RecordedHookEvents(), (Events{{kScriptHookPushed, 1},
                                            {kScriptHookCallDone, 1},
                                            {kScriptHookPopped, 0},
                                            {kScriptHookQueryScenarioOnTop, 0},
                                            {kScriptHookPopped, 0},
                                            {kScriptHookPushed, 1}}));
    ASSERT_EQ(engine->stack.size(), 1u);
    EXPECT_EQ(engine->stack.back().label, "top");
}

TEST_F(ScriptLabelTest, ReturnWithAnotherModeOnTopLeavesTheCallerForLater) {
    WriteTrial("R.top = once('c', '', 'sub')\nR.sub = once('r')");
    ScriptEngine* engine = StartTrial();
    // With the answer 0 the return only pops sub. The entry of the caller stays as it was and is
    // not run in this step.
    script_testing::ScenarioOnTopAnswer() = 0;
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(NewLines(), (Lines{"loop trial top", "jump trial sub", "loop trial sub"}));
    ASSERT_EQ(engine->stack.size(), 1u);
    // The caller continues, without a new jump, once its process is on top.
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(NewLines().back(), "loop trial top");
}

TEST_F(ScriptLabelTest, UnknownResultCodeIsReportedAndBlocksLaterSteps) {
    WriteTrial("R.top = once('x')");
    StartTrial();
    EXPECT_FALSE(RunScript());
    // The message names the first character of the code, and the next line gives the whole code.
    // Both are "x" here; the table in the next test tells them apart.
    EXPECT_EQ(NewLines(), (Lines{"loop trial top", "error: RunScript: result code error. x", "x",
                                 "-- Script call stack", Listed("trial", "top"), "--"}));
    EXPECT_FALSE(RunScript());
    // The error outlasts the step that raised it, and the count stays at the six lines above.
    EXPECT_EQ(NewLines().size(), 6u);  // the loop function was not called again
}

TEST_F(ScriptLabelTest, ResultCodesAreJudgedByTheirFirstCharacter) {
    struct Case {
        const char* code;
        Lines lines;  // "<listing>" stands for the listing line of the entry
    };
    // "exec" and "call" act like "e" and "c". An empty code has no first character but still logs
    // its own empty line, while the number 5 is no string and logs no such line. The accented
    // letter takes two bytes in UTF-8, and the message must show it whole and not cut after the
    // first.
    const Case cases[] = {
        {"'exec'", {"loop trial top", "jump trial x", "loop trial x"}},
        {"'call'", {"loop trial top", "jump trial x", "loop trial x"}},
        {"''",
         {"loop trial top", "error: RunScript: result code error. ", "", "-- Script call stack",
          "<listing>", "--"}},
        {"'\xC3\xA9t\xC3\xA9'",
         {"loop trial top", "error: RunScript: result code error. \xC3\xA9", "\xC3\xA9t\xC3\xA9",
          "-- Script call stack", "<listing>", "--"}},
        {"5",
         {"loop trial top", "error: RunScript: result code error. ", "-- Script call stack",
          "<listing>", "--"}},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh host: the error of an earlier row would block the steps, and a
        // script that is already loaded is not run again, so the rewritten "trial" would go
        // unread. The hook is installed anew after the reset.
        script_testing::ResetScriptHost();
        script_testing::InstallRecordingHook();
        WriteTrial(std::string("R.top = once(") + c.code + ", '', 'x')\nR.x = function() end");
        StartTrial();
        // A copy, because the rows are const and the listing line is known only through the
        // fixture.
        Lines expected = c.lines;
        for (std::string& line : expected) {
            if (line == "<listing>")
                line = Listed("trial", "top");
        }
        // The result is left unchecked because it differs between rows; the log tells them apart.
        RunScript();
        EXPECT_EQ(NewLines(), expected) << c.code;
    }
}

// Only the function prefix changes. The file, the entry name and the printed name keep the hyphen.
TEST_F(ScriptLabelTest, HyphenInAScriptNameBecomesAnUnderscoreInItsFunctions) {
    WriteTrial("R.top = once('c', 'a-b', 'top')");
    WriteScript("a-b", LabelScript("a-b", "a_b", "R.top = function() end"));
    ScriptEngine* engine = StartTrial();
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(NewLines(), (Lines{"loop trial top", "jump a-b top", "loop a-b top"}));
    ASSERT_EQ(engine->stack.size(), 2u);
    EXPECT_EQ(engine->stack.back().name, u"a-b");
    EXPECT_EQ(engine->stack.back().prefix, u"a_b");
}

TEST_F(ScriptLabelTest, FunctionPrefixKeepsLettersDigitsAndUnderscores) {
    EXPECT_EQ(ScriptFunctionPrefix(u"a-b"), u"a_b");
    // The dot and the space each become an underscore. Letters outside ASCII are kept, as the next
    // line shows.
    EXPECT_EQ(ScriptFunctionPrefix(u"ev_01.x y"), u"ev_01_x_y");
    EXPECT_EQ(ScriptFunctionPrefix(u"\u00e9v\u3042"), u"\u00e9v\u3042");
    EXPECT_EQ(ScriptFunctionPrefix(u""), u"");
    EXPECT_EQ(ScriptNameOfPath(u"\\game\\@LOCALIZAE_POINT@|\\script\\a-b.scb"), u"a-b");
    // A colon ends the directory part just as a backslash does, and only the last extension is
    // removed, so "trial.x.scb" gives "trial.x".
    EXPECT_EQ(ScriptNameOfPath(u"c:trial.x.scb"), u"trial.x");
    EXPECT_EQ(ScriptNameOfPath(u"plain"), u"plain");
}

TEST_F(ScriptLabelTest, LabelExistsAsksTheScriptsExistFunction) {
    WriteTrial("R.top = function() end");
    WriteScript("a-b", LabelScript("a-b", "a_b", "R.there = function() end"));
    // A null engine and an empty stack both give false. A null path stands for the script on top.
    EXPECT_FALSE(ScriptLabelExists(nullptr, nullptr, "top"));
    InitScriptEngine();
    ScriptEngine* engine = GetScriptEngine();
    EXPECT_FALSE(ScriptLabelExists(engine, nullptr, "top"));  // empty stack
    StartTrial();
    EXPECT_TRUE(ScriptLabelExists(engine, nullptr, "top"));
    EXPECT_FALSE(ScriptLabelExists(engine, nullptr, "nope"));
    // A path on the stack is found without regard to case.
    std::u16string upper = ScriptPath("trial");
    // "trial.scb" is 9 characters long, so this changes the file name and leaves the directory
    // alone.
    upper.replace(upper.size() - 9, 9, u"TRIAL.SCB");
    EXPECT_TRUE(ScriptLabelExists(engine, upper.c_str(), "top"));
    // A script not on the stack is loaded and asked under its function prefix.
    EXPECT_TRUE(ScriptLabelExists(engine, ScriptPath("a-b").c_str(), "there"));
    EXPECT_FALSE(ScriptLabelExists(engine, ScriptPath("a-b").c_str(), "top"));
    EXPECT_FALSE(ScriptLabelExists(engine, ScriptPath("missing").c_str(), "top"));
    // Asking may load a script, but it never enters one: three questions about other scripts have
    // pushed nothing.
    EXPECT_EQ(engine->stack.size(), 1u);
}

TEST_F(ScriptLabelTest, FailedLoadRunsAgainButALoadedScriptRunsOnce) {
    // attempts is a global, so it survives the failed run and the second run sees 1. Only that
    // first run raises an error.
    WriteScript("twice", R"(
attempts = (attempts or 0) + 1
print("attempt " .. attempts)
if attempts == 1 then error("first") end
)");
    InitScriptEngine();
    ScriptEngine* engine = GetScriptEngine();
    const std::u16string path = ScriptPath("twice");
    // The failed run does not mark the script as loaded, so the second call runs it again. The
    // third finds it loaded and succeeds without running it, which is why there is no "attempt 3".
    EXPECT_FALSE(LoadScript(engine, path.c_str()));
    EXPECT_TRUE(LoadScript(engine, path.c_str()));
    EXPECT_TRUE(LoadScript(engine, path.c_str()));
    std::vector<std::string> attempts;
    for (const std::string& line : Logged()) {
        // True only for lines that begin with "attempt"; the error report of the first run is in
        // the same log.
        if (line.rfind("attempt", 0) == 0)
            attempts.push_back(line);
    }
    EXPECT_EQ(attempts, (Lines{"attempt 1", "attempt 2"}));
    EXPECT_EQ(engine->loaded_scripts.count(path), 1u);
}

// The script is loaded before an entry is pushed, so a failed load leaves the stack with the
// caller alone, and the listing shows that caller.
TEST_F(ScriptLabelTest, CallOfAMissingScriptPushesNothingAndListsTheStack) {
    WriteTrial("R.top = once('c', 'missing', 'go')");
    ScriptEngine* engine = StartTrial();
    EXPECT_FALSE(RunScript());
    const std::u16string path = ScriptPath("missing");
    EXPECT_EQ(
        NewLines(),
        (Lines{
            "loop trial top",
            "File not found. \"" + Utf8(ResolveLocalizedPath(path.c_str(), nullptr)) + "\"",
            "error: LoadScript: script is not found. " + Utf8(ShownScriptPath("missing")),
            "error: CallScript: script is not found. " + Utf8(ShownScriptPath("missing")) + "[go]",
            "-- Script call stack", Listed("trial", "top"), "--"}));
    EXPECT_EQ(engine->stack.size(), 1u);
    // Several lines are logged for the one failure, but it counts once.
    EXPECT_EQ(ScriptErrorCount(), 1);
}

TEST_F(ScriptLabelTest, EntryStaysWhenItsJumpFunctionFails) {
    WriteTrial("R.top = function() end");
    // This script loads, but it has no jump function, so the failure comes only after the entry
    // has been pushed.
    WriteScript("broken", "function _broken_loop_() end\n");
    ScriptEngine* engine = StartTrial();
    EXPECT_FALSE(CallScriptLabel(engine, ScriptPath("broken").c_str(), "go", u": CallScript:"));
    // The failed entry is not taken back. The hooks still run, but carry 0 where a successful call
    // gives 1.
    EXPECT_EQ(engine->stack.size(), 2u);
    EXPECT_EQ(RecordedHookEvents(), (Events{{kScriptHookPushed, 0}, {kScriptHookCallDone, 0}}));
    EXPECT_EQ(NewLines(), (Lines{"script\\script_call.cpp : calling function<_broken_jump_> : the "
                                 "function not found."}));
}

// Without an entry there is no current script for the label, so the report shows the label alone.
TEST_F(ScriptLabelTest, JumpOnAnEmptyStackIsAnError) {
    InitScriptEngine();
    EXPECT_FALSE(JumpScript(GetScriptEngine(), "somewhere"));
    EXPECT_EQ(Logged().back(), "error: JumpScript: script is not found. [somewhere]");
}

TEST_F(ScriptLabelTest, CallScriptWithoutAPathCallsTheTopScript) {
    EXPECT_EQ(CallScript(nullptr, "x"), 0);  // no entry yet
    WriteTrial("R.top = function() end\nR.x = function() end");
    ScriptEngine* engine = StartTrial();
    EXPECT_EQ(CallScript(nullptr, "x"), 1);
    ASSERT_EQ(engine->stack.size(), 2u);
    EXPECT_EQ(engine->stack.back().path, ScriptPath("trial"));
    EXPECT_EQ(engine->stack.back().label, "x");
    // The label exists in "trial", but a path that is given is not replaced by the script on top
    // when its load fails.
    EXPECT_EQ(CallScript(ScriptPath("missing").c_str(), "x"), 0);
}

TEST_F(ScriptLabelTest, RestartRecreatesTheEngineAndStartsAtRestart) {
    // Replaces the silent script from the constructor. The first "reload" line falls before the
    // mark of StartTrial, so the one in NewLines can only come from the new engine.
    WriteScript("_global", "function reload() print('reload') end\nfunction init() end\n");
    WriteTrial("R.top = function() end\nR.restart = function() end");
    ScriptEngine* engine = StartTrial();
    SetScriptVar("Result", 1);
    RestartScript();
    // Fetched again because the restart has destroyed the engine that the old pointer referred to.
    engine = GetScriptEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->stack.size(), 1u);
    EXPECT_EQ(engine->stack.back().label, "restart");
    EXPECT_EQ(NewLines(), (Lines{"reload", "jump trial restart"}));
    // Shutdown empties the variables, and one that is not set reads as 0.
    EXPECT_EQ(GetScriptVar("Result"), 0);
}

// A scenario link that records what the step asks of it.
class RecordingLink : public ScenarioLink {
public:
    void ResetWheelAccumulator() override { calls.push_back("wheel"); }
    void LeavePageBeforeStep() override { calls.push_back("leave"); }
    void BeginScriptStep() override { calls.push_back("begin"); }
    double ScriptStepTime() override { return time; }
    void UpdateLayerAnimations(double seconds) override {
        // std::to_string writes six decimals, so a step of 0.1 becomes "animate 0.100000".
        calls.push_back("animate " + std::to_string(seconds));
    }

    double time = 0.0;
    std::vector<std::string> calls;
};

TEST_F(ScriptLabelTest, ScenarioStepAnimatesOncePerTenthOfASecondPlusOnce) {
    WriteTrial("R.top = function() end");
    StartTrial();
    RecordingLink link;
    port_testing::ReplacePort<ScenarioLink>(&link);
    struct Case {
        double time;
        int updates;
    };
    // The count is the time divided by 0.1, cut towards zero, plus one. 0.25 gives 2 + 1 = 3;
    // -0.05 gives 0 + 1 = 1; -0.5 gives -5 + 1 = -4, so no update at all. A huge time is limited
    // to 36000 + 1, which keeps the loop finite.
    for (const Case& c : {Case{0.0, 1}, Case{0.25, 3}, Case{0.1, 2}, Case{-0.05, 1}, Case{-0.5, 0},
                          Case{1e300, 36001}}) {
        link.calls.clear();
        link.time = c.time;
        EXPECT_TRUE(RunScenarioScriptStep());
        // The three calls before the animation must be there, or begin() + 3 below would pass the
        // end.
        ASSERT_GE(link.calls.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(link.calls.begin(), link.calls.begin() + 3),
                  (Lines{"leave", "begin", "wheel"}));
        // What remains after the three leading calls are the animation updates.
        EXPECT_EQ(static_cast<int>(link.calls.size()) - 3, c.updates) << c.time;
        // Without an update the last call would be "wheel". The length of an update stays 0.1
        // seconds, however long the step was.
        if (c.updates > 0) {
            EXPECT_EQ(link.calls.back(), "animate 0.100000");
        }
    }
    // link is a local object, so the port must let go of it before the test returns.
    InstallPort<ScenarioLink>(nullptr);
}

}  // namespace

}  // namespace script_label_test
