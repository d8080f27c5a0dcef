// The title, gallery and staff-roll functions over a port that records what
// reaches it: argument conversion, the rules the bodies apply themselves and
// the results without a port.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.h"
#include "script/api/title_functions.h"
#include "script/host/script_stack.h"
#include "script/state/scenario_state.h"

namespace {

using api_testing::ApiTest;

// Checks what the title script functions hand to their port and what they return to the script.
// The fixture installs a recording port, a chunk is run, and the test compares the lines that the
// port pushed to its log in call order. Save flags, title mode and page are stored in the port
// instead of logged, so that a setter can be checked through its getter. Other tests take the port
// away or omit arguments, and then expect the log to stay empty.
class RecordingTitlePort : public tavrin::api::TitleScriptPort {
public:
    // The four loaders that take a name share Note, which logs the call and fails just for the
    // name "missing", so a test can ask for either result.
    bool LoadTitleScranbleData(std::u16string_view name) override { return Note("code", name); }
    bool LoadTitleNameData(std::u16string_view name) override { return Note("names", name); }
    bool LoadTitleBalloonData(std::u16string_view name) override { return Note("balloons", name); }
    bool LoadTitlePageData(std::u16string_view name) override { return Note("pages", name); }
    bool LoadTitleFlagData(std::int32_t number) override {
        calls.push_back("flags " + std::to_string(number));
        return true;
    }
    void InitTitle() override { calls.push_back("init"); }
    void ExecTitle() override { calls.push_back("exec"); }
    void ExitTitle() override { calls.push_back("exit"); }
    void InitMouse() override { calls.push_back("init mouse"); }
    void ActiveMouse() override { calls.push_back("active mouse"); }
    void CaptureTitle() override { calls.push_back("capture"); }
    void BeginAddTitleItem() override { calls.push_back("begin add"); }
    bool AddTitleItem(std::u16string_view first, std::int32_t index,
                      std::u16string_view second) override {
        calls.push_back("add " + Narrow(first) + " " + std::to_string(index) + " " +
                        Narrow(second));
        return true;
    }
    void EndAddTitleItem() override { calls.push_back("end add"); }
    void CallVisual(std::int32_t item) override {
        calls.push_back("visual " + std::to_string(item));
    }
    void MeMenu(std::int32_t item, const std::vector<std::u16string>& texts) override {
        std::string line = "menu " + std::to_string(item);
        for (const std::u16string& t : texts)
            line += "|" + Narrow(t);
        calls.push_back(line);
    }
    // A null label is written as "(nil)", because appending a null pointer to a std::string is
    // undefined behaviour; this also keeps nil apart from an empty label in the log.
    void MeCall(std::int32_t index, const char* label) override {
        calls.push_back("mecall " + std::to_string(index) + " " + (label ? label : "(nil)"));
    }
    // Scripts may pass any item number, so the range is checked before indexing the four flags;
    // outside it the answer is 0.
    std::uint8_t GetSave99Flag(std::int32_t item) override {
        return item >= 0 && item < 4 ? flags[static_cast<std::size_t>(item)] : 0;
    }
    // The value is already a byte here, so any narrowing of the script's number has happened
    // before this call. Items out of range are dropped.
    void SetSave99Flag(std::int32_t item, std::uint8_t value) override {
        if (item >= 0 && item < 4)
            flags[static_cast<std::size_t>(item)] = value;
    }
    // Logs before answering, so a test can tell a false given by the port from one given without
    // asking it.
    bool CheckFlag(std::string_view name) override {
        calls.push_back("check " + std::string(name));
        return name == "seen";
    }
    void SetMemory(std::string_view name) override {
        calls.push_back("memory " + std::string(name));
    }
    bool SetFullCompFlag(bool save) override {
        calls.push_back(save ? "full save" : "full");
        return true;
    }
    bool CheckFullCompFlag() override { return true; }
    // The parameter hides the member of the same name, hence the explicit this.
    void SetTitleMode(std::int32_t mode) override { this->mode = mode; }
    std::int32_t GetTitleMode() override { return mode; }
    void SetTitlePageMax(std::int32_t page) override {
        calls.push_back("max " + std::to_string(page));
    }
    void SetTitlePage(std::int32_t page) override { this->page = page; }
    std::int32_t GetTitlePage() override { return page; }
    void BackTitlePage() override { calls.push_back("back"); }
    void NextTitlePage() override { calls.push_back("next"); }
    // Succeeds for "ending" alone, so both results can be provoked by the name; the flag is logged
    // as a word.
    bool BeginStaffroll(std::u16string_view name, bool dark) override {
        calls.push_back("staffroll " + Narrow(name) + (dark ? " dark" : " light"));
        return name == u"ending";
    }

    // Works on UTF-16 code units: ASCII is kept and each other unit becomes one '?', so a
    // surrogate pair would show as two.
    static std::string Narrow(std::u16string_view text) {
        std::string out;
        for (char16_t c : text)
            out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }
    // The space is written even before an empty name, so a nil name shows up in the log as
    // "balloons " with a trailing space.
    bool Note(const char* what, std::u16string_view name) {
        calls.push_back(std::string(what) + " " + Narrow(name));
        return name != u"missing";
    }

    // One log for all recorded calls, so their order across different functions can be compared
    // too.
    std::vector<std::string> calls;
    std::uint8_t flags[4] = {};
    // Mode and page start at -1, the value the getters also answer without a port.
    std::int32_t mode = -1;
    std::int32_t page = -1;
};

// Installs the port for each test. The member is fully built before the constructor body passes on
// its address, and the destructor body removes that address while the member still exists; keep
// both steps in the bodies.
class TitleFunctions : public ApiTest {
protected:
    TitleFunctions() { InstallPort<tavrin::api::TitleScriptPort>(&port); }
    ~TitleFunctions() override {
        InstallPort<tavrin::api::TitleScriptPort>(nullptr);
        // Lowers the request that the InterruptSkip test raises, so that it does not stay up for
        // later tests.
        Scenario().replay_stop_request = false;
    }
    RecordingTitlePort port;
};

TEST_F(TitleFunctions, ArgumentsReachThePortConverted) {
    struct Case {
        const char* chunk;
        const char* result;
        const char* call;
    };
    // Each row gives a chunk, its result and the one line the port must log. Numbers are truncated
    // (99.9 to 99, 3.7 to 3), a nil name arrives as an empty text, a nil flag as false, and "%d"
    // passes through unformatted.
    const Case cases[] = {
        {"return LoadTitleScranbleData('code')", "true", "code code"},
        {"return LoadTitleNameData('missing')", "false", "names missing"},
        {"return LoadTitleBalloonData(nil)", "true", "balloons "},
        {"return LoadTitlePageData('pages')", "true", "pages pages"},
        {"return LoadTitleFlagData(99.9)", "true", "flags 99"},
        {"return _AddTitleItem('item%d', 3.7, 'anim%d')", "true", "add item%d 3 anim%d"},
        {"return _AddTitleItem('item', -1, nil)", "true", "add item -1 "},
        {"return CheckFlag('seen')", "true", "check seen"},
        {"return SetFullCompFlag(nil)", "true", "full"},
        {"return SetFullCompFlag(true)", "true", "full save"},
        {"return _BeginStaffroll('ending', true)", "true", "staffroll ending dark"},
        {"return _BeginStaffroll('other', nil)", "false", "staffroll other light"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that a size of 1 proves that this chunk made exactly one port
        // call.
        port.calls.clear();
        EXPECT_EQ(Eval(c.chunk), c.result) << c.chunk;
        ASSERT_EQ(port.calls.size(), 1u) << c.chunk;
        EXPECT_EQ(port.calls[0], c.call) << c.chunk;
    }
    port.calls.clear();
    // One chunk makes all the calls, so the log must follow the script's order. CaptureVisual(3)
    // leaves no line, and of the arguments of _CallVisual only the item number arrives.
    ASSERT_EQ(ErrorOf("InitTitle() _ExecTitle() ExitTitle() InitMouse() ActiveMouse() "
                      "CaptureTitle() BeginAddTitleItem() EndAddTitleItem() CaptureVisual(3) "
                      "_CallVisual(2, nil, 'a', 'b') _MeCall(1, 'x') _MeCall(0, nil) "
                      "SetTitlePageMax(5) BackTitlePage() NextTitlePage()"),
              "");
    EXPECT_EQ(port.calls,
              (std::vector<std::string>{"init", "exec", "exit", "init mouse", "active mouse",
                                        "capture", "begin add", "end add", "visual 2", "mecall 1 x",
                                        "mecall 0 (nil)", "max 5", "back", "next"}));
    port.calls.clear();
    // The texts keep their places: nil and '' both arrive as empty strings, which gives the two
    // doubled bars, and the list still holds eight entries.
    ASSERT_EQ(ErrorOf("_MeMenu(4, 'one', nil, 'three', '', 'five', 'six', 'seven', 'eight')"), "");
    EXPECT_EQ(port.calls, (std::vector<std::string>{"menu 4|one||three||five|six|seven|eight"}));
}

TEST_F(TitleFunctions, FlagsModesAndPages) {
    EXPECT_EQ(Eval("return GetSave99Flag(-1)"), "0");
    // Values are cut to a byte: 258 - 256 = 2, and -1 becomes 255.
    ASSERT_EQ(ErrorOf("SetSave99Flag(0, 258) SetSave99Flag(1, -1)"), "");
    EXPECT_EQ(Eval("return GetSave99Flag(0)"), "2");
    EXPECT_EQ(Eval("return GetSave99Flag(1)"), "255");
    EXPECT_EQ(Eval("return GetTitleMode()"), "-1");
    // 2.9 is truncated to 2, not rounded to 3.
    ASSERT_EQ(ErrorOf("SetTitleMode(2.9) SetTitlePage(4)"), "");
    EXPECT_EQ(Eval("return GetTitleMode()"), "2");
    EXPECT_EQ(Eval("return GetTitlePage()"), "4");
    EXPECT_EQ(Eval("return CheckFullCompFlag()"), "true");
}

TEST_F(TitleFunctions, CheckFlagPassesOverNilEmptyAndStarNames) {
    for (const char* chunk :
         {"return CheckFlag(nil)", "return CheckFlag('')", "return CheckFlag('*a')"}) {
        EXPECT_EQ(Eval(chunk), "false") << chunk;
    }
    // The three false answers above were given without asking the port, since CheckFlag logs each
    // name it receives.
    EXPECT_TRUE(port.calls.empty());
    // UTF-8 reaches the port in the code page.
    EXPECT_EQ(Eval("return CheckFlag('caf\\195\\169')"), "false");
    // Here the false does come from the port, which knows only "seen", as the logged call shows.
    ASSERT_EQ(port.calls.size(), 1u);
    // The Lua escapes 195 and 169 are the UTF-8 bytes C3 A9 for U+00E9, which is the single byte
    // E9 in the code page.
    EXPECT_EQ(port.calls[0], "check caf\xE9");
}

TEST_F(TitleFunctions, SetMemoryOfNilNamesTheTopScript) {
    // The script's name is part of each function name. The marks are made inside the jump
    // function, while the script is running, so that nil and '' have a script name to fall back
    // on; 'cg01' is passed as given.
    WriteScript("demo",
                "function _demo_jump_(label) _SetMemory(nil) _SetMemory('') "
                "_SetMemory('cg01') end\n"
                "function _demo_exist_(label) return label == 'start' end\n"
                "function _demo_loop_(label) return 0 end\n");
    ASSERT_TRUE(InitScriptEngine());
    ASSERT_TRUE(CallScriptLabel(GetScriptEngine(), ScriptPath("demo").c_str(), "start", u":t:"));
    EXPECT_EQ(port.calls, (std::vector<std::string>{"memory demo", "memory demo", "memory cg01"}));
    // Without a script nothing is marked.
    ShutdownScriptEngine();
    // The shutdown comes first and the log is emptied after it, so whatever is logged from here on
    // could come only from the call below.
    port.calls.clear();
    ASSERT_EQ(ErrorOf("_SetMemory(nil)"), "");
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(TitleFunctions, InterruptSkipRaisesTheReplayStopRequest) {
    // Lowered first, so that a true afterwards must come from InterruptSkip.
    Scenario().replay_stop_request = false;
    ASSERT_EQ(ErrorOf("InterruptSkip()"), "");
    EXPECT_TRUE(Scenario().replay_stop_request);
}

TEST_F(TitleFunctions, WithoutAPortNothingHappens) {
    InstallPort<tavrin::api::TitleScriptPort>(nullptr);
    struct Case {
        const char* chunk;
        const char* result;
    };
    // Without a port, success flags are false, the save flag is 0, and mode and page are -1, which
    // keeps them apart from a real mode or page 0.
    const Case cases[] = {
        {"return LoadTitleScranbleData('code')", "false"},
        {"return LoadTitleFlagData(1)", "false"},
        {"return _AddTitleItem('a', 1, 'b')", "false"},
        {"return GetSave99Flag(0)", "0"},
        {"return CheckFlag('seen')", "false"},
        {"return CheckFullCompFlag()", "false"},
        {"return GetTitleMode()", "-1"},
        {"return GetTitlePage()", "-1"},
        {"return _BeginStaffroll('ending', true)", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.result) << c.chunk;
    EXPECT_EQ(ErrorOf("InitTitle() _ExecTitle() _MeMenu(0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', "
                      "'h') _SetMemory('x') NextTitlePage()"),
              "");
    // The recording port still exists but is no longer installed, so an empty log shows that no
    // call kept using the old pointer.
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(TitleFunctions, MissingArgumentsRaiseTheFrameError) {
    EXPECT_EQ(ErrorOf("_AddTitleItem('a', 1)"),
              ArgumentError("_AddTitleItem", 3, "[no object]", "string"));
    // An explicit nil label is accepted elsewhere in these tests, but leaving the argument out is
    // an error, raised before the port is reached.
    EXPECT_EQ(ErrorOf("_MeCall(1)"), ArgumentError("_MeCall", 2, "[no object]", "string"));
    EXPECT_TRUE(port.calls.empty());
}

}  // namespace
