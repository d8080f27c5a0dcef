// The catastrophe (rising rocks, ground impacts and explosion sheets over a
// wide circle) and the tempest (a tornado column with bolts inside and
// rocks flying up round it). Both hold a share of the effect camera.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "device/model/model_instance.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/finisher/finisher.h"
#include "effect/catalogue/finisher/finisher_draws.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_camera.h"
#include "effect/runtime/effect_fade.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using finisher::draw_word;

namespace {

// The spin of a rising rock: 2.4π u - 1.2π in single precision.
constexpr float kSpinRange = 7.5398231f;
constexpr float kSpinHalf = 3.7699115f;

// A rising stone of the mesh picked by one raw bit, then its sound ("ef073"
// or "ef060") by another.
void rising_rock(runtime_t& rt, double lifetime, const float scale[3], const float start[3],
                 float rise, float spin) {
    // The mesh bit is drawn before the stone is built and the sound bit after it. Moving either
    // draw changes which random values the later ones receive.
    const char16_t* const mesh =
        (draw_word(rt) & 1u) == 0 ? u"effect\\space_stone01" : u"effect\\space_stone02";
    new efEffect::CCatasStone(rt, lifetime, mesh, scale, start, rise, spin);
    PlaySE(rt, (draw_word(rt) & 1u) == 0 ? u"ef073" : u"ef060", 100, 0.0);
}

// The marks of the catastrophe, in seconds of its own clock. The rock, impact and rumble windows
// overlap, and the last of them closes at 6.0, ahead of the end at 7.5.
constexpr double kRockPeriod = 0.03;
constexpr double kRockEnd = 4.4;
constexpr double kImpactPeriod = 0.1;
constexpr double kImpactStart = 0.55;
constexpr double kImpactEnd = 6.0;
constexpr double kRumblePeriod = 2.0;
constexpr double kRumbleEnd = 4.5;
constexpr double kCatastropheEnd = 7.5;

constexpr double kTempestEnd = 7.0;
constexpr double kStormStart = 0.8;
// The marks of t, in the order they are tested.
struct sound_mark_t {
    // The time is on the effect's whole clock t, not on tau. A null second key means the mark has
    // a single sound.
    double at;
    const char16_t* keys[2];
};
// The entries are not sorted by time: 4.3 follows 5.47. Each mark is tested on its own, so the
// order matters only when one long step crosses several.
constexpr sound_mark_t kTempestSounds[] = {
    {0.8, {u"ef117b", u"ef940b"}},
    {3.1333333333333337, {u"ef077b", nullptr}},
    {5.466666666666667, {u"ef077b", nullptr}},
    {4.3, {u"ef940b", nullptr}},
};
// The marks and windows of tau = t - 0.8.
constexpr double kDarkMark = 0.7000000000000001;
// On the clock t the bolts run from 2.2 to 5.7. The rocks share that start, through the early
// return in Update, and stop at 4.3.
constexpr double kBoltStart = 1.4000000000000001;
constexpr double kBoltEnd = 4.8999999999999995;
constexpr double kBoltPeriod = 0.2;
constexpr double kTempestRockEnd = 3.5;
constexpr double kTempestRockPeriod = 0.1;

}  // namespace

namespace efEffect {

CCatastrophe::CCatastrophe(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CCatastrophe", position, size);
    hold_texture(runtime, resources, u"explo_16");
    // Pairs with the release in the destructor; a user added on one side only would unbalance the
    // camera's count.
    GetEffectCamera(runtime).AddUser();
}

CCatastrophe::~CCatastrophe() {
    ReleaseCameraEffect(runtime(), resources);
}

bool CCatastrophe::Update(double dt) {
    // Time already stands at the end of the step here, and time - dt is its beginning. Rocks and
    // impacts are gated by the end of the step, the rumble by its beginning, so a step that
    // crosses 4.5 can still sound it.
    if (time < kRockEnd) {
        const std::uint32_t n = EmissionCount(time, dt, kRockPeriod);
        for (std::uint32_t i = 0; i < n; ++i)
            rock();
    }
    if (time >= kImpactStart && time < kImpactEnd) {
        const std::uint32_t n = EmissionCount(time, dt, kImpactPeriod);
        for (std::uint32_t i = 0; i < n; ++i)
            impact();
    }
    if (time - dt < kRumbleEnd && EmissionCount(time, dt, kRumblePeriod) != 0) {
        for (const char16_t* key : {u"ef077b", u"ef147", u"ef148"})
            PlaySE(runtime(), key, 100, 0.0);
    }
    return time < kCatastropheEnd;
}

void CCatastrophe::rock() {
    runtime_t& rt = runtime();
    const float f = size;
    const double life = 3.0 * (0.8 + 0.4 * draw_U(rt));
    // With f = 1 and both draws at 0.5, z = 1.5, w = 1.05 * 1.5 = 1.575 and h = 35.4375. Since h
    // follows w, a taller stone starts deeper.
    const float z = (0.6f * draw_u(rt) + 1.2f) * f;
    const float w = (0.7f * draw_u(rt) + 0.7f) * z;
    const float h = 22.5f * w;
    const float phi = kTwoPi * draw_u(rt);
    // The square root spreads the stones evenly over the area of the circle; a plain draw would
    // crowd them at the centre.
    const float rho = 45.0f * f * std::sqrt(draw_u(rt));
    const float start[3] = {position[0] + rho * std::cos(phi), position[1] - h,
                            position[2] + rho * std::sin(phi)};
    const float spin = kSpinRange * draw_u(rt) - kSpinHalf;
    const float scale[3] = {z, w, z};
    // The rise includes the starting depth h, so start plus rise comes to 112.5 above the effect's
    // position whatever the stone's size.
    rising_rock(rt, life, scale, start, h + 112.5f, spin);
}

void CCatastrophe::impact() {
    runtime_t& rt = runtime();
    const float f = size;
    const double life = 0.5 + 0.4 * draw_U(rt);
    // For size 1, a lies between 9 and 18 and c between 18 and 36, each drawn separately.
    const float a = 45.0f * f * (0.2f * draw_u(rt) + 0.2f);
    const float c = 45.0f * f * (0.4f * draw_u(rt) + 0.4f);
    const float phi = kTwoPi * draw_u(rt);
    // No square root here, unlike the explosions below, so the eruptions gather towards the
    // centre.
    const float rho = 45.0f * f * draw_u(rt);
    const float Q[3] = {position[0] + rho * std::cos(phi), position[1],
                        position[2] + rho * std::sin(phi)};
    // The low bit of the counter switches this argument between 0 and 1 from one impact to the
    // next; the counter rises once per impact, after use.
    SpawnEruption(rt, Q, impacts & 1, true, life, a, c);
    for (int i = 0; i < 3; ++i) {
        const float angle = kTwoPi * draw_u(rt);
        // 54 is 1.2 times 45, so explosions can fall up to a fifth of the radius outside the
        // circle of rocks and eruptions.
        const float reach = 54.000004f * f * std::sqrt(draw_u(rt));
        const float R[3] = {position[0] + reach * std::cos(angle), position[1],
                            position[2] + reach * std::sin(angle)};
        SpawnExplosionSprites(rt, R, true, 1.0, 45.0f * f * (0.2f * draw_u(rt) + 0.2f), 0.0);
    }
    ++impacts;
    PlaySE(rt, (draw_word(rt) & 1u) == 0 ? u"ef061" : u"ef803", 100, 0.0);
}

CTempest::CTempest(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      holder(runtime),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CTempest", position, size);
    LoadEffectFieldMap(holder, u"eftest_tornad", 26, false);
    // The user is added before the model is checked, because the destructor gives the share back
    // even when the field map failed to load. In that case the first Update returns false and the
    // effect ends.
    GetEffectCamera(runtime).AddUser();
    if (holder.model == nullptr)
        return;
    // The tornado stays at zero alpha until Update begins its fade at t = 0.8.
    SetEffectFieldMapAlpha(holder, 0.0f);
    const D3DXVECTOR3 scaling{size, size, size};
    const D3DXVECTOR3 translation{position[0], position[1], position[2]};
    D3DXMATRIX world;
    // The null arguments leave out rotation and centres, so the mesh is scaled about its own
    // origin and then moved to the position.
    D3DXMatrixTransformation(&world, nullptr, nullptr, &scaling, nullptr, nullptr, &translation);
    holder.model->SetMatrix(&world);
    RebuildModelTangents(holder.model);
    const float dx = holder.box_max[0] - holder.box_min[0];
    const float dz = holder.box_max[2] - holder.box_min[2];
    // Half the diagonal of the box's footprint, scaled: a box 6 by 8 with size 1 gives 5. The
    // bolts use this radius and the height to stay within the column.
    radius = 0.5f * size * std::sqrt(dz * dz + dx * dx);
    height = (holder.box_max[1] - holder.box_min[1]) * size;
    PlaySE(runtime, u"ef077b", 100, 0.0);
}

CTempest::~CTempest() {
    // The holder drops the mesh after this body; the base leaves the
    // registry last.
    ReleaseCameraShare(runtime());
    // Runs on each destruction, whether or not the effect lived long enough to pass kDarkMark.
    StartFieldFadeBack(runtime());
}

bool CTempest::Update(double dt) {
    if (holder.model == nullptr || time >= kTempestEnd)
        return false;
    if (time < kStormStart)
        return true;
    // Tested before the fades and before the early return below, so the sound at 0.8 is not held
    // back until the bolts start.
    for (const sound_mark_t& mark : kTempestSounds) {
        if (!PassedMark(mark.at))
            continue;
        for (const char16_t* key : mark.keys) {
            if (key != nullptr)
                PlaySE(runtime(), key, 100, 0.0);
        }
    }
    const double tau = time - kStormStart;
    // The two alphas given to the gradient lie 2 apart, so one end of the column appears before
    // the other. At tau = 1 they are 1.5 and -0.5; at tau = 2 they are 3 and 1, and neither is
    // then below the full alpha that takes over.
    if (tau < 2.0) {
        const float a = 3.0f * static_cast<float>(0.5 * tau);
        SetEffectFieldMapAlphaGradient(holder, a, a - 2.0f);
    } else if (tau >= 5.0) {
        // Mirrors the fade in: at tau = 5 the pair starts again from 3 and 1 and then falls by 1.5
        // a second.
        const auto a = static_cast<float>(1.5 * (7.0 - tau));
        SetEffectFieldMapAlphaGradient(holder, a, a - 2.0f);
    } else {
        SetEffectFieldMapAlpha(holder, 1.0f);
    }
    // Both ends of the step are shifted by the same 0.8, so the mark is compared on the tau clock;
    // it falls at t = 1.5.
    if (MarkPassed(previousTime - kStormStart, tau, kDarkMark))
        SpawnFieldFade(runtime(), 1.0, 0.0f, 0.0);
    // Holds back the bolts and the rocks alike; neither block below tests a start of its own.
    if (tau < kBoltStart)
        return true;
    if (tau < kBoltEnd) {
        const std::uint32_t n = EmissionCount(tau, dt, kBoltPeriod);
        for (std::uint32_t i = 0; i < n; ++i)
            bolts();
    }
    if (tau < kTempestRockEnd) {
        const std::uint32_t n = EmissionCount(time, dt, kTempestRockPeriod);
        for (std::uint32_t i = 0; i < n; ++i)
            rock();
    }
    return true;
}

void CTempest::bolts() {
    runtime_t& rt = runtime();
    const float phi = kTwoPi * draw_u(rt);
    // Between 0.1 and 0.7 of the radius, so a bolt stands neither on the axis nor at the rim: with
    // radius 10, from 1 to 7.
    const float rho = 0.7f * radius - 0.6f * radius * draw_u(rt);
    const float foot[3] = {position[0] + rho * std::cos(phi), position[1],
                           position[2] + rho * std::sin(phi)};
    const float middle[3] = {foot[0], foot[1] + height / 2.0f, foot[2]};
    const float top[3] = {foot[0], foot[1] + height, foot[2]};
    // A wide and a narrow bolt share the same three points, one inside the other.
    for (const float width : {1.0f, 0.5f}) {
        auto* const bolt = new CLightningVolt(rt, top, middle, foot, width, 0.0f, 0, 0.7);
        // A bolt that was not registered is still owned here and must be deleted; a registered one
        // must not be.
        if ((bolt->flags & CEffect::kRegistered) == 0) {
            delete bolt;
            continue;
        }
        bolt->pointed_ends = 1;
    }
}

void CTempest::rock() {
    runtime_t& rt = runtime();
    const double life = 3.0 * (0.8 + 0.4 * draw_U(rt));
    // Unlike the catastrophe's rocks, these take no part of their dimensions from the effect's
    // size: z is 0.6 to 0.9 and the largest distance m is 48 to 80.
    const float z = 0.6f + 0.29999995f * draw_u(rt);
    const float w = (0.7f * draw_u(rt) + 0.7f) * z;
    const float d = 40.0f * w;
    const float phi = kTwoPi * draw_u(rt);
    const float m = 80.0f - 32.0f * draw_u(rt);
    const float q = std::sqrt(draw_u(rt));
    const float start[3] = {position[0] + m * q * std::cos(phi), position[1] - d,
                            position[2] + m * q * std::sin(phi)};
    const float spin = kSpinRange * draw_u(rt) - kSpinHalf;
    const float scale[3] = {z, w, z};
    // As in the catastrophe, the depth is added to the rise, so start plus rise is 120 above the
    // position. With draws of 0.5, w = 0.7875, d = 31.5 and the rise is 151.5.
    rising_rock(rt, life, scale, start, d + 120.0f, spin);
}

}  // namespace efEffect

}  // namespace tavrin::effect
