// The input object: start-up and its log lines, the message handler in both
// raw-input and window-message modes, the snapshot and the repeat timers.

#include "device/input/input_devices.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/input_fixture.h"
#include "platform/input_events.h"
#include "platform/win32_input.h"

namespace {

using input_testing::InputTest;
using Lines = std::vector<std::u16string>;
namespace input = platform::input;

// --- Start-up ------------------------------------------------------------------

using InputStartUp = InputTest;

// With nothing refused both devices run on raw input and are reported without a suffix. No pad was
// set, so the controller line says so.
TEST_F(InputStartUp, RawInputDevicesAreReported) {
    Start();
    ReportInputDevices();
    EXPECT_EQ(LogLines(),
              (Lines{u"Mouse: SDL2", u"Keyboard: SDL2", u"Game Controller: No devices."}));
}

TEST_F(InputStartUp, RefusedRawInputFallsBackToWindowMessages) {
    input::input_settings settings;
    settings.swap_buttons = true;
    // Settings and the registration failure must be in place before Start, which is when the
    // devices are set up.
    input::testing::set_input_settings(settings);
    // ERROR_ACCESS_DENIED is 5, which as an HRESULT becomes the 0x80070005 in the log lines. Mouse
    // and keyboard register separately, so each logs its own error and then falls back. Those
    // lines precede the report because they are written during Start.
    input::testing::fail_raw_input_registration(ERROR_ACCESS_DENIED);
    Start();
    ReportInputDevices();
    EXPECT_EQ(LogLines(),
              (Lines{u"DIApplication::SetMouseDevice: RawInput initialize error. 0x80070005",
                     u"DIApplication::SetKeyboardDevice: RawInput initialize error. 0x80070005",
                     u"Mouse: SDL2 (window messages)", u"  Swap the left and right buttons.",
                     u"Keyboard: SDL2 (window messages)", u"Game Controller: No devices."}));
    EXPECT_EQ(App().mouse->raw, 0);
    EXPECT_EQ(App().keyboard->raw, 0);
}

TEST_F(InputStartUp, DevicesNotSetAreUninitialized) {
    // Initialize alone makes the object without a mouse or keyboard, and the report has to cope
    // with both being absent.
    ASSERT_EQ(DIApplication::Initialize(nullptr), S_OK);
    ReportInputDevices();
    EXPECT_EQ(LogLines(), (Lines{u"Mouse: Uninitialized.", u"Keyboard: Uninitialized.",
                                 u"Game Controller: No devices."}));
}

TEST_F(InputStartUp, FreshObjectIsEmpty) {
    Start();
    // Counting starts at 1 and also skips 0 when it wraps, see PollCounterSkipsZero.
    EXPECT_EQ(App().poll_counter, 1u);
    EXPECT_EQ(App().dead_zone, 500);
    // All bits set is DirectInput's value for a centred hat. A zeroed field would read as a hat
    // pushed up, so the current and the previous state both need this value from the start.
    EXPECT_EQ(App().pad.joy.rgdwPOV[0], 0xFFFFFFFFu);
    EXPECT_EQ(App().previous_pad.joy.rgdwPOV[3], 0xFFFFFFFFu);
    // 120 is the Windows unit for one wheel notch, and the half step is derived from it.
    EXPECT_EQ(App().wheel_delta, 120);
    EXPECT_EQ(App().wheel_half_step, 60);
    EXPECT_EQ(App().wheel_restart, 59);
}

// The expected delay is (setting + 1) x 0.25 s, so 0 gives 0.25 and 3 gives 1.0. The rate runs
// from 2.5 to 30 characters a second over speeds 0 to 31, and the interval is 1.2 divided by it:
// 1.2 / 2.5 = 0.48 and 1.2 / 30 = 0.04. A setting of -1 gives the same timing as delay 1 and speed
// 31.
TEST_F(InputStartUp, RepeatTimingFollowsTheKeyboardSettings) {
    struct Case {
        int delay;
        int speed;
        double repeat_delay;
        double repeat_interval;
    };
    const Case cases[] = {{-1, -1, 0.5, 0.04},
                          {0, 0, 0.25, 0.48},
                          {1, 31, 0.5, 0.04},
                          {3, 15, 1.0, 1.2 / (15 * 27.5 / 31 + 2.5)}};
    for (const Case& c : cases) {
        input::input_settings settings;
        settings.keyboard_delay = c.delay;
        settings.keyboard_speed = c.speed;
        input::testing::set_input_settings(settings);
        // Started anew for each case, so that the timing is worked out from the settings just
        // made.
        Start();
        EXPECT_DOUBLE_EQ(App().repeat_delay, c.repeat_delay) << c.delay;
        // A tolerance, because the quotient may be rounded differently from the one in the table.
        EXPECT_NEAR(App().repeat_interval, c.repeat_interval, 1e-12) << c.speed;
    }
}

TEST_F(InputStartUp, MouseWithoutWheelHasNoWheelSteps) {
    input::input_settings settings;
    settings.wheel_present = false;
    input::testing::set_input_settings(settings);
    Start();
    EXPECT_EQ(App().wheel_delta, 0);
    EXPECT_EQ(App().wheel_half_step, 0);
    EXPECT_EQ(App().wheel_restart, 0);
}

// No Start here, so the global object is null. Calls with a result report failure, the others
// simply return, and nothing is logged.
TEST_F(InputStartUp, OperationsWithoutTheObjectFailQuietly) {
    EXPECT_EQ(DIApplication::SetMouseDevice(), E_FAIL);
    EXPECT_EQ(DIApplication::SetKeyboardDevice(), E_FAIL);
    EXPECT_EQ(DIApplication::SetAcquire(7, true), E_FAIL);
    EXPECT_EQ(DIApplication::SetPadDevice(nullptr, 0), E_FAIL);
    DIApplication::Poll(7);
    DIApplication::RefreshKeyState(false);
    EXPECT_FALSE(DIApplication::IsKeyTriggered('A'));
    EXPECT_EQ(DIApplication::HandleMessage(nullptr, WM_KEYDOWN, 'A', 0), 0);
    // A raw input message counts as consumed even without an object, while the key message before
    // it is left to the caller.
    EXPECT_EQ(DIApplication::HandleMessage(nullptr, WM_INPUT, 0, 1), 1);
    EXPECT_EQ(LogLines(), Lines{});
}

TEST_F(InputStartUp, InitializingAgainReplacesTheObject) {
    Start();
    // Gives the first object some state, so that the second one can be seen to start without it.
    Key("A", true);
    ASSERT_EQ(DIApplication::Initialize(nullptr), S_OK);
    // The new object has no keyboard until SetKeyboardDevice runs again.
    EXPECT_EQ(App().keyboard, nullptr);
    EXPECT_EQ(App().poll_counter, 1u);
    DIApplication::Shutdown();
    EXPECT_EQ(g_DIApplication, nullptr);
}

// --- Messages in both modes -----------------------------------------------------

class InputModes : public InputTest, public ::testing::WithParamInterface<bool> {
protected:
    // Runs each test in both modes. The refusal has to be set up before Start registers the
    // devices. Tests of this suite get a started object and must shut it down themselves if they
    // need other settings.
    void SetUp() override {
        InputTest::SetUp();
        if (!GetParam())
            input::testing::fail_raw_input_registration(ERROR_ACCESS_DENIED);
        Start();
    }
    bool Raw() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Input, InputModes, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "RawInput" : "Messages"; });

// key_repeat holds a time with a sign. Negative means the key fires in this poll, positive that it
// is held and waiting, and zero that it is up; the magnitude is the time of the next repeat. The
// delay here is 0.5 s and the interval 0.04 s.
TEST_P(InputModes, HeldKeyPressesThenRepeatsAfterTheDelay) {
    Key("A", true);
    PollAt(10.0);
    EXPECT_DOUBLE_EQ(App().key_repeat['A'], -10.5);  // pressed now, next at 10.5
    EXPECT_TRUE(DIApplication::IsKeyTriggered('A'));
    PollAt(10.25);
    EXPECT_DOUBLE_EQ(App().key_repeat['A'], 10.5);
    EXPECT_FALSE(DIApplication::IsKeyTriggered('A'));
    // Reaching the due time exactly is enough to fire, and the next repeat is set at 10.5 + 0.04.
    PollAt(10.5);
    EXPECT_DOUBLE_EQ(App().key_repeat['A'], -10.54);  // repeated
    PollAt(10.52);
    EXPECT_DOUBLE_EQ(App().key_repeat['A'], 10.54);
    PollAt(10.54);
    EXPECT_DOUBLE_EQ(App().key_repeat['A'], -10.58);
    // The release clears the timer, so a later press starts again with the full delay.
    Key("A", false);
    PollAt(10.55);
    EXPECT_EQ(App().key_repeat['A'], 0.0);
    EXPECT_EQ(App().keys['A'], 0);
}

// A poll takes the key state as it stands and does not collect changes in between, so a tap
// shorter than a poll interval is lost.
TEST_P(InputModes, PressAndReleaseBetweenPollsLeaveNoTrace) {
    PollAt(1.0);
    Key("B", true);
    Key("B", false);
    PollAt(1.1);
    EXPECT_EQ(App().keys['B'], 0);
    EXPECT_EQ(App().key_repeat['B'], 0.0);
    EXPECT_FALSE(DIApplication::IsKeyTriggered('B'));
}

TEST_P(InputModes, EnterKeysAndModifierSidesDiffer) {
    struct Case {
        const char* name;
        std::uint32_t vk;
    };
    // Keypad Enter has the code 0xC3, apart from the main Enter key. The modifiers use their left
    // and right codes, and the generic ones such as VK_SHIFT stay 0 on this path.
    const Case cases[] = {{"Return", 0x0D},      {"Keypad Enter", 0xC3}, {"Left Shift", 0xA0},
                          {"Right Shift", 0xA1}, {"Left Ctrl", 0xA2},    {"Right Ctrl", 0xA3},
                          {"Left Alt", 0xA4},    {"Right Alt", 0xA5}};
    for (const Case& c : cases) {
        Key(c.name, true);
        PollAt(0.0);
        // Comparing all 256 bytes also catches a generic code set beside the precise one, or a key
        // left over from the case before.
        for (std::uint32_t vk = 0; vk < 256; ++vk)
            EXPECT_EQ(App().keys[vk], vk == c.vk ? 0x80 : 0) << c.name << " byte " << vk;
        // No poll follows the release here; the one in the next round takes in this release
        // together with the new press.
        Key(c.name, false);
    }
}

TEST_P(InputModes, SwappedButtonsKeepThePrimaryButtonFirst) {
    // SetUp has already started the object with the default buttons, so it is started again for
    // the swap to take effect.
    DIApplication::Shutdown();
    input::input_settings settings;
    settings.swap_buttons = true;
    input::testing::set_input_settings(settings);
    Start();
    // The right button is the primary one.
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 3, true, 5, 5));
    Pump();
    PollAt(0.0);
    EXPECT_EQ(App().mouse_state.buttons[0], 0x80);
    EXPECT_EQ(App().mouse_state.buttons[1], 0);
    // Release and press fall into the same poll, so both button bytes must change together.
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 3, false, 5, 5));
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 1, true, 5, 5));
    Pump();
    PollAt(0.1);
    EXPECT_EQ(App().mouse_state.buttons[0], 0);
    EXPECT_EQ(App().mouse_state.buttons[1], 0x80);
}

TEST_P(InputModes, OtherButtonsHaveTheirOwnBytes) {
    for (int button : {2, 4, 5})
        ASSERT_TRUE(input::testing::push_mouse_button(nullptr, button, true, 0, 0));
    Pump();
    PollAt(0.0);
    // Buttons are numbered from 1 with the middle one as 2, and the bytes from 0. Middle keeps
    // byte 2, and the side buttons 4 and 5 go to bytes 3 and 4.
    const std::uint8_t expected[8] = {0, 0, 0x80, 0x80, 0x80, 0, 0, 0};
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(App().mouse_state.buttons[b], expected[b]) << "button byte " << b;
    // Buttons use the same signed timer as keys, so a negative value marks a new press.
    EXPECT_LT(App().mouse_repeat[3], 0.0);
}

TEST_P(InputModes, MovementAndWheelAccumulateUntilThePoll) {
    // The arguments are the cursor position, then the relative movement. Raw input adds up the
    // movement, 3 + 2 = 5 and 4 - 4 = 0, while window messages carry only positions and end at 12,
    // 1.
    ASSERT_TRUE(input::testing::push_mouse_motion(nullptr, 10, 5, 3, 4));
    ASSERT_TRUE(input::testing::push_mouse_motion(nullptr, 12, 1, 2, -4));
    ASSERT_TRUE(input::testing::push_mouse_wheel(nullptr, 1.0f));
    ASSERT_TRUE(input::testing::push_mouse_wheel(nullptr, 1.0f));
    Pump();
    PollAt(0.0);
    if (Raw()) {
        // Relative movement as reported.
        EXPECT_EQ(App().mouse_state.x, 5);
        EXPECT_EQ(App().mouse_state.y, 0);
    } else {
        // Cursor positions from the last one known (0, 0 at start).
        EXPECT_EQ(App().mouse_state.x, 12);
        EXPECT_EQ(App().mouse_state.y, 1);
    }
    // Two notches of 120.
    EXPECT_EQ(App().mouse_state.wheel, 240);
    // A poll takes the accumulated movement and wheel with it. Without new events the next one
    // reads zero, and the old values move to the previous state.
    PollAt(0.1);
    EXPECT_EQ(App().mouse_state.x, 0);
    EXPECT_EQ(App().mouse_state.y, 0);
    EXPECT_EQ(App().mouse_state.wheel, 0);
    EXPECT_EQ(App().previous_mouse_state.wheel, 240);
}

TEST_P(InputModes, KeyChangesSetTheChangedFlag) {
    // Cleared by hand so that the checks see only what the following messages do. Movement leaves
    // the flag alone; a key or button that changes state sets it.
    App().changed = 0;
    ASSERT_TRUE(input::testing::push_mouse_motion(nullptr, 3, 3, 3, 3));
    Pump();
    EXPECT_EQ(App().changed, 0);
    Key("C", true);
    EXPECT_EQ(App().changed, 1);
    App().changed = 0;
    Key("C", true);  // auto-repeat changes nothing
    EXPECT_EQ(App().changed, 0);
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 1, true, 0, 0));
    Pump();
    EXPECT_EQ(App().changed, 1);
}

TEST_P(InputModes, OnlyRawInputMessagesAreConsumed) {
    ASSERT_TRUE(input::testing::push_key("D", true));
    ASSERT_TRUE(input::testing::push_mouse_motion(nullptr, 1, 1, 1, 1));
    // Pump returns how many messages the handler consumed. In message mode key and mouse messages
    // are passed on, so the count is 0.
    EXPECT_EQ(Pump(), Raw() ? 2 : 0);
}

TEST_P(InputModes, InputLanguageChangeRebuildsTheMaps) {
    ASSERT_TRUE(input::testing::push_keymap_changed());
    Pump();
    // Keypad Enter gets its separate code only through the scan-code map, which makes it a good
    // probe that the rebuilt map is complete.
    Key("Keypad Enter", true);
    PollAt(0.0);
    EXPECT_EQ(App().keys[0xC3], 0x80);
}

// --- Raw reports and key messages --------------------------------------------

using InputMessages = InputTest;

TEST_F(InputMessages, ShortReportsAreConsumedButIgnored) {
    Start();
    input::raw_input mouse;
    mouse.type = RIM_TYPEMOUSE;
    // One byte short of a full mouse report of 40: a 16-byte header and 24 bytes of mouse data.
    // The keyboard report below is likewise one short of 32.
    mouse.size = 39;
    mouse.mouse.last_x = 50;
    input::raw_input keyboard;
    keyboard.type = RIM_TYPEKEYBOARD;
    keyboard.size = 31;
    keyboard.keyboard.make_code = 0x1E;
    keyboard.keyboard.vkey = 'A';
    int consumed = 0;
    const auto handle = [&](const input::message& m) {
        consumed += DIApplication::HandleMessage(m.window, m.id, m.wparam, m.lparam);
    };
    input::testing::send_raw_input(nullptr, mouse, handle);
    input::testing::send_raw_input(nullptr, keyboard, handle);
    EXPECT_EQ(consumed, 2);
    PollAt(0.0);
    EXPECT_EQ(App().mouse_state.x, 0);
    EXPECT_EQ(App().keys['A'], 0);
    // A handle that belongs to no report is consumed as well.
    EXPECT_EQ(DIApplication::HandleMessage(nullptr, WM_INPUT, 0, 123456), 1);
}

// The report is full-sized this time, so the size check lets it through. It is dropped because the
// keyboard runs on window messages, where the same key press would otherwise arrive by two routes.
TEST_F(InputMessages, ReportsOfADeviceOnWindowMessagesAreIgnored) {
    input::testing::fail_raw_input_registration(ERROR_ACCESS_DENIED);
    Start();
    input::raw_input keyboard;
    keyboard.type = RIM_TYPEKEYBOARD;
    keyboard.size = 32;
    keyboard.keyboard.make_code = 0x1E;
    keyboard.keyboard.vkey = 'A';
    input::testing::send_raw_input(nullptr, keyboard, [](const input::message& m) {
        EXPECT_EQ(DIApplication::HandleMessage(m.window, m.id, m.wparam, m.lparam), 1);
    });
    PollAt(0.0);
    EXPECT_EQ(App().keys['A'], 0);
}

TEST_F(InputMessages, KeyCodesWithoutAKeyByteAreDropped) {
    input::testing::fail_raw_input_registration(ERROR_ACCESS_DENIED);
    Start();
    const auto down = [](std::uint32_t vk, std::uint32_t scan, bool extended) {
        // Layout of a key message's lParam: repeat count in the low bits, scan code from bit 16,
        // extended flag in bit 24. Scan code 0x1E gives 0x001E0001.
        const std::uint32_t lparam = 1u | (scan << 16) | (extended ? 1u << 24 : 0u);
        DIApplication::HandleMessage(nullptr, WM_KEYDOWN, vk, static_cast<std::intptr_t>(lparam));
    };
    down(VK_RETURN, 0x7F, false);  // Enter with a scan code of no key
    down(0xC5, 0x00, false);       // reserved for the keypad Enter
    down(0xFF, 0x00, false);
    // The first code past the 256-byte table. It must be dropped rather than used as an index.
    down(0x100, 0x00, false);
    // Mouse buttons have virtual-key codes too, but their state is kept in the mouse's own bytes.
    down(VK_LBUTTON, 0x00, false);
    // Scan code 0x1E belongs to the A key, yet virtual key 0 is still dropped.
    down(0, 0x1E, false);
    PollAt(0.0);
    for (int vk = 0; vk < 256; ++vk)
        EXPECT_EQ(App().keys[vk], 0) << vk;
    // The generic shift code is resolved to a side by its scan code, and 0x36 is the right one.
    // These two presses show that the handler was accepting keys all along.
    down(VK_SHIFT, 0x36, false);
    down('Q', 0x10, false);
    PollAt(0.1);
    EXPECT_EQ(App().keys[VK_RSHIFT], 0x80);
    EXPECT_EQ(App().keys['Q'], 0x80);
}

// --- The snapshot ---------------------------------------------------------------

using InputSnapshot = InputTest;

TEST_F(InputSnapshot, PollCounterSkipsZero) {
    Start();
    // Two polls from the wrap: the first reaches 0xFFFFFFFF, and the second goes to 1 instead of
    // 0.
    App().poll_counter = 0xFFFFFFFE;
    PollAt(0.0);
    EXPECT_EQ(App().poll_counter, 0xFFFFFFFFu);
    PollAt(0.0);
    EXPECT_EQ(App().poll_counter, 1u);
}

// 256 is one past the last key byte. Codes out of range must give false without touching the
// table.
TEST_F(InputSnapshot, KeysAboveTheTableAreNeverTriggered) {
    Start();
    EXPECT_FALSE(DIApplication::IsKeyTriggered(256));
    EXPECT_FALSE(DIApplication::IsKeyTriggered(0xFFFFFFFF));
}

TEST_F(InputSnapshot, LosingTheFocusReleasesEverythingUntilItReturns) {
    void* window = input::testing::create_window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(input::testing::push_focus(window, true));
    Start(window);
    ASSERT_TRUE(input::testing::push_key("E", true, false, false, window));
    ASSERT_TRUE(input::testing::push_mouse_button(window, 1, true, 2, 2));
    Pump();
    PollAt(1.0);
    ASSERT_EQ(App().keys['E'], 0x80);
    ASSERT_EQ(App().mouse_state.buttons[0], 0x80);

    // No key or button release is sent, so the loss of focus alone has to clear the state.
    ASSERT_TRUE(input::testing::push_focus(window, false));
    Pump();
    PollAt(1.1);
    EXPECT_EQ(App().keys['E'], 0);
    // For one poll the previous state still shows the key down, so code comparing the two sees a
    // release. The next poll clears that as well.
    EXPECT_EQ(App().previous_keys['E'], 0x80);
    EXPECT_EQ(App().mouse_state.buttons[0], 0);
    EXPECT_EQ(App().key_repeat['E'], 0.0);
    // The keyboard's own table is emptied too. If only the snapshot were, the next poll would
    // bring the key back.
    EXPECT_EQ(App().keyboard->keys['E'], 0);
    PollAt(1.2);
    EXPECT_EQ(App().previous_keys['E'], 0);

    // Back in front, the shell refreshes the key state: the key still held
    // reads as newly pressed.
    ASSERT_TRUE(input::testing::push_focus(window, true));
    Pump();
    // Fills the snapshot directly, so no poll is needed before the checks.
    DIApplication::RefreshKeyState(false);
    EXPECT_EQ(App().keys['E'], 0x80);
    EXPECT_TRUE(DIApplication::IsKeyTriggered('E'));
    EXPECT_EQ(App().mouse_state.buttons[0], 0x80);
    // The object was started on this window, so it goes first.
    DIApplication::Shutdown();
    input::testing::destroy_window(window);
}

TEST_F(InputSnapshot, RefreshingWithClearForgetsHeldKeys) {
    Start();
    Key("Left Shift", true);
    Key("F", true);
    ASSERT_TRUE(input::testing::push_mouse_button(nullptr, 2, true, 0, 0));
    Pump();
    // No release was sent and the keys are still down; clearing empties the snapshot regardless of
    // that.
    DIApplication::RefreshKeyState(true);
    for (int vk = 0; vk < 256; ++vk)
        EXPECT_EQ(App().keys[vk], 0) << vk;
    EXPECT_EQ(App().mouse_state.buttons[2], 0);

    // Without clear the keys come from the asynchronous key state, which
    // has the generic and the left-hand code of the shift key.
    DIApplication::RefreshKeyState(false);
    EXPECT_EQ(App().keys['F'], 0x80);
    // Unlike the message path, which leaves the generic shift byte at 0.
    EXPECT_EQ(App().keys[VK_SHIFT], 0x80);
    EXPECT_EQ(App().keys[VK_LSHIFT], 0x80);
    EXPECT_EQ(App().mouse_state.buttons[2], 0x80);
    // Code 0 is not a key, and filling the table from the key state must leave its byte alone.
    EXPECT_EQ(App().keys[0], 0);
}

TEST_F(InputSnapshot, MouseKeyFlagsTellButtonsAndModifiersHeldNow) {
    Start();
    EXPECT_EQ(GetMouseKeyFlags(), 0u);
    // Either side of a modifier sets the same flag.
    Key("Right Shift", true);
    Key("Left Ctrl", true);
    for (int button : {1, 3, 5})
        ASSERT_TRUE(input::testing::push_mouse_button(nullptr, button, true, 0, 0));
    Pump();
    // Left 1, right 2, shift 4, control 8 and second side button 64, the MK_ values of mouse
    // messages. Middle (16) and first side button (32) are not held and must be missing. No poll
    // came before this, so the flags tell the keys held at the moment of the call.
    EXPECT_EQ(GetMouseKeyFlags(), 1u | 2u | 4u | 8u | 64u);
}

}  // namespace
