// The game pad in the input object's snapshot: the stick and POV arithmetic,
// XInput and DirectInput pads on virtual devices, pad selection and its log
// lines.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/input/input_devices.h"
#include "device/input/input_pad_math.h"
#include "device/input/input_state.h"
#include "device/input_fixture.h"
#include "platform/input_pads.h"

namespace input_math {
// Lives in the namespace of Stick so that GoogleTest finds it by argument-dependent lookup; a
// failed comparison then prints coordinates instead of raw bytes.
void PrintTo(const Stick& s, std::ostream* os) {
    *os << "{" << s.x << ", " << s.y << "}";
}
}  // namespace input_math

namespace {

using input_math::Stick;
using input_testing::InputTest;
using Lines = std::vector<std::u16string>;
using platform::input::testing::virtual_pad;

// --- Arithmetic -------------------------------------------------------------------

TEST(PadMath, SticksMergeByDeflection) {
    struct Case {
        Stick stick;
        Stick second;
        Stick merged;
    };
    // An axis counts as deflected beyond a third of the range, and 1000 / 3 puts the limit between
    // 333 and 334. An axis of the stick below it takes the value of the second input, here 100 and
    // 50 although these are small themselves. When both are deflected the result is the mean, (800
    // + 1000) / 2 = 900.
    const Case cases[] = {
        {{0, 0}, {1000, -1000}, {1000, -1000}},  // only the second input
        {{800, 0}, {0, 0}, {800, 0}},            // only the stick
        {{800, 0}, {1000, 0}, {900, 0}},         // both: average
        {{333, -333}, {100, 50}, {100, 50}},     // a third is not yet deflected
        {{334, -334}, {100, 50}, {334, -334}},  {{-1000, 1000}, {-1000, 1000}, {-1000, 1000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(input_math::MergeSticks(c.stick, c.second, -1000, 1000), c.merged);
    // Results stay inside the range.
    EXPECT_EQ(input_math::MergeSticks({5000, -5000}, {0, 0}, -1000, 1000), (Stick{1000, -1000}));
}

// A thumb axis has one more step below zero than above, yet both ends must reach the end of the
// range exactly. Negating -32768 to flip an axis gives 32768, one past the 16-bit maximum, so the
// function has to take a wider type and still return 1000.
TEST(PadMath, ThumbsScaleOntoTheRange) {
    EXPECT_EQ(input_math::ScaleThumb(-32768, -1000, 1000), -1000);
    EXPECT_EQ(input_math::ScaleThumb(32767, -1000, 1000), 1000);
    EXPECT_EQ(input_math::ScaleThumb(0, -1000, 1000), 0);
    EXPECT_EQ(input_math::ScaleThumb(16384, -1000, 1000), 500);
    EXPECT_EQ(input_math::ScaleThumb(32768, -1000, 1000), 1000);  // a negated -32768
}

TEST(PadMath, DpadGivesPovAngles) {
    constexpr std::uint16_t U = XINPUT_GAMEPAD_DPAD_UP, D = XINPUT_GAMEPAD_DPAD_DOWN,
                            L = XINPUT_GAMEPAD_DPAD_LEFT, R = XINPUT_GAMEPAD_DPAD_RIGHT;
    struct Case {
        std::uint16_t buttons;
        std::uint32_t pov;
    };
    // Angles are hundredths of a degree, clockwise from up, and 0xFFFFFFFF means centred. Opposite
    // directions cancel before the angle is chosen: up, down and right together leave right, so
    // 9000. Buttons outside the d-pad do not count.
    const Case cases[] = {{U, 0},
                          {U | R, 4500},
                          {R, 9000},
                          {D | R, 13500},
                          {D, 18000},
                          {D | L, 22500},
                          {L, 27000},
                          {U | L, 31500},
                          {0, 0xFFFFFFFF},
                          {U | D, 0xFFFFFFFF},
                          {L | R, 0xFFFFFFFF},
                          {U | D | R, 9000},
                          {XINPUT_GAMEPAD_A, 0xFFFFFFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(input_math::DpadPov(c.buttons), c.pov) << std::hex << c.buttons;
}

// The reading adds the triggers to the button mask as bits 16 (left) and 17 (right), above the 16
// bits of the report's own buttons. The comparison is strict: 30 is released and 31 is pressed.
TEST(PadMath, TriggersCountAboveThirty) {
    XINPUT_GAMEPAD report{};
    report.bLeftTrigger = 30;
    report.bRightTrigger = 31;
    EXPECT_EQ(input_math::ReadingFromReport(report).buttons, 1u << 17);
    report.bLeftTrigger = 255;
    report.bRightTrigger = 0;
    EXPECT_EQ(input_math::ReadingFromReport(report).buttons, 1u << 16);
}

TEST(PadMath, DpadMergesIntoTheLeftStick) {
    XINPUT_GAMEPAD report{};
    // A third of 32767 is about 10922, so 5000 lies below the limit and -20000 on the other axis
    // lies beyond it. The two axes therefore take different paths once the d-pad is held.
    report.sThumbLX = 5000;  // not deflected
    report.sThumbLY = -20000;
    DIXInputReading reading = input_math::ReadingFromReport(report);
    EXPECT_EQ(reading.stick_x, 5000);  // no d-pad: the stick as it is
    EXPECT_EQ(reading.stick_y, -20000);

    report.wButtons = XINPUT_GAMEPAD_DPAD_RIGHT | XINPUT_GAMEPAD_DPAD_UP;
    reading = input_math::ReadingFromReport(report);
    // The merge works on each axis alone. X is not deflected and takes the d-pad's full 32767; Y
    // is deflected on both sides and becomes the mean, 12767 / 2 = 6383. Up is positive here, as
    // in the XInput report.
    EXPECT_EQ(reading.stick_x, 32767);
    EXPECT_EQ(reading.stick_y, (-20000 + 32767) / 2);

    report.wButtons = XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN;
    reading = input_math::ReadingFromReport(report);
    // With d-pad buttons held the merge still runs, even though they cancel to (0, 0). X is below
    // the limit and so loses its 5000 to the d-pad's 0, while the deflected Y keeps its value.
    EXPECT_EQ(reading.stick_x, 0);  // up and down count as neither
    EXPECT_EQ(reading.stick_y, -20000);
}

// The pad state has Y pointing down, so both thumb Y values are negated on the way. Full up on the
// left stick becomes -32767, one step short of -32768, and scales to -999; full down on the right
// becomes 32768 and gives 1000.
TEST(PadMath, ReportBecomesAPadState) {
    XINPUT_GAMEPAD report{};
    report.wButtons = XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_START | XINPUT_GAMEPAD_RIGHT_THUMB |
                      XINPUT_GAMEPAD_DPAD_LEFT;
    report.sThumbLX = -32768;
    report.sThumbLY = 32767;  // up
    report.sThumbRX = 32767;
    report.sThumbRY = -32768;
    report.bLeftTrigger = 0;
    report.bRightTrigger = 255;
    DIPadState state;
    input_math::ResetPadState(state);
    input_math::PadStateFromReport(report, -1000, 1000, state);
    EXPECT_EQ(state.joy.lX, -1000);
    EXPECT_EQ(state.joy.lY, -999);  // -32767 of -32768
    EXPECT_EQ(state.joy.lRx, 1000);
    EXPECT_EQ(state.joy.lRy, 1000);
    // Both triggers share the one Z axis: the right one fully pressed with the left released
    // drives it to the low end.
    EXPECT_EQ(state.joy.lZ, -1000);
    EXPECT_EQ(state.joy.rgdwPOV[0], 27000u);
    // The XInput bits are renumbered into button slots: B is 1, Start is 7 and the right thumb is
    // 9. The d-pad bit appears in the POV instead and sets no button.
    const std::uint8_t expected[10] = {0, 0x80, 0, 0, 0, 0, 0, 0x80, 0, 0x80};
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ(state.joy.rgbButtons[b], expected[b]) << "button " << b;
}

// A centred POV leaves the stick untouched, small deflection included. A held one becomes a point
// on a circle of radius 1000 with up negative, so 4500 gives 1000 * sin 45° = 707 and -707. The
// stick at (200, -100) is below a third on both axes, so the POV's values replace it.
TEST(PadMath, PovBecomesAStick) {
    DIPadState state;
    input_math::ResetPadState(state);
    state.joy.lX = 200;
    state.joy.lY = -100;
    input_math::UpdatePovStick(state, true, -1000, 1000);  // centred
    EXPECT_EQ((Stick{state.stick_x, state.stick_y}), (Stick{200, -100}));
    EXPECT_EQ((Stick{state.pov_x, state.pov_y}), (Stick{0, 0}));

    struct Case {
        std::uint32_t pov;
        Stick pov_stick;
    };
    const Case cases[] = {{0, {0, -1000}},     {9000, {1000, 0}},   {18000, {0, 1000}},
                          {27000, {-1000, 0}}, {4500, {707, -707}}, {31500, {-707, -707}}};
    for (const Case& c : cases) {
        state.joy.rgdwPOV[0] = c.pov;
        input_math::UpdatePovStick(state, true, -1000, 1000);
        EXPECT_EQ((Stick{state.pov_x, state.pov_y}), c.pov_stick) << c.pov;
        EXPECT_EQ((Stick{state.stick_x, state.stick_y}), c.pov_stick) << c.pov;
    }
    // A device without a POV ignores the value.
    input_math::UpdatePovStick(state, false, -1000, 1000);
    EXPECT_EQ((Stick{state.stick_x, state.stick_y}), (Stick{200, -100}));
}

TEST(PadMath, RepeatTimersPressHoldAndRepeat) {
    double timer = 0.0;
    input_math::StepRepeat(timer, true, false, 2.0, 0.5, 0.04);
    EXPECT_EQ(timer, -2.5);
    input_math::StepRepeat(timer, true, true, 2.49, 0.5, 0.04);
    EXPECT_EQ(timer, 2.5);
    input_math::StepRepeat(timer, true, true, 2.5, 0.5, 0.04);
    EXPECT_EQ(timer, -2.54);
    input_math::StepRepeat(timer, false, true, 2.6, 0.5, 0.04);
    EXPECT_EQ(timer, 0.0);
}

// --- Pads on virtual devices -----------------------------------------------------

class PadPoll : public InputTest {
protected:
    // A real pad would be picked by the selection tests ahead of the virtual one, so the test is
    // skipped. The check comes after Start(). A skip here still runs TearDown().
    void SetUp() override {
        InputTest::SetUp();
        Start();
        if (!platform::input::list_joysticks().empty())
            GTEST_SKIP() << "a pad of this machine is attached";
    }
    // Takes things down in reverse: the input object lets go of its device first, then the virtual
    // pad goes, then the base fixture.
    void TearDown() override {
        DIApplication::Shutdown();
        pad_.reset();
        InputTest::TearDown();
    }
    std::unique_ptr<virtual_pad> pad_;
};

// These are the virtual pad's own button and axis numbers, not XInput masks. They need not match
// the slots in the pad state: d-pad up is button 11 here but arrives as a POV angle.
constexpr int kButtonA = 0;
constexpr int kButtonY = 3;
constexpr int kDpadUp = 11;
constexpr int kDpadDown = 12;
constexpr int kAxisLeftX = 0;
constexpr int kAxisLeftTrigger = 4;

// Index 4 asks for whichever pad can be found. Finding none is S_FALSE rather than an error and
// logs nothing, and polling still yields a centred POV.
TEST_F(PadPoll, WithoutAPadNothingIsSelected) {
    EXPECT_EQ(DIApplication::SetPadDevice(nullptr, 4), S_FALSE);
    EXPECT_EQ(LogLines(), Lines{});
    PollAt(0.0);
    EXPECT_EQ(App().pad.joy.rgdwPOV[0], 0xFFFFFFFFu);
    EXPECT_EQ(tavrin::input_info::pad_triggers(), 0u);
}

TEST_F(PadPoll, XInputPadIsReadAndReported) {
    pad_ = virtual_pad::attach_gamepad();
    ASSERT_NE(pad_, nullptr);
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 4), S_OK);
    ASSERT_NE(App().xinput, nullptr);
    // The request was for index 4, but the pad found is bound under its real XInput user index.
    EXPECT_EQ(App().xinput->user_index, 0u);
    DIApplication::ReportDevices();
    EXPECT_EQ(LogLines(), (Lines{u"Game Controller: Virtual Pad", u"  User index: 0",
                                 u"  Device Type: game pad (0x15, sub:0x02)", u"  Axes: 5",
                                 u"  Buttons: 10", u"  POVs: 1"}));

    // The whole input is set up before one poll at 3.0, so the controls count as newly pressed
    // together and their timers read -(3.0 + 0.5) = -3.5.
    ASSERT_TRUE(pad_->set_button(kButtonY, true));
    ASSERT_TRUE(pad_->set_button(kDpadUp, true));
    ASSERT_TRUE(pad_->set_axis(kAxisLeftX, 32767));
    ASSERT_TRUE(pad_->set_trigger(kAxisLeftTrigger, 32767));
    PollAt(3.0);
    EXPECT_EQ(App().pad.joy.rgbButtons[3], 0x80);
    EXPECT_EQ(App().pad.joy.rgbButtons[0], 0);
    EXPECT_EQ(App().pad.joy.lX, 1000);
    EXPECT_EQ(App().pad.joy.rgdwPOV[0], 0u);
    // Stick right and d-pad up: the merged stick is up and right.
    EXPECT_EQ(App().pad.stick_x, 1000);
    EXPECT_EQ(App().pad.stick_y, -1000);
    // The XInput reading keeps up as positive, while the pad state above has the same push as
    // -1000.
    EXPECT_EQ(App().xinput->current.stick_y, 32767);
    EXPECT_EQ(tavrin::input_info::pad_triggers(), 1u);
    EXPECT_DOUBLE_EQ(App().pad_repeat[3], -3.5);
    // In the pairs of direction timers, slot 0 is the negative side of the axis and slot 1 the
    // positive: right is X slot 1, up is Y slot 0. The XInput timers below are indexed by bit
    // number of the reading's mask.
    EXPECT_DOUBLE_EQ(App().stick_x_repeat[1], -3.5);
    EXPECT_DOUBLE_EQ(App().stick_y_repeat[0], -3.5);
    EXPECT_EQ(App().stick_x_repeat[0], 0.0);
    EXPECT_DOUBLE_EQ(App().xinput->repeat[16], -3.5);  // left trigger bit
    EXPECT_DOUBLE_EQ(App().xinput->repeat[15], -3.5);  // Y
    EXPECT_EQ(LogLines().size(), 6u);                  // polls log nothing
}

TEST_F(PadPoll, TriggerAtThirtyIsNotPressed) {
    pad_ = virtual_pad::attach_gamepad();
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 0), S_OK);
    // 30 and 31 of 255 in the controller layer's 0..32767.
    ASSERT_TRUE(pad_->set_trigger(kAxisLeftTrigger, 3855));
    PollAt(0.0);
    EXPECT_EQ(App().xinput->current.report.bLeftTrigger, 30);
    EXPECT_EQ(tavrin::input_info::pad_triggers(), 0u);
    ASSERT_TRUE(pad_->set_trigger(kAxisLeftTrigger, 3984));
    PollAt(0.1);
    EXPECT_EQ(App().xinput->current.report.bLeftTrigger, 31);
    EXPECT_EQ(tavrin::input_info::pad_triggers(), 1u);
}

TEST_F(PadPoll, DpadUpAndDownTogetherCountAsNeither) {
    pad_ = virtual_pad::attach_gamepad();
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 0), S_OK);
    ASSERT_TRUE(pad_->set_button(kDpadUp, true));
    ASSERT_TRUE(pad_->set_button(kDpadDown, true));
    PollAt(0.0);
    EXPECT_EQ(App().pad.joy.rgdwPOV[0], 0xFFFFFFFFu);
    EXPECT_EQ(App().pad.stick_y, 0);
    EXPECT_EQ(App().stick_y_repeat[0], 0.0);
    EXPECT_EQ(App().stick_y_repeat[1], 0.0);
}

// Naming a user index from 0 to 3 selects that slot even when it is empty, so the result is S_OK
// where the search with index 4 gave S_FALSE. The missing pad shows in the caps flags and in the
// report, not in the polls.
TEST_F(PadPoll, MissingXInputPadReadsNothingAndLogsNothing) {
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 2), S_OK);
    EXPECT_EQ(App().caps.dwFlags & DIDC_ATTACHED, 0u);
    PollAt(0.0);
    EXPECT_EQ(App().pad.joy.rgdwPOV[0], 0xFFFFFFFFu);
    EXPECT_EQ(LogLines(), Lines{});
    DIApplication::ReportDevices();
    const Lines report = LogLines();
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[0], u"Game Controller: SDL2 game controller (not attached)");
    EXPECT_EQ(report[1], u"  User index: 2");
}

TEST_F(PadPoll, JoystickIsTheDirectInputPad) {
    // A device with 2 axes, 6 buttons and 1 hat is not a gamepad to XInput, so the search with
    // index 4 falls through to DirectInput.
    pad_ = virtual_pad::attach_joystick(2, 6, 1, "Arcade Stick");
    ASSERT_NE(pad_, nullptr);
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 4), S_OK);
    ASSERT_NE(App().pad_device, nullptr);
    EXPECT_EQ(App().button_count, 6u);
    DIApplication::ReportDevices();
    EXPECT_EQ(LogLines(),
              (Lines{u"Game Controller: Arcade Stick", u"  Device name: Arcade Stick(Arcade Stick)",
                     u"  Firmware Revision: 0", u"  Hardware Revision: 0", u"  Driver Version: 0",
                     u"  Device Type: joystick (0x14, sub:0x02)", u"  Axes: 2", u"  Buttons: 6",
                     u"  POVs: 1"}));

    ASSERT_TRUE(pad_->set_axis(0, -32768));
    ASSERT_TRUE(pad_->set_button(5, true));
    ASSERT_TRUE(pad_->set_hat(0, 4));  // down
    PollAt(1.0);
    EXPECT_EQ(App().pad.joy.lX, -1000);
    EXPECT_EQ(App().pad.joy.rgbButtons[5], 0x80);
    EXPECT_EQ(App().pad.joy.rgdwPOV[0], 18000u);
    EXPECT_EQ(App().pad.pov_y, 1000);
    // X comes from the stick and Y from the hat: each axis is deflected on one side of the merge,
    // so neither value is halved.
    EXPECT_EQ(App().pad.stick_x, -1000);
    EXPECT_EQ(App().pad.stick_y, 1000);
    EXPECT_DOUBLE_EQ(App().pad_repeat[5], -1.5);
    EXPECT_DOUBLE_EQ(App().stick_x_repeat[0], -1.5);
    EXPECT_DOUBLE_EQ(App().stick_y_repeat[1], -1.5);
}

TEST_F(PadPoll, GuidSelectsTheDevice) {
    pad_ = virtual_pad::attach_joystick(2, 2, 0);
    const platform::input::device_guid guid = pad_->guid();
    // The GUID takes precedence over the index: 0 would name an XInput slot, but xinput stays
    // null.
    ASSERT_EQ(DIApplication::SetPadDevice(&guid, 0), S_OK);
    EXPECT_NE(App().pad_device, nullptr);
    EXPECT_EQ(App().xinput, nullptr);
    EXPECT_EQ(App().axis_min, -1000);

    const platform::input::device_guid unknown{};
    // A failed selection does not fall back to the earlier pad. The old device is released and its
    // caps are cleared, and this failure leaves the single log line.
    EXPECT_EQ(DIApplication::SetPadDevice(&unknown, 0), DIERR_DEVICENOTREG);
    EXPECT_EQ(App().pad_device, nullptr);
    EXPECT_EQ(App().caps.dwDevType, 0u);
    const Lines lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match at the start alone, so this checks the prefix and leaves the
    // error text after it open.
    EXPECT_EQ(lines[0].rfind(u"DIApplication::SetPadDevice: ", 0), 0u);
}

TEST_F(PadPoll, UnpluggedPadReadsAsReleasedWithoutALogLine) {
    pad_ = virtual_pad::attach_joystick(2, 4, 0);
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 4), S_OK);
    ASSERT_TRUE(pad_->set_button(1, true));
    PollAt(0.0);
    ASSERT_EQ(App().pad.joy.rgbButtons[1], 0x80);
    pad_->detach();
    // After the unplugging, the poll must reset the held button and its repeat timer, or the
    // button would stay pressed for good.
    PollAt(0.1);
    EXPECT_EQ(App().pad.joy.rgbButtons[1], 0);
    EXPECT_EQ(App().pad_repeat[1], 0.0);
    EXPECT_EQ(LogLines(), Lines{});
}

TEST_F(PadPoll, AcquisitionFollowsTheFocusAndTheCaller) {
    // SetUp() has already started the input object without a window, so it is shut down and
    // started again with one. The window has the focus before Start() is called.
    DIApplication::Shutdown();
    void* window = platform::input::testing::create_window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(platform::input::testing::push_focus(window, true));
    Start(window);
    pad_ = virtual_pad::attach_joystick(2, 4, 0);
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 4), S_OK);
    ASSERT_TRUE(pad_->set_button(0, true));
    PollAt(0.0);
    EXPECT_EQ(App().pad.joy.rgbButtons[0], 0x80);

    ASSERT_TRUE(platform::input::testing::push_focus(window, false));
    // Focus events take effect when pumped, so each change of focus needs a Pump() before the poll
    // that should see it.
    Pump();
    PollAt(0.1);
    EXPECT_EQ(App().pad.joy.rgbButtons[0], 0);
    EXPECT_EQ(DIApplication::SetAcquire(4, true), DIERR_OTHERAPPHASPRIO);

    ASSERT_TRUE(platform::input::testing::push_focus(window, true));
    Pump();
    PollAt(0.2);  // lost once, acquired again by the poll
    EXPECT_EQ(App().pad.joy.rgbButtons[0], 0x80);
    EXPECT_EQ(DIApplication::SetAcquire(4, false), DI_OK);
    // The first argument is a set of flags with 4 standing for the pad. 3 does not contain that
    // bit, so the call succeeds without touching the pad.
    EXPECT_EQ(DIApplication::SetAcquire(3, true), S_OK);  // not the pad's flag
    EXPECT_EQ(LogLines(), Lines{});
    // The input object goes before the window it was started with. TearDown() calls Shutdown()
    // again, which must therefore accept a second call.
    DIApplication::Shutdown();
    platform::input::testing::destroy_window(window);
}

}  // namespace
