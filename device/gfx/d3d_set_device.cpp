// Device creation and the device report of the "[Direct3D]" log section.

#include <cstring>
#include <string_view>

#include "base/log.h"
#include "device/common/d3d_log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_format_name.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"

namespace {

// Window and adapter for the next SetDevice; changing them does not touch a device that already
// exists.
void* main_window = nullptr;
std::uint32_t adapter_setting = 0;

const char16_t* DeviceTypeName(D3DDEVTYPE type) {
    switch (type) {
        case D3DDEVTYPE_HAL:
            return u"HAL";
        case D3DDEVTYPE_REF:
            return u"REF";
        case D3DDEVTYPE_NULLREF:
            return u"NULLREF";
        default:
            return u"Unknown";
    }
}

// A text field of a fixed record, up to its terminator or its end.
std::string_view FixedText(const char (&field)[MAX_DEVICE_IDENTIFIER_STRING]) {
    // Taking the array by reference keeps sizeof at 512 instead of a pointer's size, so the scan
    // stops at the end of the field even when no terminator is there.
    return std::string_view(field, strnlen(field, sizeof(field)));
}

// Gives the failing exits of SetDevice one common log entry and passes hr on unchanged.
HRESULT FailSetDevice(HRESULT hr) {
    LogDeviceFailure(u"D3DApp::SetDevice", hr);
    return hr;
}

// The identifier, capability and desktop lines.
HRESULT LogDeviceReport(D3DApplication& app, const char16_t* behavior) {
    const D3DADAPTER_IDENTIFIER9& id = app.adapter_identifier;
    LogPrintfW(u"Display Driver Name: %s", FixedText(id.Description));
    LogPrintfW(u"Driver File Name: %s", FixedText(id.Driver));
    // The cast to unsigned keeps the shift free of sign bits. A DriverVersion of
    // 0x0009000F000A04D2 splits into high 0x0009000F and low 0x000A04D2, whose 16-bit halves are
    // 9, 15, 10 and 1234, printed as 9.15.10.1234.
    const auto high =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(id.DriverVersion) >> 32);
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(id.DriverVersion));
    LogPrintfW(u"Driver Version: %d.%02d.%02d.%04d", high >> 16, high & 0xFFFF, low >> 16,
               low & 0xFFFF);
    if (id.WHQLLevel != 0 && LogEnabled)
        LogPrintfW(u"WHQL Certified.");
    LogPrintfW(u"Device Type: %s", DeviceTypeName(app.caps.DeviceType));
    LogPrintfW(u"Behavior: %s", behavior);
    // The major number sits in bits 8 to 15 and the minor in bits 0 to 7. D3DPS_VERSION(3, 0) is
    // 0xFFFF0300 and prints as 3.0, since the mask drops the marker in the upper half.
    LogPrintfW(u"Pixel Shader: %d.%d", (app.caps.PixelShaderVersion >> 8) & 0xFF,
               app.caps.PixelShaderVersion & 0xFF);
    LogPrintfW(u"Vertex Shader: %d.%d", (app.caps.VertexShaderVersion >> 8) & 0xFF,
               app.caps.VertexShaderVersion & 0xFF);
    LogPrintfU8(u8"Backend: %s", app.device->BackendName());

    D3DDISPLAYMODE desktop{};
    const HRESULT hr = app.d3d->GetAdapterDisplayMode(app.adapter, &desktop);
    if (FAILED(hr))
        return hr;
    std::int32_t bits = 0;
    D3D_FormatName(desktop.Format, &bits);
    // A rate of 0 means that the display did not say, so the Hz part is left out. A 1920x1080
    // X8R8G8B8 desktop at 60 Hz reads 1920x1080x32(60Hz).
    if (desktop.RefreshRate != 0) {
        LogPrintfW(u"Desktop: %dx%dx%d(%dHz)", desktop.Width, desktop.Height, bits,
                   desktop.RefreshRate);
    } else {
        LogPrintfW(u"Desktop: %dx%dx%d", desktop.Width, desktop.Height, bits);
    }
    D3D_ReportProgramCache();
    return D3D_OK;
}

}  // namespace

void D3DApp::SetMainWindow(void* native_window) {
    main_window = native_window;
}

void D3DApp::SetAdapterNumber(std::uint32_t adapter) {
    adapter_setting = adapter;
}

HRESULT D3DApp::SetDevice(const D3DPRESENT_PARAMETERS* parameters, D3DDEVTYPE deviceType) {
    D3DApplication* app = g_D3DApplication;
    if (!app || !app->d3d)
        return FailSetDevice(E_FAIL);
    // A null argument keeps the parameters already stored.
    if (parameters)
        app->present_parameters = *parameters;
    // The old device goes before the new one is checked or created, so a failure in either step
    // leaves the owner without a device. Clearing the pointer at once keeps the released object
    // from being used.
    if (app->device) {
        app->device->Release();
        app->device = nullptr;
    }

    // Has to run before the flags are chosen, because they depend on app->caps.
    HRESULT hr = app->CheckDevice(adapter_setting, deviceType);
    if (FAILED(hr))
        return FailSetDevice(hr);

    // Hardware vertex processing needs hardware transform and lighting and a
    // vertex shader model above 1.1.
    const bool hardware = (app->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
                          app->caps.VertexShaderVersion > D3DVS_VERSION(1, 1);
    // A device that reports exactly vertex shader 1.1 gets software processing even when it has
    // hardware transform and lighting.
    const std::uint32_t flags =
        (hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING) |
        D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
    const char16_t* behavior = hardware ? u"Hardware vp" : u"Software vp";

    D3DPRESENT_PARAMETERS& pp = app->present_parameters;
    // The leading 24 is the Size member, six fields of four bytes each. The record is passed on
    // only for fullscreen, since Direct3D wants a null mode for a windowed device.
    D3DDISPLAYMODEEX fullscreen{24,
                                pp.BackBufferWidth,
                                pp.BackBufferHeight,
                                pp.FullScreen_RefreshRateInHz,
                                pp.BackBufferFormat,
                                0};
    // pp refers to the stored record, so whatever creation writes into it is what the viewport and
    // the display report read afterwards.
    hr = app->d3d->CreateDeviceEx(adapter_setting, deviceType, main_window, flags, &pp,
                                  pp.Windowed ? nullptr : &fullscreen, &app->device);
    if (FAILED(hr)) {
        app->device = nullptr;
        return FailSetDevice(hr);
    }

    // LogDeviceReport reads both the adapter number and the identifier from the owner, so they are
    // stored before it is called.
    app->adapter = adapter_setting;
    hr = app->d3d->GetAdapterIdentifier(app->adapter, 0, &app->adapter_identifier);
    if (FAILED(hr))
        return FailSetDevice(hr);
    hr = LogDeviceReport(*app, behavior);
    if (FAILED(hr))
        return FailSetDevice(hr);

    const D3DVIEWPORT9 viewport{0, 0, pp.BackBufferWidth, pp.BackBufferHeight, 0.0f, 1.0f};
    // Going through D3D_SetViewport also fills the owner's copy, and it needs app->device to be
    // set by now. A failing device call is logged there and once more here under SetDevice's name.
    hr = D3D_SetViewport(&viewport);
    if (FAILED(hr))
        return FailSetDevice(hr);
    D3D_ReportDisplayMode();
    return hr;
}

void D3D_ReportProgramCache() {
    D3DApplication* app = g_D3DApplication;
    gfx::ProgramCacheStats stats;
    if (!app || !app->device || FAILED(app->device->GetProgramCacheStats(&stats)))
        return;
    // Tenths of a percent, rounded down; no draws read as 0.
    const std::uint64_t tenths = stats.lookups ? stats.hits * 1000 / stats.lookups : 0;
    // 1999 hits in 2000 lookups give 999 tenths, which prints as 99.9%.
    LogPrintfW(u"Program Cache: %d programs (at most %d), hit rate %d.%d%% (%I64d of %I64d draws)",
               stats.programs, stats.capacity, static_cast<std::int32_t>(tenths / 10),
               static_cast<std::int32_t>(tenths % 10), static_cast<std::int64_t>(stats.hits),
               static_cast<std::int64_t>(stats.lookups));
}

void D3D_ReportDisplayMode() {
    D3DApplication* app = g_D3DApplication;
    if (!app || !app->device)
        return;
    gfx::Device* device = app->device;
    const D3DPRESENT_PARAMETERS& pp = app->present_parameters;

    // Zeroed because the result of the call is not checked: if it fails without filling the
    // record, the line shows 0 bits and 0Hz.
    D3DDISPLAYMODE mode{};
    device->GetDisplayMode(0, &mode);
    std::int32_t bits = 0;
    D3D_FormatName(mode.Format, &bits);
    LogPrintfW(pp.Windowed ? u"\r\nChanged windowed mode: %dx%dx%d:%dHz"
                           : u"\r\nChanged fullscreen mode: %dx%dx%d:%dHz",
               pp.BackBufferWidth, pp.BackBufferHeight, bits, mode.RefreshRate);

    // GetRenderTarget and GetDepthStencilSurface each add a reference to the surface they return,
    // so it is released whether or not GetDesc succeeds.
    gfx::Surface* surface = nullptr;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(device->GetRenderTarget(0, &surface)) && surface) {
        if (SUCCEEDED(surface->GetDesc(&desc))) {
            LogPrintfW(u"Back Buffer:  %dx%d(%s)", desc.Width, desc.Height,
                       D3D_FormatName(desc.Format, nullptr));
        }
        surface->Release();
    }
    // Cleared so that the test below cannot mistake the released back buffer for a depth surface.
    surface = nullptr;
    if (pp.EnableAutoDepthStencil && SUCCEEDED(device->GetDepthStencilSurface(&surface)) &&
        surface) {
        if (SUCCEEDED(surface->GetDesc(&desc))) {
            LogPrintfW(u"Depth Buffer: %dx%d(%s)", desc.Width, desc.Height,
                       D3D_FormatName(desc.Format, nullptr));
        }
        surface->Release();
    }
}
