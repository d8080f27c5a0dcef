/*
 * Answers the Direct3D entry points and the adapter queries from a description of an adapter, and
 * logs them in a journal that also holds the failure rules. RecordingBackend creates the journal
 * and shares it with the Direct3D object, which passes it on to its devices, so rules set on the
 * backend reach them all. A query packs its arguments with MakeCall and gives Run a body that
 * works out the answer. Those bodies lock the journal's non-recursive mutex themselves, so they
 * must run with it free. ShadeRecordedDraw stands apart: it computes lighting and fog for vertices
 * already captured in a call.
 */
#include "device/gfx/recording.h"

#include <algorithm>
#include <cstring>

#include "device/gfx/call_rules.h"
#include "device/gfx/device_state.h"
#include "device/gfx/fixed_function_lighting.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/gfx/recording_journal.h"
#include "device/gfx/stored_resources.h"

namespace gfx {

// Puts ", " between items but none before the first: args 137 and 1 give SetRenderState(137, 1),
// and a label "tint" with the argument 3 gives Name("tint", 3). Result, matrix, vertices and
// shades do not appear, so calls that differ only in those have equal texts.
std::string RecordedCall::Text() const {
    std::string text = name + "(";
    if (!label.empty())
        text += "\"" + label + "\"";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i || !label.empty())
            text += ", ";
        text += std::to_string(args[i]);
    }
    return text + ")";
}

// Counts whole vertices: 144 bytes at a stride of 24 are 6, and a remainder shorter than a stride
// is dropped. Calls that are not draws keep a stride of 0 and give 0 instead of dividing by it.
std::uint32_t RecordedCall::VertexCount() const {
    return stride == 0 ? 0 : static_cast<std::uint32_t>(vertices.size() / stride);
}

// The layout is decoded anew from fvf at each call. Only a pointer and a stride go to ReadVertex,
// not the size of the bytes, so the caller has to keep the index in range.
VertexFields RecordedCall::Vertex(std::uint32_t index) const {
    return ReadVertex(vertices.data(), stride, DecodeFvf(fvf), index);
}

// Reads the vertices from the call and the rest from `state`, so fvf, stride and vertices must be
// set first and the state must still be the draw's own. Earlier shades are dropped at once; an
// invalid format or a stride of 0 therefore leaves the list empty.
void ShadeRecordedDraw(const DeviceState& state, RecordedCall* call) {
    call->shades.clear();
    const FvfLayout layout = DecodeFvf(call->fvf);
    if (!layout.valid || call->stride == 0)
        return;
    // Pretransformed vertices skip the transform and lighting stage, so they get neither lighting
    // nor vertex fog, whatever the render states say.
    const bool lighting = !layout.pretransformed && state.render_state(D3DRS_LIGHTING) != 0;
    const bool fog_enabled = state.render_state(D3DRS_FOGENABLE) != 0;
    const std::uint32_t table = state.render_state(D3DRS_FOGTABLEMODE);
    const std::uint32_t vertex_mode = state.render_state(D3DRS_FOGVERTEXMODE);
    // Table fog wins over vertex fog, so the vertex mode counts only when the table mode is
    // D3DFOG_NONE (0) or above D3DFOG_LINEAR (3). Table mode 3 with vertex mode 3 gives no vertex
    // fog; table mode 0 with vertex mode 3 does.
    const bool vertex_fog = fog_enabled && !layout.pretransformed &&
                            (table == D3DFOG_NONE || table > D3DFOG_LINEAR) &&
                            vertex_mode >= D3DFOG_EXP && vertex_mode <= D3DFOG_LINEAR;
    // Copies with memcpy because the caller's stride can leave a float at an unaligned address.
    // The index is widened before the multiplication so that the byte offset is not computed in 32
    // bits.
    auto read_floats = [&](std::uint32_t index, int offset, float* out, int n) {
        std::memcpy(out, call->vertices.data() + std::size_t{index} * call->stride + offset,
                    sizeof(float) * static_cast<std::size_t>(n));
    };
    auto read_color = [&](std::uint32_t index, int offset) {
        D3DCOLOR c = 0;
        std::memcpy(&c, call->vertices.data() + std::size_t{index} * call->stride + offset,
                    sizeof c);
        return c;
    };
    const std::uint32_t count = call->VertexCount();
    call->shades.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        VertexShade& shade = call->shades[i];
        LightingVertex v;
        // The position is at offset 0 and is read even without lighting, since the fog distance
        // needs it too.
        read_floats(i, 0, &v.position.x, 3);
        if (lighting) {
            // A negative offset in the layout means the format lacks the component. The flag
            // passes that on, so LightVertex can tell a missing normal or colour from one that is
            // zero.
            v.has_normal = layout.normal >= 0;
            if (v.has_normal)
                read_floats(i, layout.normal, &v.normal.x, 3);
            v.has_diffuse = layout.diffuse >= 0;
            if (v.has_diffuse)
                v.diffuse = read_color(i, layout.diffuse);
            v.has_specular = layout.specular >= 0;
            if (v.has_specular)
                v.specular = read_color(i, layout.specular);
            const LitColors lit = LightVertex(state, v);
            // Without lighting the shade's colours stay zero, so a reader has to look at `lit`
            // before using them.
            shade.lit = true;
            shade.diffuse = lit.diffuse;
            shade.specular = lit.specular;
        }
        if (vertex_fog) {
            shade.fog = FogFactor(vertex_mode, state.render_state_float(D3DRS_FOGSTART),
                                  state.render_state_float(D3DRS_FOGEND),
                                  state.render_state_float(D3DRS_FOGDENSITY),
                                  VertexFogDistance(state, v.position));
        }
    }
}

// The capabilities of the OpenGL back end on a 4096-texel adapter without
// anisotropic filtering.
RecordingAdapter::RecordingAdapter()
    : caps(DeviceCapsFor(AdapterLimits{})), identifier{}, display_mode{} {
    std::strcpy(identifier.Driver, "recording.drv");
    std::strcpy(identifier.Description, "Recording Adapter");
    std::strcpy(identifier.DeviceName, "DISPLAY1");
    // Four 16-bit parts, highest first, form version 1.2.3.4. The upper two need the 64-bit casts
    // because an int cannot be shifted by 32 or 48.
    identifier.DriverVersion = (std::int64_t{1} << 48) | (std::int64_t{2} << 32) | (3 << 16) | 4;
    // Width, height, refresh rate and format, in that order. The size also serves as the window
    // size when a windowed device leaves its own at 0.
    display_mode = {1280, 720, 60, D3DFMT_X8R8G8B8};
}

// Sets the name and arguments only; a caller that records a matrix or vertices adds them to the
// returned call before passing it to Run.
RecordedCall MakeCall(std::string name, std::vector<std::uint32_t> args) {
    RecordedCall call;
    call.name = std::move(name);
    call.args = std::move(args);
    return call;
}

// Returns the result of the first rule due for this call, or D3D_OK. Asking uses up the counters,
// so it may happen only once per call. With skip 2 and count 1, calls one and two bring skip to 0,
// the third fails and brings count to 0, and the fourth passes.
HRESULT RecordingBackend::Journal::Planned(const RecordedCall& call) {
    std::lock_guard<std::mutex> lock(mutex);
    for (Rule& rule : rules) {
        if (rule.name != call.name || rule.count == 0)
            continue;
        // A rule bound to a first argument passes over calls with another one, and calls with no
        // arguments, without touching its counters.
        if (rule.first_argument && (call.args.empty() || call.args.front() != *rule.first_argument))
            continue;
        // A skipped call goes on to the later rules and counts against their skips as well. Once a
        // rule returns its result, the rules after it do not see the call.
        if (rule.skip > 0) {
            --rule.skip;
            continue;
        }
        // A negative count is left as it is, so such a rule does not run out. One that reaches 0
        // stays in the list but no longer matches.
        if (rule.count > 0)
            --rule.count;
        return rule.result;
    }
    return D3D_OK;
}

// Takes the journal's mutex, so it must not be called with that mutex held. An empty list refuses
// nothing.
bool RecordingFormatRefused(RecordingBackend::Journal& journal, D3DFORMAT format) {
    std::lock_guard<std::mutex> lock(journal.mutex);
    const auto& refused = journal.adapter.refused_formats;
    return std::find(refused.begin(), refused.end(), format) != refused.end();
}

namespace {

// Its share of the journal keeps the log, rules and adapter alive after the RecordingBackend is
// gone. Arguments are checked inside the bodies given to Run, so that a bad call is logged with
// its error.
class RecordingDirect3D final : public Direct3D {
public:
    explicit RecordingDirect3D(JournalPtr journal) : journal_(std::move(journal)) {}

    // The count is 1 whatever result Run gives, so a failure rule cannot change the answer.
    std::uint32_t GetAdapterCount() override {
        journal_->Run(MakeCall("GetAdapterCount"), [](RecordedCall&) { return D3D_OK; });
        return 1;
    }

    HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                 D3DADAPTER_IDENTIFIER9* identifier) override {
        return journal_->Run(MakeCall("GetAdapterIdentifier", {adapter, flags}),
                             [&](RecordedCall&) {
                                 if (adapter != 0 || !identifier)
                                     return D3DERR_INVALIDCALL;
                                 *identifier = Adapter().identifier;
                                 return D3D_OK;
                             });
    }

    HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* mode) override {
        return journal_->Run(MakeCall("GetAdapterDisplayMode", {adapter}), [&](RecordedCall&) {
            if (adapter != 0 || !mode)
                return D3DERR_INVALIDCALL;
            *mode = Adapter().display_mode;
            return D3D_OK;
        });
    }

    HRESULT CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display_format,
                            D3DFORMAT back_buffer_format, bool windowed) override {
        return journal_->Run(
            MakeCall("CheckDeviceType",
                     {adapter, type, display_format, back_buffer_format, windowed ? 1u : 0u}),
            [&](RecordedCall&) {
                if (adapter != 0)
                    return D3DERR_INVALIDCALL;
                if (type != D3DDEVTYPE_HAL)
                    return D3DERR_NOTAVAILABLE;
                const RecordingAdapter a = Adapter();
                // The switch affects this one full-screen format; other formats, and windowed
                // checks, go straight on to the shared rule.
                if (!windowed && display_format == D3DFMT_X8R8G8B8 && !a.fullscreen_x8r8g8b8)
                    return D3DERR_NOTAVAILABLE;
                return CheckDeviceTypeRule(a.display_mode.Format, display_format,
                                           back_buffer_format, windowed);
            });
    }

    // Records: adapter, type, adapter format, usage, resource type, format.
    HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                              std::uint32_t usage, D3DRESOURCETYPE resource_type,
                              D3DFORMAT format) override {
        return journal_->Run(MakeCall("CheckDeviceFormat", {adapter, type, adapter_format, usage,
                                                            resource_type, format}),
                             [&](RecordedCall&) {
                                 if (adapter != 0)
                                     return D3DERR_INVALIDCALL;
                                 if (type != D3DDEVTYPE_HAL)
                                     return D3DERR_NOTAVAILABLE;
                                 // The test's refusals come before the shared rule, so they hold
                                 // even for a format the rule would accept.
                                 if (RecordingFormatRefused(*journal_, format))
                                     return D3DERR_NOTAVAILABLE;
                                 return CheckFormatRule(usage, resource_type, format);
                             });
    }

    // Records: adapter, type, adapter format, target format, depth format.
    HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                   D3DFORMAT target_format, D3DFORMAT depth_format) override {
        return journal_->Run(
            MakeCall("CheckDepthStencilMatch",
                     {adapter, type, adapter_format, target_format, depth_format}),
            [&](RecordedCall&) {
                if (adapter != 0)
                    return D3DERR_INVALIDCALL;
                if (type != D3DDEVTYPE_HAL || RecordingFormatRefused(*journal_, depth_format))
                    return D3DERR_NOTAVAILABLE;
                return CheckDepthStencilMatchRule(target_format, depth_format);
            });
    }
    // Records: adapter, type, format, windowed, multisample type.
    HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format,
                                       bool windowed, D3DMULTISAMPLE_TYPE multisample,
                                       std::uint32_t* quality_levels) override {
        // Cleared before Run, so the caller finds 0 rather than an old value however the call
        // fails.
        if (quality_levels)
            *quality_levels = 0;
        return journal_->Run(
            MakeCall("CheckDeviceMultiSampleType",
                     {adapter, type, format, windowed ? 1u : 0u, multisample}),
            [&](RecordedCall&) {
                if (adapter != 0)
                    return D3DERR_INVALIDCALL;
                if (type != D3DDEVTYPE_HAL || RecordingFormatRefused(*journal_, format))
                    return D3DERR_NOTAVAILABLE;
                return CheckMultiSampleRule(format, multisample, quality_levels);
            });
    }

    HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        return journal_->Run(MakeCall("GetDeviceCaps", {adapter, type}), [&](RecordedCall&) {
            if (adapter != 0 || !caps)
                return D3DERR_INVALIDCALL;
            if (type != D3DDEVTYPE_HAL)
                return D3DERR_NOTAVAILABLE;
            *caps = Adapter().caps;
            // Written after the copy, so these two fields match the question even if a test
            // changed them in the adapter's caps.
            caps->DeviceType = type;
            caps->AdapterOrdinal = adapter;
            return D3D_OK;
        });
    }

    HRESULT CreateDeviceEx(std::uint32_t adapter, D3DDEVTYPE type, void*,
                           std::uint32_t behavior_flags, D3DPRESENT_PARAMETERS* params,
                           D3DDISPLAYMODEEX* fullscreen_mode, Device** out) override {
        // Arguments: adapter, type, flags, then the full-screen mode (width,
        // height, refresh rate, format) or nothing in a window.
        std::vector<std::uint32_t> args = {adapter, type, behavior_flags};
        // With a full-screen mode the call has seven arguments, without one three, so the number
        // alone tells the two apart.
        if (fullscreen_mode) {
            args.insert(args.end(), {fullscreen_mode->Width, fullscreen_mode->Height,
                                     fullscreen_mode->RefreshRate, fullscreen_mode->Format});
        }
        if (out)
            *out = nullptr;
        return journal_->Run(MakeCall("CreateDeviceEx", std::move(args)), [&](RecordedCall&) {
            if (adapter != 0 || !out || !params)
                return D3DERR_INVALIDCALL;
            if (type != D3DDEVTYPE_HAL)
                return D3DERR_NOTAVAILABLE;
            const RecordingAdapter a = Adapter();
            const HRESULT flags_ok = CheckBehaviorFlags(behavior_flags, a.caps);
            if (FAILED(flags_ok))
                return flags_ok;
            // Full screen needs a mode, but its values are only logged; the size and format used
            // come from `params`.
            if (!params->Windowed && !fullscreen_mode)
                return D3DERR_INVALIDCALL;
            // Works on the caller's structure, which therefore holds the completed values
            // afterwards. The display size stands in for a window's: a windowed 0 x 0 becomes 1280
            // x 720 with the default adapter. A texture limit of 0 in the caps counts as 4096.
            const HRESULT hr = CompletePresentParameters(
                params, a.display_mode.Format, a.display_mode.Width, a.display_mode.Height,
                a.caps.MaxTextureWidth ? a.caps.MaxTextureWidth : 4096);
            if (FAILED(hr))
                return hr;
            *out = NewRecordingDevice(journal_, this, *params);
            return D3D_OK;
        });
    }

private:
    // Returns a copy made under the lock, so that a body sees consistent values and is free to
    // call RecordingFormatRefused, which takes the same mutex.
    RecordingAdapter Adapter() const {
        std::lock_guard<std::mutex> lock(journal_->mutex);
        return journal_->adapter;
    }

    JournalPtr journal_;
};

}  // namespace

Direct3D* NewRecordingDirect3D(JournalPtr journal) {
    return new RecordingDirect3D(std::move(journal));
}

RecordingBackend::RecordingBackend() : journal_(std::make_shared<Journal>()) {}
RecordingBackend::~RecordingBackend() = default;

// Refers to the journal's own adapter, not to a copy, so changes made through it show in later
// calls that read the adapter.
RecordingAdapter& RecordingBackend::adapter() {
    return journal_->adapter;
}

// No first argument is stored, so the rule matches by name alone. Rules are appended, which is
// what makes Planned try them in the order they were made.
void RecordingBackend::FailCall(std::string name, HRESULT result, int skip, int count) {
    std::lock_guard<std::mutex> lock(journal_->mutex);
    journal_->rules.push_back({std::move(name), result, skip, count, std::nullopt});
}

void RecordingBackend::FailCallWith(std::string name, std::uint32_t first_argument, HRESULT result,
                                    int skip, int count) {
    std::lock_guard<std::mutex> lock(journal_->mutex);
    journal_->rules.push_back({std::move(name), result, skip, count, first_argument});
}

// Discards the skip and count progress with the rules; calls already logged stay.
void RecordingBackend::ClearFailures() {
    std::lock_guard<std::mutex> lock(journal_->mutex);
    journal_->rules.clear();
}

// A copy, vertex bytes included, so calls made later do not alter what the test holds.
std::vector<RecordedCall> RecordingBackend::Calls() const {
    std::lock_guard<std::mutex> lock(journal_->mutex);
    return journal_->calls;
}

std::vector<RecordedCall> RecordingBackend::Calls(std::string_view name) const {
    std::lock_guard<std::mutex> lock(journal_->mutex);
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : journal_->calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

std::vector<std::string> RecordingBackend::CallTexts() const {
    std::lock_guard<std::mutex> lock(journal_->mutex);
    std::vector<std::string> out;
    for (const RecordedCall& c : journal_->calls)
        out.push_back(c.Text());
    return out;
}

// Leaves the failure rules and their counters alone, so a skip goes on counting from where it was.
void RecordingBackend::ClearCalls() {
    std::lock_guard<std::mutex> lock(journal_->mutex);
    journal_->calls.clear();
}

HRESULT RecordingBackend::Create9Ex(std::uint32_t sdk_version, Direct3D** out) {
    if (out)
        *out = nullptr;
    return journal_->Run(MakeCall("Direct3DCreate9Ex", {sdk_version}), [&](RecordedCall&) {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = NewRecordingDirect3D(journal_);
        return D3D_OK;
    });
}

bool RecordingBackend::Offers9On12() {
    std::lock_guard<std::mutex> lock(journal_->mutex);
    return journal_->adapter.offers_9on12;
}

HRESULT RecordingBackend::Create9On12Ex(std::uint32_t sdk_version, bool enable_9on12,
                                        Direct3D** out) {
    if (out)
        *out = nullptr;
    return journal_->Run(MakeCall("Direct3DCreate9On12Ex", {sdk_version, enable_9on12 ? 1u : 0u}),
                         [&](RecordedCall&) {
                             // Offers9On12 locks the journal's mutex, so this body too relies on
                             // Run having released it. Whether 9-on-12 was enabled is logged but
                             // does not affect the result.
                             if (!out || !Offers9On12())
                                 return D3DERR_NOTAVAILABLE;
                             *out = NewRecordingDirect3D(journal_);
                             return D3D_OK;
                         });
}

}  // namespace gfx
