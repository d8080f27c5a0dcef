// Keyboard and mouse events of the window system turned into window
// messages, and the focus, cursor and key state they leave behind.

#include "platform/input_events.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32_input.h"

namespace {

namespace input = platform::input;

// Each test runs against a layer that was just started and reset. A test pushes synthetic events,
// calls Pump and then looks at messages_; a pushed event leaves no trace there until Pump has run.
class InputEvents : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(input::start(&error)) << error;
        input::testing::reset();
        Pump();  // whatever the layers sent while starting
        // Many tests compare the whole message list, so messages from start-up would break their
        // counts and indexes.
        messages_.clear();
    }
    void TearDown() override {
        // Reset comes before stop, so it still works on a running layer, as it does in SetUp.
        input::testing::reset();
        input::stop();
    }

    // Appends to messages_ and does not clear it. A test that pumps twice sees the earlier
    // messages too, and has to clear the list or look at its back.
    void Pump() {
        input::pump_messages([this](const input::message& m) { messages_.push_back(m); });
    }

    // Keeps the order of delivery, so comparing the result with a list checks the count and order
    // of the messages as well as their kinds.
    std::vector<std::uint32_t> Ids() const {
        std::vector<std::uint32_t> ids;
        for (const input::message& m : messages_)
            ids.push_back(m.id);
        return ids;
    }

    // The lparam of a WM_INPUT message is a handle that has to be exchanged for the report. The
    // checks are EXPECTs because gtest's ASSERT macros cannot be used in a function that returns a
    // value; after a failure the caller still gets a report, but its contents mean nothing.
    input::raw_input Raw(const input::message& m) const {
        input::raw_input report;
        EXPECT_EQ(m.id, WM_INPUT);
        EXPECT_TRUE(input::read_raw_input(m.lparam, &report));
        return report;
    }

    std::vector<input::message> messages_;
};

// The scan code sits in bits 16 to 23 of lparam. For a release of Return, 0xC01C0001 shifted by 16
// is 0xC01C, and the mask cuts that to 0x1C.
std::uint32_t ScanOf(const input::message& m) {
    return (static_cast<std::uint32_t>(m.lparam) >> 16) & 0xFF;
}
// Bit 24 is the extended-key flag. The mask is needed because the state bits lie above it:
// 0xC11C0001 shifted by 24 is 0xC1, and only its lowest bit counts.
bool ExtendedOf(const input::message& m) {
    return ((static_cast<std::uint32_t>(m.lparam) >> 24) & 1) != 0;
}

// The cases come in groups that share a virtual key. Return and Keypad Enter differ only in the
// extended flag, while the two Shift keys differ only in the scan code, so both fields must
// survive the trip through lparam.
TEST_F(InputEvents, KeysBecomeKeyMessagesWithScanCodes) {
    struct Case {
        const char* name;
        std::uint32_t vk;
        std::uint32_t scan;
        bool extended;
    };
    const Case cases[] = {{"Return", VK_RETURN, 0x1C, false},
                          {"Keypad Enter", VK_RETURN, 0x1C, true},
                          {"Left Shift", VK_SHIFT, 0x2A, false},
                          {"Right Shift", VK_SHIFT, 0x36, false},
                          {"Right Ctrl", VK_CONTROL, 0x1D, true}};
    for (const Case& c : cases) {
        // Pump appends, so without this the second case would see four messages instead of two.
        messages_.clear();
        ASSERT_TRUE(input::testing::push_key(c.name, true));
        ASSERT_TRUE(input::testing::push_key(c.name, false));
        Pump();
        // Has to be an ASSERT, because the checks below index messages_[0] and messages_[1].
        ASSERT_EQ(Ids(), (std::vector<std::uint32_t>{WM_KEYDOWN, WM_KEYUP})) << c.name;
        for (const input::message& m : messages_) {
            EXPECT_EQ(m.wparam, c.vk) << c.name;
            EXPECT_EQ(ScanOf(m), c.scan) << c.name;
            EXPECT_EQ(ExtendedOf(m), c.extended) << c.name;
        }
        // Key up: previous state and transition bits.
        EXPECT_EQ(static_cast<std::uint32_t>(messages_[1].lparam) >> 30, 3u) << c.name;
        // On a first press the key was up before and is going down, so bits 30 and 31 are both 0.
        // The release sets both, which is binary 11, or 3.
        EXPECT_EQ(static_cast<std::uint32_t>(messages_[0].lparam) >> 30, 0u) << c.name;
    }
}

// A raw report comes in addition to the ordinary message and directly before it. Alt produces the
// WM_SYSKEY variants, so the expected list has those in place of WM_KEYDOWN and WM_KEYUP.
TEST_F(InputEvents, RegisteredRawKeyboardAlsoSendsReports) {
    ASSERT_EQ(input::register_raw_input(HID_USAGE_GENERIC_KEYBOARD, nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(input::testing::push_key("Right Alt", true));
    ASSERT_TRUE(input::testing::push_key("Right Alt", false));
    Pump();
    ASSERT_EQ(Ids(), (std::vector<std::uint32_t>{WM_INPUT, WM_SYSKEYDOWN, WM_INPUT, WM_SYSKEYUP}));
    const input::raw_input down = Raw(messages_[0]);
    EXPECT_EQ(down.type, RIM_TYPEKEYBOARD);
    EXPECT_EQ(down.size, 32u);
    EXPECT_EQ(down.keyboard.make_code, 0x38);
    EXPECT_EQ(down.keyboard.vkey, VK_MENU);
    // Left and Right Alt share make code 0x38 and VK_MENU; the E0 flag is what tells them apart.
    // The release keeps E0 and adds the break flag.
    EXPECT_EQ(down.keyboard.flags, RI_KEY_E0);
    EXPECT_EQ(Raw(messages_[2]).keyboard.flags, RI_KEY_E0 | RI_KEY_BREAK);
}

// A second press with no release between them is a repeat. Both arrive as separate messages, and
// bit 30 goes from 0 to 1 because the key was already down the second time.
TEST_F(InputEvents, HeldKeyRepeatsWithThePreviousStateBit) {
    ASSERT_TRUE(input::testing::push_key("A", true));
    ASSERT_TRUE(input::testing::push_key("A", true));
    Pump();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ((static_cast<std::uint32_t>(messages_[0].lparam) >> 30) & 1, 0u);
    EXPECT_EQ((static_cast<std::uint32_t>(messages_[1].lparam) >> 30) & 1, 1u);
}

// Num Lock is passed with each event, so the same physical key gives VK_UP and then VK_NUMPAD8.
// The keypad key stays non-extended, which separates it from the arrow key.
TEST_F(InputEvents, KeypadFollowsNumLock) {
    ASSERT_TRUE(input::testing::push_key("Keypad 8", true, /*num_lock=*/false));
    ASSERT_TRUE(input::testing::push_key("Keypad 8", true, /*num_lock=*/true));
    Pump();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].wparam, VK_UP);
    EXPECT_EQ(messages_[1].wparam, VK_NUMPAD8);
    EXPECT_FALSE(ExtendedOf(messages_[1]));
}

// The table is indexed by virtual key, and a key that is down reads 0x80. One Shift press marks
// both the general and the sided entry; mouse buttons share the table, with button 3 as the right
// one.
TEST_F(InputEvents, AsyncKeyStateFollowsPressesAndReleases) {
    std::uint8_t keys[256];
    ASSERT_TRUE(input::testing::push_key("Left Shift", true));
    ASSERT_TRUE(input::testing::push_key("Keypad Enter", true));
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 3, true, 0, 0));
    Pump();
    // The array starts uninitialised, so the zero checks below also show that entries of keys
    // nobody pressed are written.
    input::async_key_state(keys);
    EXPECT_EQ(keys[VK_SHIFT], 0x80);
    EXPECT_EQ(keys[VK_LSHIFT], 0x80);
    EXPECT_EQ(keys[VK_RSHIFT], 0);
    EXPECT_EQ(keys[VK_RETURN], 0x80);
    EXPECT_EQ(keys[VK_RBUTTON], 0x80);
    EXPECT_EQ(keys[VK_LBUTTON], 0);

    ASSERT_TRUE(input::testing::push_key("Left Shift", false));
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 3, false, 0, 0));
    Pump();
    input::async_key_state(keys);
    EXPECT_EQ(keys[VK_SHIFT], 0);
    EXPECT_EQ(keys[VK_LSHIFT], 0);
    EXPECT_EQ(keys[VK_RBUTTON], 0);
    // Keypad Enter was not released, so it must still read as down after the other two have gone
    // up.
    EXPECT_EQ(keys[VK_RETURN], 0x80);
}

// The arguments are the position, 300 and -2, followed by the movement, 7 and -5. The raw report
// carries the movement and WM_MOUSEMOVE the position.
TEST_F(InputEvents, MouseMotionGivesRelativeReportsAndClientPositions) {
    ASSERT_EQ(input::register_raw_input(HID_USAGE_GENERIC_MOUSE, nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(input::testing::push_mouse_motion(nullptr, 300, -2, 7, -5));
    Pump();
    ASSERT_EQ(Ids(), (std::vector<std::uint32_t>{WM_INPUT, WM_MOUSEMOVE}));
    const input::raw_input report = Raw(messages_[0]);
    EXPECT_EQ(report.type, RIM_TYPEMOUSE);
    EXPECT_EQ(report.size, 40u);
    EXPECT_EQ(report.mouse.last_x, 7);
    EXPECT_EQ(report.mouse.last_y, -5);
    const auto lparam = static_cast<std::uint32_t>(messages_[1].lparam);
    // Each half of lparam is a signed 16-bit coordinate. Here lparam is 0xFFFE012C: the low word
    // is 300, and the high word 0xFFFE reads as -2 only after the cast; without it the result
    // would be 65534.
    EXPECT_EQ(static_cast<std::int16_t>(lparam & 0xFFFF), 300);
    EXPECT_EQ(static_cast<std::int16_t>(lparam >> 16), -2);
    const std::optional<input::point> at = input::cursor_position(nullptr);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->x, 300);
    EXPECT_EQ(at->y, -2);
}

// Buttons 1, 3 and 5 are left, right and the second extra button. Swapping changes left and right
// in the window messages, while the raw reports go on naming the physical button. The extra button
// is the same in both.
TEST_F(InputEvents, SwappedButtonsSwapTheMessagesButNotTheReports) {
    input::input_settings settings;
    settings.swap_buttons = true;
    input::testing::set_input_settings(settings);
    ASSERT_EQ(input::register_raw_input(HID_USAGE_GENERIC_MOUSE, nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 1, true, 1, 2));
    // Button 3 was not pressed before, yet its release is still delivered.
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 3, false, 1, 2));
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 5, true, 1, 2));
    Pump();
    ASSERT_EQ(Ids(), (std::vector<std::uint32_t>{WM_INPUT, WM_RBUTTONDOWN, WM_INPUT, WM_LBUTTONUP,
                                                 WM_INPUT, WM_XBUTTONDOWN}));
    EXPECT_EQ(Raw(messages_[0]).mouse.button_flags, RI_MOUSE_LEFT_BUTTON_DOWN);
    EXPECT_EQ(Raw(messages_[2]).mouse.button_flags, RI_MOUSE_RIGHT_BUTTON_UP);
    EXPECT_EQ(Raw(messages_[4]).mouse.button_flags, RI_MOUSE_BUTTON_5_DOWN);
    // The high word of wparam says which extra button it was; the message id is the same for both.
    EXPECT_EQ(messages_[5].wparam >> 16, XBUTTON2);
}

// One notch is 120 units, so 1.0 gives 120 and -0.5 gives -60. A movement of 0 sends nothing at
// all, which is why three pushes give only two pairs of messages.
TEST_F(InputEvents, WheelNotchesAre120) {
    ASSERT_EQ(input::register_raw_input(HID_USAGE_GENERIC_MOUSE, nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(input::testing::push_mouse_wheel(nullptr, 1.0f));
    ASSERT_TRUE(input::testing::push_mouse_wheel(nullptr, -0.5f));
    ASSERT_TRUE(input::testing::push_mouse_wheel(nullptr, 0.0f));
    Pump();
    ASSERT_EQ(Ids(),
              (std::vector<std::uint32_t>{WM_INPUT, WM_MOUSEWHEEL, WM_INPUT, WM_MOUSEWHEEL}));
    EXPECT_EQ(Raw(messages_[0]).mouse.button_flags, RI_MOUSE_WHEEL);
    EXPECT_EQ(Raw(messages_[0]).mouse.button_data, 120);
    EXPECT_EQ(Raw(messages_[2]).mouse.button_data, -60);
    // The wheel distance is the signed high word of wparam. -60 is stored as 0xFFC4, which would
    // read as 65476 without the cast.
    EXPECT_EQ(static_cast<std::int16_t>(messages_[3].wparam >> 16), -60);
}

// The error chosen here is handed back by the registration, which then does not count as
// registered. Ordinary key messages do not depend on it and still arrive.
TEST_F(InputEvents, FailedRegistrationSendsNoReports) {
    input::testing::fail_raw_input_registration(ERROR_ACCESS_DENIED);
    EXPECT_EQ(input::register_raw_input(HID_USAGE_GENERIC_KEYBOARD, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(input::raw_input_registered(HID_USAGE_GENERIC_KEYBOARD));
    ASSERT_TRUE(input::testing::push_key("B", true));
    Pump();
    EXPECT_EQ(Ids(), std::vector<std::uint32_t>{WM_KEYDOWN});
}

// Reports are kept for a limited time only: once 64 newer ones have been sent, the handle of the
// first no longer reads. A receiver has to read its report soon after the message arrives.
TEST_F(InputEvents, OldAndUnknownReportHandlesReadNothing) {
    input::raw_input report;
    report.type = RIM_TYPEMOUSE;
    report.size = 40;
    std::vector<input::message> sent;
    // send_raw_input hands its message straight to this callback, so sent is filled without a call
    // to Pump.
    const auto keep = [&](const input::message& m) { sent.push_back(m); };
    input::testing::send_raw_input(nullptr, report, keep);
    input::raw_input read;
    EXPECT_TRUE(input::read_raw_input(sent[0].lparam, &read));
    for (int i = 0; i < 64; ++i)
        input::testing::send_raw_input(nullptr, report, keep);
    EXPECT_FALSE(input::read_raw_input(sent[0].lparam, &read));
    EXPECT_TRUE(input::read_raw_input(sent.back().lparam, &read));
    // Zero, a negative handle, a handle just past the newest one and a null destination must all
    // be refused without a crash.
    EXPECT_FALSE(input::read_raw_input(0, &read));
    EXPECT_FALSE(input::read_raw_input(-7, &read));
    EXPECT_FALSE(input::read_raw_input(sent.back().lparam + 1, &read));
    EXPECT_FALSE(input::read_raw_input(sent.back().lparam, nullptr));
}

// The active window changes when the focus event is pumped, and each change sends one WM_ACTIVATE
// whose wparam gives the direction.
TEST_F(InputEvents, FocusEventsDecideTheActiveWindow) {
    void* window = input::testing::create_window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(input::testing::push_focus(window, true));
    Pump();
    EXPECT_TRUE(input::is_active_window(window));
    // Null must not match, even while some window is active.
    EXPECT_FALSE(input::is_active_window(nullptr));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].id, WM_ACTIVATE);
    EXPECT_EQ(messages_[0].wparam, WA_ACTIVE);
    EXPECT_EQ(messages_[0].window, window);

    ASSERT_TRUE(input::testing::push_focus(window, false));
    Pump();
    EXPECT_FALSE(input::is_active_window(window));
    // The first activation is still in messages_, so the newest message is taken from the back.
    EXPECT_EQ(messages_.back().wparam, WA_INACTIVE);
    input::testing::destroy_window(window);
}

TEST_F(InputEvents, KeymapChangeTellsTheInputLanguage) {
    ASSERT_TRUE(input::testing::push_keymap_changed());
    Pump();
    EXPECT_EQ(Ids(), std::vector<std::uint32_t>{WM_INPUTLANGCHANGE});
}

// The name is refused at the push itself, so nothing is left for Pump to deliver.
TEST_F(InputEvents, UnknownKeyNamesAreRefused) {
    EXPECT_FALSE(input::testing::push_key("No Such Key", true));
    Pump();
    EXPECT_TRUE(messages_.empty());
}

// Runs without the fixture, so input::start is not called here. A value of -1 means the system
// offers no such setting, as distinct from a real delay or speed of 0.
TEST(InputSettings, TheSystemHasNoDelayOrSpeedSetting) {
    input::testing::reset();
    const input::input_settings s = input::system_input_settings();
    EXPECT_FALSE(s.swap_buttons);
    EXPECT_TRUE(s.wheel_present);
    EXPECT_EQ(s.keyboard_delay, -1);
    EXPECT_EQ(s.keyboard_speed, -1);
}

}  // namespace
