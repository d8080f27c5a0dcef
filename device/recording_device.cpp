// The recording device: keeps state as the OpenGL device does and records
// every call. What each call records as arguments is written beside it.

#include <algorithm>
#include <bit>
#include <cstring>

#include "device/device_state.h"
#include "device/fvf.h"
#include "device/gfx.h"
#include "device/present_rules.h"
#include "device/recording_journal.h"
#include "device/recording_streams.h"
#include "device/stored_resources.h"

namespace gfx {
namespace {

// Journal arguments are 32-bit integers, so floats are stored by bit pattern, without rounding:
// 1.0f is recorded as 0x3F800000.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// A surface with a description and no pixels. It stands for the back buffer, the automatic depth
// buffer and the surfaces made by CreateTargetSurface. Device code tells it from stored resources
// through Own, and reads desc().Usage to decide whether it can serve as a colour or a depth
// target.
class RecordingSurface final : public Surface {
public:
    RecordingSurface(Device* owner, const D3DSURFACE_DESC& desc) : owner_(owner), desc_(desc) {}

    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
    }
    HRESULT GetDevice(Device** out) override {
        if (!out)
            return D3DERR_INVALIDCALL;
        // The caller receives a counted reference and must release it, although the surface itself
        // holds the device uncounted.
        owner_->AddRef();
        *out = owner_;
        return D3D_OK;
    }
    // Back and depth buffers are never lockable.
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, std::uint32_t) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }

    const Device* owner() const { return owner_; }
    const D3DSURFACE_DESC& desc() const { return desc_; }
    // Lets a reset change the size and format in place, so pointers to the back buffer that
    // callers kept stay valid and report the new description.
    void set_desc(const D3DSURFACE_DESC& desc) { desc_ = desc; }

private:
    Device* owner_;  // not counted: the device owns its buffers
    D3DSURFACE_DESC desc_;
};

// Most calls follow one path: a public method packs its arguments into a RecordedCall, and
// journal_->Run receives it with a body that validates, updates state and gives the result.
// Arguments are packed before validation, so a rejected call still carries them. State calls go
// through Record, which adds the state lock; stream and program calls go to streams_; pixel work
// goes to the Stored functions. Colour and depth bindings change only through SetTargets.
class RecordingDevice final : public Device, public ResourceHost {
public:
    // Applies `params` as given, without the completion step that ResetEx performs, so they must
    // already be complete. The depth surface is made even when no automatic depth buffer is asked
    // for, because a later reset may turn it on.
    RecordingDevice(JournalPtr journal, Direct3D* parent, const D3DPRESENT_PARAMETERS& params)
        : journal_(std::move(journal)), parent_(parent), link_(std::make_shared<HostLink>()) {
        // Resources created by this device share the link and find their host through it, so it
        // has to be filled in before any of them is made.
        link_->host = this;
        parent_->AddRef();
        back_buffer_ = new RecordingSurface(this, {});
        depth_ = new RecordingSurface(this, {});
        ApplyParameters(params);
    }

    ~RecordingDevice() override {
        {
            // The host pointer is cleared first and under the link's lock. Resources can outlive
            // the device, and whoever reads the pointer under that lock must not find a device
            // that is being torn down.
            std::lock_guard<std::recursive_mutex> lock(link_->mutex);
            link_->host = nullptr;
        }
        // The bindings hold references of their own, which go before the device's references to
        // its two buffers. The bound target may be a texture level that the caller created.
        SetTargets(nullptr, nullptr);
        back_buffer_->Release();
        depth_->Release();
        parent_->Release();
    }

    // --- Lifecycle ---------------------------------------------------------

    HRESULT TestCooperativeLevel() override {
        // There is no lost state to report, so the body itself has nothing to check.
        return journal_->Run(MakeCall("TestCooperativeLevel"),
                             [](RecordedCall&) { return D3D_OK; });
    }

    // Records: windowed, width, height, format as given.
    HRESULT ResetEx(D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* fullscreen_mode) override {
        // Copied before the body runs, because CompletePresentParameters receives the caller's
        // structure by pointer and may fill it in; the journal is to show what the caller passed.
        // With null `params` the list stays empty.
        std::vector<std::uint32_t> args;
        if (params) {
            args = {static_cast<std::uint32_t>(params->Windowed), params->BackBufferWidth,
                    params->BackBufferHeight, params->BackBufferFormat};
        }
        return journal_->Run(MakeCall("ResetEx", std::move(args)), [&](RecordedCall&) {
            // A full-screen reset needs a display mode beside the parameters; a windowed one does
            // not.
            if (!params || (!params->Windowed && !fullscreen_mode))
                return D3DERR_INVALIDCALL;
            const RecordingAdapter a = Adapter();
            const HRESULT hr = CompletePresentParameters(
                params, a.display_mode.Format, a.display_mode.Width, a.display_mode.Height, 4096);
            // Returning here leaves the device as it was: targets, streams and states are touched
            // only by ApplyParameters.
            if (FAILED(hr))
                return hr;
            ApplyParameters(*params);
            return D3D_OK;
        });
    }

    HRESULT PresentEx(std::uint32_t flags) override {
        return journal_->Run(MakeCall("PresentEx", {flags}), [](RecordedCall&) { return D3D_OK; });
    }

    HRESULT BeginScene() override {
        return journal_->Run(MakeCall("BeginScene"), [&](RecordedCall&) {
            // Scenes do not nest. A second BeginScene fails and leaves the first scene open, so
            // one EndScene still closes it.
            if (in_scene_)
                return D3DERR_INVALIDCALL;
            in_scene_ = true;
            return D3D_OK;
        });
    }

    HRESULT EndScene() override {
        return journal_->Run(MakeCall("EndScene"), [&](RecordedCall&) {
            if (!in_scene_)
                return D3DERR_INVALIDCALL;
            in_scene_ = false;
            return D3D_OK;
        });
    }

    HRESULT GetDirect3D(Direct3D** out) override {
        return journal_->Run(MakeCall("GetDirect3D"), [&](RecordedCall&) {
            if (!out)
                return D3DERR_INVALIDCALL;
            // The reference is the caller's to release; the device keeps the one it took in its
            // constructor.
            parent_->AddRef();
            *out = parent_;
            return D3D_OK;
        });
    }

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
        return journal_->Run(MakeCall("GetDeviceCaps"), [&](RecordedCall&) {
            if (!caps)
                return D3DERR_INVALIDCALL;
            *caps = Adapter().caps;
            // Overrides whatever device type the adapter's caps carry, so callers see a hardware
            // device however the journal's adapter was set up.
            caps->DeviceType = D3DDEVTYPE_HAL;
            return D3D_OK;
        });
    }

    // In a window the display runs in the desktop's mode; in full screen in
    // the back buffer's size and format.
    HRESULT GetDisplayMode(std::uint32_t swap_chain, D3DDISPLAYMODE* mode) override {
        return journal_->Run(MakeCall("GetDisplayMode", {swap_chain}), [&](RecordedCall&) {
            if (swap_chain != 0 || !mode)
                return D3DERR_INVALIDCALL;
            *mode = Adapter().display_mode;
            if (!params_.Windowed) {
                mode->Width = params_.BackBufferWidth;
                mode->Height = params_.BackBufferHeight;
                mode->Format = params_.BackBufferFormat;
                // A rate of 0 names no rate, so the desktop's stays: full screen at 1280x720 with
                // rate 0 over a 60 Hz desktop reports 1280x720 at 60.
                if (params_.FullScreen_RefreshRateInHz)
                    mode->RefreshRate = params_.FullScreen_RefreshRateInHz;
            }
            return D3D_OK;
        });
    }

    // Read straight from the adapter without going through Run, so asking for the name leaves no
    // entry in the journal.
    std::string BackendName() override { return Adapter().backend; }

    // --- Surfaces ----------------------------------------------------------

    HRESULT GetBackBuffer(std::uint32_t swap_chain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                          Surface** out) override {
        // Cleared before the body runs, so each refusal below leaves the caller with null and not
        // with a stale pointer.
        if (out)
            *out = nullptr;
        return journal_->Run(MakeCall("GetBackBuffer", {swap_chain, index, type}),
                             [&](RecordedCall&) {
                                 // The index is held to the count in the current parameters, yet
                                 // one surface stands for all back buffers: with a count of 2,
                                 // indices 0 and 1 return the same pointer and index 2 fails.
                                 if (swap_chain != 0 || index >= params_.BackBufferCount || !out)
                                     return D3DERR_INVALIDCALL;
                                 back_buffer_->AddRef();
                                 *out = back_buffer_;
                                 return D3D_OK;
                             });
    }

    HRESULT GetRenderTarget(std::uint32_t index, Surface** out) override {
        if (out)
            *out = nullptr;
        return journal_->Run(MakeCall("GetRenderTarget", {index}), [&](RecordedCall&) {
            if (index != 0 || !out)
                return D3DERR_INVALIDCALL;
            // A missing target is reported as not found, apart from the invalid-call result that a
            // bad index or a null `out` gives.
            if (!target_)
                return D3DERR_NOTFOUND;
            target_->AddRef();
            *out = target_;
            return D3D_OK;
        });
    }

    // Records: index, 1 for a surface or 0 for none. Takes the back buffer,
    // a target surface or a render-target texture's level.
    HRESULT SetRenderTarget(std::uint32_t index, Surface* target) override {
        return journal_->Run(
            MakeCall("SetRenderTarget", {index, target ? 1u : 0u}), [&](RecordedCall&) {
                auto* surface = Own(target);
                // There are two kinds of target: a surface of this device with render-target
                // usage, or a stored texture level. A depth surface fails here, since Own
                // recognises it but its usage bit is wrong.
                const bool usable = (surface && (surface->desc().Usage & D3DUSAGE_RENDERTARGET)) ||
                                    (!surface && IsRenderTargetLevel(OwnStored(target, this)));
                if (index != 0 || !usable)
                    return D3DERR_INVALIDCALL;
                // Must come before the viewport is set, because it refreshes target_desc_. Binding
                // a 256x256 level thus gives a viewport of 0, 0, 256, 256 with depth 0 to 1,
                // whatever was set before. The depth binding is passed through unchanged.
                SetTargets(target, depth_target_);
                std::lock_guard<std::mutex> lock(state_mutex_);
                state_.set_viewport_unchecked(
                    {0, 0, target_desc_.Width, target_desc_.Height, 0.0f, 1.0f});
                return D3D_OK;
            });
    }

    HRESULT GetDepthStencilSurface(Surface** out) override {
        if (out)
            *out = nullptr;
        return journal_->Run(MakeCall("GetDepthStencilSurface"), [&](RecordedCall&) {
            if (!out)
                return D3DERR_INVALIDCALL;
            if (!depth_target_)
                return D3DERR_NOTFOUND;
            depth_target_->AddRef();
            *out = depth_target_;
            return D3D_OK;
        });
    }

    // Records: 1 for a surface or 0 for none.
    HRESULT SetDepthStencilSurface(Surface* surface) override {
        return journal_->Run(
            MakeCall("SetDepthStencilSurface", {surface ? 1u : 0u}), [&](RecordedCall&) {
                auto* own = Own(surface);
                // Null is accepted and unbinds the depth buffer, after which depth and stencil
                // clears fail. Otherwise the surface must be a RecordingSurface of this device
                // with depth usage. Unlike SetRenderTarget, this leaves the viewport alone.
                if (surface && (!own || !(own->desc().Usage & D3DUSAGE_DEPTHSTENCIL)))
                    return D3DERR_INVALIDCALL;
                SetTargets(target_, own);
                return D3D_OK;
            });
    }

    // Records: rectangle count, flags, colour, z bits, stencil, then each
    // rectangle's x1, y1, x2, y2.
    HRESULT Clear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags,
                  D3DCOLOR color, float z, std::uint32_t stencil) override {
        std::vector<std::uint32_t> args = {rect_count, flags, color, Bits(z), stencil};
        // The rectangles are read before the body has compared the count with the pointer, so this
        // test is what keeps a null array with a non-zero count from being read.
        if (rects) {
            for (std::uint32_t i = 0; i < rect_count; ++i) {
                args.insert(args.end(), {static_cast<std::uint32_t>(rects[i].x1),
                                         static_cast<std::uint32_t>(rects[i].y1),
                                         static_cast<std::uint32_t>(rects[i].x2),
                                         static_cast<std::uint32_t>(rects[i].y2)});
            }
        }
        return journal_->Run(MakeCall("Clear", std::move(args)), [&](RecordedCall&) {
            // A count and an array must come together: a count without rectangles and rectangles
            // with a count of 0 are both refused.
            if ((rect_count != 0) != (rects != nullptr))
                return D3DERR_INVALIDCALL;
            if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
                return D3DERR_INVALIDCALL;
            // This has to precede the stencil test below, which dereferences depth_target_.
            if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_target_)
                return D3DERR_INVALIDCALL;
            if ((flags & D3DCLEAR_STENCIL) && StencilBitsOf(depth_target_->desc().Format) == 0)
                return D3DERR_INVALIDCALL;
            if (z < 0.0f || z > 1.0f)
                return D3DERR_INVALIDCALL;
            // Depth and stencil clears end with validation, as no depth values are kept. A colour
            // clear goes on to the pixels only when the target has some.
            if (flags & D3DCLEAR_TARGET)
                ClearTargetLevel(rect_count, rects, color);
            return D3D_OK;
        });
    }

    // Records: 1 for a rectangle then its edges, or 0; then the colour.
    HRESULT ColorFill(Surface* surface, const RECT* rect, D3DCOLOR color) override {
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
            // Stored resources are tried first because they have pixels to fill; the call then
            // does its own rectangle checks. What follows handles the device's pixel-less
            // surfaces, where a fill is only validated.
            if (StoredResource* stored = OwnStored(surface, this))
                return StoredColorFill(stored, rect, color);
            auto* own = Own(surface);
            if (!own || !(own->desc().Usage & D3DUSAGE_RENDERTARGET))
                return D3DERR_INVALIDCALL;
            if (rect) {
                const D3DSURFACE_DESC& d = own->desc();
                // The order matters: once left and top are known to be at least 0 and no greater
                // than right and bottom, the casts to unsigned cannot wrap. On a 640-wide surface
                // a right edge of 640 passes and 641 fails. An empty rectangle is accepted.
                if (rect->left < 0 || rect->top < 0 || rect->left > rect->right ||
                    rect->top > rect->bottom || static_cast<std::uint32_t>(rect->right) > d.Width ||
                    static_cast<std::uint32_t>(rect->bottom) > d.Height)
                    return D3DERR_INVALIDCALL;
            }
            return D3D_OK;
        });
    }

    // Records: width, height, format, pool.
    HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                        D3DPOOL pool, Surface** out) override {
        if (out)
            *out = nullptr;
        return journal_->Run(MakeCall("CreateOffscreenPlainSurface", {width, height, format, pool}),
                             [&](RecordedCall&) {
                                 // A format the journal refuses is reported before size, pool or
                                 // `out` are looked at, so such a call gives D3DERR_NOTAVAILABLE
                                 // even when its other arguments are wrong.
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
                StoredResource* from = OwnStored(source, this);
                StoredResource* to = OwnStored(destination, this);
                // Both ends need stored pixels. The back buffer and the depth surface have none
                // and are not stored resources, so naming either of them is an invalid call.
                if (!from || !to)
                    return D3DERR_INVALIDCALL;
                return StoredUpdateSurface(from, source_rect, to, destination_point);
            });
    }

    HRESULT UpdateTexture(BaseTexture* source, BaseTexture* destination) override {
        return journal_->Run(MakeCall("UpdateTexture"), [&](RecordedCall&) {
            StoredResource* from = OwnStored(source, this);
            StoredResource* to = OwnStored(destination, this);
            if (!from || !to)
                return D3DERR_INVALIDCALL;
            return StoredUpdateTexture(from, to);
        });
    }

    // The back buffer has no pixels here: D3DERR_NOTAVAILABLE.
    HRESULT GetRenderTargetData(Surface* source, Surface* destination) override {
        return journal_->Run(MakeCall("GetRenderTargetData"), [&](RecordedCall&) {
            // The destination is judged first: a bad one is an invalid call even when the source
            // is the back buffer.
            StoredResource* to = OwnStored(destination, this);
            if (!to)
                return D3DERR_INVALIDCALL;
            // Own also recognises surfaces from CreateRenderTarget, so reading those back gives
            // the same result as reading the back buffer.
            if (Own(source))
                return D3DERR_NOTAVAILABLE;
            StoredResource* from = OwnStored(source, this);
            return from ? StoredCopySurface(from, to) : D3DERR_INVALIDCALL;
        });
    }

    // Records: 1 for a source rectangle then its edges, or 0; the same for
    // the destination rectangle; then the filter. The back buffer has no
    // pixels here, so only copies between stored levels change pixels.
    HRESULT StretchRect(Surface* source, const RECT* source_rect, Surface* destination,
                        const RECT* destination_rect, D3DTEXTUREFILTERTYPE filter) override {
        std::vector<std::uint32_t> args;
        // Each rectangle takes one entry or five, so positions in the list vary. No source
        // rectangle and a destination of 0, 0, 64, 64 record 0, 1, 0, 0, 64, 64 and then the
        // filter.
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
            RecordingSurface* own_source = Own(source);
            RecordingSurface* own_destination = Own(destination);
            StoredResource* from = own_source ? nullptr : OwnStored(source, this);
            StoredResource* to = own_destination ? nullptr : OwnStored(destination, this);
            // A source may be a render target or a plain surface in the default pool; an ordinary
            // texture level is refused. The destination test is narrower and takes render targets
            // only.
            const bool source_ok =
                (own_source && (own_source->desc().Usage & D3DUSAGE_RENDERTARGET)) ||
                (from && from->Store()->pool() == D3DPOOL_DEFAULT &&
                 (IsRenderTargetLevel(from) || from->Store()->type() == D3DRTYPE_SURFACE));
            const bool destination_ok =
                (own_destination && (own_destination->desc().Usage & D3DUSAGE_RENDERTARGET)) ||
                IsRenderTargetLevel(to);
            if (!source_ok || !destination_ok)
                return D3DERR_INVALIDCALL;
            D3DSURFACE_DESC a{};
            D3DSURFACE_DESC b{};
            // Reached only when both ends were recognised above, so both pointers can be used
            // here.
            source->GetDesc(&a);
            destination->GetDesc(&b);
            // Stored ends are compared by store and level, not by pointer, so the same level is
            // recognised even through two different surface objects. CheckStretch needs this to
            // judge copies within one surface.
            const bool same = (own_source && own_source == own_destination) ||
                              (from && to && from->Store() == to->Store() &&
                               from->StoreLevel() == to->StoreLevel());
            RECT s{};
            RECT t{};
            const HRESULT hr =
                CheckStretch(a, source_rect, b, destination_rect, same, filter, &s, &t);
            // When either end has no pixels, a copy that passed the checks returns its success
            // here and changes nothing. Otherwise `s` and `t`, filled by CheckStretch, are the
            // rectangles to copy.
            if (FAILED(hr) || !from || !to)
                return hr;
            return StoredStretch(from, s, to, t, filter);
        });
    }

    // The recorder keeps no pixels of the back buffer.
    HRESULT ReadBackBuffer(Image* out) override {
        return journal_->Run(MakeCall("ReadBackBuffer"), [&](RecordedCall&) {
            // `out` is not written in either case; only the error tells a null pointer from a
            // request that cannot be met.
            return out ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
        });
    }

    // --- States --------------------------------------------------------------

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override {
        // The same pattern serves the state calls below: Record journals the arguments and takes
        // the lock, and DeviceState decides whether the values are valid. Its result goes back to
        // the caller unchanged. Getters record what was asked for, not the value returned.
        return Record("SetRenderState", {state, value},
                      [&] { return state_.SetRenderState(state, value); });
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) override {
        return Record("GetRenderState", {state},
                      [&] { return state_.GetRenderState(state, value); });
    }
    HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 std::uint32_t value) override {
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
        // Built by hand because Record takes only a name and 32-bit arguments, while the matrix
        // travels in its own field. With a null matrix that field is left as MakeCall made it.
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
        std::vector<std::uint32_t> args;
        if (viewport) {
            args = {viewport->X,      viewport->Y,          viewport->Width,
                    viewport->Height, Bits(viewport->MinZ), Bits(viewport->MaxZ)};
        }
        return Record("SetViewport", std::move(args), [&] {
            // The bounds are those of the bound target, not of the back buffer: while a 256x256
            // level is bound, a viewport meant for a 640x480 back buffer is measured against
            // 256x256.
            return state_.SetViewport(viewport, target_desc_.Width, target_desc_.Height);
        });
    }
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override {
        return Record("GetViewport", {}, [&] { return state_.GetViewport(viewport); });
    }
    HRESULT SetMaterial(const D3DMATERIAL9* material) override {
        return Record("SetMaterial", {}, [&] { return state_.SetMaterial(material); });
    }
    HRESULT GetMaterial(D3DMATERIAL9* material) override {
        return Record("GetMaterial", {}, [&] { return state_.GetMaterial(material); });
    }
    // Records: index, light type.
    HRESULT SetLight(std::uint32_t index, const D3DLIGHT9* light) override {
        // A null light is recorded as type 0 and still handed to DeviceState, which gives the
        // verdict.
        return Record("SetLight", {index, light ? static_cast<std::uint32_t>(light->Type) : 0u},
                      [&] { return state_.SetLight(index, light); });
    }
    HRESULT GetLight(std::uint32_t index, D3DLIGHT9* light) override {
        return Record("GetLight", {index}, [&] { return state_.GetLight(index, light); });
    }
    HRESULT LightEnable(std::uint32_t index, std::int32_t enable) override {
        // The value is recorded as passed and not reduced to 0 or 1, so an enable of -1 appears as
        // 0xFFFFFFFF.
        return Record("LightEnable", {index, static_cast<std::uint32_t>(enable)},
                      [&] { return state_.LightEnable(index, enable); });
    }
    HRESULT GetLightEnable(std::uint32_t index, std::int32_t* enable) override {
        return Record("GetLightEnable", {index},
                      [&] { return state_.GetLightEnable(index, enable); });
    }
    HRESULT SetFVF(std::uint32_t fvf) override {
        return Record("SetFVF", {fvf}, [&] { return state_.SetFVF(fvf); });
    }
    HRESULT GetFVF(std::uint32_t* fvf) override {
        return Record("GetFVF", {}, [&] { return state_.GetFVF(fvf); });
    }
    // Records: sampler, 1 for a texture or 0 for none.
    HRESULT SetTexture(std::uint32_t sampler, BaseTexture* texture) override {
        return Record("SetTexture", {sampler, texture ? 1u : 0u}, [&] {
            if (texture) {
                StoredResource* own = OwnStored(texture, this);
                // Pools are numbered default 0, managed 1, system memory 2 and scratch 3, so this
                // refuses textures in the last two. A null texture skips the check, which is how a
                // sampler is emptied.
                if (!own || own->Store()->pool() > D3DPOOL_MANAGED)
                    return D3DERR_INVALIDCALL;
            }
            return state_.SetTexture(sampler, texture);
        });
    }

    // --- Resources -----------------------------------------------------------

    // Records: width, height, levels, usage, format, pool.
    HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          Texture** out) override {
        if (out)
            *out = nullptr;
        return journal_->Run(
            MakeCall("CreateTexture", {width, height, levels, usage, format, pool}),
            [&](RecordedCall&) {
                // The refusal comes before any argument check, as for plain surfaces. After it,
                // CreateStoredTexture receives the link, so the texture can reach this device, and
                // the edge limit from the adapter's caps.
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
                                 if (RecordingFormatRefused(*journal_, format))
                                     return D3DERR_NOTAVAILABLE;
                                 return CreateStoredCubeTexture(link_, MaxEdge(), edge, levels,
                                                                usage, format, pool, out);
                             });
    }

    // --- Resource host -------------------------------------------------------

    Device* HostDevice() override { return this; }
    // Lets resources put their own calls into the device's journal, in order with the device's
    // calls. The body adds no check, so a resource validates by itself.
    HRESULT ResourceCall(const char* name, std::vector<std::uint32_t> args) override {
        return journal_->Run(MakeCall(name, std::move(args)), [](RecordedCall&) { return D3D_OK; });
    }
    // The device keeps no list of its stores, so there is nothing to update when one goes away.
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
        // The format and stride are noted even for a call that will be refused, so its journal
        // entry shows what was in effect.
        call.fvf = state_.fvf();
        call.stride = stride;
        const FvfLayout layout = DecodeFvf(call.fvf);
        const std::uint64_t count = VertexCountOf(type, primitive_count);
        // The layout must be valid and hold a position, and the stride may exceed the layout's
        // size but not fall below it. The data is limited to 2^28 bytes, which is 256 MiB.
        const bool valid = vertices && count > 0 && layout.valid && layout.position_floats > 0 &&
                           stride >= layout.size && count * stride <= (std::uint64_t{1} << 28);
        if (valid) {
            const auto* bytes = static_cast<const std::uint8_t*>(vertices);
            // Copied now, as the bytes belong to the caller and need not outlive the call. Padding
            // inside the stride is kept: two triangles of a list at stride 20 are 6 vertices and
            // 120 bytes. A refused call copies nothing, so bad counts or pointers are never read
            // through.
            call.vertices.assign(bytes, bytes + count * stride);
        }
        return journal_->Run(std::move(call),
                             [&](RecordedCall&) { return valid ? D3D_OK : D3DERR_INVALIDCALL; });
    }

    // --- Vertex streams and programs: recording_streams.h -------------------

    HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                               D3DPOOL pool, VertexBuffer** out) override {
        // From here on the stream and program calls are passed on as they are. RecordingStreams
        // was given the journal and this device when it was built, and no second entry is made
        // here.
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
        std::uint32_t fvf = 0;
        {
            // The format lives in the device's state, not in the streams, so it is copied out
            // under the lock. The lock is released before the draw goes on, so state_mutex_ is not
            // held while RecordingStreams works.
            std::lock_guard<std::mutex> lock(state_mutex_);
            fvf = state_.fvf();
        }
        return streams_.DrawPrimitive(type, start_vertex, primitive_count, fvf);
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
        // Colour and depth surfaces share one helper and differ in the recorded name, the usage
        // bit and the meaning of the last flag. The usage bit later decides which of the two Set
        // calls accepts the surface.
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
    HRESULT EvictManagedResources() override {
        return journal_->Run(MakeCall("EvictManagedResources"),
                             [](RecordedCall&) { return D3D_OK; });
    }
    HRESULT GetAvailableTextureMem(std::uint64_t* bytes) override {
        // Zeroed first, so a caller that ignores the result reads 0 and not an uninitialised
        // value.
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
        if (total)
            *total = 0;
        if (free)
            *free = 0;
        return journal_->Run(MakeCall("GetAvailableVidMem", {caps}), [&](RecordedCall&) {
            if (!total || !free)
                return D3DERR_INVALIDCALL;
            // One copy of the adapter serves both figures, so total and free belong together even
            // if another thread changes the adapter between the two writes.
            const RecordingAdapter adapter = Adapter();
            if (!adapter.reports_memory)
                return D3DERR_NOTAVAILABLE;
            *total = adapter.video_memory_total;
            *free = adapter.video_memory_free;
            return D3D_OK;
        });
    }

private:
    // Runs `body` inside journal_->Run with state_mutex_ held. The mutex is not recursive, so a
    // body must neither lock it again nor call Record. Methods that take the lock themselves, such
    // as SetRenderTarget and Clear, use Run directly for that reason.
    template <class Body>
    HRESULT Record(const char* name, std::vector<std::uint32_t> args, Body&& body) {
        return journal_->Run(MakeCall(name, std::move(args)), [&](RecordedCall&) {
            std::lock_guard<std::mutex> lock(state_mutex_);
            return body();
        });
    }

    // Returns a copy, so callers can read it without a lock. Bodies given to Run call this, so Run
    // must not be holding journal_->mutex while it executes them; the mutex is not recursive.
    RecordingAdapter Adapter() const {
        std::lock_guard<std::mutex> lock(journal_->mutex);
        return journal_->adapter;
    }

    // The largest texture edge, taken from the adapter's caps. Caps left at 0 would refuse every
    // texture, so 0 falls back to 4096.
    std::uint32_t MaxEdge() const {
        const std::uint32_t edge = Adapter().caps.MaxTextureWidth;
        return edge ? edge : 4096;
    }

    // Null for a null pointer, for a surface of another class such as a texture level, and for a
    // surface of another device. Callers therefore test the one result before using desc().
    RecordingSurface* Own(Surface* surface) const {
        auto* own = dynamic_cast<RecordingSurface*>(surface);
        return own && own->owner() == static_cast<const Device*>(this) ? own : nullptr;
    }

    HRESULT CreateTargetSurface(const char* call, std::uint32_t usage, std::uint32_t width,
                                std::uint32_t height, D3DFORMAT format,
                                D3DMULTISAMPLE_TYPE multisample, std::uint32_t quality, bool flag,
                                Surface** out) {
        if (out)
            *out = nullptr;
        return journal_->Run(
            MakeCall(call, {width, height, format, multisample, quality, flag ? 1u : 0u}),
            [&](RecordedCall&) {
                // Arguments are checked before the format here, so a zero size is an invalid call
                // even with a refused format. `flag` is recorded and goes no further.
                if (!out || width == 0 || height == 0)
                    return D3DERR_INVALIDCALL;
                if (RecordingFormatRefused(*journal_, format))
                    return D3DERR_NOTAVAILABLE;
                *out = new RecordingSurface(this, {format, D3DRTYPE_SURFACE, usage, D3DPOOL_DEFAULT,
                                                   multisample, quality, width, height});
                return D3D_OK;
            });
    }

    // `target` is a surface of ours or a render-target texture's level.
    void SetTargets(Surface* target, RecordingSurface* depth) {
        // New references are taken before old ones are dropped. SetDepthStencilSurface passes
        // target_ back in, and releasing first could destroy a surface whose last reference was
        // this binding.
        if (target)
            target->AddRef();
        if (depth)
            depth->AddRef();
        if (target_)
            target_->Release();
        if (depth_target_)
            depth_target_->Release();
        target_ = target;
        // The description is copied at binding time for the viewport and clear code. Without a
        // target it stays all zero.
        target_desc_ = {};
        if (target_)
            target_->GetDesc(&target_desc_);
        depth_target_ = depth;
    }

    // A clear of a render-target texture's level fills its pixels: the
    // viewport, or each rectangle cut to it.
    void ClearTargetLevel(std::uint32_t rect_count, const D3DRECT* rects, D3DCOLOR color) {
        // Surfaces recognised by Own have no pixels, so a clear of the back buffer ends here after
        // its validation.
        StoredResource* level = Own(target_) ? nullptr : OwnStored(target_, this);
        if (!IsRenderTargetLevel(level))
            return;
        D3DVIEWPORT9 vp{};
        {
            // Locks by itself, so this must not be called from a Record body. The viewport is
            // copied and the lock is released before pixels are written.
            std::lock_guard<std::mutex> lock(state_mutex_);
            vp = state_.viewport();
        }
        // Worked in 64 bits because viewport fields are unsigned and rectangle edges signed: X
        // plus Width cannot wrap, and a negative edge compares as negative.
        const std::int64_t vl = vp.X, vt = vp.Y;
        const std::int64_t vr = vl + vp.Width, vb = vt + vp.Height;
        // Without rectangles the loop runs once, for the whole viewport.
        const std::uint32_t count = rects ? rect_count : 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::int64_t l = vl, t = vt, r = vr, b = vb;
            if (rects) {
                // The larger of the left and top edges and the smaller of the right and bottom
                // edges give the overlap. With a viewport of 0, 0, 256, 256, a rectangle of -10,
                // 20, 100, 300 becomes 0, 20, 100, 256.
                l = std::max<std::int64_t>(l, rects[i].x1);
                t = std::max<std::int64_t>(t, rects[i].y1);
                r = std::min<std::int64_t>(r, rects[i].x2);
                b = std::min<std::int64_t>(b, rects[i].y2);
            }
            // The result is held to the surface as well, so the fill stays in range even if the
            // viewport reaches beyond the target.
            r = std::min<std::int64_t>(r, target_desc_.Width);
            b = std::min<std::int64_t>(b, target_desc_.Height);
            // A rectangle wholly outside is skipped and the remaining ones are still filled.
            if (r <= l || b <= t)
                continue;
            const RECT cut = {static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
                              static_cast<std::int32_t>(r), static_cast<std::int32_t>(b)};
            StoredColorFill(level, &cut, color);
        }
    }

    // Puts the device into its starting state for `params`; the constructor and ResetEx share it.
    // It must run after both buffers exist.
    void ApplyParameters(const D3DPRESENT_PARAMETERS& params) {
        params_ = params;
        // Both descriptions are set before SetTargets, which copies the target's description into
        // target_desc_. In the other order, viewports would be checked against the old size.
        back_buffer_->set_desc({params.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                                D3DPOOL_DEFAULT, params.MultiSampleType, params.MultiSampleQuality,
                                params.BackBufferWidth, params.BackBufferHeight});
        depth_->set_desc({params.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL,
                          D3DPOOL_DEFAULT, params.MultiSampleType, params.MultiSampleQuality,
                          params.BackBufferWidth, params.BackBufferHeight});
        // A reset always returns to the back buffer, and to the automatic depth buffer or none,
        // dropping targets the caller had bound.
        SetTargets(back_buffer_, params.EnableAutoDepthStencil ? depth_ : nullptr);
        streams_.Reset();
        std::lock_guard<std::mutex> lock(state_mutex_);
        state_.Reset(params.EnableAutoDepthStencil != 0, params.BackBufferWidth,
                     params.BackBufferHeight);
    }

    JournalPtr journal_;
    // Initialised from journal_, so it must stay declared after it: members are built in order of
    // declaration.
    RecordingStreams streams_{journal_, this};
    Direct3D* parent_;
    HostLinkPtr link_;
    D3DPRESENT_PARAMETERS params_{};
    // Held by Record around its bodies, and taken directly where a method needs the state for only
    // part of its work.
    std::mutex state_mutex_;
    DeviceState state_;
    // The device's own reference to this surface and to depth_ lasts from the constructor to the
    // destructor, apart from any reference a binding adds.
    RecordingSurface* back_buffer_ = nullptr;
    RecordingSurface* depth_ = nullptr;
    Surface* target_ = nullptr;  // holds a reference
    // A copy made when target_ was bound, not a live view, so changing a bound surface's
    // description requires another SetTargets.
    D3DSURFACE_DESC target_desc_{};
    // Counted like target_. It may be the automatic buffer, a caller's depth surface, or null when
    // there is none.
    RecordingSurface* depth_target_ = nullptr;
    bool in_scene_ = false;
};

}  // namespace

// `params` reach the constructor unchecked, so the caller completes them first; a width left at 0
// would give a back buffer 0 pixels wide. The new device takes its own reference to `parent`.
Device* NewRecordingDevice(JournalPtr journal, Direct3D* parent,
                           const D3DPRESENT_PARAMETERS& params) {
    return new RecordingDevice(std::move(journal), parent, params);
}

}  // namespace gfx
