// The lightning pillars: the beam column, ground discs and bolts they
// share, their cone shells, and the larger pillar's crackles.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/pillar/models.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/camera_plane.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;
using pillar::model_record;
using pillar::new_model;

namespace {

// The values in which the two pillars differ.
struct pillar_t {
    double lifetime;
    const char16_t* beamTexture;
    float width;       // W, the beam's half width at full size
    float uvHeight;    // V, the beam texture's height
    float discGrowth;  // g: disc k grows to s × g^k
    std::uint32_t discColour;
    float boltWidth;
    float footOffset;    // r: the bolts' feet lie r from the point
    double delay;        // every child this late
    std::uint8_t depth;  // depth test of the children
    bool boltTexture;    // "thunder_04" in place of the bolts' own
};

// A world-space quad lying flat (or, facing the camera, standing upright)
// at P in category 5; null when it did not register.
CPrimitive* flat(runtime_t& runtime, const char16_t* key, const BillboardParam& param,
                 double lifetime) {
    return register_with(key, new CPrimitive(runtime, param, 5, 0, kUpAxis, lifetime));
}

// Makes the beam, three discs and four bolts and hands none of them back. The children start at
// time -delay: with a delay of 0.5 their clocks reach 0 half a second later.
void build_pillar(runtime_t& rt, const float P[3], float s, const pillar_t& v) {
    // The beam column. Mended: at size 0 the beam has no width and its
    // texture an infinite height; no such beam is made.
    if (v.width != 0.0f && std::isfinite(v.uvHeight)) {
        if (CPrimitive* const beam = flat(rt, v.beamTexture,
                                          record(P, 0.0f, 40.0f, 0xA0FFFFFFu, 0.0f, 0.0f, 1.0f,
                                                 {0.25f, 0.0f, 0.5f, v.uvHeight}),
                                          v.lifetime)) {
            beam->face_camera = 1;
            set_track<2>(beam->size_track, TrackLerp2, curve_t(CurveRiseHoldFall_5_70),
                         {v.width, 40.0f});
            // The second and fourth texture values move at the same rate, so the texture scrolls
            // along the beam while their difference stays at uvHeight.
            set_track<4>(beam->uv_track, TrackRate4, curve_t(CurveLinear),
                         {0.0f, -5.0f, 0.0f, -5.0f});
            beam->time = -v.delay;
            beam->depth_test = v.depth;
        }
    }
    // The ground discs.
    float growth = 1.0f;
    // The discs start at size 0 and differ in their target: s = 6 and g = 1.2 give 6, 7.2 and
    // 8.64. growth advances outside the test, so a refused disc leaves the later sizes unchanged.
    for (int k = 0; k < 3; ++k) {
        const float m = s * growth;
        if (CPrimitive* const disc =
                flat(rt, u"ball_02", record(P, 0.0f, 0.0f, v.discColour), v.lifetime)) {
            set_track<2>(disc->size_track, TrackLerp2, curve_t(CurveRiseHoldFall_5_70), {m, m});
            disc->time = -v.delay;
            disc->depth_test = v.depth;
        }
        growth *= v.discGrowth;
    }
    // The bolts, each from 40 above its foot.
    const float r = v.footOffset;
    const float feet[4][3] = {{P[0] + r, P[1], P[2]},
                              {P[0] - r, P[1], P[2]},
                              {P[0], P[1], P[2] + r},
                              {P[0], P[1], P[2] - r}};
    for (const auto& foot : feet) {
        const float top[3] = {foot[0], foot[1] + 40.0f, foot[2]};
        const float mid[3] = {(top[0] + foot[0]) / 2.0f, (top[1] + foot[1]) / 2.0f,
                              (top[2] + foot[2]) / 2.0f};
        auto* const bolt = new CLightningVolt(rt, top, mid, foot, v.boltWidth, 0.0f, 0, v.lifetime);
        // A bolt that did not register has no other owner and must be deleted here. A registered
        // one belongs to the registry, which would be left with a dangling pointer if it were
        // deleted.
        if ((bolt->flags & CEffect::kRegistered) == 0) {
            delete bolt;
            continue;
        }
        bolt->pointed_ends = 1;
        bolt->depth_test = v.depth;
        bolt->time = -v.delay;
        if (v.boltTexture)
            LoadEffectTexture(rt, bolt->texture, u"thunder_04");
    }
}

// A cone shell rising out of P: a random turn r, a tenth of π more over
// its 0.4 s.
void cone_shell(runtime_t& rt, const float P[3], const std::array<float, 3>& scale,
                const std::array<float, 3>& end, std::uint32_t colour, std::uint8_t depth) {
    // The turn is drawn before the mesh is built, so a failed build uses up the same random value
    // as a good one.
    const float r = draw_u(rt) * kTwoPi;
    bool built = false;
    CEffectModel* const shell =
        new_model(rt, model_record(P, scale, r, colour, {0, 0, 2, 1}), 0.4, 12, 1.5f, 1.0f, built);
    shell->depth_test = depth;
    shell->cull = 0;
    // A shell whose mesh could not be built stays bare.
    if (!built)
        return;
    LoadEffectTexture(rt, shell->texture, u"effect09");
    // The first colour becomes transparent while the last keeps its alpha, so the shell fades out
    // towards one end.
    shell->base.first_colour = with_alpha(shell->base.first_colour, 0);
    shell->first_colour = with_alpha(shell->first_colour, 0);
    set_track<3>(shell->scale_track, TrackLerp3, curve_t(CurveLinear), end);
    set_track<1>(shell->angle_track, TrackLerpScalar, curve_t(CurveLinear), {r + 0.31415927f});
    set_envelope(shell->alpha_track, 0.2f, 0.8f);
}

// The colours of the small pillar by variant (false, true).
struct rurev_colours_t {
    std::uint32_t disc;
    std::uint32_t glow;
    std::uint32_t ring;
    std::uint32_t shell;
};
// A row holds one RGB value at four alphas: A0, FF, 64 and 78. Row 0 is for variant false.
constexpr rurev_colours_t kRurevColours[2] = {
    {0xA0C86432u, 0xFFC86432u, 0x64C86432u, 0x78C86432u},
    {0xA06464C8u, 0xFF6464C8u, 0x646464C8u, 0x786464C8u},
};

const rurev_colours_t& rurev_colours(bool variant) {
    return kRurevColours[variant ? 1 : 0];
}

// The three start rings at P: two "circle_11", the second `late` seconds
// late, and a white "circle_04" twice as large (SpawnBillboard draws them
// over the scene).
void start_rings(runtime_t& rt, const float P[3], float size, std::uint32_t colour, double late) {
    for (const double t0 : {0.0, late}) {
        if (CBillboard* const ring = SpawnBillboard(rt, u"circle_11", P, 0.4, size, colour, 5))
            ring->time = -t0;
    }
    SpawnBillboard(rt, u"circle_04", P, 0.4, 2.0f * size, 0x64FFFFFFu, 5);
}

}  // namespace

double DelayFromValue(double value) {
    return std::isfinite(value) ? value : 0.0;
}

namespace efEffect {

CRurevSkill7::CRurevSkill7(runtime_t& runtime, const float position[3], float size, bool variant,
                           double delay)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      variant(variant) {
    const call_scope_t reported(runtime, this, "CRurevSkill7", position, size, variant, delay);
    const double d = DelayFromValue(delay);
    const float s = size;
    const float quarter = s / 4.0f;
    // For size 6 the beam width is 1.5, the texture height 3.33, the bolt width 0.525, and the
    // feet lie 1.5 from the point. Size 0 makes 20 / s infinite, which build_pillar catches for
    // the beam; the discs and bolts are still made.
    const pillar_t pillar{lifetime,
                          variant ? u"beam_00" : u"beam_02",
                          quarter,
                          20.0f / s,
                          1.2f,
                          rurev_colours(variant).disc,
                          quarter * 0.35f,
                          quarter,
                          d,
                          depthTest,
                          !variant};
    build_pillar(runtime, position, s, pillar);
    // The glow bridges the wait, so it is not held back but lives d + 1 seconds, with its fade
    // times given as fractions of that. For d = 1 they are 0.5 and 0.75: full at 1 s as the pillar
    // starts, held to 1.5 s and gone at 2 s.
    if (d > 0.0) {
        const float half = s / 2.0f;
        if (CPrimitive* const glow =
                flat(runtime, u"ball_02", record(position, half, half, rurev_colours(variant).glow),
                     d + 1.0)) {
            set_track<1>(glow->alpha_track, TrackFadeInHoldOut, curve_t(CurveLinear),
                         {static_cast<float>(d / (d + 1.0))},
                         {static_cast<float>((d + 0.5) / (d + 1.0))});
            glow->depth_test = depthTest;
        }
    }
    for (const char16_t* key : {u"ef909", u"ef153", u"ef933", u"ef931", u"ef930b", u"ef803"})
        PlaySE(runtime, key, 100, d);
}

bool CRurevSkill7::Update(double dt) {
    runtime_t& rt = runtime();
    const float s = size;
    const rurev_colours_t& colours = rurev_colours(variant);
    if (PassedMark(0.01))
        start_rings(rt, position, 2.0f * s, colours.ring, 0.08);
    // A long step can owe several shells. The ninth leaves the loop at once and drops the rest, so
    // the shell count ends the effect, not lifetime, which goes to the pillar's children. A shell
    // left without a mesh counts too.
    const std::uint32_t n = EmissionCount(time, dt, 0.1);
    for (std::uint32_t i = 0; i < n; ++i) {
        // At size 6 the scale runs from (1.8, 7.2, 1.8) to (6, 1.8, 6): tall and narrow at first,
        // low and wide at the end.
        cone_shell(rt, position, {0.3f * s, 1.2f * s, 0.3f * s}, {s, 0.3f * s, s}, colours.shell,
                   depthTest);
        if (++shellCount >= 9)
            return false;
    }
    return true;
}

CHoumeizan::CHoumeizan(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CHoumeizan", position, size);
    const float s = size;
    const float half = s / 2.0f;
    const pillar_t pillar{lifetime,     u"beam_00", half, 10.0f / s, 1.4f, 0xA06464C8u,
                          half * 0.35f, 0.4f * s,   0.0,  1,         false};
    build_pillar(runtime, position, s, pillar);
    // The ring size is fixed at 30, whatever the size of the pillar.
    start_rings(runtime, position, 30.0f, 0x646464C8u, 0.05);
    for (const char16_t* key :
         {u"ef077", u"ef078b", u"ef153", u"ef933", u"ef931", u"ef930", u"ef803"})
        PlaySE(runtime, key, 100, 0.0);
}

bool CHoumeizan::Update(double dt) {
    runtime_t& rt = runtime();
    const float* const P = position;
    const float s = size;

    const std::uint32_t shells = EmissionCount(time, dt, 0.08);
    const float g = 1.5f * s;
    for (std::uint32_t i = 0; i < shells; ++i) {
        cone_shell(rt, P, {g * 0.3f, g * 1.2f, g * 0.3f}, {g, g * 0.3f, g}, 0x786464C8u, 1);
        // The ring is 1.37 times the shell's horizontal scale at both ends, and both grow over 0.4
        // s, so they stay together. At size 10 it goes from 6.165 to 20.55.
        const float from = g * 0.3f * 1.37f;
        const float to = g * 1.37f;
        if (CPrimitive* const ring =
                flat(rt, u"circle_19", record(P, from, from, 0x646464C8u), 0.4))
            set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveLinear), {to, to});
    }

    const std::uint32_t crackles = EmissionCount(time, dt, 0.02);
    // crackleCount has not changed in such a step, so the end test below is not missed, and the
    // camera matrix is computed just for steps that use it.
    if (crackles == 0)
        return true;
    // The plane facing the camera.
    const D3DXMATRIX R = CameraPlaneRotation(rt.view);

    for (std::uint32_t i = 0; i < crackles; ++i) {
        const float q = 40.0f + 20.0f * draw_u(rt);
        const float a = draw_u(rt) * kTwoPi;
        const D3DXVECTOR3 flatOffset{std::cos(a) * q, 0.0f, std::sin(a) * q};
        D3DXVECTOR3 o;
        // The offset is turned as a direction and P is added afterwards; transformed as a point it
        // would also take on any translation held in R.
        D3DXVec3TransformNormal(&o, &flatOffset, &R);
        const float end[3] = {P[0] + o.x, P[1] + o.y, P[2] + o.z};
        const float mid[3] = {P[0] + o.x / 2.0f, P[1] + o.y / 2.0f, P[2] + o.z / 2.0f};
        // Two bolts share one path, the second with three times the width factor, and each draws
        // its own width. The draw comes before the registration test, so a refused bolt has still
        // used its value.
        for (const float times : {1.0f, 3.0f}) {
            const float width = (0.1f + 0.05f * draw_u(rt)) * s * times;
            auto* const bolt = new CLightningVolt(rt, P, mid, end, width, 0.0f, 0, 0.7);
            if ((bolt->flags & CEffect::kRegistered) == 0) {
                delete bolt;
                continue;
            }
            bolt->pointed_ends = 1;
            bolt->depth_test = 0;
        }
        for (int j = 0; j < 6; ++j) {
            // The balls' targets fall short of the bolts' ends: with q = 50 and a draw of 0.5,
            // reach is 37.5. They use the angle without R, so they stay level at P's height.
            const float reach = (0.6f + 0.3f * draw_u(rt)) * q;
            const float to[3] = {P[0] + std::cos(a) * reach, P[1], P[2] + std::sin(a) * reach};
            // Odd j has twice the size factor of even j, and j < 2 picks the colour, so both
            // colours get both size factors.
            const float spark = (0.8f + 0.8f * draw_u(rt)) * s * (j % 2 == 1 ? 1.0f : 0.5f);
            const std::uint32_t colour = j < 2 ? 0xFF643296u : 0xFF6464C8u;
            if (CBillboard* const ball = SpawnFlickerBall(rt, P, to, colour, 0.7, spark))
                ball->depth_test = 0;
        }
        // The twentieth crackle ends the effect, about 0.4 s in at one per 0.02 s. Crackles still
        // owed in that step are dropped.
        if (++crackleCount >= 20)
            return false;
    }
    return true;
}

}  // namespace efEffect
}  // namespace tavrin::effect
