// The rising pillar and its rainbow.

#include <cmath>

#include "effect/catalogue/fire/upper_pillar.h"

#include "base/math/d3dx_math.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Emits two kinds of short-lived pieces round a point: tube shells that flatten as they widen, and
// streaks that shoot up and out. Update works out how many of each are due in the step and sets up
// their tracks at once, after which the pieces run without the pillar. The count of streaks, not a
// clock, ends the pillar. For a black pillar in category 5 both kinds take their colours from
// rainbow counters kept in the runtime, so a new pillar goes on where the last one stopped.
constexpr double kTubePeriod = 0.05;
constexpr double kStreakPeriod = 0.005;
// At one per 0.005 s the limit is reached after about 0.3 s, time for some six shells.
constexpr std::int32_t kStreakLimit = 60;
// Each piece lives this long from its own start, so the last ones are still seen after the pillar
// has ended.
constexpr double kPieceLife = 0.3;

constexpr std::uint32_t kRainbow[7] = {0xC83232u, 0xC86432u, 0x969632u, 0x32C832u,
                                       0x5FBEFFu, 0x3232C8u, 0x643296u};

// The RGB a piece takes: the colour's own, or, for RGB 0 in category 5, the
// rainbow entry at `cycle`, which then moves on.
std::uint32_t piece_rgb(std::uint32_t colour, std::int32_t layer, std::uint32_t& cycle) {
    std::uint32_t rgb = colour & 0x00FFFFFFu;
    if (layer == 5 && rgb == 0) {
        // The entry is read before the counter moves, and the counter wraps at the table's length
        // of seven; both must change if the table does.
        rgb = UpperRainbowPalette(cycle);
        cycle = (cycle + 1u) % 7u;
    }
    return rgb;
}

}  // namespace

std::uint32_t UpperRainbowPalette(std::uint32_t index) {
    return kRainbow[index % 7u];
}

namespace efEffect {

CUpper::CUpper(runtime_t& runtime, const float position[3], float radius, std::uint32_t colour,
               float heightScale, bool playSounds, std::int32_t drawLayer)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      radius(radius),
      colour(colour),
      heightScale(heightScale == 0.0f ? 1.0f : heightScale),
      drawLayer(drawLayer) {
    const call_scope_t reported(runtime, this, "CUpper", position, radius, colour, heightScale,
                                playSounds, drawLayer);
    if (playSounds) {
        for (const char16_t* key : {u"ef064", u"ef109", u"ef802"})
            PlaySE(runtime, key, 100, 0.0);
    }
}

void CUpper::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

// Shells come first because the streak loop can return early; the other way round, the last step
// would lose its shells.
bool CUpper::Update(double dt) {
    runtime_t& rt = runtime();
    const float* const P = position;
    const float r = radius;
    const float h = heightScale;
    const std::int32_t L = drawLayer;
    const std::uint32_t A = colour >> 24;

    // The shells: tubes that widen while they sink to nothing.
    const std::uint32_t shells = EmissionCount(time, dt, kTubePeriod);
    for (std::uint32_t i = 0; i < shells; ++i) {
        const std::uint32_t rgb = piece_rgb(colour, L, rt.upper_shell_rainbow);
        // Shells are a little fainter than streaks: an alpha of 200 becomes 160.
        const auto alpha = static_cast<std::uint32_t>(static_cast<float>(A) * 0.8f);
        const std::uint32_t shellColour = with_alpha(rgb, alpha);
        const float rot = draw_u(rt) * kTwoPi;
        EffectModelParam param;
        for (int k = 0; k < 3; ++k)
            param.position[k] = P[k];
        // Together with the scale track below, a radius and height scale of 1 take the shell from
        // 0.7 wide and 4 high to 1 wide and 0 high.
        param.scale[0] = 0.7f * r;
        param.scale[1] = 4.0f * r * h;
        param.scale[2] = 0.7f * r;
        param.angle = rot;
        param.first_colour = shellColour;
        param.last_colour = shellColour;
        param.uv[0] = 0.0f;
        param.uv[1] = 0.0f;
        param.uv[2] = 3.0f;
        param.uv[3] = 1.0f;
        auto* const shell = new CEffectModel(rt, &param, kPieceLife, L);
        // A shell whose cylinder cannot be built stays bare for its life.
        if (!shell->model.BuildCylinder(12, 1.5f, 1.0f))
            continue;
        LoadEffectTexture(rt, shell->texture, u"effect09");
        // Only the first colour loses its alpha, so the shell fades between its two colours. The
        // base and the live value are both set so that they agree.
        shell->base.first_colour = with_alpha(shell->base.first_colour, 0);
        shell->first_colour = with_alpha(shell->first_colour, 0);
        shell->cull = 0;
        // The tracks hold end values, not changes, which is why the angle below adds its turn of 9
        // degrees to the starting angle.
        set_track<3>(shell->scale_track, TrackLerp3, curve_t(CurveLinear), {r, 0.0f, r});
        set_track<1>(shell->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                     {rot + 0.15707964f});
        set_envelope(shell->alpha_track, 0.2f, 0.6f);
    }

    // The streaks, flying up and out from a ring round the point.
    const std::uint32_t streaks = EmissionCount(time, dt, kStreakPeriod);
    for (std::uint32_t i = 0; i < streaks; ++i) {
        const float d = (0.4f + 0.4f * draw_u(rt)) * r;
        const float k = 0.3f + 0.7f * draw_u(rt);
        const float a = draw_u(rt) * kTwoPi;
        const float c = std::cos(a);
        const float s = std::sin(a);
        // The streak starts on a circle of radius k * r at the height of the point, with k drawn
        // anew for each streak.
        const float S[3] = {P[0] + c * k * r, P[1], P[2] + s * k * r};
        const std::uint32_t streakColour =
            with_alpha(piece_rgb(colour, L, rt.upper_streak_rainbow), A);
        CPrimitive* const streak = register_with(
            u"ball_02", new CPrimitive(rt, record(S, 0.6f * d, 2.0f * d, streakColour), L, 0,
                                       kUpAxis, kPieceLife));
        if (streak != nullptr) {
            const float E[3] = {P[0] + c * 1.25f * k * r, P[1] + (1.0f + 0.5f * draw_u(rt)) * r * h,
                                P[2] + s * 1.25f * k * r};
            // T lies three times as far from S as E does. With r, h and k at 1, angle 0 and a draw
            // of 0.5, S is (1, 0), E is (1.25, 1.25) and T is (1.75, 3.75) in x and y from the
            // point.
            const float T[3] = {E[0] + 2.0f * (E[0] - S[0]), E[1] + 2.0f * (E[1] - S[1]),
                                E[2] + 2.0f * (E[2] - S[2])};
            set_track<3>(streak->position_track, TrackLerp3, curve_t(CurveLinear),
                         {T[0], T[1], T[2]});
            set_envelope(streak->alpha_track, 0.2f, 0.8f);
            // A streak of no length (radius 0) keeps a zero axis.
            D3DXVECTOR3 axis{T[0] - S[0], T[1] - S[1], T[2] - S[2]};
            D3DXVec3Normalize(&axis, &axis);
            // The axis along the flight replaces the upright one given at construction.
            streak->axis[0] = axis.x;
            streak->axis[1] = axis.y;
            streak->axis[2] = axis.z;
            streak->mode = 1;
            streak->face_camera = 1;
        }
        // Streaks still due in this step are dropped once the limit is reached.
        if (++streakCount >= kStreakLimit)
            return false;
    }
    return true;
}

}  // namespace efEffect

}  // namespace tavrin::effect
