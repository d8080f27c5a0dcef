/*
 * Converts between blend blocks and the blend states of the current device. Two tables of state
 * names, together with ValuesOf and BlockOf, turn an extended block into sixteen numbers and back,
 * so applying, comparing and capturing share one order. The capture functions swap a state that
 * equals a searched preset for the preset's shared object. The guards build on them: they capture
 * on construction and write the captured block back on destruction. No device pointer is kept
 * between calls.
 */
#include "device/texture/graphic_blend.h"

#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"

namespace tavrin::graphic {
namespace {

// Entry i goes with value i of ValuesOf and BlockOf, so a reorder here must be matched in both.
constexpr D3DRENDERSTATETYPE kRenderStates[8] = {
    D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_BLENDOP,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_BLENDOPALPHA,
    D3DRS_SRCBLENDALPHA,
    D3DRS_DESTBLENDALPHA,
    D3DRS_TEXTUREFACTOR,
};

struct StageState {
    std::uint32_t stage;
    D3DTEXTURESTAGESTATETYPE type;
};

// Entry i goes with value 8 + i: {2, D3DTSS_COLOROP} at index 6 is value 14, stage2_color_op.
constexpr StageState kStageStates[8] = {
    {1, D3DTSS_RESULTARG}, {1, D3DTSS_COLOROP},   {1, D3DTSS_COLORARG1}, {1, D3DTSS_COLORARG2},
    {1, D3DTSS_ALPHAOP},   {1, D3DTSS_ALPHAARG1}, {2, D3DTSS_COLOROP},   {2, D3DTSS_ALPHAOP},
};

// The sixteen values of a block in the order of kRenderStates then
// kStageStates.
void ValuesOf(const raw_blend_ex_t& b, std::uint32_t out[16]) {
    const std::uint32_t values[16] = {
        b.separate_alpha ? 1u : 0u,
        b.operation,
        b.source,
        b.destination,
        b.alpha_operation,
        b.alpha_source,
        b.alpha_destination,
        b.texture_factor,
        b.stage1_result,
        b.stage1_color_op,
        b.stage1_color_arg1,
        b.stage1_color_arg2,
        b.stage1_alpha_op,
        b.stage1_alpha_arg1,
        b.stage2_color_op,
        b.stage2_alpha_op,
    };
    for (int i = 0; i < 16; ++i)
        out[i] = values[i];
}

// The inverse of ValuesOf. It fills the struct by position, so v must follow the member order. A
// nonzero v[0] becomes true, which ValuesOf turns back into 1.
raw_blend_ex_t BlockOf(const std::uint32_t v[16], std::int32_t id) {
    return {v[0] != 0,
            static_cast<D3DBLENDOP>(v[1]),
            static_cast<D3DBLEND>(v[2]),
            static_cast<D3DBLEND>(v[3]),
            static_cast<D3DBLENDOP>(v[4]),
            static_cast<D3DBLEND>(v[5]),
            static_cast<D3DBLEND>(v[6]),
            v[7],
            v[8],
            v[9],
            v[10],
            v[11],
            v[12],
            v[13],
            v[14],
            v[15],
            id};
}

// Builds a block that varies only in its colour blend. The fixed alpha and stage values still
// count: apply writes them and same_states compares them, so a device state that differs in just
// one of them is not identified with the preset.
raw_blend_ex_ptr Plain(std::int32_t id, D3DBLENDOP op, D3DBLEND source, D3DBLEND destination) {
    return make_raw_blend_ex(id, false, op, source, destination, D3DBLENDOP_ADD, D3DBLEND_ONE,
                             D3DBLEND_ZERO, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT,
                             D3DTOP_DISABLE, D3DTA_TEXTURE);
}

}  // namespace

HRESULT raw_blend_ex_t::apply() const {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    std::uint32_t v[16];
    ValuesOf(*this, v);
    // Nothing is rolled back after a failure, so an error result can mean that the device holds a
    // mix of old and new states.
    HRESULT first = D3D_OK;
    for (int i = 0; i < 8; ++i) {
        const HRESULT hr = device->SetRenderState(kRenderStates[i], v[i]);
        if (SUCCEEDED(first) && FAILED(hr))
            first = hr;
    }
    for (int i = 0; i < 8; ++i) {
        const HRESULT hr =
            device->SetTextureStageState(kStageStates[i].stage, kStageStates[i].type, v[8 + i]);
        if (SUCCEEDED(first) && FAILED(hr))
            first = hr;
    }
    return first;
}

// Works on the flattened values, which leave out id; that is how a freshly captured block with id
// -1 can equal a preset.
bool raw_blend_ex_t::same_states(const raw_blend_ex_t& other) const {
    std::uint32_t a[16];
    std::uint32_t b[16];
    ValuesOf(*this, a);
    ValuesOf(other, b);
    for (int i = 0; i < 16; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

raw_blend_ex_ptr make_raw_blend_ex(std::int32_t id, bool separate_alpha, D3DBLENDOP operation,
                                   D3DBLEND source, D3DBLEND destination,
                                   D3DBLENDOP alpha_operation, D3DBLEND alpha_source,
                                   D3DBLEND alpha_destination, std::uint32_t stage1_color_op,
                                   std::uint32_t stage1_color_arg1, std::uint32_t stage1_color_arg2,
                                   std::uint32_t stage1_alpha_op, std::uint32_t stage1_alpha_arg1) {
    return std::make_shared<const raw_blend_ex_t>(raw_blend_ex_t{
        separate_alpha, operation, source, destination, alpha_operation, alpha_source,
        alpha_destination, 0xFFFFFFFFu, D3DTA_CURRENT, stage1_color_op, stage1_color_arg1,
        stage1_color_arg2, stage1_alpha_op, stage1_alpha_arg1, D3DTOP_DISABLE, D3DTOP_DISABLE, id});
}

const raw_blend_presets_t& raw_blend_presets() {
    // The language runs this initializer once even when first calls overlap, so there is a single
    // set of objects and comparing them by address is meaningful.
    static const raw_blend_presets_t presets = [] {
        auto make = [](std::int32_t id, D3DBLEND source, D3DBLEND destination) {
            return std::make_shared<const raw_blend_t>(
                raw_blend_t{source, destination, D3DBLENDOP_ADD, id});
        };
        // Position and id agree, since apply_raw_blend_preset indexes by position. Presets 0 and 1
        // hold equal values, so where a search starts decides which of them alpha blending is
        // identified with.
        return raw_blend_presets_t{
            make(0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA),
            make(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA),
            make(2, D3DBLEND_SRCALPHA, D3DBLEND_ONE),
            make(3, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR),
            make(4, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR),
            make(5, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR),
            std::make_shared<const raw_blend_t>(
                raw_blend_t{D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 6}),
        };
    }();
    return presets;
}

const raw_blend_ex_presets_t& raw_blend_ex_presets() {
    // Preset 5 multiplies the target by a colour that stage 1 has first blended toward the white
    // texture factor. A current colour of 0.2 with alpha 0.25 becomes 0.2 * 0.25 + 1 * 0.75 = 0.8,
    // so the target is darkened far less than by 0.2.
    static const raw_blend_ex_presets_t presets = {
        Plain(0, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA),
        Plain(1, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA),
        Plain(2, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE),
        make_raw_blend_ex(3, true, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE,
                          D3DBLENDOP_REVSUBTRACT, D3DBLEND_ZERO, D3DBLEND_DESTALPHA, D3DTOP_DISABLE,
                          D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE),
        Plain(4, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR),
        make_raw_blend_ex(5, true, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD,
                          D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DTOP_BLENDCURRENTALPHA,
                          D3DTA_CURRENT, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_CURRENT),
    };
    return presets;
}

// Equal to extended preset 1 in all sixteen values, but capturing this state yields the preset's
// object. A pointer comparison between the two fails where same_states succeeds.
raw_blend_ex_ptr default_blend() {
    static const raw_blend_ex_t block = {
        false,
        D3DBLENDOP_ADD,
        D3DBLEND_SRCALPHA,
        D3DBLEND_INVSRCALPHA,
        D3DBLENDOP_ADD,
        D3DBLEND_ONE,
        D3DBLEND_ZERO,
        0xFFFFFFFFu,
        D3DTA_CURRENT,
        D3DTOP_DISABLE,
        D3DTA_TEXTURE,
        D3DTA_CURRENT,
        D3DTOP_DISABLE,
        D3DTA_TEXTURE,
        D3DTOP_DISABLE,
        D3DTOP_DISABLE,
        1,
    };
    // Never freed: the holder's deleter does nothing.
    static const raw_blend_ex_ptr shared(&block, [](const raw_blend_ex_t*) {});
    return shared;
}

raw_blend_ptr default_raw_blend() {
    static const raw_blend_t block = {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 1};
    // Never freed: the holder's deleter does nothing.
    static const raw_blend_ptr shared(&block, [](const raw_blend_t*) {});
    return shared;
}

namespace {

// The three raw states, identified with the first preset of [first, last]
// that holds them; empty when a read fails.
raw_blend_ptr CaptureRaw(std::size_t first, std::size_t last) {
    gfx::Device* device = D3D_CurrentDevice();
    std::uint32_t source = 0;
    std::uint32_t destination = 0;
    std::uint32_t operation = 0;
    // The chain stops at the first failure, and a missing device ends it before any call is made
    // on the null pointer.
    if (!device || FAILED(device->GetRenderState(D3DRS_SRCBLEND, &source)) ||
        FAILED(device->GetRenderState(D3DRS_DESTBLEND, &destination)) ||
        FAILED(device->GetRenderState(D3DRS_BLENDOP, &operation)))
        return nullptr;
    const raw_blend_presets_t& presets = raw_blend_presets();
    // Both bounds are inclusive. Alpha blending gives preset 0 when the range starts at 0 and
    // preset 1 when it starts at 1.
    for (std::size_t i = first; i <= last; ++i) {
        const raw_blend_ptr& preset = presets[i];
        if (preset->source == source && preset->destination == destination &&
            preset->operation == operation)
            return preset;
    }
    return std::make_shared<const raw_blend_t>(raw_blend_t{static_cast<D3DBLEND>(source),
                                                           static_cast<D3DBLEND>(destination),
                                                           static_cast<D3DBLENDOP>(operation), -1});
}

// The results are dropped because the callers, a void function and a destructor, have no way to
// return them.
void SetRaw(gfx::Device* device, const raw_blend_t& block) {
    device->SetRenderState(D3DRS_SRCBLEND, block.source);
    device->SetRenderState(D3DRS_DESTBLEND, block.destination);
    device->SetRenderState(D3DRS_BLENDOP, block.operation);
}

}  // namespace

raw_blend_ptr capture_raw_blend() {
    // Preset 6 is outside this range, so a device set to it gives a new block with id -1.
    return CaptureRaw(0, 5);
}

void apply_raw_blend_preset(std::int32_t index) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device || index < 0 || index > 6)
        return;
    SetRaw(device, *raw_blend_presets()[static_cast<std::size_t>(index)]);
}

// saved_ starts as the default block so that saved() is not null even after a failed capture; ok_
// alone tells whether there is something to restore.
raw_blend_guard_t::raw_blend_guard_t(std::int32_t preset) : saved_(default_raw_blend()) {
    // The capture must come before the preset is applied, or the destructor would put back the
    // preset itself. A preset outside 0..6 changes nothing, yet the guard still restores the
    // captured states at the end.
    if (raw_blend_ptr captured = CaptureRaw(1, 6)) {
        saved_ = std::move(captured);
        ok_ = true;
        apply_raw_blend_preset(preset);
    }
}

raw_blend_guard_t::~raw_blend_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        SetRaw(device, *saved_);
}

raw_blend_ex_ptr capture_blend() {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return nullptr;
    std::uint32_t v[16];
    for (int i = 0; i < 8; ++i) {
        // One failed read abandons the whole capture: v starts uninitialized, and a partial block
        // would later write values to the device that were never read from it.
        if (FAILED(device->GetRenderState(kRenderStates[i], &v[i])))
            return nullptr;
    }
    for (int i = 0; i < 8; ++i) {
        if (FAILED(device->GetTextureStageState(kStageStates[i].stage, kStageStates[i].type,
                                                &v[8 + i])))
            return nullptr;
    }
    const raw_blend_ex_t captured = BlockOf(v, -1);
    const raw_blend_ex_presets_t& presets = raw_blend_ex_presets();
    // Preset 0 is skipped because preset 1 has the same values; alpha blending is thus identified
    // as preset 1.
    for (std::size_t i = 1; i < presets.size(); ++i) {
        if (presets[i]->same_states(captured))
            return presets[i];
    }
    return std::make_shared<const raw_blend_ex_t>(captured);
}

// This relies on saved_ being declared before captured_: members are initialized in declaration
// order, so the null test reads a finished pointer.
blend_guard_t::blend_guard_t() : saved_(capture_blend()), captured_(saved_ != nullptr) {}

// The delegated constructor completes the capture before the body applies the block, so saved_
// holds the state from before the change.
blend_guard_t::blend_guard_t(const raw_blend_ex_ptr& block) : blend_guard_t() {
    if (captured_ && block)
        block->apply();
}

// Writes all sixteen states, including ones that code inside the scope changed directly. Nested
// guards must end in reverse order of creation; if the outer one ended first, the inner one would
// then put the outer one's blend back.
blend_guard_t::~blend_guard_t() {
    if (captured_)
        saved_->apply();
}

}  // namespace tavrin::graphic
