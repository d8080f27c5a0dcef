// The recording device: keeps state as the OpenGL device does and records
// every call. What each call records as arguments is written beside it.

#include <algorithm>
#include <bit>
#include <cstring>

#include "device/gfx/call_rules.h"
#include "device/gfx/device_state.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/gfx/recording_journal.h"
#include "device/gfx/recording_streams.h"
#include "device/gfx/stored_resources.h"

namespace gfx {
namespace {

// Lets a float go into the integer argument list without loss: 1.0f is recorded as 1065353216
// (0x3F800000), and a test compares against the same pattern.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Is the Device its caller uses and the ResourceHost its own resources call back. Work passes
// through Run with the checks inside the body, so rejected calls are logged as well. Render,
// texture and light state lives in state_ under state_mutex_; the bound surfaces are in targets_,
// and streams_ looks after vertex streams, indices and programs.
class RecordingDevice final : public Device, public ResourceHost {
public:
    // The link gets its host before the two buffers are made with it. Both buffers start with an
    // empty description that ApplyParameters fills in, so that call has to come last.
    RecordingDevice(JournalPtr journal, Direct3D* parent, const D3DPRESENT_PARAMETERS& params)
        : journal_(std::move(journal)),
          parent_(Ref<Direct3D>::share(parent)),
          link_(std::make_shared<HostLink>()) {
        link_->host = this;
        back_buffer_.reset(new BufferSurface(link_, {}));
        depth_.reset(new BufferSurface(link_, {}));
        ApplyParameters(params);
    }

    // Resources share link_ and can outlive the device; a null host tells them it is gone. The
    // link's mutex keeps this from happening in the middle of work done under it. The lock ends
    // with this body, before the members, link_ among them, are destroyed.
    ~RecordingDevice() override {
        std::lock_guard<std::recursive_mutex> lock(link_->mutex);
        link_->host = nullptr;
    }

    // --- Lifecycle ---------------------------------------------------------

    HRESULT TestCooperativeLevel() override {
        // The device is never lost by itself; a test that wants another answer sets a failure rule
        // for this name.
        return journal_->Run(MakeCall("TestCooperativeLevel"),
                             [](RecordedCall&) { return D3D_OK; });
    }

    // Records: windowed, width, height, format as given.
    HRESULT ResetEx(D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* fullscreen_mode) override {
        // Copied before Run because the body completes `params` in place. A windowed reset with
        // everything else 0 is logged as ResetEx(1, 0, 0, 0), although the caller's structure then
        // holds the desktop's size and format. Null parameters are logged with no arguments.
        std::vector<std::uint32_t> args;
        if (params) {
            args = {static_cast<std::uint32_t>(params->Windowed), params->BackBufferWidth,
                    params->BackBufferHeight, params->BackBufferFormat};
        }
        return journal_->Run(MakeCall("ResetEx", std::move(args)), [&](RecordedCall&) {
            if (!params || (!params->Windowed && !fullscreen_mode))
                return D3DERR_INVALIDCALL;
            const RecordingAdapter a = Adapter();
            const HRESULT hr = CompletePresentParameters(
                params, a.display_mode.Format, a.display_mode.Width, a.display_mode.Height, 4096);
            if (FAILED(hr))
                return hr;
            // Reached only when the parameters passed, so a refused reset leaves targets, streams
            // and state as they were.
            ApplyParameters(*params);
            return D3D_OK;
        });
    }

    HRESULT PresentEx(std::uint32_t flags) override {
        return journal_->Run(MakeCall("PresentEx", {flags}), [](RecordedCall&) { return D3D_OK; });
    }

    HRESULT BeginScene() override {
        return journal_->Run(MakeCall("BeginScene"),
                             [&](RecordedCall&) { return BeginSceneRule(in_scene_); });
    }

    HRESULT EndScene() override {
        return journal_->Run(MakeCall("EndScene"),
                             [&](RecordedCall&) { return EndSceneRule(in_scene_); });
    }

    // parent_ is a reference the device holds, so the Direct3D object is still there to hand out
    // after its creator has released it.
    HRESULT GetDirect3D(Direct3D** out) override {
        return journal_->Run(MakeCall("GetDirect3D"),
                             [&](RecordedCall&) { return HandOut(parent_.get(), out); });
    }

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
        return journal_->Run(MakeCall("GetDeviceCaps"), [&](RecordedCall&) {
            if (!caps)
                return D3DERR_INVALIDCALL;
            *caps = Adapter().caps;
            caps->DeviceType = D3DDEVTYPE_HAL;
            return D3D_OK;
        });
    }

    // In a window the display runs in the desktop's mode; in full screen in
    // the back buffer's size and format.
    HRESULT GetDisplayMode(std::uint32_t swap_chain, D3DDISPLAYMODE* mode) override {
        // On a 1280 x 720 desktop at 60 Hz, a full-screen device of 1024 x 768 reports 1024 x 768,
        // at 60 Hz if its refresh rate is 0 and at 75 Hz if it asked for 75.
        return journal_->Run(MakeCall("GetDisplayMode", {swap_chain}), [&](RecordedCall&) {
            if (const HRESULT hr = CheckGetDisplayMode(swap_chain, mode); FAILED(hr))
                return hr;
            *mode = Adapter().display_mode;
            if (!params_.Windowed) {
                mode->Width = params_.BackBufferWidth;
                mode->Height = params_.BackBufferHeight;
                mode->Format = params_.BackBufferFormat;
                // 0 means the caller left the rate open, so the desktop's rate, already copied,
                // stays.
                if (params_.FullScreen_RefreshRateInHz)
                    mode->RefreshRate = params_.FullScreen_RefreshRateInHz;
            }
            return D3D_OK;
        });
    }

    // Does not go through Run, so it leaves no entry in the log and no rule applies to it.
    std::string BackendName() override { return Adapter().backend; }

    // --- Surfaces ----------------------------------------------------------

    HRESULT GetBackBuffer(std::uint32_t swap_chain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                          Surface** out) override {
        // Cleared outside the body, so that the pointer is null after any failure, whether it
        // comes from the checks or from a rule.
        if (out)
            *out = nullptr;
        return journal_->Run(
            MakeCall("GetBackBuffer", {swap_chain, index, type}), [&](RecordedCall&) {
                // The check covers chain, index and `out`. A valid index gets the same surface
                // each time, as the device keeps one back-buffer object whatever the count.
                const HRESULT hr =
                    CheckGetBackBuffer(swap_chain, index, params_.BackBufferCount, out);
                return FAILED(hr) ? hr : HandOut<Surface>(back_buffer_.get(), out);
            });
    }

    HRESULT GetRenderTarget(std::uint32_t index, Surface** out) override {
        if (out)
            *out = nullptr;
        return journal_->Run(MakeCall("GetRenderTarget", {index}),
                             [&](RecordedCall&) { return targets_.GetRenderTarget(index, out); });
    }

    // Records: index, 1 for a surface or 0 for none. Takes the back buffer,
    // a target surface or a render-target texture's level.
    HRESULT SetRenderTarget(std::uint32_t index, Surface* target) override {
        return journal_->Run(MakeCall("SetRenderTarget", {index, target ? 1u : 0u}),
                             [&](RecordedCall&) {
                                 // The device is passed twice because it plays two parts here,
                                 // Device and ResourceHost.
                                 const HRESULT hr = CheckSetRenderTarget(index, target, this, this);
                                 if (FAILED(hr))
                                     return hr;
                                 // The bound depth buffer is passed back in, so changing the
                                 // colour target does not unbind it.
                                 targets_.Set(target, targets_.depth());
                                 std::lock_guard<std::mutex> lock(state_mutex_);
                                 // Must follow targets_.Set, since width() and height() have to be
                                 // those of the new target.
                                 state_.FitToTarget(targets_.width(), targets_.height());
                                 return D3D_OK;
                             });
    }

    HRESULT GetDepthStencilSurface(Surface** out) override {
        if (out)
            *out = nullptr;
        return journal_->Run(MakeCall("GetDepthStencilSurface"),
                             [&](RecordedCall&) { return targets_.GetDepthStencilSurface(out); });
    }

    // Records: 1 for a surface or 0 for none.
    HRESULT SetDepthStencilSurface(Surface* surface) override {
        return journal_->Run(MakeCall("SetDepthStencilSurface", {surface ? 1u : 0u}),
                             [&](RecordedCall&) {
                                 // Stays null unless the check finds a depth buffer in `surface`;
                                 // binding null leaves the device without one.
                                 BufferSurface* depth = nullptr;
                                 const HRESULT hr = CheckSetDepthStencil(surface, this, &depth);
                                 // The colour target is passed back in unchanged, and a refused
                                 // surface leaves both bindings alone.
                                 if (SUCCEEDED(hr))
                                     targets_.Set(targets_.target(), depth);
                                 return hr;
                             });
    }

    // Records: rectangle count, flags, colour, z bits, stencil, then each
    // rectangle's x1, y1, x2, y2.
    HRESULT Clear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags,
                  D3DCOLOR color, float z, std::uint32_t stencil) override {
        // Holds five values plus four per rectangle, so two rectangles make 13. Signed edges wrap
        // when cast: -1 is logged as 4294967295. With null `rects` only the five are logged, even
        // if the count is not 0.
        std::vector<std::uint32_t> args = {rect_count, flags, color, Bits(z), stencil};
        if (rects) {
            for (std::uint32_t i = 0; i < rect_count; ++i) {
                args.insert(args.end(), {static_cast<std::uint32_t>(rects[i].x1),
                                         static_cast<std::uint32_t>(rects[i].y1),
                                         static_cast<std::uint32_t>(rects[i].x2),
                                         static_cast<std::uint32_t>(rects[i].y2)});
            }
        }
        // Uses Run rather than Record because ClearTargetLevel locks state_mutex_ itself; under
        // Record that mutex would be held already and the call would deadlock.
        return journal_->Run(MakeCall("Clear", std::move(args)), [&](RecordedCall&) {
            const HRESULT hr = CheckClear(rect_count, rects, flags, z, targets_.depth());
            // Only the colour part changes stored pixels; depth and stencil clears are checked and
            // logged.
            if (SUCCEEDED(hr) && (flags & D3DCLEAR_TARGET))
                ClearTargetLevel(rect_count, rects, color);
            return hr;
        });
    }

    // Records: 1 for a rectangle then its edges, or 0; then the colour.
    HRESULT ColorFill(Surface* surface, const RECT* rect, D3DCOLOR color) override {
        // The leading 1 or 0 tells a reader whether four edges come before the colour, so there
        // are six arguments or two.
        std::vector<std::uint32_t> args;
        if (rect) {
            args = {1, static_cast<std::uint32_t>(rect->left),
                    static_cast<std::uint32_t>(rect->top), static_cast<std::uint32_t>(rect->right),
                    static_cast<std::uint32_t>(rect->bottom)};
        } else {
            args = {0};
        }
        args.push_back(color);
        return journal_->Run(MakeCall("ColorFill", std::move(args)), [&](RecordedCall&) {
            // A stored surface has pixels and is really filled. Otherwise only the check runs;
            // `filled` receives its rectangle and is dropped, as a buffer surface has no pixels
            // here.
            if (StoredResource* stored = OwnStored(surface, this))
                return StoredColorFill(stored, rect, color);
            RECT filled{};
            return CheckBufferFill(OwnBuffer(surface, this), rect, &filled);
        });
    }

    // Records: width, height, format, pool.
    HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                        D3DPOOL pool, Surface** out) override {
        if (out)
            *out = nullptr;
        return journal_->Run(MakeCall("CreateOffscreenPlainSurface", {width, height, format, pool}),
                             [&](RecordedCall&) {
                                 // Tested before the shared creation rules, so a refused format
                                 // gives D3DERR_NOTAVAILABLE even when size or pool are wrong too.
                                 if (RecordingFormatRefused(*journal_, format))
                                     return D3DERR_NOTAVAILABLE;
                                 return CreateStoredSurface(link_, MaxEdge(), width, height, format,
                                                            pool, out);
                             });
    }

    // Records: 1 when a source rectangle is given, 1 when a point is.
    HRESULT UpdateSurface(Surface* source, const RECT* source_rect, Surface* destination,
                          const POINT* destination_point) override {
        return journal_->Run(
            MakeCall("UpdateSurface", {source_rect ? 1u : 0u, destination_point ? 1u : 0u}),
            [&](RecordedCall&) {
                // The check turns the two interfaces into the stored resources behind them; they
                // may be used only when it succeeds.
                StoredResource* from = nullptr;
                StoredResource* to = nullptr;
                const HRESULT hr = CheckStoredCopy(source, destination, this, &from, &to);
                return FAILED(hr) ? hr
                                  : StoredUpdateSurface(from, source_rect, to, destination_point);
            });
    }

    // Logs no arguments, so a test that needs to know what was copied has to look at the
    // destination's pixels.
    HRESULT UpdateTexture(BaseTexture* source, BaseTexture* destination) override {
        return journal_->Run(MakeCall("UpdateTexture"), [&](RecordedCall&) {
            StoredResource* from = nullptr;
            StoredResource* to = nullptr;
            const HRESULT hr = CheckStoredCopy(source, destination, this, &from, &to);
            return FAILED(hr) ? hr : StoredUpdateTexture(from, to);
        });
    }

    // The back buffer has no pixels here: D3DERR_NOTAVAILABLE.
    HRESULT GetRenderTargetData(Surface* source, Surface* destination) override {
        return journal_->Run(MakeCall("GetRenderTargetData"), [&](RecordedCall&) {
            BufferSurface* buffer = nullptr;
            StoredResource* from = nullptr;
            // The arguments are checked first, so a wrong call gets its own error and not the
            // answer for a target without pixels.
            const HRESULT hr =
                CheckRenderTargetData(source, destination, this, this, &buffer, &from);
            if (FAILED(hr))
                return hr;
            // The source is a BufferSurface, which covers surfaces from CreateRenderTarget as well
            // as the back buffer; it has nothing to copy.
            if (buffer)
                return D3DERR_NOTAVAILABLE;
            return StoredCopySurface(from, OwnStored(destination, this));
        });
    }

    // Records: 1 for a source rectangle then its edges, or 0; the same for
    // the destination rectangle; then the filter. The back buffer has no
    // pixels here, so only copies between stored levels change pixels.
    HRESULT StretchRect(Surface* source, const RECT* source_rect, Surface* destination,
                        const RECT* destination_rect, D3DTEXTUREFILTERTYPE filter) override {
        // Each rectangle is a 1 with four edges or a single 0, so the list can be read from the
        // front. No rectangles give 0, 0, filter; a source rectangle alone gives seven values.
        std::vector<std::uint32_t> args;
        for (const RECT* r : {source_rect, destination_rect}) {
            if (r) {
                args.insert(
                    args.end(),
                    {1u, static_cast<std::uint32_t>(r->left), static_cast<std::uint32_t>(r->top),
                     static_cast<std::uint32_t>(r->right), static_cast<std::uint32_t>(r->bottom)});
            } else {
                args.push_back(0);
            }
        }
        args.push_back(filter);
        return journal_->Run(MakeCall("StretchRect", std::move(args)), [&](RecordedCall&) {
            StretchEnds ends;
            const HRESULT hr = CheckStretchRect(source, source_rect, destination, destination_rect,
                                                filter, this, this, &ends);
            // Also returns a success: when either end is a buffer without stored pixels, a valid
            // stretch reports `hr` and changes nothing.
            if (FAILED(hr) || !ends.source_level || !ends.destination_level)
                return hr;
            return StoredStretch(ends.source_level, ends.source_rect, ends.destination_level,
                                 ends.destination_rect, filter);
        });
    }

    // The recorder keeps no pixels of the back buffer.
    HRESULT ReadBackBuffer(Image* out) override {
        // Gives an error either way; the null check only decides which one, so that a caller's
        // mistake can be told from the recorder's limit.
        return journal_->Run(MakeCall("ReadBackBuffer"), [&](RecordedCall&) {
            return out ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
        });
    }

    // --- Cursor and dialogs --------------------------------------------------

    // Records: hot spot x, y, image width, height, format (0s without image).
    HRESULT SetCursorProperties(std::uint32_t hot_spot_x, std::uint32_t hot_spot_y,
                                Surface* image) override {
        // Read before Run because the size and format are among the logged arguments. It starts
        // zeroed for the case without an image.
        D3DSURFACE_DESC desc{};
        if (image)
            image->GetDesc(&desc);
        return journal_->Run(
            MakeCall("SetCursorProperties",
                     {hot_spot_x, hot_spot_y, desc.Width, desc.Height, desc.Format}),
            [&](RecordedCall&) {
                // Passes null when there is no image, since a zeroed description would look like
                // an image of size 0.
                return CheckCursorImage(hot_spot_x, hot_spot_y, image ? &desc : nullptr);
            });
    }

    // Records: show. A failure rule leaves the cursor as it was.
    bool ShowCursor(bool show) override {
        // Returns the earlier setting, not the new one: on a new device ShowCursor(true) gives
        // false, and a second one gives true.
        const bool was = cursor_shown_;
        const HRESULT hr = journal_->Run(MakeCall("ShowCursor", {show ? 1u : 0u}),
                                         [](RecordedCall&) { return D3D_OK; });
        if (SUCCEEDED(hr))
            cursor_shown_ = show;
        return was;
    }

    // Records: enable.
    HRESULT SetDialogBoxMode(bool enable) override {
        // The mode is logged but not kept; nothing else in the device depends on it.
        return journal_->Run(MakeCall("SetDialogBoxMode", {enable ? 1u : 0u}),
                             [](RecordedCall&) { return D3D_OK; });
    }

    // Records the call; nothing is drawn here.
    HRESULT DrawOverlay(const std::function<void(std::uint32_t, std::uint32_t)>&) override {
        // The callback is not invoked, so code under test must not count on its side effects with
        // this device.
        return journal_->Run(MakeCall("DrawOverlay"), [](RecordedCall&) { return D3D_OK; });
    }

    // --- States --------------------------------------------------------------

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override {
        // Record logs the call and runs the lambda under state_mutex_. DeviceState judges the
        // value, and its verdict becomes the call's result.
        return Record("SetRenderState", {state, value},
                      [&] { return state_.SetRenderState(state, value); });
    }
    // Only the state is logged, not the value read. It is the first argument, so FailCallWith can
    // fail the reads of a single state and let the others through.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) override {
        return Record("GetRenderState", {state},
                      [&] { return state_.GetRenderState(state, value); });
    }
    HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 std::uint32_t value) override {
        // The stage comes first, so a rule made with FailCallWith selects a stage here and not a
        // state type. The sampler calls below work the same way with the sampler number.
        return Record("SetTextureStageState", {stage, type, value},
                      [&] { return state_.SetTextureStageState(stage, type, value); });
    }
    HRESULT GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 std::uint32_t* value) override {
        return Record("GetTextureStageState", {stage, type},
                      [&] { return state_.GetTextureStageState(stage, type, value); });
    }
    HRESULT SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                            std::uint32_t value) override {
        return Record("SetSamplerState", {sampler, type, value},
                      [&] { return state_.SetSamplerState(sampler, type, value); });
    }
    HRESULT GetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                            std::uint32_t* value) override {
        return Record("GetSamplerState", {sampler, type},
                      [&] { return state_.GetSamplerState(sampler, type, value); });
    }

    // Records: the type; the matrix goes into RecordedCall::matrix.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) override {
        // Built by hand because Record takes integer arguments only. A null matrix leaves the
        // logged one all zeros, while state_ still gets the null pointer and decides the result.
        RecordedCall call = MakeCall("SetTransform", {type});
        if (matrix)
            call.matrix = *matrix;
        return journal_->Run(std::move(call),
                             [&](RecordedCall&) { return state_.SetTransform(type, matrix); });
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) override {
        return Record("GetTransform", {type}, [&] { return state_.GetTransform(type, matrix); });
    }

    // Records: X, Y, Width, Height, MinZ bits, MaxZ bits.
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override {
        // A null viewport is logged without arguments and still goes to state_, which gives the
        // result. A MaxZ of 1.0 appears as 1065353216.
        std::vector<std::uint32_t> args;
        if (viewport) {
            args = {viewport->X,      viewport->Y,          viewport->Width,
                    viewport->Height, Bits(viewport->MinZ), Bits(viewport->MaxZ)};
        }
        return Record("SetViewport", std::move(args), [&] {
            // The size is that of the target bound now, not of the back buffer, so the same
            // viewport can be judged differently after SetRenderTarget.
            return state_.SetViewport(viewport, targets_.width(), targets_.height());
        });
    }
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override {
        return Record("GetViewport", {}, [&] { return state_.GetViewport(viewport); });
    }
    // Records: left, top, right, bottom (none for a null rectangle).
    HRESULT SetScissorRect(const RECT* rect) override {
        std::vector<std::uint32_t> args;
        if (rect) {
            // Negative edges wrap to large unsigned values; casting them back to 32-bit signed
            // restores them.
            args = {static_cast<std::uint32_t>(rect->left), static_cast<std::uint32_t>(rect->top),
                    static_cast<std::uint32_t>(rect->right),
                    static_cast<std::uint32_t>(rect->bottom)};
        }
        return Record("SetScissorRect", std::move(args),
                      [&] { return state_.SetScissorRect(rect); });
    }
    HRESULT GetScissorRect(RECT* rect) override {
        return Record("GetScissorRect", {}, [&] { return state_.GetScissorRect(rect); });
    }
    // The material's colours are not in the log. A test finds them through GetMaterial or in the
    // shades of a later lit draw.
    HRESULT SetMaterial(const D3DMATERIAL9* material) override {
        return Record("SetMaterial", {}, [&] { return state_.SetMaterial(material); });
    }
    HRESULT GetMaterial(D3DMATERIAL9* material) override {
        return Record("GetMaterial", {}, [&] { return state_.GetMaterial(material); });
    }
    // Records: index, then the plane's four floats as bit patterns.
    HRESULT SetClipPlane(std::uint32_t index, const float* plane) override {
        // A null plane logs the index alone, so the entry has one argument instead of five.
        std::vector<std::uint32_t> args{index};
        if (plane) {
            for (int i = 0; i < 4; ++i)
                args.push_back(std::bit_cast<std::uint32_t>(plane[i]));
        }
        return Record("SetClipPlane", std::move(args),
                      [&] { return state_.SetClipPlane(index, plane); });
    }
    // Records: index, light type.
    HRESULT SetLight(std::uint32_t index, const D3DLIGHT9* light) override {
        // The arguments are built before state_ sees the pointer, so null has to be handled here.
        // It is logged as type 0, which is no valid light type (D3DLIGHT_POINT is 1). The light's
        // other fields are not logged.
        return Record("SetLight", {index, light ? static_cast<std::uint32_t>(light->Type) : 0u},
                      [&] { return state_.SetLight(index, light); });
    }
    HRESULT GetLight(std::uint32_t index, D3DLIGHT9* light) override {
        return Record("GetLight", {index}, [&] { return state_.GetLight(index, light); });
    }
    HRESULT LightEnable(std::uint32_t index, std::int32_t enable) override {
        // Logged as given, not reduced to 0 or 1: an enable of -1 appears as 4294967295.
        return Record("LightEnable", {index, static_cast<std::uint32_t>(enable)},
                      [&] { return state_.LightEnable(index, enable); });
    }
    HRESULT GetLightEnable(std::uint32_t index, std::int32_t* enable) override {
        return Record("GetLightEnable", {index},
                      [&] { return state_.GetLightEnable(index, enable); });
    }
    // The format set here is the one the draw calls below copy into their entries and use to
    // decode vertices.
    HRESULT SetFVF(std::uint32_t fvf) override {
        return Record("SetFVF", {fvf}, [&] { return state_.SetFVF(fvf); });
    }
    HRESULT GetFVF(std::uint32_t* fvf) override {
        return Record("GetFVF", {}, [&] { return state_.GetFVF(fvf); });
    }
    // Records: sampler, 1 for a texture or 0 for none.
    HRESULT SetTexture(std::uint32_t sampler, BaseTexture* texture) override {
        return Record("SetTexture", {sampler, texture ? 1u : 0u}, [&] {
            // The binding check comes before the state changes, so a texture it rejects leaves the
            // sampler's old binding in place.
            const HRESULT hr = CheckTextureBinding(texture, this);
            return FAILED(hr) ? hr : state_.SetTexture(sampler, texture);
        });
    }

    // --- Resources -----------------------------------------------------------

    // Records: width, height, levels, usage, format, pool.
    HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          Texture** out) override {
        if (out)
            *out = nullptr;
        // Levels are logged as the caller gave them; a request of 0, for a full mip chain, stays 0
        // in the log.
        return journal_->Run(
            MakeCall("CreateTexture", {width, height, levels, usage, format, pool}),
            [&](RecordedCall&) {
                if (RecordingFormatRefused(*journal_, format))
                    return D3DERR_NOTAVAILABLE;
                return CreateStoredTexture(link_, MaxEdge(), width, height, levels, usage, format,
                                           pool, out);
            });
    }

    // Records: edge, levels, usage, format, pool.
    HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                              D3DFORMAT format, D3DPOOL pool, CubeTexture** out) override {
        if (out)
            *out = nullptr;
        return journal_->Run(MakeCall("CreateCubeTexture", {edge, levels, usage, format, pool}),
                             [&](RecordedCall&) {
                                 // The same order as in CreateTexture: the test's refused formats
                                 // come before the shared rules.
                                 if (RecordingFormatRefused(*journal_, format))
                                     return D3DERR_NOTAVAILABLE;
                                 return CreateStoredCubeTexture(link_, MaxEdge(), edge, levels,
                                                                usage, format, pool, out);
                             });
    }

    // --- Resource host -------------------------------------------------------

    Device* HostDevice() override { return this; }
    // Called by the device's resources for their own calls. The body accepts everything, so
    // refusing a lock is left to the failure rules, and the resource learns of it from the
    // returned result.
    HRESULT ResourceCall(const char* name, std::vector<std::uint32_t> args) override {
        return journal_->Run(MakeCall(name, std::move(args)), [](RecordedCall&) { return D3D_OK; });
    }
    // The device keeps no data of its own per pixel store, so there is nothing to release.
    void StoreDestroyed(PixelStore*) override {}
    HRESULT GetTexture(std::uint32_t sampler, BaseTexture** out) override {
        if (out)
            *out = nullptr;
        return Record("GetTexture", {sampler}, [&] { return state_.GetTexture(sampler, out); });
    }

    // --- Drawing -------------------------------------------------------------

    // Records: primitive type, primitive count, stride; the vertex bytes and
    // the vertex format in effect go into the call's draw fields.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitive_count,
                            const void* vertices, std::uint32_t stride) override {
        RecordedCall call = MakeCall("DrawPrimitiveUP", {type, primitive_count, stride});
        // Held until after Run, so that vertex format, shades and log entry belong to one state
        // even if another thread changes it. The body below must therefore not lock it again,
        // directly or through Record.
        std::lock_guard<std::mutex> lock(state_mutex_);
        call.fvf = state_.fvf();
        call.stride = stride;
        DrawShape shape;
        // Checked before Run because the vertices must be in the call when it is handed over.
        // `shape` tells how many vertices the primitives need.
        const HRESULT rule = CheckDraw(type, primitive_count, vertices, stride, call.fvf, &shape);
        if (SUCCEEDED(rule)) {
            const auto* bytes = static_cast<const std::uint8_t*>(vertices);
            // Two triangles of a list need 6 vertices, so a stride of 24 copies 144 bytes. The
            // copy is needed because the caller's memory need not outlive the call. A draw that
            // fails the check keeps fvf and stride but has no vertices or shades.
            call.vertices.assign(bytes, bytes + shape.vertex_count * stride);
            ShadeRecordedDraw(state_, &call);
        }
        // The verdict is already known; the body only returns it so that it is logged as the
        // result.
        return journal_->Run(std::move(call), [&](RecordedCall&) { return rule; });
    }

    // --- Vertex streams and programs: recording_streams.h -------------------

    HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                               D3DPOOL pool, VertexBuffer** out) override {
        // streams_ was given the journal when the device was made, so the stream, index and
        // program calls are forwarded without a Run here.
        return streams_.CreateVertexBuffer(length, usage, fvf, pool, out);
    }
    HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, IndexBuffer** out) override {
        return streams_.CreateIndexBuffer(length, usage, format, pool, out);
    }
    HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                            std::uint32_t stride) override {
        return streams_.SetStreamSource(stream, buffer, offset, stride);
    }
    HRESULT GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                            std::uint32_t* stride) override {
        return streams_.GetStreamSource(stream, buffer, offset, stride);
    }
    HRESULT SetIndices(IndexBuffer* buffer) override { return streams_.SetIndices(buffer); }
    HRESULT GetIndices(IndexBuffer** out) override { return streams_.GetIndices(out); }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t start_vertex,
                          std::uint32_t primitive_count) override {
        // streams_ receives state_ itself but has no access to the mutex that guards it, so the
        // lock is held here for the whole draw.
        std::lock_guard<std::mutex> lock(state_mutex_);
        return streams_.DrawPrimitive(type, start_vertex, primitive_count, state_);
    }
    // Records: type, base vertex, min index, vertex count, start index,
    // primitive count; the draw's vertices are those the indices name, in
    // index order.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t base_vertex,
                                 std::uint32_t min_index, std::uint32_t vertex_count,
                                 std::uint32_t start_index,
                                 std::uint32_t primitive_count) override {
        // Locked for the same reason as in DrawPrimitive. base_vertex is signed and is added to
        // the indices, so a negative one is possible.
        std::lock_guard<std::mutex> lock(state_mutex_);
        return streams_.DrawIndexedPrimitive(type, base_vertex, min_index, vertex_count,
                                             start_index, primitive_count, state_);
    }
    // Records: type, min index, vertex count, primitive count, index format,
    // stride; vertices as DrawIndexedPrimitive.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t min_index,
                                   std::uint32_t vertex_count, std::uint32_t primitive_count,
                                   const void* indices, D3DFORMAT index_format,
                                   const void* vertices, std::uint32_t stride) override {
        RecordedCall call =
            MakeCall("DrawIndexedPrimitiveUP",
                     {type, min_index, vertex_count, primitive_count, index_format, stride});
        std::lock_guard<std::mutex> lock(state_mutex_);
        call.fvf = state_.fvf();
        call.stride = stride;
        DrawShape shape;
        // Writes the vertices into the call already expanded: indices 0, 1, 2, 2, 1, 3 with a
        // stride of 24 give 6 vertices in 144 bytes, although only 4 differ. VertexCount() thus
        // counts indices, and each repeat gets its own shade.
        const HRESULT rule =
            CheckIndexedDrawUP(type, min_index, vertex_count, primitive_count, indices,
                               index_format, vertices, stride, call.fvf, &shape, &call.vertices);
        // Shades need the expanded vertices, so they come after the check. On failure, whatever
        // the check had written is removed, so that a rejected draw has no vertices, as in
        // DrawPrimitiveUP.
        if (SUCCEEDED(rule))
            ShadeRecordedDraw(state_, &call);
        else
            call.vertices.clear();
        return journal_->Run(std::move(call), [&](RecordedCall&) { return rule; });
    }
    HRESULT CreateProgram(const char* vertex_source, const char* pixel_source, Program** out,
                          std::string* errors) override {
        return streams_.CreateProgram(vertex_source, pixel_source, out, errors);
    }
    HRESULT SetProgram(Program* program) override { return streams_.SetProgram(program); }
    HRESULT GetProgram(Program** out) override { return streams_.GetProgram(out); }

    // --- Reset support and memory figures ------------------------------------

    // Records: width, height, format, multisample type, quality, lockable.
    HRESULT CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multisample, std::uint32_t quality,
                               bool lockable, Surface** out) override {
        // Shares its work with CreateDepthStencilSurface; the usage selects the formats that are
        // allowed, and the name keeps the two apart in the log and for failure rules.
        return CreateTargetSurface("CreateRenderTarget", D3DUSAGE_RENDERTARGET, width, height,
                                   format, multisample, quality, lockable, out);
    }
    // Records: width, height, format, multisample type, quality, discard.
    HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multisample, std::uint32_t quality,
                                      bool discard, Surface** out) override {
        return CreateTargetSurface("CreateDepthStencilSurface", D3DUSAGE_DEPTHSTENCIL, width,
                                   height, format, multisample, quality, discard, out);
    }
    // Nothing is evicted: stored pixels stay where they are and remain readable.
    HRESULT EvictManagedResources() override {
        return journal_->Run(MakeCall("EvictManagedResources"),
                             [](RecordedCall&) { return D3D_OK; });
    }
    HRESULT GetAvailableTextureMem(std::uint64_t* bytes) override {
        // Set to 0 ahead of Run, so a caller that ignores the result reads 0 and not an
        // uninitialised number. On success the default adapter gives 536870912 bytes (512 << 20).
        if (bytes)
            *bytes = 0;
        return journal_->Run(MakeCall("GetAvailableTextureMem"), [&](RecordedCall&) {
            if (!bytes)
                return D3DERR_INVALIDCALL;
            const RecordingAdapter adapter = Adapter();
            if (!adapter.reports_memory)
                return D3DERR_NOTAVAILABLE;
            *bytes = adapter.texture_memory;
            return D3D_OK;
        });
    }
    // Records: the capability bits.
    HRESULT GetAvailableVidMem(std::uint32_t caps, std::uint64_t* total,
                               std::uint64_t* free) override {
        // Each pointer is tested by itself because one may be null while the other is not; the
        // call then fails, but the valid one still reads 0.
        if (total)
            *total = 0;
        if (free)
            *free = 0;
        return journal_->Run(MakeCall("GetAvailableVidMem", {caps}), [&](RecordedCall&) {
            if (!total || !free)
                return D3DERR_INVALIDCALL;
            const RecordingAdapter adapter = Adapter();
            if (!adapter.reports_memory)
                return D3DERR_NOTAVAILABLE;
            *total = adapter.video_memory_total;
            *free = adapter.video_memory_free;
            return D3D_OK;
        });
    }

private:
    // Logs a call made up of integer arguments and runs `body` with state_mutex_ held. The mutex
    // is taken inside the body given to Run and is not recursive, so `body` must neither lock it
    // nor call Record. Adapter() uses a different mutex, the journal's.
    template <class Body>
    HRESULT Record(const char* name, std::vector<std::uint32_t> args, Body&& body) {
        return journal_->Run(MakeCall(name, std::move(args)), [&](RecordedCall&) {
            std::lock_guard<std::mutex> lock(state_mutex_);
            return body();
        });
    }

    // Copied at each call and not cached, so a device sees adapter changes made after its
    // creation. It must not be called with the journal's mutex held.
    RecordingAdapter Adapter() const {
        std::lock_guard<std::mutex> lock(journal_->mutex);
        return journal_->adapter;
    }

    // The largest edge for stored textures and surfaces. Caps without a texture width (0) count as
    // 4096, so that they do not rule out every size.
    std::uint32_t MaxEdge() const {
        const std::uint32_t edge = Adapter().caps.MaxTextureWidth;
        return edge ? edge : 4096;
    }

    // Does the work of both surface creations. `flag` is lockable for one and discard for the
    // other, and is only logged. A null `out` or a zero edge gives D3DERR_INVALIDCALL before the
    // format is looked at; a refused or unsuitable format gives D3DERR_NOTAVAILABLE.
    HRESULT CreateTargetSurface(const char* call, std::uint32_t usage, std::uint32_t width,
                                std::uint32_t height, D3DFORMAT format,
                                D3DMULTISAMPLE_TYPE multisample, std::uint32_t quality, bool flag,
                                Surface** out) {
        if (out)
            *out = nullptr;
        return journal_->Run(
            MakeCall(call, {width, height, format, multisample, quality, flag ? 1u : 0u}),
            [&](RecordedCall&) {
                if (!out || width == 0 || height == 0)
                    return D3DERR_INVALIDCALL;
                if (RecordingFormatRefused(*journal_, format) ||
                    FAILED(CheckBufferSurfaceFormat(usage, format, multisample)))
                    return D3DERR_NOTAVAILABLE;
                *out = new BufferSurface(link_, {format, D3DRTYPE_SURFACE, usage, D3DPOOL_DEFAULT,
                                                 multisample, quality, width, height});
                return D3D_OK;
            });
    }

    // A clear of a render-target texture's level fills its pixels: the
    // viewport, or each rectangle cut to it.
    void ClearTargetLevel(std::uint32_t rect_count, const D3DRECT* rects, D3DCOLOR color) {
        Surface* target = targets_.target();
        // Buffer surfaces are ruled out first, as they have no pixels to fill; level is then null
        // and the clear ends at the next test.
        StoredResource* level = OwnBuffer(target, this) ? nullptr : OwnStored(target, this);
        if (!IsRenderTargetLevel(level))
            return;
        D3DVIEWPORT9 vp{};
        {
            // Only the copy is made under the lock; the fills below can be long and do not need
            // the state.
            std::lock_guard<std::mutex> lock(state_mutex_);
            vp = state_.viewport();
        }
        // A viewport from 0, 0 to 100, 100 and a rectangle from 50, 50 to 150, 150 fill 50, 50 to
        // 100, 100. The target's size is passed along too, so that the areas fit the surface.
        for (const RECT& cut :
             ClearAreas(vp, targets_.width(), targets_.height(), rect_count, rects))
            StoredColorFill(level, &cut, color);
    }

    // Shared by the constructor and ResetEx. The parameters must already have been through
    // CompletePresentParameters, since sizes and format are used as they stand. The two buffer
    // objects are kept and only described anew, so a surface pointer taken before a reset still
    // refers to the current back buffer.
    void ApplyParameters(const D3DPRESENT_PARAMETERS& params) {
        params_ = params;
        // Comes before the binding, so that targets_ is set with surfaces that already have their
        // new size.
        DescribeBuffers(params, back_buffer_.get(), depth_.get());
        // Without an automatic depth buffer nothing is bound for depth, though depth_ itself
        // exists. Targets the application had bound are replaced.
        targets_.Set(back_buffer_.get(), params.EnableAutoDepthStencil ? depth_.get() : nullptr);
        streams_.Reset();
        std::lock_guard<std::mutex> lock(state_mutex_);
        // The first argument matters because Direct3D turns depth testing on by default only when
        // the device has an automatic depth buffer.
        state_.Reset(params.EnableAutoDepthStencil != 0, params.BackBufferWidth,
                     params.BackBufferHeight);
    }

    // Must stay declared before streams_, whose initialiser uses it; members are initialised in
    // the order they are declared.
    JournalPtr journal_;
    RecordingStreams streams_{journal_, this};
    Ref<Direct3D> parent_;
    // Shared with the surfaces and textures made here; through it they reach the device, or find
    // that it is gone.
    HostLinkPtr link_;
    // The parameters last applied, as completed; GetDisplayMode and GetBackBuffer answer from
    // them.
    D3DPRESENT_PARAMETERS params_{};
    // Guards state_. Record takes it inside the body, the draw calls before they enter Run.
    std::mutex state_mutex_;
    DeviceState state_;
    // This and depth_ are the device's own buffers and live as long as it does; what is bound at
    // the moment is in targets_ and may be something else.
    Ref<BufferSurface> back_buffer_;
    Ref<BufferSurface> depth_;
    TargetBinding targets_;
    bool in_scene_ = false;
    bool cursor_shown_ = false;
};

}  // namespace

// The class is local to this source, so devices are made through here. `params` must be completed
// already, as CreateDeviceEx does before calling.
Device* NewRecordingDevice(JournalPtr journal, Direct3D* parent,
                           const D3DPRESENT_PARAMETERS& params) {
    return new RecordingDevice(std::move(journal), parent, params);
}

}  // namespace gfx
