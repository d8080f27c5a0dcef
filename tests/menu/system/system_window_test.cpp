/*
 * These tests cover the stack of open system windows, the one process its windows share, and the
 * listeners told when the group opens and ends. A message or a frame update enters through the
 * process, which walks the windows' handlers from newest to oldest until one answers false. The
 * journal records that order as text. A window stays on the stack from push to close, but the
 * process lasts until its windows are gone, so many tests close a window, drop their reference and
 * then look at a weak pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process.h"
#include "menu/system/system_window.h"
#include "script/host/script_engine.h"
#include "script/scenario_reset.h"
#include "system_window_fixture.h"

namespace {

using menu2::SystemWindowKind;
using system_window_testing::RecordingWindow;
using system_window_testing::SystemWindowTest;

// Builds the text RecordingWindow writes to the journal. The number is decimal there, so
// Msg("first", 0x100) is "first 256".
std::string Msg(const std::string& name, std::uint32_t message) {
    return name + " " + std::to_string(message);
}

TEST_F(SystemWindowTest, TwoWindowsShareOneProcessAndTheNewerHandlerRunsFirst) {
    const std::size_t before = CProcess::GetStack().size();
    auto first = Open("first");
    auto second = Open("second");
    ASSERT_EQ(first->process(), second->process());
    EXPECT_EQ(CProcess::GetStack().size(), before + 1);
    EXPECT_TRUE(CProcess::IsTop("SystemMenu"));

    // Dropping what opening may have written leaves the two dispatches alone in the journal. The
    // update travels the same path as a window message, under the number 0x450.
    journal_.clear();
    EXPECT_EQ(first->process()->HandleMessage(nullptr, 0x100, 0, 0), 1);
    EXPECT_EQ(first->process()->Update(0.25), 1);
    EXPECT_EQ(journal_, (std::vector<std::string>{Msg("second", 0x100), Msg("first", 0x100),
                                                  Msg("second", 0x450), Msg("first", 0x450)}));

    // Closing both ends the process and takes it off the stack.
    std::weak_ptr<menu2::toplevel_t> process = first->process();
    second->close(false);
    second.reset();
    EXPECT_FALSE(process.expired());
    first->close(false);
    first.reset();
    EXPECT_TRUE(process.expired());
    EXPECT_EQ(CProcess::GetStack().size(), before);
    EXPECT_TRUE(menu2::system_window_stack().empty());
}

TEST_F(SystemWindowTest, AScenarioShutDownLeavesTheProcessToItsWindows) {
    // A load answered in a message box shuts the scenario down while the
    // box is open: the shut-down ends the modes above the bottom by their
    // references, and the process belongs to its windows.
    CProcess root("Root");
    auto box = Open("box");
    std::weak_ptr<menu2::toplevel_t> process = box->process();
    ShutdownScenario();
    ASSERT_FALSE(process.expired()) << "not deleted by the shut-down";
    EXPECT_TRUE(CProcess::IsTop("SystemMenu"));
    box->close(false);
    box.reset();
    EXPECT_TRUE(process.expired()) << "its windows end it";
    EXPECT_TRUE(CProcess::IsTop("Root"));
    ShutdownScriptEngine();  // the shut-down left a fresh one
}

TEST_F(SystemWindowTest, UpdateCarriesTheFrameTimeAndFalseStopsOlderWindows) {
    auto older = Open("older");
    auto newer = Open("newer");
    double seen = 0.0;
    newer->onMessage = [&](void*, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
        // The frame time arrives as the address of a double in lparam, so the handler reads the
        // value during the call. Its false then ends the walk: Update returns 0 and the older
        // window gets no entry in the journal.
        if (message == menu2::WM_SYSTEMMENU_UPDATE)
            seen = *reinterpret_cast<const double*>(lparam);
        return false;
    };
    journal_.clear();
    EXPECT_EQ(newer->process()->Update(0.125), 0);
    EXPECT_DOUBLE_EQ(seen, 0.125);
    EXPECT_EQ(journal_, std::vector<std::string>{Msg("newer", 0x450)});
    // A consumed window message answers 0 to the window procedure.
    EXPECT_EQ(newer->process()->HandleMessage(nullptr, 0x201, 0, 0), 0);
}

TEST_F(SystemWindowTest, AWindowOpenedInAHandlerMissesThatMessage) {
    auto first = Open("first");
    std::shared_ptr<RecordingWindow> late;
    first->onMessage = [&](void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
        // Opens the window in the first dispatch only. Newer handlers run before older ones, so
        // late's turn would come ahead of first, which is already running; it is first heard in
        // the second dispatch.
        if (!late)
            late = Open("late");
        return true;
    };
    journal_.clear();
    first->process()->HandleMessage(nullptr, 0x102, 0, 0);
    EXPECT_EQ(journal_, std::vector<std::string>{Msg("first", 0x102)});
    journal_.clear();
    first->process()->HandleMessage(nullptr, 0x102, 0, 0);
    EXPECT_EQ(journal_, (std::vector<std::string>{Msg("late", 0x102), Msg("first", 0x102)}));
}

TEST_F(SystemWindowTest, AWindowClosingItselfInItsHandlerLeavesTheWalkSound) {
    auto older = Open("older");
    auto newer = Open("newer");
    // The handler is stored in the window itself, so capturing the shared pointer would make the
    // window own itself and keep it alive after the close.
    RecordingWindow* raw = newer.get();
    newer->onMessage = [raw](void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
        raw->close(false);  // the stack held the last reference
        return true;
    };
    // Leaves the stack as the only owner, so the close inside the handler gives up the last
    // reference while that handler is still running. The walk must survive this and still reach
    // the older window.
    newer.reset();
    journal_.clear();
    EXPECT_EQ(older->process()->Update(0.0), 1);
    EXPECT_EQ(journal_, (std::vector<std::string>{Msg("newer", 0x450), Msg("older", 0x450)}));
    EXPECT_EQ(menu2::system_window_stack().size(), 1u);

    // The last window closing inside a dispatch ends the process after it.
    std::weak_ptr<menu2::toplevel_t> process = older->process();
    RecordingWindow* last = older.get();
    older->onMessage = [last](void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
        last->close(false);
        return true;
    };
    older.reset();
    // The temporary from lock keeps the process alive until the full statement ends. The window
    // closes within Update, and the process is gone by the next line.
    process.lock()->Update(0.0);
    EXPECT_TRUE(process.expired());
}

TEST_F(SystemWindowTest, HandlersTakeDescendingKeysAndAnEmptyOneGetsKeyZero) {
    auto w = Open("w");
    auto process = w->process();
    auto a = process->AddHandler(
        [](void*, std::uint32_t, std::uintptr_t, std::intptr_t) { return true; });
    auto none = process->AddHandler(nullptr);
    EXPECT_EQ(a->key, -2);  // the window's own took -1
    EXPECT_EQ(none->key, 0);
    // The returned object is the connection, and releasing it disconnects the handler. The key
    // stays in the table with an empty function.
    a.reset();
    // Disconnecting empties the entry; it is not erased.
    ASSERT_EQ(process->Handlers().count(-2), 1u);
    EXPECT_FALSE(process->Handlers().at(-2));
}

TEST_F(SystemWindowTest, SettingsChangeSeenWhileOpenIsPostedOnceAtTheEnd) {
    auto first = Open("first");
    auto second = Open("second");
    // The change is seen twice but leads to one message. Closing the second window posts nothing
    // because the first still holds the process; the post comes when that one ends too.
    first->process()->HandleMessage(nullptr, menu2::kMsgSettingsChangedResend, 0, 0);
    first->process()->HandleMessage(nullptr, menu2::kMsgSettingsChangedResend, 0, 0);
    second->close(false);
    second.reset();
    EXPECT_FALSE(platform::window::has_message(0x416, 0x416));
    first->close(false);
    first.reset();
    EXPECT_EQ(platform::window::remove_messages(0x416, 0x416), 1u);
}

TEST_F(SystemWindowTest, FlushesTakeInputMessagesButKeepOthersAndTheQuitMessage) {
    platform::window::post_message(nullptr, 0x100, 0, 0);  // key down
    platform::window::post_message(nullptr, 0x201, 0, 0);  // left button down
    platform::window::post_message(nullptr, 0x20A, 0, 0);  // wheel
    platform::window::post_message(nullptr, 0x401, 0, 0);
    platform::window::post_quit_message(3);
    // Neither flush reports true, though a quit message is waiting, and neither swallows it. The
    // drain below finds 0x401, which lies outside the key and mouse ranges, and then the quit
    // message.
    EXPECT_FALSE(menu2::FlushKeyMessages());
    EXPECT_FALSE(menu2::FlushMouseMessages());
    EXPECT_FALSE(platform::window::has_message(0x100, 0x109));
    EXPECT_FALSE(platform::window::has_message(0x201, 0x20E));
    std::vector<std::uint32_t> left;
    platform::window::message m;
    while (platform::window::peek_message(&m, true))
        left.push_back(m.id);
    EXPECT_EQ(left, (std::vector<std::uint32_t>{0x401, std::uint32_t{WM_QUIT}}));
}

// Group numbers grow toward the top. The invisible, disabled blocker takes one above the older
// menu before the window takes its own, which gives the order older, blocker, w, next.
TEST_F(SystemWindowTest, TheBlockerAndEachWindowTakeNewTopGroups) {
    auto older = Make("older");
    auto w = Open("w");
    const auto& blocker = w->process()->Blocker();
    ASSERT_NE(blocker, nullptr);
    EXPECT_FALSE(blocker->visible);
    EXPECT_FALSE(blocker->IsEnabled());
    EXPECT_GT(blocker->group, older->group);
    EXPECT_GT(w->menu().group, blocker->group);
    auto next = Open("next");
    EXPECT_GT(next->menu().group, w->menu().group);
}

TEST_F(SystemWindowTest, FontHeightFollowsTheScreen) {
    struct Case {
        std::int32_t w, h;
        std::uint32_t height;
    };
    // The height scales from 25 at 1280x720 and halves round up: 1080 lines give 37.5, so 38, and
    // 360 give 12.5, so 13. The smaller axis ratio decides, which is why 2560x1080 is also 38.
    // Below that, 10 is the least value.
    for (const Case& c : {Case{1280, 720, 25}, Case{1920, 1080, 38}, Case{640, 360, 13},
                          Case{100, 100, 10}, Case{1, 1, 10}, Case{2560, 1080, 38}}) {
        EXPECT_EQ(menu2::toplevel_menu_t::FontHeightFor(c.w, c.h), c.height) << c.w << "x" << c.h;
    }
}

// --- Stack and queries --------------------------------------------------------------

TEST_F(SystemWindowTest, ATwicePushedWindowLosesItsNewerEntry) {
    auto a = Open("a");
    auto b = Open("b");
    menu2::PushSystemWindow(a);  // stack: a b a
    // The search for the entry starts at the newest end, so "a b a" becomes "a b" turned round:
    // the entry at the bottom goes only if it is the newest match, and here
    a->close(true);
    ASSERT_EQ(menu2::system_window_stack().size(), 2u);
    EXPECT_EQ(menu2::system_window_stack()[0], b);
    EXPECT_EQ(menu2::system_window_stack()[1], a);
    EXPECT_TRUE(a->leaving);
    // Closing a window no longer on the stack only stores the flag.
    a->close(false);
    // The first call takes the remaining entry of a. The second finds none, so b stays alone on
    // the stack, yet the flag ends up true.
    a->close(true);
    EXPECT_EQ(menu2::system_window_stack().size(), 1u);
    EXPECT_TRUE(a->leaving);
}

TEST_F(SystemWindowTest, QueriesSeeAWindowFromPushToClose) {
    auto menu =
        std::make_shared<RecordingWindow>(true, "menu", &journal_, SystemWindowKind::kSystemMenu);
    EXPECT_FALSE(menu2::IsSystemMenuOpen());
    menu2::PushSystemWindow(menu);
    EXPECT_TRUE(menu2::IsSystemMenuOpen());
    // Flagged means modal, the first constructor argument. The plain queries look at the windows
    // without it, here the save window with mode 1; mode 0 is a load.
    EXPECT_TRUE(menu2::AnySystemWindowFlagged());
    EXPECT_EQ(menu2::FindFlaggedSystemWindow(), menu);

    auto save = Open("save", false, SystemWindowKind::kSaveLoad, 1);
    auto load = Open("load", true, SystemWindowKind::kSaveLoad, 0);
    EXPECT_TRUE(menu2::IsSaveLoadMenuOpen());
    EXPECT_TRUE(menu2::IsPlainSaveLoadMenuOpen());
    EXPECT_EQ(menu2::FindPlainSaveWindow(), save);
    EXPECT_EQ(menu2::FindPlainLoadWindow(), nullptr);   // the load window is modal
    EXPECT_EQ(menu2::FindFlaggedSystemWindow(), load);  // the newest flagged
    EXPECT_FALSE(menu2::IsQuitBoxOpen());
    EXPECT_EQ(menu2::FirstMessageBox(), nullptr);

    // A quit box answers both queries, as the quit box and as a message box.
    auto quit = Open("quit", false, SystemWindowKind::kEndMessageBox);
    EXPECT_TRUE(menu2::IsQuitBoxOpen());
    EXPECT_EQ(menu2::FirstMessageBox(), quit);

    save->close(false);
    EXPECT_FALSE(menu2::IsPlainSaveLoadMenuOpen());  // still alive, no longer open
    EXPECT_EQ(menu2::FindPlainSaveWindow(), nullptr);
    menu->close(false);
    EXPECT_FALSE(menu2::IsSystemMenuOpen());
}

// --- Listeners ------------------------------------------------------------------------

struct ListenerLog {
    std::vector<std::string> calls;
    std::function<void(const std::string&, bool)> during;
};

struct ListenerSlot {
    std::string name;
    ListenerLog* log;
};

// The user pointer names the listener, so one function serves several slots. A non-zero extra
// would add a word, so the plain expected texts also check that it is 0. The call is logged before
// the hook runs, which keeps the order right when the hook changes the list.
void Record(bool opened, bool leaving, void* user, std::uint32_t extra) {
    auto* slot = static_cast<ListenerSlot*>(user);
    slot->log->calls.push_back(slot->name + (opened ? " opened" : " closed") +
                               (leaving ? " leaving" : "") + (extra ? " extra" : ""));
    if (slot->log->during)
        slot->log->during(slot->name, opened);
}

TEST_F(SystemWindowTest, ListenersHearOneOpeningAndOneClosingWithTheLeavingFlag) {
    ListenerLog log;
    ListenerSlot a{"a", &log}, b{"b", &log};
    ASSERT_TRUE(menu2::AddSystemMenuListener(Record, &a));
    ASSERT_TRUE(menu2::AddSystemMenuListener(Record, &b));
    bool group_at_open = true;
    // The group cannot be fetched yet while the opening is announced; the flag starts true so that
    // a hook that does not run would fail the test.
    log.during = [&](const std::string&, bool opened) {
        if (opened)
            group_at_open = menu2::GetSystemWindowGroup() != nullptr;
    };

    auto first = Open("first");
    auto second = Open("second");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a opened", "b opened"}));
    EXPECT_FALSE(group_at_open);
    // The leaving flag belongs to the group: set by this close, it lasts through the later
    // close(false) and reaches the listeners, which hear the closing in reverse order.
    second->close(true);
    second.reset();
    EXPECT_EQ(log.calls.size(), 2u);
    first->close(false);
    first.reset();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a opened", "b opened", "b closed leaving",
                                                   "a closed leaving"}));

    // A fresh group starts without the leaving flag; marking it sets it.
    log.calls.clear();
    menu2::MarkSystemWindowsLeaving();  // no group: nothing
    auto again = Open("again");
    menu2::MarkSystemWindowsLeaving();
    again->close(false);
    again.reset();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a opened", "b opened", "b closed leaving",
                                                   "a closed leaving"}));
    EXPECT_TRUE(menu2::RemoveSystemMenuListener(Record, &a));
    EXPECT_FALSE(menu2::RemoveSystemMenuListener(Record, &a));
}

TEST_F(SystemWindowTest, ListenersMayRemoveThemselvesAndAddOthersDuringANotification) {
    ListenerLog log;
    ListenerSlot a{"a", &log}, b{"b", &log}, c{"c", &log}, added{"added", &log};
    menu2::AddSystemMenuListener(Record, &a);
    menu2::AddSystemMenuListener(Record, &b);
    menu2::AddSystemMenuListener(Record, &c);
    // During the first round b removes itself and adds another listener. The round still reaches c
    // and leaves the newcomer out; the next, a closing, runs backwards over a, c and added.
    log.during = [&](const std::string& name, bool opened) {
        if (name == "b" && opened) {
            menu2::RemoveSystemMenuListener(Record, &b);
            menu2::AddSystemMenuListener(Record, &added);
        }
    };
    menu2::NotifySystemMenuListeners(true, false);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a opened", "b opened", "c opened"}));
    log.calls.clear();
    menu2::NotifySystemMenuListeners(false, false);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"added closed", "c closed", "a closed"}));
}

TEST_F(SystemWindowTest, SystemSoundsGoToThePlayer) {
    menu2::PlaySystemSound(u"se001");
    // A null name is dropped before the player, whose fixture version builds a string from the
    // pointer.
    menu2::PlaySystemSound(nullptr);
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se001"});
}

}  // namespace
