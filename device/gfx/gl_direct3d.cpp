// The OpenGL back end's entry points and Direct3D object: adapters are SDL's
// displays, their identity comes from the OpenGL strings of the process's
// first context. The entry points own the pool of contexts that devices
// take theirs from.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "device/common/d3d_log.h"
#include "device/gfx/backend.h"
#include "device/gfx/call_rules.h"
#include "device/gfx/gl_backend.h"
#include "device/gfx/gl_context_pool.h"
#include "device/gfx/gl_device.h"
#include "device/gfx/present_rules.h"
#include "device/gfx/stored_resources.h"

namespace gfx {
namespace {

void CopyText(char* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// The driver's own version from the OpenGL version string: the last run of
// dotted numbers ("4.5 (Core Profile) Mesa 22.3.6" gives 22.3.6), packed as
// four 16-bit parts.
std::int64_t DriverVersionFrom(const std::string& version) {
    std::vector<std::uint32_t> last;
    std::size_t i = 0;
    while (i < version.size()) {
        if (!std::isdigit(static_cast<unsigned char>(version[i]))) {
            ++i;
            continue;
        }
        std::vector<std::uint32_t> parts;
        while (i < version.size()) {
            std::uint32_t n = 0;
            while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i]))) {
                n = std::min<std::uint32_t>(n * 10 + (version[i] - '0'), 0xFFFF);
                ++i;
            }
            parts.push_back(n);
            if (i + 1 < version.size() && version[i] == '.' &&
                std::isdigit(static_cast<unsigned char>(version[i + 1]))) {
                ++i;
                continue;
            }
            break;
        }
        last = parts;
    }
    std::uint64_t packed = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        packed = (packed << 16) | (k < last.size() ? last[k] : 0);
    }
    return static_cast<std::int64_t>(packed);
}

D3DFORMAT FormatOfSdl(std::uint32_t sdl_format) {
    switch (SDL_BITSPERPIXEL(sdl_format)) {
        case 16:
            return D3DFMT_R5G6B5;
        case 15:
            return D3DFMT_X1R5G5B5;
        default:
            return D3DFMT_X8R8G8B8;
    }
}

// What the probe context found.
struct Probe {
    std::string vendor;
    std::string renderer;
    std::string version;
    std::uint32_t max_texture_size = 0;
    std::uint32_t max_anisotropy = 1;
    float max_point_size = 1.0f;
};

// Reads the probe's figures from the current context.
Probe ReadProbe() {
    Probe probe;
    probe.vendor = GlString(GL_VENDOR);
    probe.renderer = GlString(GL_RENDERER);
    probe.version = GlString(GL_VERSION);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    probe.max_texture_size = static_cast<std::uint32_t>(std::max(size, 0));
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        GLfloat anisotropy = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        probe.max_anisotropy = static_cast<std::uint32_t>(std::max(anisotropy, 1.0f));
    }
    GLfloat point_sizes[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, point_sizes);
    probe.max_point_size = point_sizes[1];
    return probe;
}

D3DCAPS9 CapsFrom(const Probe& probe) {
    return DeviceCapsFor(
        AdapterLimits{probe.max_texture_size, probe.max_anisotropy, probe.max_point_size});
}

class GlDirect3D final : public Direct3D {
public:
    GlDirect3D(const Probe& probe, GlContextPool* contexts)
        : probe_(probe), caps_(CapsFrom(probe)), contexts_(contexts) {}
    ~GlDirect3D() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    std::uint32_t GetAdapterCount() override {
        return static_cast<std::uint32_t>(std::max(SDL_GetNumVideoDisplays(), 0));
    }

    HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t,
                                 D3DADAPTER_IDENTIFIER9* identifier) override {
        if (!identifier || adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        *identifier = {};
        CopyText(identifier->Driver, sizeof(identifier->Driver), probe_.vendor);
        CopyText(identifier->Description, sizeof(identifier->Description), probe_.renderer);
        const char* display = SDL_GetDisplayName(static_cast<int>(adapter));
        CopyText(identifier->DeviceName, sizeof(identifier->DeviceName), display ? display : "");
        identifier->DriverVersion = DriverVersionFrom(probe_.version);
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* mode) override {
        if (!mode || adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        SDL_DisplayMode m{};
        if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &m) != 0)
            return D3DERR_NOTAVAILABLE;
        *mode = {static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h),
                 static_cast<std::uint32_t>(std::max(m.refresh_rate, 0)), FormatOfSdl(m.format)};
        return D3D_OK;
    }

    HRESULT CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display_format,
                            D3DFORMAT back_buffer_format, bool windowed) override {
        D3DDISPLAYMODE desktop{};
        const HRESULT hr = GetAdapterDisplayMode(adapter, &desktop);
        if (FAILED(hr))
            return hr;
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        return CheckDeviceTypeRule(desktop.Format, display_format, back_buffer_format, windowed);
    }

    HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT,
                              std::uint32_t usage, D3DRESOURCETYPE resource_type,
                              D3DFORMAT format) override {
        if (adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        return CheckFormatRule(usage, resource_type, format);
    }

    HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT,
                                   D3DFORMAT target_format, D3DFORMAT depth_format) override {
        if (adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        return CheckDepthStencilMatchRule(target_format, depth_format);
    }

    HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format,
                                       bool, D3DMULTISAMPLE_TYPE multisample,
                                       std::uint32_t* quality_levels) override {
        if (quality_levels)
            *quality_levels = 0;
        if (adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        return CheckMultiSampleRule(format, multisample, quality_levels);
    }

    HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (!caps || adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        *caps = caps_;
        caps->AdapterOrdinal = adapter;
        caps->MasterAdapterOrdinal = adapter;
        return D3D_OK;
    }

    HRESULT CreateDeviceEx(std::uint32_t adapter, D3DDEVTYPE type, void* focus_window,
                           std::uint32_t behavior_flags, D3DPRESENT_PARAMETERS* params,
                           D3DDISPLAYMODEEX* fullscreen_mode, Device** out) override {
        if (out)
            *out = nullptr;
        if (!out || !params || adapter >= GetAdapterCount())
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        HRESULT hr = CheckBehaviorFlags(behavior_flags, caps_);
        if (FAILED(hr))
            return hr;
        void* window = params->hDeviceWindow ? params->hDeviceWindow : focus_window;
        if (!params->Windowed && (!window || !fullscreen_mode))
            return D3DERR_INVALIDCALL;

        D3DDISPLAYMODE desktop{};
        hr = GetAdapterDisplayMode(adapter, &desktop);
        if (FAILED(hr))
            return hr;
        int width = 640;
        int height = 480;
        if (window)
            SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window), &width, &height);
        hr = CompletePresentParameters(params, desktop.Format, static_cast<std::uint32_t>(width),
                                       static_cast<std::uint32_t>(height), caps_.MaxTextureWidth);
        if (FAILED(hr))
            return hr;
        GlAdapter gl_adapter;
        gl_adapter.index = adapter;
        gl_adapter.caps = caps_;
        gl_adapter.caps.AdapterOrdinal = adapter;
        gl_adapter.contexts = contexts_;
        return GlDevice::Create(this, gl_adapter, window, *params, fullscreen_mode, out);
    }

private:
    Probe probe_;
    D3DCAPS9 caps_;
    GlContextPool* contexts_;
};

class GlEntryPoints final : public EntryPoints {
public:
    HRESULT Create9Ex(std::uint32_t sdk_version, Direct3D** out) override {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (sdk_version != D3D_SDK_VERSION)
            return D3DERR_INVALIDCALL;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return Unavailable(SDL_GetError());
        if (!KeepDriverLoaded()) {
            const std::string reason = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return Unavailable(reason);
        }
        std::string error;
        const std::optional<Probe> probe = ProbeOnce(&error);
        if (!probe) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return Unavailable(error);
        }
        *out = new GlDirect3D(*probe, &contexts_);
        return D3D_OK;
    }

    std::uint32_t contexts_made() const { return contexts_.contexts_made(); }

    // The 9-on-12 layer has no counterpart here.
    bool Offers9On12() override { return false; }
    HRESULT Create9On12Ex(std::uint32_t, bool, Direct3D** out) override {
        if (out)
            *out = nullptr;
        return D3DERR_NOTAVAILABLE;
    }

private:
    // The OpenGL strings and limits, read once per process from the first
    // context, which then waits in the pool for the first device.
    std::optional<Probe> ProbeOnce(std::string* error) {
        std::lock_guard<std::mutex> lock(probe_mutex_);
        if (probe_)
            return probe_;
        std::unique_ptr<GlContext> context = contexts_.Acquire(error);
        if (!context)
            return std::nullopt;
        probe_ = ReadProbe();
        contexts_.Release(std::move(context));
        return probe_;
    }

    // Holds one video and one OpenGL-library reference for the rest of the
    // process: Direct3D objects come and go (tests, the 9-on-12 switch), and
    // unloading the driver each time would cost a reload and cut its
    // process-wide allocations loose.
    static bool KeepDriverLoaded() {
        static bool loaded = false;
        if (loaded)
            return true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        loaded = true;
        return true;
    }

    static HRESULT Unavailable(const std::string& reason) {
        LogPrintfW(u"%s: %s", u"OpenGL 3.3", reason);
        LogDeviceFailure(u"Direct3DCreate9Ex", D3DERR_NOTAVAILABLE);
        return D3DERR_NOTAVAILABLE;
    }

    std::mutex probe_mutex_;
    std::optional<Probe> probe_;
    GlContextPool contexts_;
};

}  // namespace

namespace {

GlEntryPoints& Entry() {
    static GlEntryPoints* entry_points = new GlEntryPoints();
    return *entry_points;
}

}  // namespace

EntryPoints& OpenGlEntryPoints() {
    return Entry();
}

std::uint32_t OpenGlContextsMade() {
    return Entry().contexts_made();
}

}  // namespace gfx
