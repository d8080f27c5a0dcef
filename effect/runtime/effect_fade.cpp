// The screen fade and the field fade.

#include "effect/runtime/effect_fade.h"

#include <algorithm>

#include "device/gfx/d3d_color_fill.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {
namespace efEffect {

// Fills the render target with one colour whose strength follows an envelope over the effect's
// life, and provides a second effect that is a timer with no drawing. The spawn functions
// construct the effects, which register themselves. From then on Update compares the inherited
// time with the duration to decide whether the effect lives, while Draw asks Level for the
// envelope and turns it into an alpha or, in the darkening mode, a scaled colour.
CScreenFade::CScreenFade(runtime_t& runtime, std::uint32_t argb, double duration, double riseEnd,
                         double fallStart)
    : CEffect(runtime, 8, 1, 1, 0.0, 1),
      duration(duration),
      colour(argb),
      alpha(static_cast<std::int32_t>(argb >> 24)) {
    const call_scope_t reported(runtime, this, "CScreenFade", argb, duration, riseEnd, fallStart);
    // With duration 2.0, rise end 0.25 and fall start 0.75, the level climbs until 0.5 s, holds
    // until 1.5 s and reaches 0 at 2 s.
    envelope.function = TrackFadeInHoldOut;
    envelope.argument = curve_t(CurveLinear);
    envelope.first[0] = static_cast<float>(riseEnd);
    envelope.second[0] = static_cast<float>(fallStart);
}

bool CScreenFade::Update(double) {
    return time < duration;
}

// Uses 1 as the track's base value, so the result is the bare envelope fraction, which Draw
// multiplies by the colour's own alpha.
float CScreenFade::Level() const {
    const float one = 1.0f;
    float level = 0.0f;
    EvaluateTrack(&level, &one, time, envelope, duration);
    return level;
}

bool CScreenFade::Draw() {
    CTextureStageStateSaver colour_op(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    CRenderStateSaver source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    CRenderStateSaver destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    CRenderStateSaver depth(D3DRS_ZENABLE, 0);
    CRenderStateSaver depth_write(D3DRS_ZWRITEENABLE, 0);
    // Alpha 128 at level 0.5 gives 64. The clamp keeps the value inside one byte before it is
    // shifted into the top of the colour.
    const auto level_alpha =
        std::clamp(static_cast<std::int32_t>(static_cast<float>(alpha) * Level()), 0, 255);
    std::uint32_t rgb = colour & 0x00FFFFFFu;
    // These direct sets replace the factors chosen above; the source and destination savers still
    // put the earlier factors back on return.
    if (blend_mode == kBlendAdd) {
        graphic::set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        graphic::set_render_state(D3DRS_DESTBLEND, D3DBLEND_ONE);
    } else if (blend_mode == kBlendDarken) {
        graphic::set_render_state(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        graphic::set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        // ZERO/INVSRCCOLOR takes no account of source alpha, so the fade level has to be
        // multiplied into the colour itself. A channel of 200 at level 128 becomes 100, which
        // leaves about 61% of the target's channel.
        const auto scale = static_cast<std::uint32_t>(level_alpha);
        rgb = ((rgb >> 16 & 0xFFu) * scale / 255u) << 16 |
              ((rgb >> 8 & 0xFFu) * scale / 255u) << 8 | (rgb & 0xFFu) * scale / 255u;
    }
    D3D_ColorFill(nullptr, static_cast<std::uint32_t>(level_alpha) << 24 | rgb);
    return true;
}

CFieldFade::CFieldFade(runtime_t& runtime, double duration, float level, double delay)
    : CEffect(runtime, 16, 1, 1, 0.0, 1), duration(duration), delay(delay), level(level) {
    const call_scope_t reported(runtime, this, "CFieldFade", duration, level, delay);
}

bool CFieldFade::Update(double) {
    if (time < delay)
        return true;
    // Must come before the division below, which would otherwise divide by zero.
    if (duration == 0.0)
        return false;
    return std::min(1.0, (time - delay) / duration) < 1.0;
}

}  // namespace efEffect

efEffect::CScreenFade* SpawnScreenFade(runtime_t& runtime, std::uint32_t argb, double duration,
                                       double riseEnd, double fallStart) {
    const call_scope_t reported(runtime, "SpawnScreenFade", argb, duration, riseEnd, fallStart);
    return new efEffect::CScreenFade(runtime, argb, duration, riseEnd, fallStart);
}

efEffect::CFieldFade* SpawnFieldFade(runtime_t& runtime, double duration, float level,
                                     double delay) {
    const call_scope_t reported(runtime, "SpawnFieldFade", duration, level, delay);
    // Such a timer would end at its first update, so none is made and callers must accept null. A
    // zero duration with a positive delay still spawns and lives until the delay.
    if (duration == 0.0 && delay == 0.0)
        return nullptr;
    return new efEffect::CFieldFade(runtime, duration, level, delay);
}

}  // namespace tavrin::effect
