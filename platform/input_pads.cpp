/*
 * Presents SDL controllers to the game in two forms: XInput-style pads read by user index, and
 * DirectInput-style joystick objects opened by GUID. Pads are opened on first use and stay in a
 * shared list until close_gamepads. Joysticks are owned by their joystick_device, which also
 * enters itself in a list of live devices so that drop_acquisitions can reach it. A joystick must
 * be created and acquired before get_state delivers data, and when its window's acquisition is
 * dropped it must be acquired again. Reading either kind first refreshes SDL's device state and
 * needs SDL's game-controller layer running.
 */
#include "platform/input_pads.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/hex_digit.h"
#include "platform/input_events.h"

namespace platform::input {
namespace {

// Also stands for the joystick functions, since SDL starts its joystick layer together with the
// game-controller layer.
bool pads_running() {
    return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
}

// --- XInput pads ------------------------------------------------------------

std::vector<SDL_GameController*>& opened_pads() {
    // Holds one entry for each open made by pad_at. A pad that is unplugged keeps its entry, and
    // its handle stays open until close_gamepads.
    static std::vector<SDL_GameController*> pads;
    return pads;
}

// The controller at user index `user_index`: the n-th attached game
// controller in device order, opened on first use.
SDL_GameController* pad_at(std::uint32_t user_index) {
    // Sits in front of every read of a pad, so it may open a device even when the caller only asks
    // whether one is connected. Null covers an index out of range, a stopped layer, too few
    // controllers and a failed open.
    if (user_index >= XUSER_MAX_COUNT || !pads_running())
        return nullptr;
    // Refreshes the state by polling, so readings are current even if no SDL events have been
    // processed since the last call.
    SDL_GameControllerUpdate();
    std::uint32_t seen = 0;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Plain joysticks do not use up a user index. With a joystick, a pad and a second pad
        // attached in that order, user index 1 is device index 2.
        if (!SDL_IsGameController(i))
            continue;
        // Compares the count before raising it, so the first controller met is number 0.
        if (seen++ != user_index)
            continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // Opening a device again would add a reference that the list does not know about. Reusing
        // the open handle keeps one reference per pad, which is what close_gamepads releases.
        if (SDL_GameController* open = SDL_GameControllerFromInstanceID(id))
            return open;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (pad)
            opened_pads().push_back(pad);
        return pad;
    }
    return nullptr;
}

// Converts a trigger to XInput's byte. Half of the divisor is added before dividing, so 16384
// becomes (4177920 + 16383) / 32767 = 128, and the smallest value that gives 1 is 65.
std::uint8_t trigger_255(std::int16_t value) {
    if (value <= 0)
        return 0;
    // 0..32767 to 0..255, to the nearest.
    const std::int32_t scaled = (static_cast<std::int32_t>(value) * 255 + 16383) / 32767;
    return static_cast<std::uint8_t>(std::min(scaled, 255));
}

// The window system's sticks are down-positive; XInput's y is up-positive.
std::int16_t flip_axis(std::int16_t value) {
    // The clamp matters at one value: a stick pushed fully up reads -32768, whose negation 32768
    // does not fit in 16 bits. It becomes 32767; without the clamp it would wrap to -32768, which
    // is fully down.
    return static_cast<std::int16_t>(std::clamp(-static_cast<std::int32_t>(value), -32768, 32767));
}

// --- DirectInput devices ----------------------------------------------------

constexpr std::int32_t kDefaultMin = 0;
// The range each axis has until set_axis_range replaces it. It is as wide as SDL's 16-bit axis, so
// scaling with it only shifts the value by 32768.
constexpr std::int32_t kDefaultMax = 65535;
// These three limits match the room in DIJOYSTATE2. They bound the loops in get_state, so a device
// with more controls has the surplus ignored rather than written past the arrays.
constexpr std::uint32_t kMaxAxes = 8;
constexpr std::uint32_t kMaxPovs = 4;
constexpr std::uint32_t kMaxButtons = 128;

// Copies the 16 raw bytes in SDL's order, so GUIDs compare and print byte by byte.
device_guid guid_of(SDL_JoystickGUID g) {
    device_guid out;
    std::memcpy(out.bytes.data(), g.data, out.bytes.size());
    return out;
}

// Gives the direction in hundredths of a degree clockwise from up, so right is 90 * 100 = 9000. A
// centred hat, or a combination that is not a direction, gives 0xFFFFFFFF.
std::uint32_t pov_of_hat(std::uint8_t hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return 0xFFFFFFFF;
    }
}

// -32768..32767 onto [min, max], to the nearest.
std::int32_t scale_axis(std::int16_t value, std::int32_t min, std::int32_t max) {
    // The arithmetic is 64-bit because a wide range times an offset of up to 65535 overflows 32
    // bits. The rounding relies on min not exceeding max, which set_axis_range enforces. For the
    // range -1000..1000 a centred axis gives -1000 + (32768 * 2000 + 32767) / 65535 = 0.
    const std::int64_t span = static_cast<std::int64_t>(max) - min;
    const std::int64_t offset = static_cast<std::int64_t>(value) + 32768;
    return static_cast<std::int32_t>(min + (offset * span + 32767) / 65535);
}

}  // namespace

// Takes a complete snapshot before writing it, and a missing pad yields an all-zero report along
// with the error, so the caller never keeps stale buttons. A null out is accepted and leaves only
// the connection result.
std::uint32_t read_gamepad(std::uint32_t user_index, XINPUT_GAMEPAD* out) {
    XINPUT_GAMEPAD report{};
    SDL_GameController* pad = pad_at(user_index);
    if (!pad || !SDL_GameControllerGetAttached(pad)) {
        if (out)
            *out = report;
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    struct button_bit {
        SDL_GameControllerButton button;
        std::uint16_t bit;
    };
    static constexpr button_bit kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    for (const button_bit& b : kButtons) {
        // Each held button adds its bit, so A (0x1000) and Start (0x0010) together give 0x1010.
        if (SDL_GameControllerGetButton(pad, b.button))
            report.wButtons = static_cast<std::uint16_t>(report.wButtons | b.bit);
    }
    report.bLeftTrigger =
        trigger_255(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    report.bRightTrigger =
        trigger_255(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // Horizontal axes have the same sign in both systems and pass unchanged; only the vertical
    // ones are flipped. No dead zone is applied here.
    report.sThumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    report.sThumbLY = flip_axis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    report.sThumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    report.sThumbRY = flip_axis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    if (out)
        *out = report;
    return ERROR_SUCCESS;
}

bool gamepad_connected(std::uint32_t user_index) {
    SDL_GameController* pad = pad_at(user_index);
    return pad && SDL_GameControllerGetAttached(pad);
}

std::string gamepad_name(std::uint32_t user_index) {
    SDL_GameController* pad = pad_at(user_index);
    if (!pad || !SDL_GameControllerGetAttached(pad))
        return {};
    const char* name = SDL_GameControllerName(pad);
    return name ? name : "";
}

// Handles returned earlier by pad_at are invalid afterwards. Call it while the controller layer is
// still running, because SDL releases its controllers when that layer stops. Clearing the list
// lets a later read open the pads afresh.
void close_gamepads() {
    for (SDL_GameController* pad : opened_pads())
        SDL_GameControllerClose(pad);
    opened_pads().clear();
}

// Writes the high half of each byte first, giving 32 lowercase digits that guid_from_string reads
// back to the same GUID.
std::string to_string(const device_guid& guid) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : guid.bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Accepts exactly 32 hexadecimal digits without braces or dashes. One bad digit rejects the whole
// text, so a partly filled GUID is never returned.
std::optional<device_guid> guid_from_string(std::string_view text) {
    if (text.size() != 32)
        return std::nullopt;
    device_guid guid;
    for (std::size_t i = 0; i < 16; ++i) {
        const int hi = hex_digit(text[2 * i]);
        const int lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // The pair "3f" becomes 3 * 16 + 15 = 63.
        guid.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return guid;
}

// Lists every attached joystick, those that also count as game controllers included, without
// opening them. The list is empty when the layer is not running.
std::vector<joystick_info> list_joysticks() {
    std::vector<joystick_info> list;
    if (!pads_running())
        return list;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        joystick_info info;
        info.guid = guid_of(SDL_JoystickGetDeviceGUID(i));
        const char* name = SDL_JoystickNameForIndex(i);
        info.instance_name = name ? name : "";
        // SDL offers a single name per device, so both name fields carry it.
        info.product_name = info.instance_name;
        // The id is the device's current position in SDL's list and can change when devices come
        // or go; the GUID is what create expects.
        info.joystick_id = static_cast<std::uint32_t>(i);
        list.push_back(std::move(info));
    }
    return list;
}

// State behind one joystick_device. At most one of acquired and lost is true: acquiring clears
// lost, dropping the acquisition clears acquired, and unacquire clears both.
struct joystick_device::impl {
    SDL_Joystick* joystick = nullptr;
    device_guid guid;
    std::string name;
    // Used only to ask about focus and to match in drop_acquisitions. Null means the device does
    // not depend on any window's focus.
    const void* window = nullptr;
    bool acquired = false;
    bool lost = false;  // acquisition taken away by a focus change, not yet reported
    // One {min, max} pair per axis in use. Its size is also the axis count that the other methods
    // go by.
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;

    bool attached() const { return SDL_JoystickGetAttached(joystick) == SDL_TRUE; }
};

namespace {

// Pointers that are not owned: create adds one and the destructor removes it. They stay valid when
// the impl is handed to its joystick_device, because moving a unique_ptr does not move the object.
std::vector<joystick_device::impl*>& live_devices() {
    static std::vector<joystick_device::impl*> devices;
    return devices;
}

}  // namespace

HRESULT joystick_device::create(const device_guid& guid, std::unique_ptr<joystick_device>* out) {
    // Any device already held by the caller is destroyed first, so on every failure a non-null out
    // ends up empty.
    if (out)
        out->reset();
    if (!pads_running())
        return DIERR_NOTINITIALIZED;
    if (!out)
        return DIERR_INVALIDPARAM;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Joysticks of the same model can share a GUID; the first one in device order is opened.
        if (guid_of(SDL_JoystickGetDeviceGUID(i)) != guid)
            continue;
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (!joystick)
            return DIERR_DEVICENOTREG;
        auto p = std::make_unique<impl>();
        p->joystick = joystick;
        p->guid = guid;
        const char* name = SDL_JoystickName(joystick);
        p->name = name ? name : "";
        const int axes = std::max(0, SDL_JoystickNumAxes(joystick));
        // Axes beyond the eighth are left out here, which keeps later loops over the ranges within
        // the state's axis fields.
        p->ranges.assign(std::min<std::size_t>(static_cast<std::size_t>(axes), kMaxAxes),
                         {kDefaultMin, kDefaultMax});
        live_devices().push_back(p.get());
        out->reset(new joystick_device(std::move(p)));
        return DI_OK;
    }
    return DIERR_DEVICENOTREG;
}

joystick_device::joystick_device(std::unique_ptr<impl> p) : impl_(std::move(p)) {}

joystick_device::~joystick_device() {
    // Leaves the live list before the impl is freed, since drop_acquisitions would otherwise
    // follow a dangling pointer.
    auto& live = live_devices();
    live.erase(std::remove(live.begin(), live.end(), impl_.get()), live.end());
    // Once the layer has stopped, SDL has already released the joystick and the handle must not be
    // used.
    if (impl_->joystick && pads_running())
        SDL_JoystickClose(impl_->joystick);
}

// Only records the window. It is consulted by the next acquire and by drop_acquisitions; an
// acquisition already held is kept.
HRESULT joystick_device::set_cooperative_level(void* window) {
    impl_->window = window;
    return DI_OK;
}

HRESULT joystick_device::get_capabilities(DIDEVCAPS* caps) const {
    if (!caps)
        return DIERR_INVALIDPARAM;
    *caps = DIDEVCAPS{};
    caps->dwSize = sizeof(DIDEVCAPS);
    if (impl_->attached())
        caps->dwFlags = DIDC_ATTACHED;
    std::uint32_t type = DI8DEVTYPE_JOYSTICK;
    switch (SDL_JoystickGetType(impl_->joystick)) {
        case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
            type = DI8DEVTYPE_GAMEPAD;
            break;
        case SDL_JOYSTICK_TYPE_WHEEL:
            type = DI8DEVTYPE_DRIVING;
            break;
        case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
        case SDL_JOYSTICK_TYPE_THROTTLE:
            type = DI8DEVTYPE_FLIGHT;
            break;
        default:
            break;
    }
    // The device type sits in the low byte and the subtype in the next one, so a gamepad gives
    // 0x0215.
    caps->dwDevType = type | (DI8DEVTYPEJOYSTICK_STANDARD << 8);
    caps->dwAxes = static_cast<std::uint32_t>(impl_->ranges.size());
    // SDL reports an error as a negative count. Raising it to 0 before the unsigned conversion
    // keeps -1 from turning into a huge number that would be capped to 128 buttons.
    caps->dwButtons = std::min<std::uint32_t>(
        static_cast<std::uint32_t>(std::max(0, SDL_JoystickNumButtons(impl_->joystick))),
        kMaxButtons);
    caps->dwPOVs = std::min<std::uint32_t>(
        static_cast<std::uint32_t>(std::max(0, SDL_JoystickNumHats(impl_->joystick))), kMaxPovs);
    caps->dwFirmwareRevision = SDL_JoystickGetFirmwareVersion(impl_->joystick);
    caps->dwHardwareRevision = SDL_JoystickGetProductVersion(impl_->joystick);
    return DI_OK;
}

HRESULT joystick_device::get_info(joystick_info* info) const {
    if (!info)
        return DIERR_INVALIDPARAM;
    info->guid = impl_->guid;
    info->instance_name = impl_->name;
    info->product_name = impl_->name;
    // Remains 0 when the joystick is no longer in SDL's list.
    info->joystick_id = 0;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(impl_->joystick);
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // The instance id stays with the device while its list position can shift, so the position
        // is looked up anew on each call.
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
            info->joystick_id = static_cast<std::uint32_t>(i);
            break;
        }
    }
    return DI_OK;
}

std::uint32_t joystick_device::axis_count() const {
    return static_cast<std::uint32_t>(impl_->ranges.size());
}

HRESULT joystick_device::set_axis_range(std::uint32_t axis, std::int32_t min, std::int32_t max) {
    // Equal limits are allowed and pin the axis to that value.
    if (axis >= impl_->ranges.size() || min > max)
        return DIERR_INVALIDPARAM;
    if (!impl_->attached())
        return DIERR_UNPLUGGED;
    impl_->ranges[axis] = {min, max};
    return DI_OK;
}

HRESULT joystick_device::acquire() {
    if (!impl_->attached())
        return DIERR_UNPLUGGED;
    // Focus is checked before the acquired flag, so a repeated call gives S_FALSE only while the
    // window is still active. A refusal here leaves lost as it was, and poll can still report it.
    if (impl_->window && !is_active_window(impl_->window))
        return DIERR_OTHERAPPHASPRIO;
    if (impl_->acquired)
        return S_FALSE;
    impl_->acquired = true;
    impl_->lost = false;
    return DI_OK;
}

HRESULT joystick_device::unacquire() {
    // Giving up the device also discards a pending loss, so the next poll answers
    // DIERR_NOTACQUIRED rather than DIERR_INPUTLOST.
    impl_->lost = false;
    if (!impl_->acquired)
        return DI_NOEFFECT;
    impl_->acquired = false;
    return DI_OK;
}

HRESULT joystick_device::poll() {
    if (!pads_running())
        return DIERR_NOTINITIALIZED;
    SDL_JoystickUpdate();
    if (!impl_->attached())
        return DIERR_UNPLUGGED;
    // The loss is reported by one poll only; the next one returns DIERR_NOTACQUIRED until the
    // device is acquired again.
    if (impl_->lost) {
        impl_->lost = false;
        return DIERR_INPUTLOST;
    }
    if (!impl_->acquired)
        return DIERR_NOTACQUIRED;
    return DI_OK;
}

// Builds the state in a local and stores it at the end, so out is untouched on any error.
HRESULT joystick_device::get_state(DIJOYSTATE2* out) {
    if (!out)
        return DIERR_INVALIDPARAM;
    if (!pads_running())
        return DIERR_NOTINITIALIZED;
    SDL_JoystickUpdate();
    if (!impl_->attached())
        return DIERR_UNPLUGGED;
    // Unlike poll, this leaves lost set, so repeated reads keep returning DIERR_INPUTLOST until
    // poll, acquire or unacquire clears it.
    if (!impl_->acquired)
        return impl_->lost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
    DIJOYSTATE2 s{};
    // SDL's axis number picks the field in this order, with the seventh and eighth axes going to
    // the sliders. Fields without an axis stay 0.
    std::int32_t* axes[kMaxAxes] = {&s.lX,  &s.lY,  &s.lZ,           &s.lRx,
                                    &s.lRy, &s.lRz, &s.rglSlider[0], &s.rglSlider[1]};
    for (std::size_t a = 0; a < impl_->ranges.size(); ++a) {
        const auto [min, max] = impl_->ranges[a];
        *axes[a] = scale_axis(SDL_JoystickGetAxis(impl_->joystick, static_cast<int>(a)), min, max);
    }
    const int hats = std::min(SDL_JoystickNumHats(impl_->joystick), static_cast<int>(kMaxPovs));
    // Hats the device lacks must read as centred, because the zero they start with would mean
    // pushed up.
    for (std::uint32_t p = 0; p < kMaxPovs; ++p)
        s.rgdwPOV[p] = 0xFFFFFFFF;
    for (int h = 0; h < hats; ++h)
        s.rgdwPOV[h] = pov_of_hat(SDL_JoystickGetHat(impl_->joystick, h));
    const int buttons =
        std::min(SDL_JoystickNumButtons(impl_->joystick), static_cast<int>(kMaxButtons));
    for (int b = 0; b < buttons; ++b)
        s.rgbButtons[b] = SDL_JoystickGetButton(impl_->joystick, b) ? 0x80 : 0;
    *out = s;
    return DI_OK;
}

// Takes the device away from holders tied to this window and marks the loss for poll and get_state
// to report. Devices without a window keep their acquisition, and a null argument matches none.
void drop_acquisitions(const void* window) {
    for (joystick_device::impl* device : live_devices()) {
        if (device->acquired && device->window && device->window == window) {
            device->acquired = false;
            device->lost = true;
        }
    }
}

}  // namespace platform::input
