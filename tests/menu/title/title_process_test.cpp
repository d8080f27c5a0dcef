/*
 * Drives a title screen of six items through window messages, polled input and process updates,
 * with its surroundings faked, and checks what comes out. A test sets inputs such as `pointer`,
 * `blocked`, `input` and `typed`, then calls Send(), TranslateTitleInput() or Update(). It reads
 * the effects from the lists the fakes fill: `vars`, `posted`, `warps`, `sounds`, `shapes` and
 * `labels`. A click or key only records a choice in the title's state; the process's Update()
 * later turns that choice into a script label call. The popup tests add a picture gallery to the
 * same title, and the last test reads real key, mouse and pad state through the default ports.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process.h"
#include "menu/title/title_process.h"
#include "menu/title/title_screen.h"
#include "platform/win32_input.h"
#include "title_fixture.h"

namespace {

using title_testing::Bytes;
using title_testing::TitleScreenTest;

// Six cells of 100 x 50 (3 x 2, 110 x 60 apart), results 0..5; the first
// cell of the second row answers 1001 and the second 1002, and every cell
// has the right result 20 + k and the label "pick".
class TitleProcessTest : public TitleScreenTest {
protected:
    // The base fixture must come first, since it provides the screen and the folder the pictures
    // go to. ShowTheTitle() uses fatal assertions, which only leave that function, so the wrapper
    // is needed to stop SetUp() as well.
    void SetUp() override {
        TitleScreenTest::SetUp();
        WritePicture("cell.png", 512, 256, 0xFF20A040u);
        WritePicture("hover.png", 512, 256, 0xFFE0E0E0u);
        ASSERT_NO_FATAL_FAILURE(ShowTheTitle());
    }
    // The title's items built and its process started, as the title script
    // does each time the title is shown.
    void ShowTheTitle() {
        // InitTitle() gives a fresh state, so the items, the cursor and the process have to be
        // built again after it, in this order. That is why a test can call this function a second
        // time to show the title anew.
        screen->InitTitle();
        TitleItemRecord r = Cells(3, 2, 6, 1);
        r.images = {"cell.png", "hover.png", "*"};
        r.right_result = 20;
        WriteItems("items", {r});
        screen->BeginAddTitleItem();
        ASSERT_TRUE(screen->_AddTitleItem(u"items", -1, u""));
        screen->EndAddTitleItem();
        // Set before BuildTitleCursor(), so the cursor is built from items that already carry the
        // two results the page keys look for.
        State().items[3]->left_result = 1001;
        State().items[4]->left_result = 1002;
        screen->BuildTitleCursor();
        screen->_ExecTitle();
        ASSERT_NE(screen->Process(), nullptr);
        // Starting the title posts a mouse move and sets Result itself. Both lists are emptied so
        // that a test sees only what it causes.
        posted.clear();
        vars.clear();
    }
    static POINT Centre(const RECT& r) {
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Item 4 is in column 1 of row 1, so its rectangle runs from 110 to 210 and from 60 to 110,
    // and its centre is (160, 85).
    POINT CentreOf(int i) { return Centre(State().items[static_cast<std::size_t>(i)]->rect); }
    // Looks only at the last variable set, so earlier results do not disturb it; a test that cares
    // how often Result was set checks the size of `vars` as well.
    bool ResultWas(std::int32_t value) const {
        return !vars.empty() && vars.back() == std::make_pair(std::string("Result"), value);
    }
};

// SetUp() has already started the title, so this is a repeated call. It must set Result to 0 and
// post a mouse move again, yet leave a single process on the stack.
TEST_F(TitleProcessTest, ExecStartsOneProcessAndSetsResult) {
    EXPECT_TRUE(CProcess::IsTop("Title"));
    screen->_ExecTitle();
    EXPECT_EQ(CProcess::GetStack().size(), 1u);
    EXPECT_TRUE(ResultWas(0));
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().message, WM_MOUSEMOVE);
}

TEST_F(TitleProcessTest, AClickChoosesOnlyWhenPressAndReleaseMeetOnOneItem) {
    pointer = CentreOf(0);
    Send(WM_LBUTTONDOWN);
    pointer = CentreOf(1);
    Send(WM_LBUTTONUP);
    EXPECT_TRUE(vars.empty());
    EXPECT_EQ(State().chosen, -1);
    EXPECT_EQ(State().hovered, -1);  // the pressed item was left

    // Both halves now fall on item 1, so its left result, 1, is reported. The sound list holds one
    // entry for the whole test, which shows that the broken click before it was silent.
    Send(WM_LBUTTONDOWN);
    Send(WM_LBUTTONUP);
    EXPECT_TRUE(ResultWas(1));
    EXPECT_EQ(State().chosen, 1);
    EXPECT_EQ(State().clicked, 1);
    EXPECT_EQ(sounds, (std::vector<std::string>{"se001"}));
}

// The second press comes without a release and must not count. Item 2 answers 20 + 2 = 22, once
// for each real press, with one sound each time.
TEST_F(TitleProcessTest, RightClickReportsTheRightResultOncePerPress) {
    pointer = CentreOf(2);
    Send(WM_RBUTTONDOWN);
    Send(WM_RBUTTONDOWN);
    EXPECT_EQ(vars.size(), 1u);
    EXPECT_TRUE(ResultWas(22));
    Send(WM_RBUTTONUP);
    Send(WM_RBUTTONDOWN);
    EXPECT_EQ(vars.size(), 2u);
    EXPECT_EQ(sounds, (std::vector<std::string>{"se002", "se002"}));
}

// The shape is set on each of the three moves, 2 over the item and 1 off it, but the sound plays
// only on entering: the second move on item 0 adds no sound.
TEST_F(TitleProcessTest, HoverSetsTheShapeAndSoundsOnClickableItems) {
    pointer = CentreOf(0);
    Send(WM_MOUSEMOVE);
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(State().hovered, 0);
    pointer = POINT{1000, 600};
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(State().hovered, -1);
    EXPECT_EQ(shapes, (std::vector<std::int32_t>{2, 2, 1}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"se004"}));
}

// Each case is a start point, a key and the item the pointer must land on. The grid gives the
// neighbours: down from item 0 is item 3, and left from item 5 is item 4. Off the items, or with
// no neighbour, the search goes by distance.
TEST_F(TitleProcessTest, ArrowKeysMoveThePointerBetweenItems) {
    struct Case {
        POINT from;
        std::uint32_t key;
        int to;
    };
    const Case cases[] = {
        {CentreOf(0), VK_RIGHT, 1},
        {CentreOf(0), VK_DOWN, 3},
        {CentreOf(4), VK_UP, 1},
        {CentreOf(5), VK_LEFT, 4},
        {POINT{105, 200}, VK_RIGHT, 4},  // off every item: nearest
                                         // to the right
        {POINT{1000, 10}, VK_RIGHT, 2},  // nothing to the right: nearest at all
        {CentreOf(2), VK_RIGHT, 2},      // no neighbour, none further right
    };
    for (const Case& c : cases) {
        pointer = c.from;
        warps.clear();
        posted.clear();
        Send(WM_KEYDOWN, c.key);
        ASSERT_EQ(warps.size(), 1u) << c.key;
        const RECT& r = State().items[static_cast<std::size_t>(c.to)]->rect;
        EXPECT_EQ(warps[0].x, (r.left + r.right) / 2);
        // The pointer lands in the middle of the item's width but on its last row of pixels,
        // because `bottom` itself is already outside the rectangle. For the top row that is 50 - 1
        // = 49.
        EXPECT_EQ(warps[0].y, r.bottom - 1);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, WM_MOUSEMOVE);
    }
}

TEST_F(TitleProcessTest, ATitleShownAgainTakesItsFirstKey) {
    // The process goes (the story starts) and the title is shown again: no
    // key press is held back from it.
    screen->ReleaseProcess();
    // Input still held back from the earlier showing would swallow the key below, and `warps`
    // would stay empty.
    ASSERT_NO_FATAL_FAILURE(ShowTheTitle());
    pointer = CentreOf(0);
    Send(WM_KEYDOWN, VK_RIGHT);
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].x, Centre(State().items[1]->rect).x);
}

// Wrapping has to be set before the cursor is rebuilt. Right from item 2 then goes to item 0,
// centre x 50, and up from item 0 goes to item 3, whose bottom is 110, so y is 109.
TEST_F(TitleProcessTest, WrapTurnsTheEdgesRound) {
    State().cursor.wrap = true;
    screen->BuildTitleCursor();
    pointer = CentreOf(2);
    Send(WM_KEYDOWN, VK_RIGHT);
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].x, 50);
    pointer = CentreOf(0);
    Send(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(warps.back().y, 109);
}

// Page up finds the item with result 1001 (item 3) and page down the one with 1002 (item 4),
// wherever the pointer was. HandleCursorKey() answers false for a key it has no use for.
TEST_F(TitleProcessTest, PageKeysJumpToTheirItemsAndReturnClicks) {
    pointer = CentreOf(2);
    Send(WM_KEYDOWN, VK_PRIOR);
    EXPECT_EQ(warps.back().x, CentreOf(3).x);
    Send(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(warps.back().x, CentreOf(4).x);
    EXPECT_FALSE(screen->HandleCursorKey('A'));

    posted.clear();
    // Return does not choose by itself: it posts a press and a release, and the choice is made
    // only when Deliver() hands them over. The pointer is on item 4 by now because the faked warp
    // moves it, hence 1002, and 20 + 4 = 24 for the right click.
    Send(WM_KEYDOWN, VK_RETURN);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(posted[1].message, WM_LBUTTONUP);
    Deliver();
    EXPECT_TRUE(ResultWas(1002));
    Send(WM_KEYDOWN, VK_APPS);  // counts as Escape: a right click
    Deliver();
    EXPECT_TRUE(ResultWas(24));
}

TEST_F(TitleProcessTest, MessagesAreIgnoredWhileInputIsBlocked) {
    blocked = true;
    pointer = CentreOf(0);
    Send(WM_LBUTTONDOWN);
    Send(WM_LBUTTONUP);
    Send(WM_KEYDOWN, VK_RIGHT);
    EXPECT_TRUE(vars.empty());
    EXPECT_TRUE(warps.empty());
    blocked = false;
    // Waking the title starts a second kind of block, which lasts while a key or button is still
    // held. It ends at the first TranslateTitleInput() that finds nothing pressed, so the input
    // that closed another screen cannot also act here.
    screen->ActiveMouse();
    EXPECT_TRUE(screen->InputIgnored());
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(State().pressed, -1);
    input.confirm = true;
    screen->TranslateTitleInput(0.01);
    EXPECT_TRUE(screen->InputIgnored());
    input.confirm = false;
    screen->TranslateTitleInput(0.01);
    EXPECT_FALSE(screen->InputIgnored());
}

TEST_F(TitleProcessTest, InputBecomesMessagesWithRepeatAndFastForward) {
    input.repeat_delay = 0.5;
    input.repeat_interval = 0.1;
    // Index 2 is the right arrow, as the VK_RIGHT messages below show.
    input.arrows[2] = true;
    EXPECT_DOUBLE_EQ(screen->TranslateTitleInput(0.1), 0.1);
    EXPECT_DOUBLE_EQ(screen->TranslateTitleInput(0.3), 0.3);
    // Only the first press has been posted: 0.1 + 0.3 = 0.4 s is still under the delay of 0.5 s.
    EXPECT_EQ(posted.size(), 1u);
    screen->TranslateTitleInput(0.25);  // 0.65 s held: repeats
    EXPECT_EQ(posted.size(), 2u);
    input.arrows[2] = false;
    input.page_up = true;
    input.fast = true;
    // The return value is the time step to go on with. Fast forward makes it ten times as long,
    // 0.02 to 0.2; in the calls above it came back unchanged.
    EXPECT_DOUBLE_EQ(screen->TranslateTitleInput(0.02), 0.2);
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> got;
    for (const auto& p : posted)
        got.emplace_back(p.message, p.wparam);
    EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::uintptr_t>>{{WM_KEYDOWN, VK_RIGHT},
                                                                          {WM_KEYDOWN, VK_RIGHT},
                                                                          {WM_KEYUP, VK_RIGHT},
                                                                          {WM_KEYDOWN, VK_PRIOR}}));
}

// The click only sets `chosen`. Update() then calls the item's label in script\scene.scb, moves
// the index to `last_run` and puts `chosen` back to -1, so the next update does not run the label
// again.
TEST_F(TitleProcessTest, UpdateRunsTheChosenLabelAndCaptures) {
    pointer = CentreOf(1);
    State().items[1]->label = "pick";
    State().items[1]->script = u"scene";
    Send(WM_LBUTTONDOWN);
    Send(WM_LBUTTONUP);
    ASSERT_EQ(State().chosen, 1);
    screen->Process()->Update(0.016);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].second, "pick");
    EXPECT_NE(labels[0].first.find(u"script\\scene.scb"), std::u16string::npos);
    EXPECT_EQ(State().last_run, 1);
    EXPECT_EQ(State().chosen, -1);
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(effects.updates.size(), 1u);
}

// The label's script may end the title while Update() is still running on its process. Update()
// has to notice this after the call and return without capturing, as the process and the state it
// worked on are gone.
TEST_F(TitleProcessTest, ALabelThatEndsTheTitleStopsTheUpdate) {
    State().items[0]->label = "leave";
    State().chosen = 0;
    on_label = [this] { screen->InitTitle(); };
    screen->Process()->Update(0.016);
    EXPECT_EQ(screen->Process(), nullptr);
    EXPECT_TRUE(CProcess::GetStack().empty());
    EXPECT_EQ(captures, 0);
}

// ExitTitle() is only a request. The next Update() captures the screen one last time and then
// drops both the process and the state, so State() of the screen is null afterwards.
TEST_F(TitleProcessTest, ExitDrawsCapturesAndEnds) {
    screen->ExitTitle();
    screen->Process()->Update(0.016);
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(screen->Process(), nullptr);
    EXPECT_EQ(screen->State(), nullptr);
    EXPECT_TRUE(CProcess::GetStack().empty());
}

TEST_F(TitleProcessTest, CoveredByAnotherProcessItGoesToSleep) {
    {
        // Declared later, so it lies above the title on the process stack. The title captures one
        // picture and then turns itself inactive and invisible.
        CProcess other("Script");
        screen->Process()->Update(0.016);
        EXPECT_EQ(captures, 1);
        EXPECT_EQ(screen->Process()->active, 0);
        EXPECT_EQ(screen->Process()->visible, 0);
    }
    screen->ActiveMouse();
    EXPECT_EQ(screen->Process()->active, 1);
    // The system menu is the exception: with it on top the title makes no second capture.
    CProcess menu("SystemMenu");
    screen->Process()->Update(0.016);
    EXPECT_EQ(captures, 1);
}

// The flags in memory become full bytes, one for each of the two entries, while the saved file
// keeps its contents. The letters before the word show that it is found at the end of longer
// input, and the typed text is emptied once it matches.
TEST_F(TitleProcessTest, TheSecretWordUnlocksEveryEntryWithoutTouchingTheFlagFile) {
    WriteData("names", title_testing::NameFile({"a.png", "b.png"}));
    WriteData("code", Bytes{9, 0, 0, 0});
    TitleGallery& g = screen->Gallery();
    ASSERT_TRUE(g.LoadTitleNames(u"names"));
    ASSERT_TRUE(g.LoadTitleScranbleData(u"code"));
    ASSERT_TRUE(g.LoadFlag(95));
    ASSERT_TRUE(g.SetMeFlag("a.png", true));
    const std::filesystem::path file = documents_.save_folder() / "save095.dat";
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function instead of reading the file.
    const Bytes before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (char16_t c : std::u16string(u"xxMirthVax"))
        typed.append(c);
    screen->Process()->Update(0.016);
    EXPECT_EQ(g.Flags(), (Bytes{0xFF, 0xFF}));
    EXPECT_TRUE(typed.text().empty());
    std::ifstream again(file, std::ios::binary);
    const Bytes after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);
}

// Adds a gallery of three entries: one of three pictures with the first and third seen, one of a
// single picture, and an empty one. The flags can be set only after the names, the code and the
// flag file are loaded, in that order.
class TitlePopupTest : public TitleProcessTest {
protected:
    void SetUp() override {
        TitleProcessTest::SetUp();
        WriteData("names", title_testing::NameFile({"a.png+b.png+c.png", "one.png", ""}));
        WriteData("code", Bytes{9, 0, 0, 0});
        TitleGallery& g = screen->Gallery();
        ASSERT_TRUE(g.LoadTitleNames(u"names"));
        ASSERT_TRUE(g.LoadTitleScranbleData(u"code"));
        ASSERT_TRUE(g.LoadFlag(94));
        ASSERT_TRUE(g.SetMeFlag("a.png", false));
        ASSERT_TRUE(g.SetMeFlag("c.png", false));
    }
    const std::vector<std::u16string> texts{u"First", u"Second", u"Third"};
};

// False means that there is nothing to choose or that the index is outside 0..2. The empty entry
// returns true with choice 0 already made, so true does not promise that a menu is open.
TEST_F(TitlePopupTest, OnlyEntriesOfSeveralPicturesOpenAPopup) {
    EXPECT_FALSE(screen->OpenTitleMeMenu(1, texts));  // one picture
    EXPECT_FALSE(screen->OpenTitleMeMenu(-1, texts));
    EXPECT_FALSE(screen->OpenTitleMeMenu(3, texts));
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    EXPECT_TRUE(screen->OpenTitleMeMenu(2, texts));  // no pictures: chosen at once
    EXPECT_EQ(screen->GetTitleMenuState().choice, 0);
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
}

TEST_F(TitlePopupTest, UnseenPicturesAreDisabledAndRefused) {
    ASSERT_TRUE(screen->OpenTitleMeMenu(0, texts));
    TitleMenuState& m = screen->GetTitleMenuState();
    ASSERT_TRUE(IsLiveMenu(m.menu));
    CMenu& menu = *m.menu.menu;
    ASSERT_EQ(menu.ItemCount(), 3);
    EXPECT_EQ(m.count, 3);
    EXPECT_EQ(menu.GetItem(0).text, u"First");
    EXPECT_EQ(menu.GetItem(0).flags & kItemDisabled, 0u);
    EXPECT_EQ(menu.GetItem(1).flags & kItemDisabled, kItemDisabled);
    EXPECT_EQ(menu.GetItem(1).colour, 0xFF808080u);
    EXPECT_EQ(menu.row_height, 24);
    EXPECT_EQ(menu.font_description.logfont.lfHeight, 20);

    // A callback result of 1 does not mean the choice was accepted: deciding on the unseen b.png
    // returns 1 too, but plays se003 and leaves the popup open.
    EXPECT_EQ(menu.CallCallback(kMenuDecide, 1), 1);
    EXPECT_TRUE(IsLiveMenu(m.menu));
    EXPECT_EQ(sounds, (std::vector<std::string>{"se003"}));

    // While the popup is open the title ignores its messages.
    pointer = CentreOf(0);
    Send(WM_KEYDOWN, VK_RIGHT);
    EXPECT_TRUE(warps.empty());

    // This closes the popup, so `menu` is not used from here on and IsLiveMenu() is asked instead.
    EXPECT_EQ(menu.CallCallback(kMenuDecide, 2), 1);
    EXPECT_FALSE(IsLiveMenu(m.menu));
    EXPECT_EQ(m.choice, 2);
    EXPECT_TRUE(State().left_pressed);
    EXPECT_EQ(sounds.back(), "se001");

    // The key that closed it does not move the cursor; after its release
    // keys work again.
    Send(WM_KEYDOWN, VK_RIGHT);
    EXPECT_TRUE(warps.empty());
    Send(WM_KEYUP, VK_RIGHT);
    Send(WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(warps.size(), 1u);

    // Emptied so that the whole list can be compared: the update must set Result to the chosen
    // index, 2, before `_mecall` in title.scb can use it, and then reset the choice to -1.
    vars.clear();
    screen->Process()->Update(0.016);
    EXPECT_EQ(vars, (std::vector<std::pair<std::string, std::int32_t>>{{"Result", 2}}));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].second, "_mecall");
    EXPECT_NE(labels[0].first.find(u"script\\title.scb"), std::u16string::npos);
    EXPECT_EQ(m.choice, -1);
}

// Cancel leaves no choice and counts as a right press still held. The release of the right button
// is what lifts the key block.
TEST_F(TitlePopupTest, CancelClosesWithTheBackSound) {
    ASSERT_TRUE(screen->OpenTitleMeMenu(0, texts));
    TitleMenuState& m = screen->GetTitleMenuState();
    EXPECT_EQ(m.menu.menu->CallCallback(kMenuCancel, 0), 1);
    EXPECT_FALSE(IsLiveMenu(m.menu));
    EXPECT_EQ(m.choice, -1);
    EXPECT_TRUE(State().right_pressed);
    EXPECT_EQ(sounds, (std::vector<std::string>{"se002"}));
    Send(WM_RBUTTONUP);
    EXPECT_FALSE(m.key_block);
}

}  // namespace

namespace {

// Uses the plain screen fixture, as no title has to be shown. The ports are tested for being set
// before one is called, since calling an empty std::function throws.
TEST_F(TitleScreenTest, TheShellInputReadsKeysPadAndButtons) {
    const TitlePorts ports = DefaultTitlePorts();
    ASSERT_TRUE(ports.read_input && ports.play_sound && ports.set_script_var && ports.call_label &&
                ports.capture_screen && ports.pointer && ports.warp_pointer && ports.post_message &&
                ports.set_cursor_shape && ports.input_blocked && ports.menu_holds_keyboard &&
                ports.screen_scale && ports.game_area && ports.screen_rect &&
                ports.message_font_height);
    Key(VK_RIGHT, true);
    Key(VK_RETURN, true);
    Key(VK_CONTROL, true);
    MouseButton(1, true);
    TitleInput in = ports.read_input(0.016);
    EXPECT_EQ(in.arrows, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_TRUE(in.confirm);
    EXPECT_FALSE(in.cancel);
    EXPECT_TRUE(in.fast);
    EXPECT_TRUE(in.right_button);
    EXPECT_FALSE(in.left_button);
    EXPECT_DOUBLE_EQ(in.repeat_delay, 0.5);
    Key(VK_RIGHT, false);
    Key(VK_RETURN, false);
    Key(VK_CONTROL, false);
    Key(VK_PRIOR, true);
    // Cancel comes from the pad here, with no key for it pressed. The released keys must also be
    // gone from the second reading.
    PadButton(1, true);
    in = ports.read_input(0.016);
    EXPECT_EQ(in.arrows, (std::array<bool, 4>{}));
    EXPECT_TRUE(in.page_up);
    EXPECT_TRUE(in.cancel);
    EXPECT_FALSE(in.fast);
}

}  // namespace
