// The lime bomb, its fragments and their meteors, and the flame strip.

#include <algorithm>
#include <cmath>
#include <new>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/ramp_curves.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The rings turn by 0.07 π over their life.
constexpr float kRingTurn = 0.21991149f;

// A ring lying flat on the ground: a category-5 primitive about Y.
CPrimitive* flat_ring(runtime_t& runtime, const char16_t* key, const float at[3], double lifetime,
                      float size, std::uint32_t colour) {
    // The half size goes in twice, so the ring stays round; the caller must test the result, since
    // a primitive that does not register comes back as null.
    return register_with(
        key, new CPrimitive(runtime, record(at, size, size, colour), 5, 0, kUpAxis, lifetime));
}

// A glow ring of "ball_03" peaking at `rise` and fading from `fall`.
void glow_ring(runtime_t& runtime, const float at[3], double lifetime, float size, float rise,
               float fall) {
    // A refused ring is simply left out, with no envelope set on it.
    if (CPrimitive* const p = flat_ring(runtime, u"ball_03", at, lifetime, size, 0xFFC86432u))
        set_envelope(p->alpha_track, rise, fall);
}

}  // namespace

namespace efEffect {

// The ring made here is registered on its own and no pointer to it is kept. It lives for the whole
// `lifetime`, while the bomb itself ends at 0.3 of it, when Update returns false.
CLimeBomb::CLimeBomb(runtime_t& runtime, const float position[3], float size, double lifetime)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CLimeBomb", position, size, lifetime);
    const float at[3] = {position[0], position[1] + 0.1f, position[2]};
    CPrimitive* const ring = flat_ring(runtime, u"s_ring0", at, lifetime, 6.0f * size, 0xB4286408u);
    // Without the ring the bomb still runs: Update uses only the stored position, size and
    // lifetime.
    if (ring == nullptr)
        return;
    // The tracks give end values, the record above the start values. For size 17 the half size
    // goes from 102 to 17.
    set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveSqrtRamp), {size, size});
    set_track<1>(ring->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {kRingTurn});
    set_track<4>(ring->colour_track, TrackLerpColor, curve_t(CurveDelayedRamp),
                 colour_floats(0xFFC86432u));
    set_envelope(ring->alpha_track, 0.2f, 0.9f);
}

// Both marks are tested in time order, so one long step can make the second ring and then burst
// the bomb. The step's length goes unused here because PassedMark finds the step by itself.
bool CLimeBomb::Update(double) {
    runtime_t& rt = runtime();
    const float r = size;
    // This is the moment the first ring has finished shrinking to `size`, so the second one seems
    // to spring from it.
    if (PassedMark(0.2 * lifetime)) {
        const float at[3] = {position[0], position[1] + 0.1f, position[2]};
        // The 0.7 s is fixed and does not follow `lifetime`. With a rise of 0 the ring shows at
        // full strength at once, grows from r to 1.8 r and fades over its second half.
        if (CPrimitive* const ring = flat_ring(rt, u"s_ring0", at, 0.7, r, 0x50286408u)) {
            set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2), {1.8f * r, 1.8f * r});
            set_track<1>(ring->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {kRingTurn});
            set_envelope(ring->alpha_track, 0.0f, 0.5f);
        }
    }
    if (!PassedMark(0.3 * lifetime))
        return true;
    // The step is π / 8, so sixteen fragments close the circle. Each turn makes the outer fragment
    // before the inner one, and swapping them would hand the random fuses out differently.
    for (int i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * 0.39269909f;
        const float outer[3] = {position[0] + r * std::cos(a), position[1],
                                position[2] + r * std::sin(a)};
        // The fuse is 0.3 to 0.7 of the bomb's lifetime: 0.9 to 2.1 s for a lifetime of 3. The
        // last two arguments make the meteor a lobbed one with sound.
        new CLimeBombFire(rt, outer, (0.3 + 0.4 * static_cast<double>(draw_u(rt))) * lifetime, 1.0,
                          0.1f * r, 0, 1);
        const float inner[3] = {position[0] + 0.5f * r * std::cos(a), position[1],
                                position[2] + 0.5f * r * std::sin(a)};
        // The inner circle has half the radius and its fragments are silent, which leaves
        // seventeen sounding meteors out of 33.
        new CLimeBombFire(rt, inner, (0.3 + 0.4 * static_cast<double>(draw_u(rt))) * lifetime, 1.0,
                          0.1f * r, 0, 0);
    }
    // The centre fragment is three times the size of the others and its meteor comes from above.
    // Its fuse of 0.8 is longer than the 0.7 the others can reach, so it goes off last.
    new CLimeBombFire(rt, position, 0.8 * lifetime, 1.0, 0.3f * r, 1, 1);
    PlaySE(rt, u"ef063", 100, 0.0);
    PlaySE(rt, u"ef064", 100, 0.0);
    PlaySE(rt, u"ef077", 100, 0.0);
    return false;
}

// Nothing is drawn yet; the constructor only stores what Update needs and what is passed on to the
// meteor.
CLimeBombFire::CLimeBombFire(runtime_t& runtime, const float position[3], double lifetime,
                             double secondDuration, float size, std::uint8_t fromAbove,
                             std::uint8_t sound)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      secondDuration(secondDuration),
      position{position[0], position[1], position[2]},
      size(size),
      fromAbove(fromAbove),
      sound(sound) {
    const call_scope_t reported(runtime, this, "CLimeBombFire", position, lifetime, secondDuration,
                                size, fromAbove, sound);
}

bool CLimeBombFire::Update(double dt) {
    runtime_t& rt = runtime();
    const float s = size;
    // `time - dt` is the start of the step, so the step in which the fuse runs out still sheds its
    // embers.
    if (fromAbove == 0 && time - dt < lifetime) {
        // The count is the number of 0.05 s periods the step covers, which keeps the rate
        // independent of the frame rate: a 0.1 s step gives about two embers.
        const std::uint32_t embers = EmissionCount(time, dt, 0.05);
        for (std::uint32_t i = 0; i < embers; ++i)
            SpawnEmberSpark(rt, position, 0xC8C85032u, 0.7, s, 0.0);
    }
    if (PassedMark(lifetime - 0.5)) {
        const float at[3] = {position[0], position[1] + 0.1f, position[2]};
        // The glow lives 1 s and peaks at half of that. Started half a second early, it is
        // brightest just as the fuse runs out.
        glow_ring(rt, at, 1.0, 1.4f * s, 0.5f, 0.5f);
    }
    if (time < lifetime)
        return true;
    SpawnThrownDebris(rt, u"ball_05", position, s, 15.0f * s, 0.3f * s, 0xC8C85032u, 5, 4, true,
                      0.0);
    // The height of 30 and the flight of 1 s are the same for every fragment, whatever its size.
    // The meteor registers itself, so the fragment can end at once.
    new CLimeBombMeteo(rt, position, 30.0f, fromAbove, sound, 1.0, 0.7f * s);
    return false;
}

CLimeBombMeteo::CLimeBombMeteo(runtime_t& runtime, const float position[3], float height,
                               std::uint8_t fromAbove, std::uint8_t sound, double lifetime,
                               float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      position{position[0], position[1], position[2]},
      size(size),
      height(height),
      fromAbove(fromAbove),
      sound(sound) {
    const call_scope_t reported(runtime, this, "CLimeBombMeteo", position, height, fromAbove, sound,
                                lifetime, size);
    const float s = size;
    // `tailTime` already holds its default from the class here. If the allocation fails the meteor
    // has no trail, head glow or flame strips, but still sounds and explodes.
    beam = new (std::nothrow) CEffectBeam(runtime, 0xFFB47832u, 1, tailTime, s, 1.0f);
    if (beam != nullptr) {
        // The handle is what tells Update later whether the pointer may still be used.
        beamHandle = beam->handle();
        LoadEffectTexture(runtime, beam->texture, u"beam_00");
        beam->v0 = 0.5f;
        beam->v1 = 0.75f;
        beam->depth_test = 0;
        const float top[3] = {position[0], position[1] + height, position[2]};
        // From above, the first point is at full height, which is also where the head is when the
        // visible fall begins at half time.
        beam->AddPoint(fromAbove != 0 ? top : position);
        const double glowLife = lifetime + tailTime;
        auto* const glow =
            new CBillboard(runtime, record(position, 2.0f * s, 2.0f * s, 0xDCFF3C28u), 5, glowLife);
        LoadEffectTexture(runtime, glow->texture, u"ball_03");
        // The fade starts at the impact: with a flight of 1 s and a tail of 0.6 s the fraction is
        // 1 / 1.6 = 0.625.
        set_envelope(glow->alpha_track, 0.0f, static_cast<float>(lifetime / glowLife));
        beam->AddHead(glow);
    }
    if (sound != 0)
        PlaySE(runtime, u"ef933", 100, 0.0);
}

bool CLimeBombMeteo::Update(double dt) {
    runtime_t& rt = runtime();
    const float s = size;
    const double T = lifetime;
    // The impact stands outside the trail's test, so it happens even when the beam is missing or
    // already deleted.
    if (PassedMark(T)) {
        const float g[3] = {position[0], position[1] + 0.1f, position[2]};
        SpawnPrimitiveRoot4(rt, u"circle_11", g, 0.7, 10.0f * s, 0xC8C85032u, 5);
        if (fromAbove != 0) {
            for (int i = 0; i < 2; ++i)
                glow_ring(rt, g, 1.1 * tailTime, 1.4f * s, 0.1f, 0.8f);
            // CExplosion is given the sound flag, while the other branch has to play its sounds
            // itself.
            new CExplosion(rt, g, 5.0f * s, sound != 0, 1.0f, 1);
        } else {
            new CExplode(rt, g, 3.0f * s, 0.0f, 3.0f * s, 0, 0x8CC85032u, 1, 0, 0.5);
            SpawnThrownDebris(rt, u"stone_01", g, 3.0f * s, 12.0f * s, s, 0xFFFFDCC8u, 2, 2, true,
                              0.0);
            if (sound != 0) {
                PlaySE(rt, u"ef060", 100, 0.0);
                PlaySE(rt, u"ef061", 100, 0.0);
            }
        }
    }
    if (beam != nullptr && IsEffectAlive(rt, beamHandle)) {
        // Clamping r keeps the head on the ground during the tail time. For a height of 30 the
        // head is at 30 for r = 0.5, about 21.2 for 0.75 and 0 for 1.
        const double r = std::min(1.0, time / T);
        // A meteor from above stays out of sight for the first half. Leaving early is harmless,
        // since the time is then still below T.
        if (fromAbove != 0 && r < 0.5)
            return true;
        const float head[3] = {position[0], position[1] + height * CurveAbsSin180(r), position[2]};
        // One point per step at most, however many ticks the step spans.
        if (std::floor(time * 60.0) != std::floor((time - dt) * 60.0))
            beam->AddPoint(head);
        if (0.5 * T <= time && time < T) {
            // All strips of one step start round the same head position; a 1 s flight sheds about
            // fifty.
            const std::uint32_t wisps = EmissionCount(time, dt, 0.01);
            for (std::uint32_t i = 0; i < wisps; ++i)
                SpawnFlameWisp(rt, head, 0.5, 1.8f * s);
        }
    }
    return time < T + tailTime;
}

}  // namespace efEffect

// Six values are drawn before the primitive is registered and a seventh, for the rise, only if
// that succeeds. Changing the order changes every later random value.
CPrimitive* SpawnFlameWisp(runtime_t& runtime, const float position[3], double durationScale,
                           float size) {
    const call_scope_t reported(runtime, "SpawnFlameWisp", position, durationScale, size);
    const double life = (0.4 + 0.2 * static_cast<double>(draw_u(runtime))) * durationScale;
    const float width = (0.02f + 0.04f * draw_u(runtime)) * size;
    const float length = (0.8f + 0.8f * draw_u(runtime)) * size;
    const float d = (0.7f + 0.2f * draw_u(runtime)) * size;
    const float b = kTwoPi * draw_u(runtime);
    const float start[3] = {position[0] + d * std::cos(b), position[1],
                            position[2] + d * std::sin(b)};
    const float v = 0.6f + 0.4f * draw_u(runtime);
    std::uint32_t alpha = 0;
    // Rounds to the nearest byte, so 0.8 gives 204; the bounds keep the result within 0 to 255
    // before it is shifted into the top byte.
    if (v >= 1.0f)
        alpha = 255;
    else if (v > 0.0f)
        alpha = static_cast<std::uint32_t>(std::floor(v * 255.0f + 0.5f));
    CPrimitive* const p = register_with(
        u"effect06",
        new CPrimitive(runtime, record(start, width, length, (alpha << 24) | 0xFF5032u), 5, 1,
                       kUpAxis, life));
    if (p == nullptr)
        return nullptr;
    // The same angle at 1.25 d moves the strip straight outward by a quarter of d while it rises.
    const float target[3] = {position[0] + 1.25f * d * std::cos(b),
                             position[1] + (2.0f + draw_u(runtime)) * size,
                             position[2] + 1.25f * d * std::sin(b)};
    set_track<3>(p->position_track, TrackLerp3, curve_t(CurveLinear),
                 {target[0], target[1], target[2]});
    set_envelope(p->alpha_track, 0.2f, 0.8f);
    // The strip's long axis is its direction of flight. For a positive size the rise is at least
    // twice the size, so the vector to normalize is never zero.
    D3DXVECTOR3 axis{target[0] - start[0], target[1] - start[1], target[2] - start[2]};
    D3DXVec3Normalize(&axis, &axis);
    p->axis[0] = axis.x;
    p->axis[1] = axis.y;
    p->axis[2] = axis.z;
    p->face_camera = 1;
    return p;
}

}  // namespace tavrin::effect
