// The encounter rings and the barrier shell: the two markers that are built
// unregistered for their owner to register.

#include <array>
#include <bit>

#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

namespace {

// The four ring sets: period, centre height and ring radius per scale.
struct ring_set_t {
    // Interval handed to EmissionCount in CEncount::Update. The height and radius below are
    // factors that Update multiplies by the effect's scale.
    double period;
    float height;
    float radius;
};
// The first set lies at the position itself with the full radius. The other three are raised by
// the same factor as their radius: at scale 2 the second set sits 1.6 above the position with a
// radius of 1.6.
constexpr std::array<ring_set_t, 4> kRingSets{{
    {0.05, 0.0f, 1.0f},
    {0.1, 0.8f, 0.8f},
    {0.15, 0.65f, 0.65f},
    {0.2, 0.55f, 0.55f},
}};

}  // namespace

CEncount::CEncount(runtime_t& runtime, const float position[3], float scale, std::int32_t alpha)
    : CEffect(runtime, 16, 1, 1, 0.0, 0),
      position{position[0], position[1], position[2]},
      scale(scale),
      alpha(alpha) {
    // The object is named so that it lives until the constructor ends; an unnamed temporary would
    // be gone at the semicolon.
    const call_scope_t reported(runtime, this, "CEncount", position, scale, alpha);
}

void CEncount::SetPosition(const float value[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = value[i];
}

// The scale arrives as the bit pattern of a float, so 0x3F800000 sets 1.0. A numeric cast would
// give 1065353216 instead.
void CEncount::SetParam1(std::uint32_t scaleBits) {
    scale = std::bit_cast<float>(scaleBits);
}

void CEncount::SetParam3(std::uint32_t alphaValue) {
    alpha = static_cast<std::int32_t>(alphaValue);
}

bool CEncount::Update(double dt) {
    // A masked-out effect takes a step of zero rather than returning, so the sets below still run
    // through the same path.
    if ((updateMask & runtime().run_mask) == 0)
        dt = 0.0;
    const float s = scale;
    for (const ring_set_t& set : kRingSets) {
        const float centre[3] = {position[0], position[1] + set.height * s, position[2]};
        // The four sets share the effect's one clock and differ just in period, so there is no
        // per-set state to keep.
        const std::uint32_t n = EmissionCount(time, dt, set.period);
        for (std::uint32_t k = 0; k < n; ++k)
            SpawnSparkleRing(runtime(), centre, set.radius * s, 0.35f * s);
    }
    return true;
}

CMagicBarrier::CMagicBarrier(runtime_t& runtime, const float position[3], float scale,
                             std::uint32_t colour, std::int32_t alpha)
    : CEffect(runtime, 16, 1, 1, 0.0, 0),
      position{position[0], position[1], position[2]},
      scale(scale),
      colour(colour),
      alpha(alpha) {
    const call_scope_t reported(runtime, this, "CMagicBarrier", position, scale, colour, alpha);
}

void CMagicBarrier::SetPosition(const float value[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = value[i];
}

void CMagicBarrier::SetParam1(std::uint32_t scaleBits) {
    scale = std::bit_cast<float>(scaleBits);
}

void CMagicBarrier::SetParam2(std::uint32_t argb) {
    colour = argb;
}

// Kept as given, without a clamp. Update tests it against zero, while the alpha that a ring is
// drawn with comes from the colour.
void CMagicBarrier::SetParam3(std::uint32_t alphaValue) {
    alpha = static_cast<std::int32_t>(alphaValue);
}

bool CMagicBarrier::Update(double dt) {
    // Returning true keeps a hidden barrier alive, so a later SetParam3 with a nonzero value
    // starts the rings again.
    if (alpha == 0)
        return true;
    if ((updateMask & runtime().run_mask) == 0)
        dt = 0.0;
    const std::uint32_t n = EmissionCount(time, dt, 0.3);
    // Rings due in the same step all start at age 0, so they coincide instead of being spaced out.
    for (std::uint32_t k = 0; k < n; ++k)
        AddBarrierRing(runtime(), *this, 0.0);
    return true;
}

}  // namespace efEffect

// Reads the barrier's position, scale and colour at the time of the call. Later changes through
// the setters show in later rings, not in those already made.
void AddBarrierRing(runtime_t& runtime, const efEffect::CMagicBarrier& barrier, double startAge) {
    const call_scope_t reported(runtime, "AddBarrierRing", barrier, startAge);
    const float s = barrier.scale;
    // The ring is centred one scale above the position and grows from s to 1.7 s: at scale 2 it
    // sits 2 up and goes from 2 to 3.4.
    const float point[3] = {barrier.position[0], barrier.position[1] + s, barrier.position[2]};
    CBillboard* const b = register_with(
        u"mag_deff", new CBillboard(runtime, record(point, s, s, barrier.colour), 5, 1.6));
    if (b == nullptr)
        return;
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {1.7f * s, 1.7f * s});
    set_envelope(b->alpha_track, 0.2f, 0.7f);
    b->depth_test = 1;
    b->time = startAge;
}

}  // namespace tavrin::effect
