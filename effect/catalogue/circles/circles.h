#pragma once

// Circles on the ground and what bursts out of them:
//
//   efEffect::CTrap       an endless floor marker: shadow discs, turning
//                         rune rings, pulse rings and rising motes (or light
//                         domes), optionally flickering crosses
//   efEffect::CHokaku     rune rings turning at a fixed speed for a while
//                         (the capture circle)
//   efEffect::CResonance  seven quick rainbow pulses of a ground ring and a
//                         widening cylinder
//
// and the spawns around them: the paper talisman seal, the capture
// circle's implosion of motes and streaks, the element blasts (one burst
// per element, repeated to both sides for the higher levels), the strobe
// rings and the thunder hit burst. Each effect draws nothing itself
// (category 16), takes update group 2 inside the runtime's spawn scope and
// 1 outside it, draw mask 1. Random values come from the runtime's
// presentation state in the order each function lists. A piece that its
// manager refuses is skipped; a texture that does not load leaves its piece
// untextured.
//
//   auto* trap = new efEffect::CTrap(runtime, position, 0xB4F01414u, false, false, 1.0f);
//   trap->SetAlpha(0);  // hidden: nothing new is made
//   SpawnElementBlast(runtime, position, 2, 1.0f, 3);
//
// User-interface thread only.

#include <cstdint>

#include "effect/catalogue/shared/markers.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// The floor marker. Shares the marker layout and setters (SetPosition,
// SetScale, SetColour, SetAlpha) of the magic circle; alive until its owner
// deletes it.
class CTrap final : public CMarker {
public:
    // "ball_03" held. A colour whose RGB is 0 becomes white (its alpha
    // kept) drawn in layer 6; any other colour is drawn in layer 5.
    CTrap(runtime_t& runtime, const float position[3], std::uint32_t colour, bool crosses,
          bool domes, float size);

    // While the alpha is not 0, EmitTrapMarker over the step (0 while the
    // update group is paused). Always true.
    bool Update(double dt) override;

    std::int32_t marker_layer = 5;
    bool crosses;
    bool domes;
    bool tall_motes = false;
};

class CHokaku final : public CEffect {
public:
    CHokaku(runtime_t& runtime, const float position[3], std::uint32_t colour, float spin,
            double duration, float size);

    // A "s_ring0" ring lying 0.3 above the centre per 0.1 s crossed, turned
    // by t × spin and turning spin × 0.2 further over its 0.5 s; alive while
    // the time is below the duration.
    bool Update(double dt) override;

    double duration;
    float position[3];
    float size;
    std::uint32_t colour;
    float spin;  // radians per second
};

// Built with the plain effect constructor (registered by mode 5); the
// caller fills position and size.
class CResonance final : public CEffect {
public:
    explicit CResonance(runtime_t& runtime);

    // A pulse per 0.09 s crossed while fewer than seven were made; true
    // while fewer than seven were made.
    bool Update(double dt) override;

    static constexpr std::int32_t kPulses = 7;

    float position[3] = {0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    std::int32_t colour_index = 0;
};

}  // namespace efEffect

// The marker's pieces due in (t - dt, t]: shadow discs per 0.2 s, rune
// rings per 0.1 s, then either domes per 0.5 s (one more in the first step
// that moves the time on) or pulse rings per 0.6 s and rising motes per
// 0.1 s, and with `crosses` flickering crosses per 0.25 s. The colours take
// the alpha byte of `colour` scaled by `alpha` (0..255).
void EmitTrapMarker(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                    std::int32_t alpha, std::int32_t layer, bool crosses, bool domes, bool tall,
                    double t, double dt);

// The seal colour of an element 1..7; white for any other value.
std::uint32_t TalismanElement(std::int32_t element);

// A "fuda" talisman spinning in over 0.7 s `delay` seconds late, then
// dropping away, or (with `burst`) holding, swelling and flashing twice.
// Returns delay + 0.7, when its second phase starts.
double SpawnTalismanSeal(runtime_t& runtime, const float position[3], std::int32_t element,
                         float size, bool burst, double delay);

// The capture colour of an element 1..7; 0x64787878 for any other value.
std::uint32_t CaptureElementColour(std::int32_t element);

// Sixty motes dropping onto the disc of radius `size` and sixty streaks
// flying in to its rim, 0.01 s apart, `delay` seconds late, at 0.6 of the
// colour's alpha.
void SpawnHokakuImplosion(runtime_t& runtime, const float position[3], std::uint32_t colour,
                          float size, double delay);

// One burst of the element (1 fire, 2 pillars, 3 wind, 4 thunder, 6 earth,
// 7 ice) at the position; level 2 adds two pairs to both sides along x
// (0.18 and 0.36 s late), level 3 a third (0.54 s late); the level's
// sounds. Element 5 or one outside 1..7 makes nothing.
void SpawnElementBlast(runtime_t& runtime, const float position[3], std::int32_t element,
                       float power, std::int32_t level);

// The element bursts, `delay` seconds late.
void SpawnElementFireBurst(runtime_t& runtime, const float position[3], float power, double delay);
void SpawnTriplePillarBlast(runtime_t& runtime, const float position[3], float power, double delay);
void SpawnWindBlast(runtime_t& runtime, const float position[3], float power, double delay);
void SpawnThunderBlast(runtime_t& runtime, const float position[3], float power, double delay);
void SpawnEarthBlast(runtime_t& runtime, const float position[3], float power, double delay);
void SpawnElementIceBurst(runtime_t& runtime, const float position[3], float power, double delay);

// The pulse colours of the resonance, in order.
std::uint32_t ResonanceColors(std::int32_t index);

// Three quick pairs of white circles, 0.13 s each.
void SpawnStrobeRings(runtime_t& runtime, const float position[3], float size);

// Cylinder shells, two "hit1" flashes, hit sparks, a small lightning burst
// and "ef044", "ef048", all delay + 0.1 seconds late.
void SpawnThunderHitBurst(runtime_t& runtime, const float position[3], float size, double delay);

}  // namespace tavrin::effect
