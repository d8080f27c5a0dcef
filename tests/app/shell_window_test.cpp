/*
 * Drives the window layer with one small window per test and checks what reaches its procedure and
 * its queue. The fixture starts the layer, creates a window whose procedure appends every call to
 * received_, and then empties queue and record, so a test begins with neither. Tests put messages
 * in by posting, sending, timers, accelerators or injected focus changes, and read them back
 * through peek_message and get_message or from received_. The window has to go before the layer
 * stops. The last test needs no window: it checks that a held lock file refuses a second holder.
 */
#include "platform/window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "platform/input_events.h"
#include "platform/win32_input.h"
#include "support/temp_dir.h"

namespace {

using platform::window::message;

// GoogleTest builds a new fixture object for each test, so window_ and received_ start empty,
// while the layer itself is started and stopped around every test.
class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::window::start(&error)) << error;
        platform::window::create_params params;
        params.width = 64;
        params.height = 48;
        params.drawable = false;
        // The procedure captures this, so the window must not outlive the fixture. It answers 0 to
        // everything and records the call instead of acting on it.
        window_ = platform::window::create_window(
            params,
            [this](void* w, std::uint32_t id, std::uintptr_t wp, std::intptr_t lp) {
                received_.push_back({w, id, wp, lp});
                return std::intptr_t{0};
            },
            &error);
        ASSERT_NE(window_, nullptr) << error;
        // Draining comes before the clear because peek_message can itself run the procedure, as
        // the timer test shows. In the other order such calls would stay in received_ and upset
        // the counts.
        Drain();
        received_.clear();
    }
    void TearDown() override {
        // The procedure still runs for WM_DESTROY here, which works because received_ is alive
        // until the fixture is destroyed. window_ is null when a test has already destroyed the
        // window.
        platform::window::destroy_window(window_);
        Drain();
        platform::window::stop();
        platform::input::testing::reset();
    }
    static void Drain() {
        message m;
        while (platform::window::peek_message(&m, true)) {
        }
    }
    std::vector<std::uint32_t> ReceivedIds() const {
        std::vector<std::uint32_t> ids;
        for (const message& m : received_)
            ids.push_back(m.id);
        return ids;
    }

    void* window_ = nullptr;
    std::vector<message> received_;
};

// The quit request is posted between two messages but delivered after both. get_message answers 1,
// 1 and then 0, with the exit code 7 in wparam, and the final peek shows that the quit is reported
// once.
TEST_F(WindowLayer, PostedMessagesComeBackInOrderAndQuitComesLast) {
    platform::window::post_message(window_, WM_USER + 1, 1, 2);
    platform::window::post_quit_message(7);
    platform::window::post_message(window_, WM_USER + 2, 3, 4);
    message m;
    ASSERT_TRUE(platform::window::peek_message(&m, false));
    EXPECT_EQ(m.id, WM_USER + 1) << "peek without removing leaves the message";
    ASSERT_EQ(platform::window::get_message(&m), 1);
    EXPECT_EQ(m.id, WM_USER + 1);
    EXPECT_EQ(m.wparam, 1u);
    EXPECT_EQ(m.lparam, 2);
    ASSERT_EQ(platform::window::get_message(&m), 1);
    EXPECT_EQ(m.id, WM_USER + 2);
    EXPECT_EQ(platform::window::get_message(&m), 0);
    EXPECT_EQ(m.wparam, 7u);
    EXPECT_EQ(platform::window::quit_code(), 7);
    EXPECT_FALSE(platform::window::peek_message(&m, true));
}

// A sent message skips the queue: received_ has its entry although nothing has pumped messages.
// dispatch_message reaches the same procedure, and a message without a window gives 0.
TEST_F(WindowLayer, SendCallsTheProcedureAtOnceAndDispatchToo) {
    platform::window::send_message(window_, WM_USER + 5, 9, 0);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].id, WM_USER + 5);
    platform::window::dispatch_message({window_, WM_USER + 6, 0, 0});
    EXPECT_EQ(ReceivedIds(), (std::vector<std::uint32_t>{WM_USER + 5, WM_USER + 6}));
    EXPECT_EQ(platform::window::dispatch_message({nullptr, WM_USER + 7, 0, 0}), 0);
}

TEST_F(WindowLayer, GetMessageWakesForAMessagePostedByAnotherThread) {
    // The delay gives the main thread time to be waiting inside get_message, so the post has to
    // wake it and is not merely found in the queue.
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        platform::window::post_message(window_, WM_USER + 3, 0, 0);
    });
    message m;
    bool got = false;
    // Other messages may arrive first and are skipped. A quit would end the loop with got still
    // false.
    while (platform::window::get_message(&m) == 1) {
        if (m.id == WM_USER + 3) {
            got = true;
            break;
        }
    }
    // Joining is required before the thread object goes out of scope, otherwise std::terminate is
    // called.
    poster.join();
    EXPECT_TRUE(got);
}

// Timer 4 has its own procedure and timer 5 has none, so the first raises calls and the second
// reaches the window as WM_TIMER with its id in wparam.
TEST_F(WindowLayer, TimersCallTheirProcedureOrSendWmTimer) {
    int calls = 0;
    ASSERT_TRUE(platform::window::set_timer(window_, 4, 10,
                                            [&](void*, std::uintptr_t id) { calls += id == 4; }));
    ASSERT_TRUE(platform::window::set_timer(window_, 5, 10));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Timers fire while messages are being pumped, so the loop keeps peeking until both kinds have
    // been seen. The five-second limit turns a timer that never fires into a failed check instead
    // of a hang.
    while ((calls == 0 || received_.empty()) && std::chrono::steady_clock::now() < until) {
        message m;
        platform::window::peek_message(&m, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(calls, 0);
    ASSERT_FALSE(received_.empty());
    EXPECT_EQ(received_[0].id, WM_TIMER);
    EXPECT_EQ(received_[0].wparam, 5u);
    EXPECT_TRUE(platform::window::kill_timer(window_, 4));
    // The id is gone after the first kill, so killing it again reports false.
    EXPECT_FALSE(platform::window::kill_timer(window_, 4));
}

TEST_F(WindowLayer, AcceleratorsNeedExactlyTheirModifiers) {
    const auto& table = MainAccelerators();
    // VK_F1 + 11 is F12. The match arrives as WM_COMMAND without any pumping, with 1 in the high
    // word of wparam to mark an accelerator and the command id in the low word.
    EXPECT_TRUE(platform::window::translate_accelerator(window_, table,
                                                        {window_, WM_KEYDOWN, VK_F1 + 11, 0}));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].id, WM_COMMAND);
    EXPECT_EQ(received_[0].wparam, (1u << 16) | kCmdSaveScreenshot);
    // WM_SYSKEYDOWN is what Windows sends for a key pressed with Alt, so this is Alt+Enter. The
    // same key as a plain WM_KEYDOWN must not match.
    EXPECT_TRUE(platform::window::translate_accelerator(window_, table,
                                                        {window_, WM_SYSKEYDOWN, VK_RETURN, 0}));
    EXPECT_EQ(received_.back().wparam & 0xFFFF, kCmdSwitchScreenMode);
    EXPECT_FALSE(platform::window::translate_accelerator(window_, table,
                                                         {window_, WM_KEYDOWN, VK_RETURN, 0}));
    EXPECT_FALSE(
        platform::window::translate_accelerator(window_, table, {window_, WM_KEYUP, VK_F1, 0}));
    EXPECT_FALSE(
        platform::window::translate_accelerator(window_, table, {window_, WM_KEYDOWN, 'I', 0}))
        << "Shift+I needs the shift key";
}

TEST_F(WindowLayer, HeadlessMessageBoxesTakeScriptedAnswersThenTheDefaultButton) {
    ASSERT_TRUE(platform::window::headless());
    // One answer is scripted, so the first box uses it up. Later boxes fall back to their default
    // button: Yes, then No because of MB_DEFBUTTON2, then OK for a box with no button flags.
    platform::window::script_message_box_answers({IDNO});
    EXPECT_EQ(platform::window::message_box(nullptr, u"Q?", u"C", MB_YESNO), IDNO);
    EXPECT_EQ(platform::window::message_box(nullptr, u"Q?", u"C", MB_YESNO), IDYES);
    EXPECT_EQ(platform::window::message_box(nullptr, u"Q?", u"C", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(platform::window::message_box(nullptr, u"E", u"C", MB_ICONERROR), IDOK);
}

TEST_F(WindowLayer, FocusTellsTheWindowAndTheProgramAndAFilterFindsQueuedMessages) {
    ASSERT_TRUE(platform::input::testing::push_focus(window_, true));
    EXPECT_TRUE(platform::window::has_message(WM_ACTIVATEAPP, WM_ACTIVATEAPP));
    EXPECT_FALSE(platform::window::has_message(WM_USER, WM_USER + 100));
    // Removes the messages of gaining focus, so that the list below holds those of losing it.
    Drain();
    ASSERT_TRUE(platform::input::testing::push_focus(window_, false));
    std::vector<message> queued;
    message m;
    while (platform::window::peek_message(&m, true))
        queued.push_back(m);
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> seen;
    for (const message& q : queued)
        seen.emplace_back(q.id, q.wparam);
    EXPECT_NE(
        std::find(seen.begin(), seen.end(), std::make_pair(WM_ACTIVATEAPP, std::uintptr_t{0})),
        seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(),
                        std::make_pair(WM_ACTIVATE, std::uintptr_t{WA_INACTIVE})),
              seen.end());
}

TEST_F(WindowLayer, HideAndShowChangeVisibility) {
    EXPECT_TRUE(platform::window::is_visible(window_));
    platform::window::show_window(window_, SW_HIDE);
    EXPECT_FALSE(platform::window::is_visible(window_));
    platform::window::show_window(window_, SW_SHOW);
    EXPECT_TRUE(platform::window::is_visible(window_));
    EXPECT_FALSE(platform::window::is_visible(nullptr));
}

TEST_F(WindowLayer, DestroySendsWmDestroyAndDropsQueuedMessages) {
    // This message is still queued when the window goes. It must neither reach the procedure nor
    // be found by the peek afterwards.
    platform::window::post_message(window_, WM_USER + 1, 0, 0);
    platform::window::destroy_window(window_);
    EXPECT_EQ(ReceivedIds(), (std::vector<std::uint32_t>{WM_DESTROY}));
    EXPECT_FALSE(platform::window::is_window(window_));
    message m;
    EXPECT_FALSE(platform::window::peek_message(&m, true));
    // Keeps TearDown from passing on the handle of a window that no longer exists.
    window_ = nullptr;
}

TEST(SingleInstance, ASecondHolderOfTheLockIsRefused) {
    testing_support::temp_dir dir;
    // The test does not create the folder sub, so acquire_instance has to make it along with the
    // file.
    const std::string path = (dir.path() / "sub" / "instance.lock").string();
    ASSERT_TRUE(platform::window::acquire_instance(path));
    // Another process would open the file on its own: so does this test.
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description, so a second open conflicts even within one
    // process. LOCK_NB makes the call fail at once instead of waiting for the holder.
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    platform::window::release_instance();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

}  // namespace
