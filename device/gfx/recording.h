#pragma once

// The recording back end: a Direct3D object and devices that draw nothing
// but keep every call with its arguments (and, for draws, the vertex bytes),
// apply the same state rules as the OpenGL back end, and fail the calls a
// test chooses. A test installs it for its own duration:
//
//   gfx::RecordingBackend recorder;
//   gfx::UseEntryPoints(&recorder);
//   recorder.FailCall("SetTexture", D3DERR_INVALIDCALL);
//   ... code under test ...
//   EXPECT_EQ(recorder.Calls("DrawPrimitiveUP").size(), 1u);
//   gfx::UseEntryPoints(nullptr);
//
// Call names are the method names of device/gfx.h and the entry points'
// "Direct3DCreate9Ex" and "Direct3DCreate9On12Ex"; of the resources' own
// calls, "LockRect" and "UnlockRect" are recorded (and can be made to fail).
// Every call is recorded, the failed ones with their result. Objects made by
// the recorder may outlive it. Textures and surfaces keep their pixels, so
// tests can lock system-memory copies and read what was loaded.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/gfx/backend.h"
#include "device/gfx/d3d_records.h"
#include "device/gfx/fvf.h"

namespace gfx {

class DeviceState;

// What the fixed-function vertex stage makes of one vertex of a recorded
// draw, by the CPU reference of device/gfx/fixed_function_lighting.h: the
// lit colours when lighting applies (LIGHTING on, untransformed vertices),
// and the vertex fog factor when vertex fog applies (1 otherwise).
struct VertexShade {
    bool lit = false;
    D3DCOLORVALUE diffuse{};
    D3DCOLORVALUE specular{};
    float fog = 1.0f;
};

struct RecordedCall {
    std::string name;
    // Integer arguments in call order; floats as their bit patterns (see
    // each call in recording_device.cpp for what it records).
    std::vector<std::uint32_t> args;
    HRESULT result = D3D_OK;
    // A name the call carries (a program uniform's); Text() shows it first,
    // in quotes.
    std::string label;
    D3DMATRIX matrix{};  // SetTransform
    // Draws: the vertex format in effect, the stride and the vertex bytes.
    std::uint32_t fvf = 0;
    std::uint32_t stride = 0;
    std::vector<std::uint8_t> vertices;
    // Draws: one per vertex of `vertices`.
    std::vector<VertexShade> shades;

    // "Name(arg, arg, ...)" with the arguments in decimal.
    std::string Text() const;
    std::uint32_t VertexCount() const;
    // Vertex `index` of a recorded draw (index below VertexCount()).
    VertexFields Vertex(std::uint32_t index) const;
};

// Fills `call.shades` for the vertices of a draw made under `state`.
void ShadeRecordedDraw(const DeviceState& state, RecordedCall* call);

// What the recorded adapter reports. Change it before the objects that read
// it are made.
struct RecordingAdapter {
    RecordingAdapter();

    D3DCAPS9 caps;  // of the HAL device; the only type offered
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DDISPLAYMODE display_mode;
    // CheckDeviceType for full screen with X8R8G8B8 succeeds.
    bool fullscreen_x8r8g8b8 = true;
    // The 9-on-12 creation exists.
    bool offers_9on12 = false;
    // What devices name as their back end.
    std::string backend = "Recording";
    // Pixel formats that CheckDeviceFormat and the resource creations refuse
    // (D3DERR_NOTAVAILABLE), on top of those no back end offers.
    std::vector<D3DFORMAT> refused_formats;
    // The memory figures: whether the driver tells them, and what it tells.
    // Every kind of video memory reports the same total and free bytes.
    bool reports_memory = true;
    std::uint64_t texture_memory = 512ull << 20;
    std::uint64_t video_memory_total = 1024ull << 20;
    std::uint64_t video_memory_free = 768ull << 20;
};

class RecordingBackend : public EntryPoints {
public:
    RecordingBackend();
    ~RecordingBackend() override;
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;

    RecordingAdapter& adapter();

    // Calls named `name` fail with `result`: after the first `skip` of them,
    // `count` calls (-1: every one). Several rules for one name apply in the
    // order they were made.
    void FailCall(std::string name, HRESULT result, int skip = 0, int count = -1);
    // The same for the calls of `name` whose first recorded argument is
    // `first_argument` (a render state's reads: "GetRenderState" and the
    // state).
    void FailCallWith(std::string name, std::uint32_t first_argument, HRESULT result, int skip = 0,
                      int count = -1);
    void ClearFailures();

    std::vector<RecordedCall> Calls() const;
    std::vector<RecordedCall> Calls(std::string_view name) const;
    // The calls' texts, one per call, for whole-sequence comparisons.
    std::vector<std::string> CallTexts() const;
    void ClearCalls();

    HRESULT Create9Ex(std::uint32_t sdk_version, Direct3D** out) override;
    bool Offers9On12() override;
    HRESULT Create9On12Ex(std::uint32_t sdk_version, bool enable_9on12, Direct3D** out) override;

    struct Journal;

private:
    std::shared_ptr<Journal> journal_;
};

}  // namespace gfx
