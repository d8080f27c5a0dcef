#pragma once

// Game pads and joysticks, in the two shapes the game's input object reads
// them:
//  - XInput pads: the game controllers (pads with a known button layout) by
//    user index 0 to 3, the n-th attached controller being user n, read as
//    an XINPUT_GAMEPAD report;
//  - DirectInput devices: any attached joystick, named by its GUID and read
//    as a DIJOYSTATE2 after polling, with the device's own acquisition,
//    cooperative level, axis ranges and capabilities.
//
// Everything here runs on the user-interface thread, after `start`
// (platform/input_events.h).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_input.h"

namespace platform::input {

// --- XInput pads ------------------------------------------------------------

// Reads pad `user_index`: ERROR_SUCCESS with the report, or
// ERROR_DEVICE_NOT_CONNECTED with a zeroed report (also for an index of 4 or
// more). Triggers are scaled to 0..255, sticks to -32768..32767 with up
// positive.
std::uint32_t read_gamepad(std::uint32_t user_index, XINPUT_GAMEPAD* out);
// True when a pad is attached at `user_index`.
bool gamepad_connected(std::uint32_t user_index);
// The window system's name of the pad attached at `user_index` (UTF-8);
// empty when none is attached.
std::string gamepad_name(std::uint32_t user_index);

// --- DirectInput devices ----------------------------------------------------

// A device's GUID: the window system's joystick GUID (the same for two
// devices of one make).
struct device_guid {
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const device_guid&, const device_guid&) = default;
};
// 32 lower-case hexadecimal digits.
std::string to_string(const device_guid& guid);
// nullopt unless the text is exactly 32 hexadecimal digits.
std::optional<device_guid> guid_from_string(std::string_view text);

struct joystick_info {
    device_guid guid;
    std::string instance_name;  // UTF-8
    std::string product_name;   // UTF-8
    std::uint32_t joystick_id = 0;
};
// The attached joysticks (game controllers among them), lowest joystick id
// first.
std::vector<joystick_info> list_joysticks();

class joystick_device {
public:
    // Opens the first attached device with `guid`: DI_OK, or
    // DIERR_DEVICENOTREG when none is attached, DIERR_NOTINITIALIZED before
    // `start`.
    static HRESULT create(const device_guid& guid, std::unique_ptr<joystick_device>* out);
    ~joystick_device();
    joystick_device(const joystick_device&) = delete;
    joystick_device& operator=(const joystick_device&) = delete;

    // Exclusive foreground use with `window`: the device can be acquired
    // only while that window is active (any time for a null window), and
    // loses its acquisition when the window loses the focus.
    HRESULT set_cooperative_level(void* window);
    HRESULT get_capabilities(DIDEVCAPS* caps) const;
    HRESULT get_info(joystick_info* info) const;

    // Axis ranges: every axis reads from `min` to `max` (0 to 65535 until
    // set). DIERR_INVALIDPARAM for an axis the device lacks or min > max.
    std::uint32_t axis_count() const;
    HRESULT set_axis_range(std::uint32_t axis, std::int32_t min, std::int32_t max);

    // DI_OK, or S_FALSE when already so; DIERR_OTHERAPPHASPRIO while the
    // cooperative window is not active; DIERR_UNPLUGGED once the device is
    // gone.
    HRESULT acquire();
    HRESULT unacquire();
    // DI_OK; DIERR_INPUTLOST once after the acquisition was lost to a focus
    // change, DIERR_NOTACQUIRED while not acquired, DIERR_UNPLUGGED.
    HRESULT poll();
    // The state as last polled; the same errors as `poll`.
    HRESULT get_state(DIJOYSTATE2* out);

    struct impl;

private:
    explicit joystick_device(std::unique_ptr<impl> p);
    std::unique_ptr<impl> impl_;
};

// Called by the event translation when `window` loses the focus.
void drop_acquisitions(const void* window);
// Closes the pads opened for reading; `stop` calls it when the layers stop.
void close_gamepads();

// --- For tests --------------------------------------------------------------
namespace testing {

// A pad of the window system's virtual-device layer. A game pad has the
// controller layout (buttons: A 0, B 1, X 2, Y 3, back 4, guide 5, start 6,
// left stick 7, right stick 8, left shoulder 9, right shoulder 10, d-pad up
// 11, down 12, left 13, right 14; axes: left x 0, left y 1 (down positive),
// right x 2, right y 3, left trigger 4, right trigger 5 (0..32767)); a plain
// joystick has the given counts. Detached when destroyed.
class virtual_pad {
public:
    static std::unique_ptr<virtual_pad> attach_gamepad(const char* name = "Virtual Pad");
    static std::unique_ptr<virtual_pad> attach_joystick(int axes, int buttons, int hats,
                                                        const char* name = "Virtual Stick");
    ~virtual_pad();
    virtual_pad(const virtual_pad&) = delete;
    virtual_pad& operator=(const virtual_pad&) = delete;

    bool set_button(int button, bool down);
    // Raw axis value.
    bool set_axis(int axis, std::int16_t value);
    // A game pad's trigger axis (4 or 5) as the controller layer reads it,
    // 0 (released, as attached) to 32767.
    bool set_trigger(int axis, std::int16_t value);
    // Hat bits: 1 up, 2 right, 4 down, 8 left.
    bool set_hat(int hat, std::uint8_t bits);
    // Unplugs the pad now (the destructor does nothing more).
    void detach();
    device_guid guid() const;

private:
    virtual_pad() = default;
    static std::unique_ptr<virtual_pad> attach_device(int type, int axes, int buttons, int hats,
                                                      const char* name);
    void* joystick_ = nullptr;
    std::int32_t instance_ = -1;
};

}  // namespace testing
}  // namespace platform::input
