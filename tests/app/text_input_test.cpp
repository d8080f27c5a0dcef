// The text-input request of the shell and the procedure of dialog 136.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/text_input.h"
#include "base/text/product_info.h"
#include "platform/window.h"
#include "support/file_tree.h"

namespace {

// A dialog held in memory. The keys of items double as the set of controls that exist: writing a
// text creates a control, and erasing the key takes it away.
class FakeDialogWindow final : public TextInputDialogWindow {
public:
    bool set_item_text(std::int32_t id, std::u16string_view text) override {
        items[id] = std::u16string(text);
        return true;
    }
    void set_title(std::u16string_view text) override { title = std::u16string(text); }
    bool has_item(std::int32_t id) const override { return items.count(id) != 0; }
    std::u16string item_text(std::int32_t id) const override {
        // Looks the control up with find, since operator[] would add the id and make has_item true
        // for a control that was never there.
        const auto it = items.find(id);
        return it == items.end() ? std::u16string() : it->second;
    }
    void limit_item_text(std::int32_t id, std::int32_t maximum) override {
        limits.push_back({id, maximum});
    }
    // Taking the font off is noted as -1, which no scale in these tests uses, so fonts tells the
    // whole story in order.
    void set_font(const FontSpec* font, float s) override { fonts.push_back(font ? s : -1.0f); }
    float dpi_scale() const override { return scale; }
    void centre_over(const RECT&) override { ++centred; }
    void end_dialog(std::intptr_t result) override { ended.push_back(result); }

    std::map<std::int32_t, std::u16string> items;
    std::u16string title;
    std::vector<std::pair<std::int32_t, std::int32_t>> limits;
    std::vector<float> fonts;
    float scale = 1.0f;
    int centred = 0;
    std::vector<std::intptr_t> ended;
};

// The request, the dialog hook and the shell state are shared by the whole process, so they are
// reset both before and after each test.
class TextInput : public ::testing::Test {
protected:
    TextInput() { Reset(); }
    ~TextInput() override { Reset(); }
    static void Reset() {
        ClearTextInputRequest();
        // A hook set by a test captures that test's locals by reference and must not remain after
        // they are gone.
        ShellHooks().window.text_input_dialog.Clear();
        ResetShellState();
        platform::window::message m;
        while (platform::window::peek_message(&m, true) && m.id != WM_QUIT) {
        }
    }
    file_testing::FileTree tree_;
    file_testing::LogLines log_;
};

// A request still waiting moves to state 4 when a new one replaces it, while one already shown
// keeps its state 2. Both times the newest request becomes the current one.
TEST_F(TextInput, ARequestReplacesOnlyARequestNotShownYet) {
    const auto first = RequestTextInput(u"p1", u"t1");
    EXPECT_EQ(first->maximum_length, 2147483647);
    EXPECT_EQ(first->confirmed, 0);
    const auto second = RequestTextInput(u"p2", u"t2");
    EXPECT_EQ(first->state, 4);
    EXPECT_EQ(CurrentTextInputRequest(), second);
    second->state = 2;  // shown
    const auto third = RequestTextInput(u"p3", u"");
    EXPECT_EQ(second->state, 2);
    EXPECT_EQ(CurrentTextInputRequest(), third);
    // One message 1047 per request.
    int posted = 0;
    platform::window::message m;
    while (platform::window::peek_message(&m, true) && m.id != WM_QUIT)
        posted += m.id == kMsgTextInput ? 1 : 0;
    // The replaced request's message is not withdrawn from the queue, so three requests leave
    // three messages.
    EXPECT_EQ(posted, 3);
}

TEST_F(TextInput, TheMessageOpensTheDialogOnceInsideTheDialogBoxSwitch) {
    std::vector<std::int32_t> states_seen;
    int shown = 0;
    // Stands in for the real dialog and notes three values: state 1 on entry, a DialogCount of 1
    // while the dialog is open, and state 2 once Init has run. Its return value becomes the result
    // of RunTextInputRequest.
    ShellHooks().window.text_input_dialog.Set([&](void*, TextInputDialog& dialog) {
        ++shown;
        states_seen.push_back(dialog.request()->state);
        states_seen.push_back(Shell.DialogCount);
        FakeDialogWindow window;
        window.items[kTextInputEditControl] = u"";
        dialog.Init(window);
        states_seen.push_back(dialog.request()->state);
        dialog.Command(window, 2);
        return window.ended.back();
    });
    const auto request = RequestTextInput(u"p", u"t");
    EXPECT_EQ(RunTextInputRequest(nullptr), 2);
    EXPECT_EQ(states_seen, (std::vector<std::int32_t>{1, 1, 2}));
    EXPECT_EQ(request->state, 3);
    // The count raised around the dialog is back at 0, and the request has reached state 3, which
    // is why a further message finds nothing to open.
    EXPECT_EQ(Shell.DialogCount, 0);
    // A second message for the same request opens nothing.
    EXPECT_EQ(RunTextInputRequest(nullptr), 0);
    EXPECT_EQ(shown, 1);
}

TEST_F(TextInput, WithoutADialogTheRequestStillCloses) {
    const auto request = RequestTextInput(u"p", u"t");
    // No hook is set, so the result is -1. The request must still reach state 3, or the next
    // message would try the same request again.
    EXPECT_EQ(RunTextInputRequest(nullptr), -1);
    EXPECT_EQ(request->state, 3);
    EXPECT_EQ(request->confirmed, 0);
    EXPECT_EQ(RunTextInputRequest(nullptr), 0);
}

TEST_F(TextInput, DialogShowsTheRequestAndTakesTheTextOnOk) {
    auto request = std::make_shared<INPUTTEXTINFO>();
    request->prompt = u"Your name?";
    request->text = u"Alice";
    request->maximum_length = 12;
    // Starts as confirmed to show that Init resets it: a 1 afterwards can come only from the OK
    // command.
    request->confirmed = 1;
    TextInputDialog dialog(request);
    FakeDialogWindow window;
    dialog.Init(window);
    EXPECT_EQ(window.title, GetProductInfo());
    EXPECT_EQ(window.items[kTextInputPromptControl], u"Your name?");
    EXPECT_EQ(window.items[kTextInputEditControl], u"Alice");
    EXPECT_EQ(window.limits, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1298, 12}}));
    EXPECT_EQ(window.centred, 1);
    EXPECT_EQ(request->confirmed, 0);
    EXPECT_EQ(request->state, 2);
    window.items[kTextInputEditControl] = u"Bob";
    dialog.Command(window, 3);  // not a button of the dialog
    EXPECT_TRUE(window.ended.empty());
    // Command 1 copies the edit control's text into the request, marks it confirmed and ends the
    // dialog with 1. Until then the request keeps Alice although the control says Bob.
    dialog.Command(window, 1);
    EXPECT_EQ(window.ended, (std::vector<std::intptr_t>{1}));
    EXPECT_EQ(request->text, u"Bob");
    EXPECT_EQ(request->confirmed, 1);
}

TEST_F(TextInput, NoLimitForAMaximumOfZero) {
    auto request = std::make_shared<INPUTTEXTINFO>();
    request->maximum_length = 0;
    TextInputDialog dialog(request);
    FakeDialogWindow window;
    dialog.Init(window);
    // Zero means that no limit is set at all, not a limit of zero characters.
    EXPECT_TRUE(window.limits.empty());
}

TEST_F(TextInput, OkWithoutARequestOrEditControlBeepsAndStays) {
    {
        // First case: no request. Init does not even centre the window, and OK neither ends the
        // dialog nor reads the text.
        TextInputDialog dialog(nullptr);
        FakeDialogWindow window;
        window.items[kTextInputEditControl] = u"x";
        dialog.Init(window);
        EXPECT_EQ(window.centred, 0);
        dialog.Command(window, 1);
        EXPECT_TRUE(window.ended.empty());
    }
    auto request = std::make_shared<INPUTTEXTINFO>();
    request->text = u"keep";
    TextInputDialog dialog(request);
    FakeDialogWindow window;
    dialog.Init(window);
    // Second case: there is a request, but its edit control has vanished after Init. The request
    // must keep its text and stay unconfirmed.
    window.items.erase(kTextInputEditControl);
    dialog.Command(window, 1);
    EXPECT_TRUE(window.ended.empty());
    EXPECT_EQ(request->confirmed, 0);
    EXPECT_EQ(request->text, u"keep");
    const std::vector<std::string> lines = log_.Lines();
    int beeps = 0;
    for (const std::string& line : lines)
        beeps += line == "TextInputDialog: beep (MB_ICONHAND)" ? 1 : 0;
    // One beep comes from each of the two cases.
    EXPECT_EQ(beeps, 2);
}

TEST_F(TextInput, CancelLeavesTheInitialText) {
    auto request = std::make_shared<INPUTTEXTINFO>();
    request->text = u"initial";
    TextInputDialog dialog(request);
    FakeDialogWindow window;
    dialog.Init(window);
    window.items[kTextInputEditControl] = u"typed";
    // Command 2 ends the dialog with 2 and never copies the typed text back.
    dialog.Command(window, 2);
    EXPECT_EQ(window.ended, (std::vector<std::intptr_t>{2}));
    EXPECT_EQ(request->text, u"initial");
    EXPECT_EQ(request->confirmed, 0);
}

TEST_F(TextInput, DpiChangesMakeTheFontAgainAndDestructionTakesItOff) {
    TextInputDialog dialog(std::make_shared<INPUTTEXTINFO>());
    FakeDialogWindow window;
    dialog.Init(window);
    // The new DPI sits in both halves of the parameter. 144 / 96 = 1.5, which becomes the scale of
    // the new font.
    dialog.DpiChanged(window, std::uintptr_t{144} << 16 | 144);  // 150 %
    dialog.DpiChanged(window, std::uintptr_t{144} << 16 | 144);  // the same scale: nothing
    window.scale = 1.0f;
    dialog.DpiChanged(window, 0);  // ask the window: back to 100 %
    dialog.Destroy(window);
    dialog.Destroy(window);
    // Init gives 1.0, the first change 1.5, the repeated change nothing, and the parameter 0 takes
    // 1.0 from dpi_scale(). Two calls of Destroy take the font off once.
    EXPECT_EQ(window.fonts, (std::vector<float>{1.0f, 1.5f, 1.0f, -1.0f}));
}

}  // namespace
