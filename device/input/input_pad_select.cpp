// Choosing the game pad, its axis range and acquisition, and its report.

#include <algorithm>
#include <cstring>
#include <string>

#include "base/lock.h"
#include "base/log.h"
#include "device/common/d3d_log.h"
#include "device/input/input_devices.h"
#include "platform/input_pads.h"

namespace {

using platform::input::joystick_device;

// The range asked of a DirectInput pad and recorded for an XInput pad, so both kinds deliver axes
// on the same scale.
constexpr std::int32_t kAxisMin = -1000;
constexpr std::int32_t kAxisMax = 1000;
// Acquisition is retried while the device reports lost input, but never
// endlessly.
constexpr int kInputLostRetries = 64;
// The bit in SetAcquire's device_flags that selects the pad.
constexpr std::uint32_t kPadFlag = 4;

// Any result other than DIERR_INPUTLOST, success or failure, ends the loop. If all the tries are
// lost, that error is returned.
HRESULT AcquireRetrying(joystick_device& device, bool acquire) {
    HRESULT hr = S_OK;
    for (int tries = 0; tries < kInputLostRetries; ++tries) {
        hr = acquire ? device.acquire() : device.unacquire();
        if (hr != DIERR_INPUTLOST)
            break;
    }
    return hr;
}

// Stops at the first axis that fails, leaving the earlier axes on the new range; SetPadRange puts
// the old one back in that case.
HRESULT ApplyRange(joystick_device& device, std::int32_t min, std::int32_t max) {
    const std::uint32_t axes = device.axis_count();
    for (std::uint32_t axis = 0; axis < axes; ++axis) {
        const HRESULT hr = device.set_axis_range(axis, min, max);
        if (FAILED(hr))
            return hr;
    }
    return DI_OK;
}

// Clears both kinds of pad, so that at most one of pad_device and xinput is set once a new one is
// chosen. The axis range in the application stays as it was.
void ReleasePad(DIApplication& app) {
    app.caps = DIDEVCAPS{};
    app.button_count = 0;
    if (app.pad_device) {
        app.pad_device->unacquire();
        app.pad_device.reset();
    }
    app.xinput.reset();
}

HRESULT UseXInput(DIApplication& app, std::uint32_t user_index) {
    app.xinput = std::make_unique<DIXInputBlock>();
    std::memset(app.xinput.get(), 0, sizeof(DIXInputBlock));
    app.xinput->user_index = user_index;
    DIDEVCAPS caps{};
    caps.dwSize = sizeof(DIDEVCAPS);
    // A pad that is not connected can still be chosen: it only lacks the attached flag, and the
    // call does not fail for it.
    if (platform::input::gamepad_connected(user_index))
        caps.dwFlags = DIDC_ATTACHED;
    // The main type is in the low byte and the subtype in the next one; ReportDevices takes them
    // apart in the same way.
    caps.dwDevType = DI8DEVTYPE_GAMEPAD | (DI8DEVTYPEJOYSTICK_STANDARD << 8);
    // XInput has no capabilities of this form to query, so they are fixed to match what
    // PadStateFromReport fills: four thumb axes and one shared trigger axis, ten buttons and one
    // hat.
    caps.dwAxes = 5;
    caps.dwButtons = 10;
    caps.dwPOVs = 1;
    app.caps = caps;
    app.button_count = caps.dwButtons;
    // SetPadRange finds the pad through g_DIApplication, so xinput must be set by now. It also
    // takes InputLock again while SetPadDevice holds it, which needs a lock the same thread can
    // enter twice.
    return DIApplication::SetPadRange();
}

HRESULT UseDirectInput(DIApplication& app, const platform::input::device_guid& guid) {
    // The device stays local until every query has succeeded; an early return frees it and leaves
    // the application untouched.
    std::unique_ptr<joystick_device> device;
    HRESULT hr = joystick_device::create(guid, &device);
    if (FAILED(hr))
        return hr;
    hr = device->set_cooperative_level(app.window);
    if (FAILED(hr))
        return hr;
    platform::input::joystick_info info;
    hr = device->get_info(&info);
    if (FAILED(hr))
        return hr;
    DIDEVCAPS caps{};
    hr = device->get_capabilities(&caps);
    if (FAILED(hr))
        return hr;
    app.caps = caps;
    app.button_count = caps.dwButtons;
    // Ownership moves before acquiring, because SetPadRange works on app.pad_device. If the range
    // then fails, SetPadDevice releases the pad again.
    app.pad_device = std::move(device);
    // Not acquiring now (the window may be inactive) is not a failure: every
    // poll acquires again.
    AcquireRetrying(*app.pad_device, true);
    return DIApplication::SetPadRange();
}

const char* DeviceTypeName(std::uint32_t type) {
    // Only the low byte is the main type; the subtype above it would keep the cases from matching.
    switch (type & 0xFF) {
        case DI8DEVTYPE_MOUSE:
            return "mouse";
        case DI8DEVTYPE_KEYBOARD:
            return "keyboard";
        case DI8DEVTYPE_JOYSTICK:
            return "joystick";
        case DI8DEVTYPE_GAMEPAD:
            return "game pad";
        case DI8DEVTYPE_DRIVING:
            return "steering type";
        case DI8DEVTYPE_FLIGHT:
            return "for Flight Simulator";
        case DI8DEVTYPE_1STPERSON:
            return "for 1st person";
        case DI8DEVTYPE_SCREENPOINTER:
            return "screen pointer";
        case DI8DEVTYPE_REMOTE:
            return "remote control device";
        case DI8DEVTYPE_SUPPLEMENTAL:
            return "supplemental";
        default:
            return "unknown";
    }
}

}  // namespace

HRESULT DIApplication::SetPadDevice(const platform::input::device_guid* guid,
                                    std::uint32_t user_index) {
    CCriticalSectionScope lock(InputLock());
    DIApplication* app = g_DIApplication;
    if (!app)
        return E_FAIL;
    // The old pad goes first, whatever happens next, so a failed change leaves no pad in use
    // rather than the former one.
    ReleasePad(*app);

    HRESULT hr = S_OK;
    // A guid takes precedence over user_index. Without one, an index of 0 to 3 picks that XInput
    // slot, and a larger value asks for a search.
    if (guid) {
        hr = UseDirectInput(*app, *guid);
    } else if (user_index < XUSER_MAX_COUNT) {
        hr = UseXInput(*app, user_index);
    } else {
        // XUSER_MAX_COUNT doubles as "none found", and the loop condition uses it to stop at the
        // first connected slot.
        std::uint32_t found = XUSER_MAX_COUNT;
        for (std::uint32_t i = 0; i < XUSER_MAX_COUNT && found == XUSER_MAX_COUNT; ++i) {
            if (platform::input::gamepad_connected(i))
                found = i;
        }
        if (found < XUSER_MAX_COUNT) {
            hr = UseXInput(*app, found);
        } else {
            const std::vector<platform::input::joystick_info> list =
                platform::input::list_joysticks();
            // No pad at all is reported as S_FALSE, which counts as success, so nothing is logged.
            // This return also guarantees that min_element below has an entry to point at.
            if (list.empty())
                return S_FALSE;
            const auto lowest = std::min_element(
                list.begin(), list.end(),
                [](const auto& a, const auto& b) { return a.joystick_id < b.joystick_id; });
            hr = UseDirectInput(*app, lowest->guid);
        }
    }
    // Clears a pad that was stored before a later step failed, so that callers never meet a
    // half-prepared one.
    if (FAILED(hr)) {
        ReleasePad(*app);
        LogDeviceFailure(u"DIApplication::SetPadDevice", hr);
    }
    return hr;
}

HRESULT DIApplication::SetPadRange() {
    CCriticalSectionScope lock(InputLock());
    DIApplication* app = g_DIApplication;
    if (!app)
        return E_FAIL;
    // There is no device to configure for XInput; recording the range is enough, since reports are
    // scaled in software.
    if (app->xinput) {
        app->axis_min = kAxisMin;
        app->axis_max = kAxisMax;
        return S_OK;
    }
    if (!app->pad_device)
        return S_FALSE;
    const HRESULT hr = ApplyRange(*app->pad_device, kAxisMin, kAxisMax);
    // The stored range changes only after every axis has accepted the new one, so on failure
    // axis_min and axis_max still hold the old values.
    if (SUCCEEDED(hr)) {
        app->axis_min = kAxisMin;
        app->axis_max = kAxisMax;
        return hr;
    }
    LogDeviceFailure(u"DIApplication::SetPadRange", hr);
    // Puts back the axes changed before the failure. Its own result is ignored, and the caller
    // gets the first error.
    ApplyRange(*app->pad_device, app->axis_min, app->axis_max);
    return hr;
}

HRESULT DIApplication::SetAcquire(std::uint32_t device_flags, bool acquire) {
    CCriticalSectionScope lock(InputLock());
    DIApplication* app = g_DIApplication;
    if (!app)
        return E_FAIL;
    // An XInput pad is not acquired, so that case succeeds without doing anything, as does a call
    // whose flags leave the pad out.
    if (!app->pad_device || (device_flags & kPadFlag) == 0)
        return S_OK;
    const HRESULT hr = AcquireRetrying(*app->pad_device, acquire);
    // Another application having priority is an ordinary state, for example while the window is in
    // the background. It is still returned to the caller but kept out of the log.
    if (FAILED(hr) && hr != DIERR_OTHERAPPHASPRIO)
        LogDeviceFailure(u"DIApplication::SetAcquire", hr);
    return hr;
}

void DIApplication::ReportDevices() {
    const DIApplication* app = g_DIApplication;
    if (app && app->xinput) {
        // The controller as SDL2 names it.
        const std::string name = platform::input::gamepad_name(app->xinput->user_index);
        if (name.empty())
            LogPrintfW(u"Game Controller: SDL2 game controller (not attached)");
        else
            LogPrintfU8(u8"Game Controller: %s", name);
        LogPrintfW(u"  User index: %d", app->xinput->user_index);
    } else if (app && app->pad_device) {
        platform::input::joystick_info info;
        app->pad_device->get_info(&info);
        LogPrintfU8(u8"Game Controller: %s",
                    info.product_name.empty() ? std::string("SDL2 joystick") : info.product_name);
        LogPrintfU8(u8"  Device name: %s(%s)", info.instance_name, info.product_name);
        LogPrintfW(u"  Firmware Revision: %d", app->caps.dwFirmwareRevision);
        LogPrintfW(u"  Hardware Revision: %d", app->caps.dwHardwareRevision);
        LogPrintfW(u"  Driver Version: %d", app->caps.dwFFDriverVersion);
    } else {
        LogPrintfW(u"Game Controller: No devices.");
        return;
    }
    // Only reached with a pad in use, since the last branch returned, so app is not null here.
    const std::uint32_t type = app->caps.dwDevType;
    // An XInput pad is always a game pad.
    const char* name = app->xinput ? "game pad" : DeviceTypeName(type);
    // For an XInput pad UseXInput's packed type prints as 0x15 with sub 0x02.
    LogPrintfW(u"  Device Type: %s (0x%02x, sub:0x%02x)", name, type & 0xFF, (type >> 8) & 0xFF);
    LogPrintfW(u"  Axes: %d", app->caps.dwAxes);
    LogPrintfW(u"  Buttons: %d", app->caps.dwButtons);
    LogPrintfW(u"  POVs: %d", app->caps.dwPOVs);
}
