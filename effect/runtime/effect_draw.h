#pragma once

// Drawing the registry one draw category at a time. A draw pass of the 3D
// scene, the scenario, the title or the camp calls DrawEffectLayer with a
// layer and its draw mask; the layer picks the render-state preset under
// which the effects of that category draw themselves:
//
//   layer 0      alpha test (ref 8, GREATEREQUAL) and SRCALPHA/INVSRCALPHA
//                blending, one pass
//   layer 1      two passes of category 1, states unchanged
//   layer 2      category 2, then category 3
//   layer 4      category 4 with stage 0 MODULATE2X, then again with the
//                device's own colour operation
//   layer 5      category 5 with MODULATE2X, then category 3
//   layer 7      no specular, fog or lighting, one pass
//   3, 6, 8...   that category once, states unchanged
//
// Every state is set through a scope guard and put back in reverse order.
//
// User-interface thread only.

#include <cstdint>

#include "device/texture/graphic_guards.h"

namespace tavrin::effect {

class runtime_t;
class CEffect;

// The state savers effects use around their draws: each reads the old value
// and, only when the read succeeded, sets the new one and puts the old one
// back when it ends.
using CRenderStateSaver = graphic::render_state_guard_t;
using CSamplerStateSaver = graphic::sampler_state_guard_t;
using CTextureStageStateSaver = graphic::stage_state_guard_t;

// Draws the effects of `layer` whose draw mask shares a bit with
// `drawMask`, with that layer's preset. Leaves at once, before any device
// call, when the layer (for layers 2 and 5 also category 3) has no live
// effect. Otherwise refreshes the runtime's view, keeps the world transform
// and sets it again afterwards, and clears the view's refreshed flag.
// Returns true.
bool DrawEffectLayer(runtime_t& runtime, std::int32_t layer, std::uint32_t drawMask);

// CEffect::Draw when the effect is not null, has started (time >= 0), has
// been updated once, shares a bit of its draw mask with the runtime's draw
// mask and belongs to the runtime's draw layer.
void DrawEffectIfVisible(runtime_t& runtime, CEffect* effect);

// DrawEffectIfVisible for every slot counted at the call.
void DrawAllEffects(runtime_t& runtime);

}  // namespace tavrin::effect
