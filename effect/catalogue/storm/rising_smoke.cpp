// The rising smoke of the fire storm.

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

CBillboard* SpawnRisingSmoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                             double lifetime, float size, float rise, float stretch) {
    const call_scope_t reported(runtime, "SpawnRisingSmoke", position, colour, lifetime, size, rise,
                                stretch);
    // Drawn before the billboard is made, so a refused puff uses up one random value as well.
    const float s = (0.4f + 0.2f * draw_u(runtime)) * size;
    CBillboard* const smoke = register_with(
        u"smoke_00", new CBillboard(runtime, record(position, s, s, colour), 5, lifetime));
    if (smoke == nullptr)
        return nullptr;
    // Only the height changes; x and z stay where the puff began.
    set_track<3>(smoke->position_track, TrackLerp3, curve_t(CurveLinear),
                 {position[0], position[1] + rise, position[2]});
    // Growth is measured from the drawn size: size 10 with a draw of 0.5 starts at 5 and ends 12
    // wide, and a stretch of 4 makes it 48 high.
    const float end = 2.4f * s;
    set_track<2>(smoke->size_track, TrackLerp2, curve_t(CurveLinear), {end, end * stretch});
    set_envelope(smoke->alpha_track, 0.2f, 0.6f);
    return smoke;
}

}  // namespace tavrin::effect
