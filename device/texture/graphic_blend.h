#pragma once

// Blend blocks: the device's blend render states (and, for the extended
// block, the texture factor and the stage 1 and 2 operations that go with
// them) as shared values. The process-wide presets are interned: capturing a
// device state equal to a preset returns that preset's shared object, so
// callers compare blocks by the identity of the shared object.

#include <array>
#include <cstdint>
#include <memory>

#include "device/gfx/d3d_constants.h"

namespace tavrin::graphic {

struct raw_blend_t {
    D3DBLEND source;
    D3DBLEND destination;
    D3DBLENDOP operation;
    std::int32_t id;  // preset id 0..6; -1 for a captured block
};

struct raw_blend_ex_t {
    bool separate_alpha;              // D3DRS_SEPARATEALPHABLENDENABLE
    D3DBLENDOP operation;             // D3DRS_BLENDOP
    D3DBLEND source;                  // D3DRS_SRCBLEND
    D3DBLEND destination;             // D3DRS_DESTBLEND
    D3DBLENDOP alpha_operation;       // D3DRS_BLENDOPALPHA
    D3DBLEND alpha_source;            // D3DRS_SRCBLENDALPHA
    D3DBLEND alpha_destination;       // D3DRS_DESTBLENDALPHA
    D3DCOLOR texture_factor;          // D3DRS_TEXTUREFACTOR
    std::uint32_t stage1_result;      // stage 1 D3DTSS_RESULTARG
    std::uint32_t stage1_color_op;    // stage 1 D3DTSS_COLOROP
    std::uint32_t stage1_color_arg1;  // stage 1 D3DTSS_COLORARG1
    std::uint32_t stage1_color_arg2;  // stage 1 D3DTSS_COLORARG2
    std::uint32_t stage1_alpha_op;    // stage 1 D3DTSS_ALPHAOP
    std::uint32_t stage1_alpha_arg1;  // stage 1 D3DTSS_ALPHAARG1
    std::uint32_t stage2_color_op;    // stage 2 D3DTSS_COLOROP
    std::uint32_t stage2_alpha_op;    // stage 2 D3DTSS_ALPHAOP
    std::int32_t id;                  // preset id 0..5; -1 for a captured block

    // Sets the eight render states, then the eight stage states, in the
    // order above. The first failure is returned; the rest are still set.
    HRESULT apply() const;
    // The sixteen values (not the id) are equal.
    bool same_states(const raw_blend_ex_t& other) const;
};

using raw_blend_ptr = std::shared_ptr<const raw_blend_t>;
using raw_blend_ex_ptr = std::shared_ptr<const raw_blend_ex_t>;

// A block with texture factor 0xFFFFFFFF, stage 1 result CURRENT and stage 2
// operations DISABLE.
raw_blend_ex_ptr make_raw_blend_ex(std::int32_t id, bool separate_alpha, D3DBLENDOP operation,
                                   D3DBLEND source, D3DBLEND destination,
                                   D3DBLENDOP alpha_operation, D3DBLEND alpha_source,
                                   D3DBLEND alpha_destination, std::uint32_t stage1_color_op,
                                   std::uint32_t stage1_color_arg1, std::uint32_t stage1_color_arg2,
                                   std::uint32_t stage1_alpha_op, std::uint32_t stage1_alpha_arg1);

// The process-wide presets, built on first use:
//   raw, ids 0 to 6: 0 and 1 alpha blending (SRCALPHA, INVSRCALPHA), 2
//   additive (SRCALPHA, ONE), 3 (ZERO, INVSRCCOLOR), 4 (ZERO, INVDESTCOLOR),
//   5 multiply (ZERO, SRCCOLOR), all ADD; 6 subtracts the source from the
//   destination (SRCALPHA, ONE, REVSUBTRACT).
//   extended, ids 0 to 5: the same colour blends for 0, 1, 2, 4 and 5, and 3 is
//   REVSUBTRACT (SRCALPHA, ONE) with separate alpha REVSUBTRACT (ZERO,
//   DESTALPHA); 5 has separate alpha ADD (INVSRCALPHA, ONE) and stage 1
//   BLENDCURRENTALPHA of CURRENT and TFACTOR with alpha SELECTARG1 of
//   CURRENT, which fades transparent pixels toward white (no change).
//   Unless listed: alpha ADD (ONE, ZERO), stage 1 COLOROP DISABLE (TEXTURE,
//   CURRENT), ALPHAOP DISABLE (TEXTURE).
using raw_blend_presets_t = std::array<raw_blend_ptr, 7>;
using raw_blend_ex_presets_t = std::array<raw_blend_ex_ptr, 6>;
const raw_blend_presets_t& raw_blend_presets();
const raw_blend_ex_presets_t& raw_blend_ex_presets();

// The constant default block: alpha blending with separate alpha off, alpha
// ADD (ONE, ZERO), texture factor white, stages 1 and 2 disabled; id 1. Its
// own object, not preset 1's.
raw_blend_ex_ptr default_blend();

// The constant placeholder of a raw blend guard before its capture: alpha
// blending, id 1. Its own object, not preset 1's.
raw_blend_ptr default_raw_blend();

// Reads SRCBLEND, DESTBLEND and BLENDOP: the first preset (0 to 5) holding
// the same three, else a new block with id -1. Empty when a read fails.
raw_blend_ptr capture_raw_blend();

// Sets SRCBLEND, DESTBLEND and BLENDOP, in that order, from raw preset
// `index`. An index outside 0..6 sets nothing: the preset table has seven
// entries, and a stray index must not read past it.
void apply_raw_blend_preset(std::int32_t index);
// Reads the sixteen states of an extended block: the first of presets 1 to 5
// with the same sixteen values, else a new block with id -1. Empty when a
// read fails.
raw_blend_ex_ptr capture_blend();

// Captures the device's blend block and, when that succeeded, applies
// `block` (none: only captures); the destructor re-applies the captured
// block.
class blend_guard_t {
public:
    blend_guard_t();
    explicit blend_guard_t(const raw_blend_ex_ptr& block);
    ~blend_guard_t();
    blend_guard_t(const blend_guard_t&) = delete;
    blend_guard_t& operator=(const blend_guard_t&) = delete;

    bool ok() const { return captured_; }

private:
    raw_blend_ex_ptr saved_;
    bool captured_ = false;
};

// Captures SRCBLEND, DESTBLEND and BLENDOP (identified with the first of
// presets 1 to 6 holding the same three, so alpha blending captures as
// preset 1; else a new block) and, when that succeeded, applies raw preset
// `preset`. The destructor sets the three captured states back.
class raw_blend_guard_t {
public:
    explicit raw_blend_guard_t(std::int32_t preset);
    ~raw_blend_guard_t();
    raw_blend_guard_t(const raw_blend_guard_t&) = delete;
    raw_blend_guard_t& operator=(const raw_blend_guard_t&) = delete;

    bool ok() const { return ok_; }
    // The captured block (the default block when the capture failed).
    const raw_blend_ptr& saved() const { return saved_; }

private:
    raw_blend_ptr saved_;
    bool ok_ = false;
};

}  // namespace tavrin::graphic
