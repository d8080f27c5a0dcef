// The falling stone, the fire spark and the special fire.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "device/model/model_instance.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Scaling, a turn about y by `angle` (as a quaternion), then the
// translation.
D3DXMATRIX stone_world(const float scale[3], float angle, const float position[3]) {
    const D3DXVECTOR3 s{scale[0], scale[1], scale[2]};
    const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    D3DXQUATERNION turn;
    D3DXQuaternionRotationAxis(&turn, &up, angle);
    const D3DXVECTOR3 t{position[0], position[1], position[2]};
    D3DXMATRIX world;
    // The null arguments leave out a scaling centre, a scaling rotation and a rotation centre, so
    // the stone is scaled along its own axes and turned about its own origin before it is moved.
    D3DXMatrixTransformation(&world, nullptr, nullptr, &s, nullptr, &turn, &t);
    return world;
}

}  // namespace

namespace efEffect {

CCatasStone::CCatasStone(runtime_t& runtime, double lifetime, const char16_t* model,
                         const float scale[3], const float position[3], float drop, float spin)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      model(runtime),
      lifetime(lifetime),
      start{position[0], position[1], position[2]},
      position{position[0], position[1], position[2]},
      scale{scale[0], scale[1], scale[2]},
      drop(drop),
      start_angle(0.0f),
      angle(0.0f),
      spin(spin) {
    const call_scope_t reported(runtime, this, "CCatasStone", lifetime, model, scale, position,
                                drop, spin);
    // The parameter hides the member of the same name, hence this->model. With a null name nothing
    // is loaded, and the first Update then ends the effect.
    if (model != nullptr)
        this->model.Load(model, 20, true);
    // The draw is made whether or not the model loaded, so a missing file does not shift the
    // random values that later effects get.
    start_angle = kTwoPi * draw_u(runtime);
    // Scale 0 collapses the stone to a point, so it cannot show at full size and without its start
    // angle before the first Update sets the real matrix.
    if (this->model.model != nullptr) {
        const float none[3] = {0.0f, 0.0f, 0.0f};
        const D3DXMATRIX world = stone_world(none, 0.0f, this->position);
        this->model.model->SetMatrix(&world);
    }
}

CCatasStone::~CCatasStone() = default;

bool CCatasStone::Update(double /*dt*/) {
    if (model.model == nullptr)
        return false;
    // Mended: a lifetime of 0 or below (or NaN) gave a = NaN or infinity,
    // which never reaches 1, and the stone stood at a NaN position for
    // ever; it ends at once.
    if (!(lifetime > 0.0))
        return false;
    // The narrowing to float can round a ratio just below 1 up to 1, which ends the stone; the
    // negated comparison also ends it for a NaN time.
    const auto a = static_cast<float>(time / lifetime);
    if (!(a < 1.0f))
        return false;
    // Position and angle are worked out afresh from a, not added up per step, so the path does not
    // depend on the frame rate. With drop -20 the stone is 5 lower at a = 0.5 and 16.2 lower at a
    // = 0.9. The spin is the whole turn over the lifetime, in radians.
    position[0] = start[0];
    position[1] = start[1] + drop * (a * a);
    position[2] = start[2];
    angle = a * spin + start_angle;
    const D3DXMATRIX world = stone_world(scale, angle, position);
    model.model->SetMatrix(&world);
    return true;
}

CSpFire::CSpFire(runtime_t& runtime, double lifetime, float distance, const float position[3],
                 float size, float angle)
    : CFlyingFire(runtime, 0.0, 16) {
    const call_scope_t reported(runtime, this, "CSpFire", lifetime, distance, position, size,
                                angle);
    // These fields come from the base class, whose update flies the head, so they are filled in
    // here. The end point must be set before start, which is measured from it, and both before the
    // head is made.
    flight = lifetime;
    this->size = size;
    colour = 0xC8C85032u;
    end[0] = position[0];
    end[1] = position[1];
    end[2] = position[2] - 1.0f;
    // The angle is measured from +y towards +x. For -0.471239 the direction is about (-0.454,
    // 0.891), so at distance 30 the spark starts 13.6 to the -x side and 26.7 above its target, at
    // the same z.
    const D3DXVECTOR3 raw{std::sin(angle), std::cos(angle), 0.0f};
    D3DXVECTOR3 d;
    D3DXVec3Normalize(&d, &raw);
    start[0] = end[0] + distance * d.x;
    start[1] = end[1] + distance * d.y;
    start[2] = end[2];
    head = SpawnFireFlight(runtime, start, end, lifetime, size, colour);
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef063", 100, 0.0);
}

CSpecialFire::CSpecialFire(runtime_t& runtime, const float centre[3], float size, float angle)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      centre{centre[0], centre[1], centre[2]},
      size(size),
      angle(angle) {
    const call_scope_t reported(runtime, this, "CSpecialFire", centre, size, angle);
    billboard =
        std::make_unique<CBillboard>(runtime, record(centre, 100.0f, 100.0f, 0xFFFFFFFFu), 5, 1.0);
    hold_texture(runtime, resources, u"explo_16");
    PlaySE(runtime, u"ef147", 100, 0.0);
    PlaySE(runtime, u"ef148", 100, 0.0);
}

CSpecialFire::~CSpecialFire() {
    ReleaseSpecialFire(runtime(), billboard, resources);
}

bool CSpecialFire::Update(double dt) {
    if (billboard == nullptr)
        return false;
    runtime_t& rt = runtime();
    // The masked step drives the billboard alone: when the effect's mask shares no bit with the
    // run mask, the billboard stands still. The emissions below work from this effect's time and
    // the unmasked dt.
    const double step = (updateMask & rt.run_mask) != 0 ? dt : 0.0;
    billboard->time += step;
    billboard->Update(step);

    if (time < 1.6) {
        // A long step can owe several sparks, hence the loop. Over 1.6 s this comes to a little
        // over a hundred, spread evenly over x from -30 to +30 about the centre; a draw of 0.25
        // gives -15. Each spark registers itself, so the pointer is not kept.
        const std::uint32_t n = EmissionCount(time, dt, 0.015);
        for (std::uint32_t j = 0; j < n; ++j) {
            const float at[3] = {centre[0] + (-30.0f + 60.0f * draw_u(rt)), centre[1] + 0.0f,
                                 centre[2] + 0.0f};
            new CSpFire(rt, 0.8, 30.0f, at, 4.0f, angle);
        }
    }

    // The window opens at 0.8 s, the flight time given to the sparks above, so the ground starts
    // to erupt about when the first spark lands.
    if (time >= 0.8 && time < 2.0) {
        const std::uint32_t n = EmissionCount(time, dt, 0.05);
        for (std::uint32_t j = 0; j < n; ++j) {
            // Each draw has a statement of its own because the evaluation order of function
            // arguments is not fixed in C++; folding several draws into one call could change
            // which value goes where.
            const double life1 = 0.5 + 0.2 * draw_U(rt);
            const float s1 = (0.2f + 0.2f * draw_u(rt)) * 30.0f;
            const float h1 = (0.4f + 0.4f * draw_u(rt)) * 30.0f;
            const float a1 = kTwoPi * draw_w(rt);
            // A plain radius crowds the eruptions towards the middle, while the square root used
            // for r2 spreads the sheets evenly over a disc of radius 36. A draw of 0.25 gives r1 =
            // 7.5 but r2 = 18.
            const float r1 = 30.0f * draw_u(rt);
            const float at1[3] = {centre[0] + r1 * std::cos(a1), centre[1] + 0.0f,
                                  centre[2] + (r1 * std::sin(a1) + 9.0f)};
            SpawnEruption(rt, at1, bursts % 2, false, life1, s1, h1);

            const double life2 = 0.6 + 0.1 * draw_U(rt);
            const float a2 = kTwoPi * draw_w(rt);
            const float r2 = 36.0f * std::sqrt(draw_u(rt));
            const float at2[3] = {centre[0] + r2 * std::cos(a2), centre[1] + 0.0f,
                                  centre[2] + (r2 * std::sin(a2) + 9.0f)};
            SpawnExplosionSprites(rt, at2, false, life2, (0.2f + 0.2f * draw_u(rt)) * 30.0f, 0.0);

            ++bursts;
            // The coin toss takes the lowest bit of one more number from the runtime's random
            // state, so it too belongs to the draw order.
            const bool high = (XorShift128Next(rt.random) & 1u) != 0;
            PlaySE(rt, high ? u"ef803" : u"ef061", 100, 0.0);
        }
    }

    // The floors differ when the step crosses a multiple of 2 s: from 1.99 to 2.01 they go from 0
    // to 1. The first test shuts out steps that begin at 2.2 s or later.
    if (time - dt < 2.2 && std::floor(time / 2.0) != std::floor((time - dt) / 2.0))
        PlaySE(rt, u"ef077b", 100, 0.0);
    // Sparks launched just before 1.6 s are still in flight until about 2.4 s, so the effect
    // outlasts them before its destructor starts the field fade.
    return time < 3.2;
}

void CSpecialFire::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (billboard != nullptr) {
        float r[4];
        billboard->GetScreenRect(r);
        rects.push_back({r[0], r[1], r[2], r[3]});
    }
}

}  // namespace efEffect

efEffect::CSpecialFire* SpawnSpecialFire(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnSpecialFire", request);
    float at[3] = {0.0f, 0.0f, 0.0f};
    device_camera_t camera;
    if (runtime.device() != nullptr && runtime.device()->camera(camera)) {
        at[0] = camera.look_at.x;
        at[1] = camera.look_at.y;
        at[2] = camera.look_at.z;
    }
    // The drop of 6 also applies to the fallback origin. The look-at z is overwritten by the
    // request's, so the camera decides x and y alone.
    at[1] -= 6.0f;
    at[2] = request.position[2] - 1.0f;
    return new efEffect::CSpecialFire(runtime, at, request.scale[0] / 10.0f, -0.471239f);
}

}  // namespace tavrin::effect
