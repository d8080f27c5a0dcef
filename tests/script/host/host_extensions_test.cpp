// The host extension functions: argument lists, number tests, text
// cleaning and splitting, file and folder lists, the text-input request and
// the transfer-information readers, each run from Lua.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/text_input.h"
#include "base/text/grapheme_testing.h"
#include "device/input/input_devices.h"
#include "platform/input_events.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "script/host/host_extensions.h"
#include "script/host/transfer_info.h"
#include "script/lua_eval.h"
#include "support/file_tree.h"

namespace host_extensions_test {

namespace {

// Calls the host functions from Lua chunks and compares their results, written out as text, with
// the expected text. Strings are shown in quotes here, so the text "3" and the number 3 stay
// apart. Text input takes several steps: `_input_text` stores a request and posts a message,
// RunTextInputRequest runs the dialog through a shell hook, and `_inputed_text` fetches the
// outcome. The request, the hook and the message queue are shared beyond one Lua state, so the
// fixture clears them around the cases. File functions are tested on a folder tree that the case
// fills itself.
constexpr char kShow[] = R"(
function dump(v)
  if type(v) == 'table' then
    local parts = {}
    for i = 1, #v do parts[#parts + 1] = dump(v[i]) end
    return '{' .. table.concat(parts, ',') .. '}'
  end
  if type(v) == 'string' then return '"' .. v .. '"' end
  return tostring(v)
end
function show(...)
  local out = {}
  for i = 1, select('#', ...) do out[#out + 1] = dump((select(i, ...))) end
  return table.concat(out, ' ')
end
)";

class HostExtensions : public ::testing::Test {
protected:
    HostExtensions() {
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        RegisterHostExtensionFunctions(state_);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(luaL_dostring(state_, kShow), 0);
        ClearHostTextInputRequest();
        ClearTextInputRequest();
        DrainQueue();
    }
    ~HostExtensions() override {
        lua_close(state_);
        ClearHostTextInputRequest();
        ClearTextInputRequest();
        // AnswerDialog leaves a hook installed; without this it would answer the dialogs of later
        // tests.
        ShellHooks().window.text_input_dialog.Clear();
        DrainQueue();
    }

    // Takes messages out until the queue is empty. A WM_QUIT ends the loop as well, so messages
    // behind it are not drained.
    static void DrainQueue() {
        platform::window::message m;
        while (platform::window::peek_message(&m, true) && m.id != WM_QUIT) {
        }
    }

    // The values the chunk returns, shown by `show`; an error's message as
    // "error: <message>".
    std::string Eval(const std::string& chunk) { return script_testing::EvalShown(state_, chunk); }

    lua_State* state_ = nullptr;
    file_testing::FileTree tree_;
    file_testing::LogLines log_;
};

struct Case {
    const char* chunk;
    const char* shown;
};

TEST_F(HostExtensions, ArgumentListFunctionsFollowTheirTables) {
    // Nils count as arguments, even the last one. Negative positions count from the end:
    // `_argv(-1, 'a', 'b')` is 'b', and -3 is already outside and gives nil. A positive count for
    // `_reduce` drops values from the front and a negative one from the back; dropping as many as
    // there are, or more, leaves no results. `_nil_coalescing` passes over nil alone, so false is
    // an answer.
    const Case cases[] = {
        {"_argc()", "0"},
        {"_argc(nil, 'a', nil)", "3"},
        {"_argv(0, 'a', 'b')", "nil"},
        {"_argv(1, 'a', 'b')", "\"a\""},
        {"_argv(2, 'a', 'b')", "\"b\""},
        {"_argv(3, 'a', 'b')", "nil"},
        {"_argv(-1, 'a', 'b')", "\"b\""},
        {"_argv(-2, 'a', 'b')", "\"a\""},
        {"_argv(-3, 'a', 'b')", "nil"},
        {"_reduce(1, 'a', 'b', 'c')", "\"b\" \"c\""},
        {"_reduce(0, 'a', 'b')", "\"a\" \"b\""},
        {"_reduce(-1, 'a', 'b', 'c')", "\"a\" \"b\""},
        {"_reduce(-5, 'a', 'b', 'c')", ""},
        {"_reduce(5, 'a', 'b', 'c')", ""},
        {"_reduce(3, 'a', 'b', 'c')", ""},
        {"_reduce()", "error: There is nothing in the arguments."},
        {"_nil_coalescing(nil, nil, 3)", "3"},
        {"_nil_coalescing(false, 3)", "false"},
        {"_nil_coalescing(nil)", "error: There is no non-nil arguments."},
        {"_nil_coalescing()", "error: There is no non-nil arguments."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.shown) << c.chunk;
}

TEST_F(HostExtensions, NumberTestsTakeNumbersAndNumericStrings) {
    // Text that is not a number, and a missing argument, answer false instead of raising an error.
    // A NaN is not infinite.
    const Case cases[] = {
        {"IsInfinite(1/0)", "true"},
        {"IsInfinite(-1/0)", "true"},
        {"IsInfinite(1)", "false"},
        {"IsInfinite(0/0)", "false"},
        {"IsFinite(2.5)", "true"},
        {"IsFinite('12')", "true"},
        {"IsFinite('x')", "false"},
        {"IsFinite(1/0)", "false"},
        {"IsFinite()", "false"},
        {"IsNaN(0/0)", "true"},
        {"IsNaN(1)", "false"},
        {"IsNaN('x')", "false"},
        // Lua reads "nan" as a number.
        {"IsNaN('nan')", "true"},
        {"IsNaN()", "false"},
        {"IsInfinite()", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.shown) << c.chunk;
}

TEST_F(HostExtensions, RemoveNoPrintCharCleansTextForDisplay) {
    // With true, marks are also taken off the front: '&+x@!B' leaves 'B', while the '@' in
    // '&+xA@B' stays because 'A' stands before it. Either way a tab becomes a space, the bytes 1
    // and 127 vanish, and '[ff00A0]' and '{b}' are removed, but '[x-y]' is kept. The combining
    // accent in the last row must survive.
    const Case cases[] = {
        {"_remove_no_print_char('*!Hello world', true)", "\"Hello world\""},
        {"_remove_no_print_char('*!Hello world', false)", "\"*!Hello world\""},
        {"_remove_no_print_char('&+x@!B', true)", "\"B\""},
        {"_remove_no_print_char('&+xA@B', true)", "\"A@B\""},
        {"_remove_no_print_char('a\\tb', false)", "\"a b\""},
        {"_remove_no_print_char('a\\1b\\127c', false)", "\"abc\""},
        {"_remove_no_print_char('say [ff00A0]hi{b} [x-y]', false)", "\"say hi [x-y]\""},
        {"_remove_no_print_char('*[c]x', true)", "\"x\""},
        {"_remove_no_print_char('', true)", "\"\""},
        {"_remove_no_print_char()", "\"\""},
        {"_remove_no_print_char('e\\204\\129!', false)", "\"e\\204\\129!\""},
    };
    for (const Case& c : cases) {
        // The expected texts are Lua literals too: compare by value.
        EXPECT_EQ(Eval(c.chunk), Eval(c.shown)) << c.chunk;
    }
}

TEST_F(HostExtensions, WithoutTheCharacterLibraryCodePointsBeyondTheBasicPlaneAreDropped) {
    // Switches to the built-in rules: the code point disappears, and the tab still becomes a
    // space. With the ICU rules set further down, the same text keeps it.
    GRAPHEME::SetRulesForTesting(GRAPHEME::RulesForTesting::kBuiltIn);
    // U+1F600, then a tab and a letter.
    EXPECT_EQ(Eval("_remove_no_print_char('\\240\\159\\152\\128\\tA')"), "\" A\"");
    GRAPHEME::SetRulesForTesting(GRAPHEME::RulesForTesting::kIcu);
    EXPECT_EQ(Eval("_remove_no_print_char('\\240\\159\\152\\128\\tA')"),
              Eval("'\\240\\159\\152\\128 A'"));
}

TEST_F(HostExtensions, CharacterAndGraphemeArrays) {
    // U+00E9 is two bytes; e and U+0301 make one grapheme.
    EXPECT_EQ(Eval("#ToCharacterArray('\\195\\169')"), "2");
    EXPECT_EQ(Eval("ToCharacterArray('ab')"), "{\"a\",\"b\"}");
    EXPECT_EQ(Eval("ToCharacterArray('')"), "{}");
    EXPECT_EQ(Eval("ToCharacterArray()"), "{}");
    // Four bytes, but the accent stays with its letter, so there are two graphemes.
    // ToCharacterArray, by contrast, splits into single bytes.
    EXPECT_EQ(Eval("#ToGraphemeArray('e\\204\\129x')"), "2");
    EXPECT_EQ(Eval("ToGraphemeArray('e\\204\\129x')[1] == 'e\\204\\129'"), "true");
    EXPECT_EQ(Eval("ToGraphemeArray('')"), "{}");
}

TEST_F(HostExtensions, FindFileAndFindDirListTheProgramFolder) {
    tree_.Write("b.txt", "1");
    tree_.Write("a.TXT", "1");
    tree_.Write("c.dat", "1");
    tree_.Write(".hidden.txt", "1");
    tree_.Write("sub/inner.txt", "1");
    tree_.MakeFolder("maps");
    tree_.MakeFolder(".git");
    // The extension matches without regard to case, names starting with a dot are left out, and
    // files in subfolders do not appear. The result is sorted by name, not by the order of
    // writing.
    EXPECT_EQ(Eval("_find_file('*.txt')"), "{\"a.TXT\",\"b.txt\"}");
    // C++ and Lua each halve the backslashes, so the function receives `sub\*.txt`. The names come
    // back without the folder.
    EXPECT_EQ(Eval("_find_file('sub\\\\*.txt')"), "{\"inner.txt\"}");
    EXPECT_EQ(Eval("_find_file('*.none')"), "{}");
    // Without a pattern the folders are listed in name order, leaving out '.git'.
    EXPECT_EQ(Eval("_find_dir()"), "{\"maps\",\"sub\"}");
    EXPECT_EQ(Eval("_find_dir('m*')"), "{\"maps\"}");
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_EQ(Eval("_find_file('nowhere\\\\*')"), "{}");
    // The pattern is the last argument.
    EXPECT_EQ(Eval("_find_file(1, '*.dat')"), "{\"c.dat\"}");
    EXPECT_EQ(Eval("_find_file({})"),
              "error: bad argument #1 to '_find_file' (string expected, got table)");
    EXPECT_EQ(Eval("_find_dir({})"),
              "error: bad argument #1 to '_find_dir' (string expected, got table)");
}

// The dialog window of the tests: controls by id, and what the procedure
// did with it.
class FakeDialogWindow final : public TextInputDialogWindow {
public:
    bool set_item_text(std::int32_t id, std::u16string_view text) override {
        items[id] = std::u16string(text);
        return true;
    }
    void set_title(std::u16string_view text) override { title = std::u16string(text); }
    // A control counts as present once a text has been stored for it.
    bool has_item(std::int32_t id) const override { return items.count(id) != 0; }
    std::u16string item_text(std::int32_t id) const override {
        const auto it = items.find(id);
        return it == items.end() ? std::u16string() : it->second;
    }
    void limit_item_text(std::int32_t, std::int32_t maximum) override { limit = maximum; }
    void set_font(const FontSpec* font, float scale) override {
        // A null font is noted as -1, which sets it apart from a real scale.
        fonts.push_back(font ? scale : -1.0f);
    }
    float dpi_scale() const override { return 1.0f; }
    void centre_over(const RECT&) override { centred = true; }
    void end_dialog(std::intptr_t result) override { ended = result; }

    std::map<std::int32_t, std::u16string> items;
    std::u16string title;
    std::int32_t limit = -1;
    std::vector<float> fonts;
    bool centred = false;
    std::intptr_t ended = 0;
};

// Answers dialog 136 with OK and `typed`, or with Cancel when none.
void AnswerDialog(std::optional<std::u16string> typed) {
    // Drops the answer of an earlier call before the new one is set.
    ShellHooks().window.text_input_dialog.Clear();
    // `typed` is captured by value because the hook runs long after this function has returned.
    ShellHooks().window.text_input_dialog.Set([typed](void*, TextInputDialog& dialog) {
        FakeDialogWindow window;
        // Has to run before the text is typed: it sets the dialog up from the request, and the
        // typed text then replaces what the edit control holds.
        dialog.Init(window);
        if (typed) {
            window.items[kTextInputEditControl] = *typed;
            // 1 and 2 are the Win32 command ids IDOK and IDCANCEL.
            dialog.Command(window, 1);
        } else {
            dialog.Command(window, 2);
        }
        dialog.Destroy(window);
        // What the dialog ended with becomes the result of the hook.
        return window.ended;
    });
}

TEST_F(HostExtensions, InputTextDropsQueuedKeysAndRequestsTheDialog) {
    platform::window::post_message(nullptr, WM_KEYDOWN, 'A', 0);
    platform::window::post_message(nullptr, WM_CHAR, 'a', 0);
    platform::window::post_message(nullptr, WM_KEYUP, 'A', 0);
    platform::window::post_message(nullptr, WM_NULL, 0, 0);
    // The call gives Lua no results; the outcome has to be fetched later with `_inputed_text`.
    EXPECT_EQ(Eval("_input_text('Name?', 'Alice')"), "");
    std::vector<std::uint32_t> left;
    platform::window::message m;
    while (platform::window::peek_message(&m, true) && m.id != WM_QUIT)
        left.push_back(m.id);
    // The three key messages are gone, so they cannot end up in the dialog. WM_NULL stays, and the
    // request's own message comes after it.
    EXPECT_EQ(left, (std::vector<std::uint32_t>{WM_NULL, kMsgTextInput}));
    const std::shared_ptr<INPUTTEXTINFO> request = HostTextInputRequest();
    ASSERT_TRUE(request);
    // The host and the shell share one request object, so what the dialog changes is visible to
    // both.
    EXPECT_EQ(request, CurrentTextInputRequest());
    EXPECT_EQ(request->prompt, u"Name?");
    EXPECT_EQ(request->text, u"Alice");
    // The largest 32-bit signed value, so the script's request sets no practical limit.
    EXPECT_EQ(request->maximum_length, 2147483647);
    // The cases here see state 0 right after the request, 3 after OK and 4 once a newer request
    // has replaced it.
    EXPECT_EQ(request->state, 0);
}

TEST_F(HostExtensions, InputTextReReadsHeldKeysOrClearsThemInDialogBoxMode) {
    platform::input::testing::reset();
    // The application object has to exist before its keyboard is set up, and both must be ready
    // before the key is pressed.
    ASSERT_EQ(DIApplication::Initialize(nullptr), S_OK);
    ASSERT_EQ(DIApplication::SetKeyboardDevice(), S_OK);
    ASSERT_TRUE(platform::input::testing::push_key("F", true));
    // Hands the queued key press to the input code, as a message loop would.
    platform::input::pump_messages([](const platform::input::message& m) {
        DIApplication::HandleMessage(m.window, m.id, m.wparam, m.lparam);
    });
    // Zeroed by hand while F is still held down, so the 0x80 checked below must come from reading
    // the keys again.
    g_DIApplication->keyboard->keys['F'] = 0;
    Eval("_input_text('a')");
    EXPECT_EQ(g_DIApplication->keyboard->keys['F'], 0x80);  // still held
    // F is still held, but in this mode the keys are cleared instead of read again.
    Shell.DialogModeFlag = 1;
    Eval("_input_text('b')");
    EXPECT_EQ(g_DIApplication->keyboard->keys['F'], 0);
    // The shell flag and the input devices are global, so they are put back for the tests that
    // follow.
    ResetShellState();
    DIApplication::Shutdown();
    platform::input::testing::reset();
}

TEST_F(HostExtensions, ASecondRequestBeforeTheDialogShowsReplacesTheFirst) {
    Eval("_input_text('first')");
    // Holding the pointer keeps the first request alive, so that its state can be read after it
    // was replaced.
    const std::shared_ptr<INPUTTEXTINFO> first = HostTextInputRequest();
    Eval("_input_text('second')");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->state, 4);
    EXPECT_EQ(HostTextInputRequest()->prompt, u"second");
    // With no second argument the initial text is empty; nothing is taken over from the first
    // request.
    EXPECT_EQ(HostTextInputRequest()->text, u"");
}

TEST_F(HostExtensions, OkGivesTheTypedTextOnceThenMinusTwo) {
    AnswerDialog(u"Bob \u00e9");
    Eval("_input_text('Name?', 'Alice')");
    // The value that the dialog ended with, 1 for OK.
    EXPECT_EQ(RunTextInputRequest(nullptr), 1);
    EXPECT_EQ(HostTextInputRequest()->state, 3);
    // The typed text is UTF-16; Lua gets it as UTF-8, where U+00E9 becomes the bytes 195 and 169.
    // The leading 1 marks it as confirmed.
    EXPECT_EQ(Eval("_inputed_text()"), Eval("1, 'Bob \\195\\169'"));
    // The first fetch used the answer up. From then on the result is the same -2 as when no
    // request was made.
    EXPECT_EQ(Eval("_inputed_text()"), "-2");
}

TEST_F(HostExtensions, CancelKeepsTheInitialTextUnconfirmed) {
    AnswerDialog(std::nullopt);
    Eval("_input_text('Name?', 'Alice')");
    EXPECT_EQ(RunTextInputRequest(nullptr), 2);
    // The first result is 0 instead of 1, so a script can tell the untouched initial text from a
    // confirmed one.
    EXPECT_EQ(Eval("_inputed_text()"), "0 \"Alice\"");
}

TEST_F(HostExtensions, InputedTextWithoutARequestIsMinusTwo) {
    EXPECT_EQ(Eval("_inputed_text()"), "-2");
}

TEST_F(HostExtensions, TransferReadersGiveTheRecordsOfTheDataFiles) {
    // Lua gets the fields in another order than they stand here: id, name, the second list, the
    // number, then the first list. Zeros at the end of a list are left out, so {7, 0} is shown as
    // {7} and {3, 0} as {3}.
    ProductTransferRecord p1{"P1", "First product", 300, {7, 0}, {9, 4}};
    ProductTransferRecord p2{"P2", "Second", 2, {1, 2}, {3, 0}};
    std::vector<std::uint8_t> products = WriteProductTransfer({p1, p2});
    products.resize(products.size() + 20, 'x');  // a partial record is ignored
    tree_.Write("data/mainProduct.dat", std::string(products.begin(), products.end()));
    const std::vector<std::uint8_t> series =
        WriteSeriesTransfer({"Series A", std::string(32, 'S')});
    tree_.Write("data/mainSeries.dat", std::string(series.begin(), series.end()));
    // A negative number checks that the field is read as signed.
    const std::vector<std::uint8_t> editions = WriteEditionTransfer({{"E1", "Edition", -5}});
    tree_.Write("data/mainEdition.dat", std::string(editions.begin(), editions.end()));

    EXPECT_EQ(Eval("GetProductsInfoForTransfer()"),
              "{{\"P1\",\"First product\",{9,4},300,{7}},{\"P2\",\"Second\",{3},2,{1,2}}}");
    // The second name fills its field: it ends there.
    EXPECT_EQ(Eval("GetSeriesInfoForTransfer()"),
              "{\"Series A\",\"" + std::string(32, 'S') + "\"}");
    EXPECT_EQ(Eval("GetEditionsInfoForTransfer()"), "{{\"E1\",\"Edition\",-5}}");
}

TEST_F(HostExtensions, MissingTransferFilesGiveEmptyTables) {
    // The tree is left empty here, so there is no data folder at all; the readers still return a
    // table and raise no error.
    EXPECT_EQ(Eval("GetProductsInfoForTransfer()"), "{}");
    EXPECT_EQ(Eval("GetSeriesInfoForTransfer()"), "{}");
    EXPECT_EQ(Eval("GetEditionsInfoForTransfer()"), "{}");
}

int g_registrations = 0;

TEST_F(HostExtensions, TheBattleAndGameDataRegistrationRunsOncePerState) {
    // The counter is global, so it is set back in case the test is run more than once.
    g_registrations = 0;
    SetBindToGlobalRegistration([](lua_State*) { ++g_registrations; });
    RegisterHostExtensionFunctions(state_);  // already marked by the fixture's registration
    // The mark belongs to the Lua state, so a registration set later does not run for a state that
    // was already marked.
    EXPECT_EQ(g_registrations, 0);
    lua_State* fresh = luaL_newstate();
    RegisterHostExtensionFunctions(fresh);
    RegisterHostExtensionFunctions(fresh);
    // Two calls on the new state, but only the first finds it unmarked.
    EXPECT_EQ(g_registrations, 1);
    lua_close(fresh);
    // Takes the counting function out again, since it would otherwise run for the states of later
    // tests.
    SetBindToGlobalRegistration(nullptr);
}

}  // namespace

}  // namespace host_extensions_test
