#pragma once

// The field draw: every visible model (the field map's and all others) into
// the current target, blend mode by blend mode, each with its render
// states: the clip masks into the stencil, then the plain, pocket, masked
// and alpha-tested materials in a colour pass and, with shadows, again in
// a shadow-casting and a shadow-receiving pass, then the depth-sorted
// translucent, additive, multiplying and subtracting ones, and the
// see-through materials last. Between blend modes the field draw hook (the
// field state's stage pair) draws the scene's own objects; a hook that
// answers false ends the draw.
//
// A blend mode is a subset record's layer (device/model/model_instance.h),
// its draw order the record's order ("@layer"), its kind the record's pass
// mask (the material flags).
//
// User-interface thread only, inside the frame's draw.

#include <cstdint>

#include "platform/win32_types.h"

class D3DApplication;
class CFieldMap;

namespace tavrin::field {

struct field_state_t;

// The material kinds a layer draw selects (a record matches when its flags
// share a bit with the mask).
inline constexpr std::uint32_t kKindPlainOrSeeThrough = 9;
inline constexpr std::uint32_t kKindPocket = 2;
inline constexpr std::uint32_t kKindClip = 4;
inline constexpr std::uint32_t kKindSeeThrough = 8;
inline constexpr std::uint32_t kKindPlain = 1;
inline constexpr std::uint32_t kKindAny = 0xFFFFFFFFu;

// The highest draw order any model uses for blend mode `blend` (-1: none,
// also for a mode outside the table).
std::int32_t GetFieldLayerMaxOrder(std::int32_t blend);

// Draws the subsets of blend mode `blend` whose flags share a bit with
// `kind` of every visible model, order by order from 0 to the mode's
// highest (`order` kModelAllOrders) or only `order`, against the render
// context of `map` (may be null); the skinning is settled first. The first
// failure of a model's draw, or 0.
HRESULT DrawFieldLayer(D3DApplication& owner, std::int32_t blend, std::int32_t order,
                       std::uint32_t kind, ::CFieldMap* map);

// The same, each order's subsets of all visible models collected and drawn
// from the farthest to the nearest (the view-space depth of the subset's
// centre, with the device's view transform at the call; equal depths keep
// their collected order): the world transform set when the frame or the
// model changes, the container brought up to date when the container or
// the subset changes (a failure ends the layer), the model's draw hook
// around each subset (a non-zero answer before skips it), the material's
// draw callback, else the default draw; a failed draw ends that order.
// The failure that ended a layer or an order, or 0.
HRESULT DrawFieldLayerSorted(D3DApplication& owner, std::int32_t blend, std::int32_t order,
                             std::uint32_t kind, ::CFieldMap* map);

// Sets the minification and magnification filters and the maximum
// anisotropy of samplers `first` to `last` inclusive.
void SetFieldSamplerFilters(D3DApplication& owner, std::uint32_t first, std::uint32_t last,
                            std::uint32_t min_filter, std::uint32_t mag_filter,
                            std::uint32_t anisotropy);

// One field draw of every model into the current target against `map`'s
// render context (null: the first map of `state`'s list), in the pass
// that `state`'s pass flags name (0x20 reflection: culling clockwise, no
// shadows; 0x4000000 under water: no shadows). Shadows are drawn when the
// state has a shadow map and a shadow feature and the pass is neither of
// those. 1 when the draw ran to its end, 0 when the hook stopped it (what
// the draw had opened, a shadow pass or the sampler filters, is closed and
// put back first).
std::int32_t DrawField(field_state_t& state, D3DApplication& owner, ::CFieldMap* map);

}  // namespace tavrin::field
