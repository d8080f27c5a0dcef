// The crush: its ground ring and flame cylinders, the two debris bursts it
// makes as it draws, and the drawing of its rising, breaking mesh.

#include "effect/catalogue/crush/crush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/math/random.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_guards.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr std::uint32_t kFlame = 0x64C85032u;

// One flame cylinder of height h turned by a random angle, bursting out to
// (3 sx, h / 2, 3 sx) while it turns a twentieth of π more. A cylinder
// whose mesh cannot be built stays bare.
void flame_cylinder(runtime_t& rt, const float centre[3], float sx, int i) {
    // The cylinders get lower with i: 9 sx, then 7.2 sx, then 5.4 sx. The division is done in
    // float, as whole numbers would give 0 for the last two.
    const float h = static_cast<float>(5 - i) / 5.0f * 9.0f * sx;
    const float theta = draw_u(rt) * kTwoPi;
    EffectModelParam param;
    for (int k = 0; k < 3; ++k)
        param.position[k] = centre[k];
    // Starting at zero width, the cylinder opens out from a vertical line.
    param.scale[0] = 0.0f;
    param.scale[1] = h;
    param.scale[2] = 0.0f;
    param.angle = theta;
    param.first_colour = kFlame;
    param.last_colour = kFlame;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 4.0f;
    param.uv[3] = 1.0f;
    auto* const cylinder = new CEffectModel(rt, &param, 1.5, 5);
    // The second argument rises from 1.3 through about 1.37 to 1.43 against a fixed 1.0, so the
    // three walls differ a little in shape and do not coincide.
    if (!cylinder->model.BuildCylinder(12, 1.3f + static_cast<float>(i) / 15.0f, 1.0f))
        return;
    LoadEffectTexture(rt, cylinder->texture, u"effect09");
    cylinder->cull = 0;
    // Only the first colour loses its alpha, so the flame fades toward one end of the wall. Both
    // copies are changed to keep them in agreement.
    cylinder->base.first_colour = with_alpha(cylinder->base.first_colour, 0);
    cylinder->first_colour = with_alpha(cylinder->first_colour, 0);
    set_track<3>(cylinder->scale_track, TrackLerp3, curve_t(CurveRoot4),
                 {3.0f * sx, 0.5f * h, 3.0f * sx});
    set_track<1>(cylinder->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                 {theta + 0.15707964f});
    set_track<1>(cylinder->alpha_track, TrackFadeInHoldOut, curve_t(CurvePow2), {0.2f}, {0.6f});
}

// `count` pieces of debris thrown up from around c: with `spread` each
// starts 1.6 sx further out at a random angle, and the upward speed is
// lift + lift u.
void debris(runtime_t& rt, const float c[3], float sx, int count, bool spread, float lift) {
    for (int n = 0; n < count; ++n) {
        const float theta = draw_u(rt) * kTwoPi;
        // The radius is drawn evenly and not by area, so pieces crowd toward the middle.
        const float r = draw_u(rt) * sx;
        float at[3] = {c[0] + r * std::cos(theta), c[1] + 0.0f, c[2] + r * std::sin(theta)};
        // The second angle is independent of the first, so a spread piece starts between 0.6 sx
        // and 2.6 sx from c and the middle stays clear.
        if (spread) {
            const float phi = draw_u(rt) * kTwoPi;
            at[0] = at[0] + 1.6f * sx * std::cos(phi);
            at[1] = at[1] + 0.0f;
            at[2] = at[2] + 1.6f * sx * std::sin(phi);
        }
        const float z = (0.15f + 0.35f * draw_u(rt)) * sx;
        // The remainder is 0 to 114, so alpha lies between 140 and 254 and fits its byte when
        // shifted up by 24.
        const std::uint32_t alpha = 140u + XorShift128Next(rt.random) % 115u;
        const double lifetime = 0.8 + 0.4 * draw_U(rt);
        CBillboard* const piece = register_with(
            u"ball_02",
            new CBillboard(rt, record(at, z, z, (alpha << 24) | 0xC86432u), 5, lifetime));
        if (piece == nullptr)
            continue;
        // These draws come after the null check, so a piece that could not be registered uses up
        // fewer random numbers.
        const float elevation = draw_u(rt) * kTwoPi;
        const float azimuth = draw_u(rt) * kTwoPi;
        float D[3];
        DirectionFromAngles(elevation, azimuth, D);
        const float k = 1.8f - 1.4f * draw_u(rt);
        const float m = 1.0f + draw_u(rt);
        // The lift outweighs any downward direction. With a lift of 6 the smallest upward speed is
        // 6 - 1.8 = 4.2, so every piece first goes up.
        const float up = lift + lift * draw_u(rt);
        const float v[3] = {k * D[0] * m, up + k * D[1], k * D[2] * m};
        // The speed scales with sx but the fall of 30 does not, so a larger crush throws higher.
        // An upward speed of 6 peaks at 36 / 60 = 0.6, and with sx = 2 the same piece reaches 2.4.
        set_track<3>(piece->position_track, TrackBallistic, curve_t(CurveLinear),
                     {sx * v[0], sx * v[1], sx * v[2]}, {0.0f, -30.0f, 0.0f});
        set_envelope(piece->alpha_track, 0.0f, 0.7f);
    }
}

}  // namespace

namespace efEffect {

// The yaw is drawn before the cylinders draw their angles, and it stays the same for the whole
// life. The mesh is still null when the constructor returns, so the creator has to load it before
// the first update.
CCrush::CCrush(runtime_t& runtime, const float position[3], const float size[3], std::int32_t)
    : CEffect(runtime, 0, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size{size[0], size[1], size[2]},
      yaw(draw_u(runtime) * kTwoPi),
      sinkDepth(-2.0f * size[1]) {
    const call_scope_t reported(runtime, this, "CCrush", position, size);
    const float sx = size[0];
    const float c[3] = {position[0], position[1] + 1.0f, position[2]};
    SpawnPrimitiveRoot4(runtime, u"circle_18", c, 1.5, 5.0f * sx, 0xF0C86432u, 5);
    for (int i = 0; i < 3; ++i)
        flame_cylinder(runtime, c, sx, i);
}

CCrush::~CCrush() {
    ReleaseEffectMesh(mesh);
    resources.ReleaseAll();
}

bool CCrush::Update(double dt) {
    // The sound switch is read at the mark and not in the constructor, so a creator can still turn
    // it off after building the crush.
    if (PassedMark(0.01) && soundOn != 0) {
        PlaySE(runtime(), u"ef073", 100, 0.0);
        PlaySE(runtime(), u"ef060", 100, 0.0);
    }
    // `secondBurst` is set in Draw, so the break animation moves on only after Draw has run past
    // that point. Update has no time limit of its own: the end comes from Draw dropping the mesh.
    if (mesh != nullptr && secondBurst)
        animationTime += dt;
    return mesh != nullptr;
}

bool CCrush::Draw() {
    runtime_t& rt = runtime();
    const double d = riseTime;
    // With the usual rise of 0.15 s this is 2.45 s. The check comes first so that no burst or pose
    // is worked out for a finished crush.
    if (time >= d + 1.5 + 0.8) {
        ReleaseEffectMesh(mesh);
        return false;
    }
    if (mesh == nullptr)
        return false;

    const float sx = size[0];
    const float sy = size[1];
    const float a = static_cast<float>(std::min(1.0, time / d));
    // The rise gathers speed, as the remaining depth shrinks with a². For sy = 1 the height
    // relative to the position is -2.6 at the start, -2.1 halfway through the time and -0.6 at the
    // end. That last 0.6 is half the vertical scale of 1.2.
    mesh->position = D3DXVECTOR3{
        position[0], position[1] + sinkDepth * (1.0f - a * a) - 0.5f * 1.2f * sy, position[2]};
    mesh->scale = D3DXVECTOR3{1.2f * sx, 1.2f * sy, 1.2f * size[2]};
    mesh->rotation.y = yaw;
    // Position, scale and rotation were written directly into the fields, so the flag is needed
    // for the world matrix to be rebuilt from them.
    mesh->flags |= D3DObject::kRebuildWorld;

    const float c[3] = {position[0], position[1] + 1.0f, position[2]};
    // Each burst sets its flag before it spawns, and the tests are independent. One long step past
    // both marks therefore makes both bursts in the same call, in order.
    if (!firstBurst && time >= d) {
        firstBurst = true;
        debris(rt, c, sx, 24, true, 6.0f);
    }
    if (!secondBurst && time >= d + 0.8) {
        secondBurst = true;
        SpawnPrimitiveRoot4(rt, u"circle_11", c, 0.7, 8.0f * sx, 0xC8C86432u, 5);
        debris(rt, c, sx, 12, false, 8.0f);
        if (soundOn != 0) {
            PlaySE(rt, u"ef060", 100, 0.0);
            PlaySE(rt, u"ef061", 100, 0.0);
        }
    }

    mesh->SetAnimation(0, 0.0);
    // The pose is built anew each frame: animation 0 is set again and then given the whole time
    // since the break, not the last step. Until the second burst that time is 0, which holds the
    // pillar unbroken.
    mesh->Update(secondBurst ? animationTime : 0.0);

    const double fadeStart = d + 1.0 + 0.8;
    if (time >= fadeStart) {
        // The factor 2 makes the fade last 0.5 s. At 2.2 s, which is 0.25 s in, alpha is 0.5 and
        // the level is truncated to 127.
        const double alpha = std::clamp(1.0 - 2.0 * (time - fadeStart), 0.0, 1.0);
        std::int32_t level = static_cast<std::int32_t>(alpha * 255.0);
        D3DObject::VisitMeshContainers(mesh->root, &D3DMesh::SetAlphaVisitor, &level);
        // A state whose value cannot be read is neither set nor restored.
        const graphic::render_state_guard_t blend(D3DRS_ALPHABLENDENABLE, 1);
        // With the alpha test off, faint pixels are not thrown away late in the fade. The guards
        // put the states back when the block ends, so the render call has to stay inside it.
        const graphic::render_state_guard_t test(D3DRS_ALPHATESTENABLE, 0);
        const graphic::render_state_guard_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        const graphic::render_state_guard_t destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Without depth writes the half-transparent pillar does not hide what is drawn behind it
        // afterwards.
        const graphic::render_state_guard_t depthWrites(D3DRS_ZWRITEENABLE, 0);
        mesh->Render();
    } else {
        // Full alpha is written each frame, so the picture does not depend on the level the
        // containers held before.
        std::int32_t level = 255;
        D3DObject::VisitMeshContainers(mesh->root, &D3DMesh::SetAlphaVisitor, &level);
        mesh->Render();
    }
    return true;
}

}  // namespace efEffect
}  // namespace tavrin::effect
