// Game pads read as XInput pads and joysticks read as DirectInput devices,
// on virtual devices of the window system.

#include "platform/input_pads.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/input_events.h"

namespace {

namespace input = platform::input;
using input::testing::virtual_pad;

// Game-controller layout of the virtual pads.
constexpr int kButtonA = 0;
constexpr int kButtonStart = 6;
constexpr int kButtonLeftShoulder = 9;
// On this layout the directional pad is made of buttons, not a hat as on the joystick below.
constexpr int kDpadUp = 11;
constexpr int kAxisLeftX = 0;
constexpr int kAxisLeftY = 1;
// Triggers are numbered among the axes, but the tests move them with set_trigger.
constexpr int kAxisLeftTrigger = 4;
constexpr int kAxisRightTrigger = 5;

// The tests count on the virtual pads being the only ones, since user indexes and list positions
// start at 0. A real pad would take one of these places, so the tests are skipped then.
class InputPads : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(input::start(&error)) << error;
        input::testing::reset();
        if (!input::list_joysticks().empty())
            GTEST_SKIP() << "a pad of this machine is attached";
    }
    void TearDown() override {
        input::testing::reset();
        input::stop();
    }
};

TEST_F(InputPads, NoPadReadsAsNotConnected) {
    XINPUT_GAMEPAD report;
    // Filled with a wrong value on purpose: a failed read has to clear the report, or a caller
    // would go on seeing buttons held on a pad that is gone.
    report.wButtons = 0xFFFF;
    EXPECT_EQ(input::read_gamepad(0, &report), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(report.wButtons, 0);
    EXPECT_FALSE(input::gamepad_connected(0));
    // XInput users are numbered 0 to 3, so 4 is out of range and gives the same answer as an empty
    // place.
    EXPECT_EQ(input::read_gamepad(4, &report), ERROR_DEVICE_NOT_CONNECTED);
}

// Sets one control of each kind on a virtual pad and reads them all back in a single XInput
// report. No pump is needed between setting and reading.
TEST_F(InputPads, GamepadReadsAsAnXInputReport) {
    std::unique_ptr<virtual_pad> pad = virtual_pad::attach_gamepad();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(input::gamepad_connected(0));
    EXPECT_FALSE(input::gamepad_connected(1));
    ASSERT_TRUE(pad->set_button(kButtonA, true));
    ASSERT_TRUE(pad->set_button(kButtonStart, true));
    ASSERT_TRUE(pad->set_button(kButtonLeftShoulder, true));
    ASSERT_TRUE(pad->set_button(kDpadUp, true));
    ASSERT_TRUE(pad->set_axis(kAxisLeftX, -32768));
    ASSERT_TRUE(pad->set_axis(kAxisLeftY, -32768));  // pushed up
    ASSERT_TRUE(pad->set_trigger(kAxisLeftTrigger, 32767));
    ASSERT_TRUE(pad->set_trigger(kAxisRightTrigger, 3984));

    XINPUT_GAMEPAD report{};
    ASSERT_EQ(input::read_gamepad(0, &report), ERROR_SUCCESS);
    EXPECT_EQ(report.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_START |
                                   XINPUT_GAMEPAD_LEFT_SHOULDER | XINPUT_GAMEPAD_DPAD_UP);
    EXPECT_EQ(report.sThumbLX, -32768);
    // Up is negative on the pad but positive in XInput, so the axis is turned over. The exact
    // opposite of -32768 would be 32768, which does not fit in 16 bits, so the result is 32767.
    EXPECT_EQ(report.sThumbLY, 32767);
    EXPECT_EQ(report.bLeftTrigger, 255);
    // Triggers shrink from 0..32767 to 0..255: 3984 * 255 / 32767 is just over 31.
    EXPECT_EQ(report.bRightTrigger, 31);

    pad->detach();
    // The virtual_pad object still exists at this point; detaching alone is enough to make the
    // read fail.
    EXPECT_EQ(input::read_gamepad(0, &report), ERROR_DEVICE_NOT_CONNECTED);
}

// User indexes follow the order of attachment. The same report is used for both reads, so the
// second also shows that the button of the other pad does not linger.
TEST_F(InputPads, SecondGamepadIsUserOne) {
    std::unique_ptr<virtual_pad> first = virtual_pad::attach_gamepad("First Pad");
    std::unique_ptr<virtual_pad> second = virtual_pad::attach_gamepad("Second Pad");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->set_button(kButtonA, true));
    XINPUT_GAMEPAD report{};
    ASSERT_EQ(input::read_gamepad(1, &report), ERROR_SUCCESS);
    EXPECT_EQ(report.wButtons, XINPUT_GAMEPAD_A);
    ASSERT_EQ(input::read_gamepad(0, &report), ERROR_SUCCESS);
    EXPECT_EQ(report.wButtons, 0);
}

// Byte i is i * 17, or 0x11 * i, so the bytes run 00, 11, 22 up to ff and a swapped pair would
// show in the text. Output is lower case, but both cases are accepted as input.
TEST_F(InputPads, GuidTextRoundTrips) {
    input::device_guid guid;
    for (std::size_t i = 0; i < 16; ++i)
        guid.bytes[i] = static_cast<std::uint8_t>(i * 17);
    const std::string text = input::to_string(guid);
    EXPECT_EQ(text, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(input::guid_from_string(text), guid);
    EXPECT_EQ(input::guid_from_string("00112233445566778899AABBCCDDEEFF"), guid);
    EXPECT_FALSE(input::guid_from_string("0011").has_value());
    // This text has the right length of 32 digits, but ends in g, which is not a hexadecimal
    // digit.
    EXPECT_FALSE(input::guid_from_string("00112233445566778899aabbccddeefg").has_value());
    EXPECT_FALSE(input::guid_from_string("").has_value());
}

// Adds a virtual stick and a device opened through its GUID to the pad fixture. The device starts
// out not acquired, so tests that read state must acquire it first.
class JoystickDevice : public InputPads {
protected:
    void SetUp() override {
        InputPads::SetUp();
        // GTEST_SKIP in the base class returns only from the base SetUp. Without this check the
        // stick would still be attached on a machine that has a real pad.
        if (IsSkipped())
            return;
        // Three axes, twelve buttons and one hat; the tests below rely on these counts.
        stick_ = virtual_pad::attach_joystick(3, 12, 1);
        ASSERT_NE(stick_, nullptr);
        ASSERT_EQ(input::joystick_device::create(stick_->guid(), &device_), DI_OK);
    }
    void TearDown() override {
        // The device goes before the stick it reads, and both go before the base class stops the
        // layer. gtest also runs TearDown after a skip, when both pointers are still null and
        // resetting them does nothing.
        device_.reset();
        stick_.reset();
        InputPads::TearDown();
    }

    std::unique_ptr<virtual_pad> stick_;
    std::unique_ptr<input::joystick_device> device_;
};

TEST_F(JoystickDevice, IsListedWithItsGuidAndName) {
    const std::vector<input::joystick_info> list = input::list_joysticks();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].guid, stick_->guid());
    EXPECT_EQ(list[0].instance_name, "Virtual Stick");
    EXPECT_EQ(list[0].joystick_id, 0u);
    input::joystick_info info;
    ASSERT_EQ(device_->get_info(&info), DI_OK);
    EXPECT_EQ(info.product_name, "Virtual Stick");
}

// No attached device has this GUID. The call must fail and leave the output pointer null.
TEST_F(JoystickDevice, UnknownGuidIsNotRegistered) {
    std::unique_ptr<input::joystick_device> other;
    EXPECT_EQ(input::joystick_device::create(input::device_guid{}, &other), DIERR_DEVICENOTREG);
    EXPECT_EQ(other, nullptr);
}

TEST_F(JoystickDevice, ReportsItsCapabilities) {
    DIDEVCAPS caps{};
    ASSERT_EQ(device_->get_capabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwSize, sizeof(DIDEVCAPS));
    EXPECT_EQ(caps.dwFlags & DIDC_ATTACHED, DIDC_ATTACHED);
    // The low byte of dwDevType is the device type; the mask drops the subtype stored above it.
    EXPECT_EQ(caps.dwDevType & 0xFF, DI8DEVTYPE_JOYSTICK);
    EXPECT_EQ(caps.dwAxes, 3u);
    EXPECT_EQ(caps.dwButtons, 12u);
    EXPECT_EQ(caps.dwPOVs, 1u);
}

// Follows DirectInput's acquire rules. Repeating acquire or unacquire is not an error but gives a
// distinct code, S_FALSE or DI_NOEFFECT, and after a single unacquire the device can no longer be
// polled.
TEST_F(JoystickDevice, ReadsOnlyWhileAcquired) {
    DIJOYSTATE2 state{};
    EXPECT_EQ(device_->poll(), DIERR_NOTACQUIRED);
    EXPECT_EQ(device_->get_state(&state), DIERR_NOTACQUIRED);
    EXPECT_EQ(device_->acquire(), DI_OK);
    EXPECT_EQ(device_->acquire(), S_FALSE);
    EXPECT_EQ(device_->poll(), DI_OK);
    EXPECT_EQ(device_->get_state(&state), DI_OK);
    EXPECT_EQ(device_->unacquire(), DI_OK);
    EXPECT_EQ(device_->unacquire(), DI_NOEFFECT);
    EXPECT_EQ(device_->poll(), DIERR_NOTACQUIRED);
}

// The default axis range is 0 to 65535, so the raw values -32768, 0 and 32767 become 0, 32768 and
// 65535. With a range of -1000 to 1000 the same positions read -1000, 0 and 1000.
TEST_F(JoystickDevice, AxesFollowTheirRangeAndHatsBecomePovs) {
    ASSERT_EQ(device_->acquire(), DI_OK);
    ASSERT_TRUE(stick_->set_axis(0, -32768));
    ASSERT_TRUE(stick_->set_axis(1, 32767));
    ASSERT_TRUE(stick_->set_axis(2, 0));
    ASSERT_TRUE(stick_->set_button(11, true));
    ASSERT_TRUE(stick_->set_hat(0, 1 | 2));  // up and right
    DIJOYSTATE2 state{};
    ASSERT_EQ(device_->get_state(&state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 65535);
    EXPECT_EQ(state.lZ, 32768);
    // A POV is given in hundredths of a degree clockwise from up, so up and right is 45 degrees,
    // or 4500. All bits set means centred, and a POV the device does not have reads the same.
    EXPECT_EQ(state.rgdwPOV[0], 4500u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);
    EXPECT_EQ(state.rgbButtons[11], 0x80);
    EXPECT_EQ(state.rgbButtons[0], 0);

    ASSERT_EQ(device_->axis_count(), 3u);
    for (std::uint32_t axis = 0; axis < 3; ++axis)
        ASSERT_EQ(device_->set_axis_range(axis, -1000, 1000), DI_OK);
    // Valid axes are 0 to 2, and the minimum must not lie above the maximum. The refused range
    // leaves axis 0 as it was: lX still reads -1000 below.
    EXPECT_EQ(device_->set_axis_range(3, -1000, 1000), DIERR_INVALIDPARAM);
    EXPECT_EQ(device_->set_axis_range(0, 10, -10), DIERR_INVALIDPARAM);
    ASSERT_TRUE(stick_->set_hat(0, 0));
    ASSERT_EQ(device_->get_state(&state), DI_OK);
    EXPECT_EQ(state.lX, -1000);
    EXPECT_EQ(state.lY, 1000);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);
}

TEST_F(JoystickDevice, FocusDecidesAcquisition) {
    void* window = input::testing::create_window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(device_->set_cooperative_level(window), DI_OK);
    // The messages themselves are dropped; pumping is what makes a pushed focus event take effect.
    const auto pump = [] { input::pump_messages([](const input::message&) {}); };

    ASSERT_TRUE(input::testing::push_focus(window, false));
    pump();
    // With a cooperative window set, the device can be acquired only while that window has the
    // focus.
    EXPECT_EQ(device_->acquire(), DIERR_OTHERAPPHASPRIO);

    ASSERT_TRUE(input::testing::push_focus(window, true));
    pump();
    ASSERT_EQ(device_->acquire(), DI_OK);
    EXPECT_EQ(device_->poll(), DI_OK);

    // Losing the focus takes the device away: once "lost", then "not
    // acquired".
    ASSERT_TRUE(input::testing::push_focus(window, false));
    pump();
    EXPECT_EQ(device_->poll(), DIERR_INPUTLOST);
    EXPECT_EQ(device_->poll(), DIERR_NOTACQUIRED);
    // Released early, while the window it was tied to still exists. The reset in TearDown then
    // finds a null pointer.
    device_.reset();
    input::testing::destroy_window(window);
}

// Once the stick is gone, reading and acquiring both report it as unplugged. Capabilities can
// still be asked for, and show the loss as a missing DIDC_ATTACHED flag.
TEST_F(JoystickDevice, UnpluggedDeviceSaysSo) {
    ASSERT_EQ(device_->acquire(), DI_OK);
    stick_->detach();
    DIJOYSTATE2 state{};
    EXPECT_EQ(device_->poll(), DIERR_UNPLUGGED);
    EXPECT_EQ(device_->get_state(&state), DIERR_UNPLUGGED);
    EXPECT_EQ(device_->acquire(), DIERR_UNPLUGGED);
    DIDEVCAPS caps{};
    ASSERT_EQ(device_->get_capabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwFlags & DIDC_ATTACHED, 0u);
}

// Does not use the fixture, because that would start the layer. Each call must cope with a stopped
// layer, and create says "not initialized" rather than "not registered".
TEST(InputPadsStopped, NothingIsThereBeforeStart) {
    XINPUT_GAMEPAD report{};
    EXPECT_EQ(input::read_gamepad(0, &report), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_TRUE(input::list_joysticks().empty());
    std::unique_ptr<input::joystick_device> device;
    EXPECT_EQ(input::joystick_device::create(input::device_guid{}, &device), DIERR_NOTINITIALIZED);
    EXPECT_EQ(virtual_pad::attach_gamepad(), nullptr);
}

}  // namespace
