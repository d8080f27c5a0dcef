// The cross burst, the slash streaks and slash cross, and the element hit
// flash.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "effect/catalogue/shared/element_colours.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// 2π / 5 in single precision.
constexpr float kFifthTurn = 1.2566371f;
// π / 180 in single precision.
constexpr float kDegree = 0.017453292f;

// The rotation that turns (0, 0, 1) into the camera's viewing direction
// laid flat.
D3DXMATRIX flat_view_turn(const runtime_t& runtime) {
    // Dropping y keeps the result independent of the camera's pitch, so what is turned by it stays
    // upright.
    D3DXVECTOR3 f{runtime.view.direction.x, 0.0f, runtime.view.direction.z};
    // Mended: a camera looking straight down (or up) left nothing of the
    // direction once y was zeroed, and normalising it gave NaN matrices; the
    // direction (0, 0, 1) stands in then.
    if (!(std::sqrt(f.x * f.x + f.z * f.z) > 0.0f))
        f = D3DXVECTOR3{0.0f, 0.0f, 1.0f};
    D3DXVec3Normalize(&f, &f);
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    const float flat[3] = {f.x, f.y, f.z};
    float axis[3];
    float angle = 0.0f;
    // For a camera looking along +x the flat direction is (1, 0, 0), and the matrix is a quarter
    // turn that carries +z onto +x and +x onto -z.
    AxisAngleBetween(forward, flat, axis, &angle);
    const D3DXVECTOR3 turn_axis{axis[0], axis[1], axis[2]};
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &turn_axis, angle);
    return m;
}

// One element-flash billboard: category 5, 0.2 s, the rotation, no depth
// test, `delay` seconds late. Null when it does not register.
CBillboard* flash_piece(runtime_t& runtime, const char16_t* key, const float position[3], float w,
                        std::uint32_t colour, float rotation, double delay) {
    // The half height starts at 0 for every piece; the caller's size track opens it. Null goes
    // back to the caller, which then skips its tracks and keeps its previous last billboard.
    CBillboard* const b = register_with(
        key, new CBillboard(runtime, record(position, w, 0.0f, colour, rotation), 5, 0.2));
    if (b == nullptr)
        return nullptr;
    b->depth_test = 0;
    b->time = -delay;
    return b;
}

}  // namespace

// The root makes nearly all the change happen at the start: t = 0.01875 gives 0.0625 under the
// roots and already returns 0.5. Both branches meet at 1 when t is 0.3. A negative t would give
// NaN, so t must be 0 or more.
float CurveRoot4Early(double t) {
    if (t < 0.3)
        return static_cast<float>(std::sqrt(std::sqrt(t / 0.3)));
    return 1.0f;
}

CBillboard* SpawnCrossBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnCrossBurst", position, size);
    CBillboard* last = nullptr;
    const float start = 6.0f * size;
    for (int i = 0; i < 3; ++i) {
        CBillboard* const cross = register_with(
            u"cross_01",
            new CBillboard(runtime, record(position, start, start, 0x78C85032u), 5, 1.2));
        if (cross == nullptr)
            continue;
        // The curve ends at 0.3 of the 1.2 s life, which is the 0.36 s of shrinking. Halfway, at
        // 3.5 times the size, is reached after about 0.02 s, so the cross seems to slam down and
        // then holds while it fades.
        set_track<2>(cross->size_track, TrackLerp2, curve_t(CurveRoot4Early), {size, size});
        set_envelope(cross->alpha_track, 0.01f, 1.0f);
        cross->depth_test = 0;
        // The 0.1 s step matches the delays of the three "ef044" sounds below, one for each cross;
        // change both together. The sounds play even for a cross that did not register.
        cross->time = -0.1 * i;
        last = cross;
    }
    PlaySE(runtime, u"ef014", 90, 0.0);
    for (int i = 0; i < 3; ++i)
        PlaySE(runtime, u"ef044", 100, 0.1 * i);
    PlaySE(runtime, u"ef109b", 100, 0.0);
    return last;
}

CBillboard* SpawnSlashStreakPair(runtime_t& runtime, const float position[3], float size,
                                 float rotation, float aspect, double lifetime) {
    const call_scope_t reported(runtime, "SpawnSlashStreakPair", position, size, rotation, aspect,
                                lifetime);
    CBillboard* last = nullptr;
    const float c = 1.5f * size;
    for (int i = 0; i < 2; ++i) {
        // A pivot beyond -1 lies outside the sprite, so the streak stands away from the position
        // instead of covering it. The second sits slightly farther off, at -2.1.
        const float pivot = -2.0f - 0.1f * static_cast<float>(i);
        CBillboard* const streak =
            register_with(u"hit2", new CBillboard(runtime,
                                                  record(position, 0.2f * c * aspect / 3.0f, c,
                                                         0xC8C85032u, rotation, 0.0f, pivot),
                                                  5, lifetime));
        if (streak == nullptr)
            continue;
        // The streak grows three times wider while its length falls to a tenth. For size 1 and
        // aspect 1.2, c is 1.5, the half width goes from 0.12 to 0.36 and the half height from 1.5
        // to 0.15.
        set_track<2>(streak->size_track, TrackLerp2, curve_t(CurveLinear),
                     {0.2f * c * aspect, 0.1f * c});
        set_envelope(streak->alpha_track, 0.1f, 0.9f);
        streak->depth_test = 0;
        streak->time = -0.02 * i;
        last = streak;
    }
    return last;
}

void SpawnCrossSlash(runtime_t& runtime, const float position[3], float size, float angle) {
    const call_scope_t reported(runtime, "SpawnCrossSlash", position, size, angle);
    const D3DXMATRIX m = flat_view_turn(runtime);
    const float a = angle - kFifthTurn;
    const D3DXVECTOR3 along{std::sin(a), std::cos(a), 0.0f};
    D3DXVECTOR3 v;
    // The matrix turns the offset to face the camera, so the points spread across the view
    // whichever way it looks.
    D3DXVec3TransformNormal(&v, &along, &m);
    const float reach = 0.6f * size;
    v = D3DXVECTOR3{v.x * reach, v.y * reach, v.z * reach};
    const float before[3] = {position[0] - v.x, position[1] - v.y, position[2] - v.z};
    const float after[3] = {position[0] + v.x, position[1] + v.y, position[2] + v.z};
    // The second pass adds half a turn, which throws the off-centre streaks to the opposite side
    // of the same three points. Together the passes make up to twelve streaks.
    for (int pass = 0; pass < 2; ++pass) {
        const float turn = pass == 0 ? angle : angle + kPi;
        for (const float* at : {before, position, after})
            SpawnSlashStreakPair(runtime, at, size, turn, 1.2f, 0.2);
    }
    // The delay of 0.2 s equals the lifetime of the streaks, so this second stage begins as the
    // slashes end.
    SpawnBallStreaks(runtime, position, 0x8CC86432u, 0.15f, 1.1f * size, 8, 0.6, 0.2);
    SpawnImpactRings(runtime, position, 0xDCC85032u, size, 1, 1.1f, 0.2);
    // The shines mark the two outer points and leave out the centre. Their sizes are 1.1 times the
    // 1.5 and 2 of the spark hits' shine pair.
    for (const float* at : {before, after}) {
        SpawnShine(runtime, at, 0xC86432u, 1.65f * size, 0x00C83232u, 0.2, 0.2);
        SpawnShine(runtime, at, 0xC86432u, 2.2f * size, 0x00C83232u, 0.2, 0.2);
    }
}

float ElementHitFlashRotation(float degrees, float angle) {
    float g = degrees;
    if (g < 0.0f)
        g += 360.0f;
    if (angle < 0.0f)
        g = 360.0f - g;
    return g * kDegree;
}

CBillboard* SpawnElementHitFlash(runtime_t& runtime, const EffectRequest& request, double delay) {
    const call_scope_t reported(runtime, "SpawnElementHitFlash", request, delay);
    // Mended: the type was the float parameter converted unchecked; it takes
    // the saturating conversion (NaN 0), and a type outside the table the
    // default row.
    const hit_flash_colours_t colours = ElementHitFlashColours(SaturatingTruncate(request.param2));
    // The request's own rotation supplies just its sign here, choosing the mirrored side; the
    // amount comes from the first parameter.
    const float rotation = ElementHitFlashRotation(request.param1(), request.rotation[0]);
    const float s = request.scale[0];
    const float* const p = request.position;
    CBillboard* last = nullptr;
    if (CBillboard* const line =
            flash_piece(runtime, u"ball_03", p, 0.25f * s, colours.line, rotation, delay)) {
        // The line narrows from 0.25 s to nothing as it lengthens from nothing to 5 s, so it thins
        // out while stretching.
        set_track<2>(line->size_track, TrackLerp2, curve_t(CurveLinear), {0.0f, 5.0f * s});
        set_envelope(line->alpha_track, 0.1f, 0.7f);
        last = line;
    }
    if (CBillboard* const glow =
            flash_piece(runtime, u"ball_02", p, 0.0f, colours.core, rotation, delay)) {
        set_track<2>(glow->size_track, TrackLerp2, curve_t(CurveRoot2), {0.9f * s, 0.9f * s});
        set_envelope(glow->alpha_track, 0.0f, 0.7f);
        last = glow;
    }
    if (CBillboard* const halo =
            flash_piece(runtime, u"hit1", p, 0.0f, colours.core, rotation, delay)) {
        set_track<2>(halo->size_track, TrackLerp2, curve_t(CurveRoot2), {1.2f * s, 1.2f * s});
        set_envelope(halo->alpha_track, 0.0f, 0.7f);
        last = halo;
    }
    if (CBillboard* const spark =
            flash_piece(runtime, u"hit2", p, 0.225f * s, colours.core, rotation, delay)) {
        set_track<2>(spark->size_track, TrackLerp2, curve_t(CurveLinear), {0.075f * s, 1.5f * s});
        const float reach = 4.0f * s;
        // The spark travels along its own rotation in the world's x-y plane, with z unchanged and
        // no camera turn. With s = 1, rotation 0 moves it 4 up in y and a quarter turn moves it 4
        // along +x.
        set_track<3>(spark->position_track, TrackLerp3, curve_t(CurveLinear),
                     {p[0] + reach * std::sin(rotation), p[1] + reach * std::cos(rotation), p[2]});
        set_envelope(spark->alpha_track, 0.0f, 0.7f);
        last = spark;
    }
    return last;
}

// The sound plays even when no billboard registered, so a null result does not mean the hit was
// silent.
CBillboard* SpawnElementHitFlashSE(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnElementHitFlashSE", request);
    CBillboard* const last = SpawnElementHitFlash(runtime, request, 0.0);
    PlaySE(runtime, u"sb024", 100, 0.0);
    return last;
}

}  // namespace tavrin::effect
