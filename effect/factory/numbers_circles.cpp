// The trap markers (469-480), the talisman seals (662-664), the capture
// circle (608), the element blasts (614-616, 640-654), the strobe rings
// (581), the resonance (585) and the thunder hit bursts (586).

#include <cstdint>

#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// A trap marker of the request's position and scale, handed back active.
template <std::uint32_t Colour, bool Crosses, bool Domes, bool Tall = false>
EffectHandle trap(runtime_t& runtime, const EffectRequest& request) {
    // The marker is returned in an active handle, so the caller keeps a hold on it, unlike the
    // other functions here, which return an empty one.
    auto* const marker =
        new efEffect::CTrap(runtime, request.position, Colour, Crosses, Domes, request.scale[0]);
    // Set after construction because the constructor call has no argument for it. It is written
    // for every marker, so false replaces whatever value the constructor left.
    marker->tall_motes = Tall;
    return EffectHandle::Active(marker);
}

// `Seals` seals 0.08 s apart of the request's element; "ef037" at once,
// the closing sounds when the last one's second phase starts.
template <int Seals>
EffectHandle talisman_seals(runtime_t& runtime, const EffectRequest& request) {
    // param1 serves as a switch here, not as an angle: any value other than zero, even a negative
    // one, selects the burst.
    const bool burst = request.param1() != 0.0f;
    double strike = 0.0;
    // Each pass overwrites strike, so after the loop it holds the time of the last seal. With
    // three seals the starts are 0, 0.08 and 0.16 s, and the closing sounds wait for the one begun
    // at 0.16.
    for (int i = 0; i < Seals; ++i)
        strike = SpawnTalismanSeal(runtime, request.position, request.variant, request.scale[0],
                                   burst, 0.08 * i);
    PlaySE(runtime, u"ef037", 100, 0.0);
    if (burst) {
        PlaySE(runtime, u"ef906", 90, strike);
        PlaySE(runtime, u"ef014", 100, strike);
    } else {
        PlaySE(runtime, u"se023", 100, strike);
    }
    return {};
}

// Two capture rings turning opposite ways, the outer one 1.3 times larger
// at half the alpha, and one implosion 0.5 s late.
EffectHandle capture_circle(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    // The request's variant selects the colour, which both rings and the implosion share; the
    // outer ring alone has its alpha halved.
    const std::uint32_t c = CaptureElementColour(request.variant);
    PlaySE(runtime, u"ef805", 100, 0.0);
    PlaySE(runtime, u"ef70z2", 100, 0.0);
    // The fourth argument carries the turning direction, -1 here and 1 for the inner ring. A scale
    // of 10 gives sizes 13 and 10.
    new efEffect::CHokaku(runtime, p, spawn::half_alpha(c), -1.0f, 1.0, 1.3f * s);
    new efEffect::CHokaku(runtime, p, c, 1.0f, 1.0, s);
    SpawnHokakuImplosion(runtime, p, c, s, 0.5);
    return {};
}

// Element and Level are both plain integers, so swapping them in the table would compile and spawn
// a different blast.
template <std::int32_t Element, std::int32_t Level>
EffectHandle element_blast(runtime_t& runtime, const EffectRequest& request) {
    SpawnElementBlast(runtime, request.position, Element, request.scale[0], Level);
    return {};
}

EffectHandle strobe_rings(runtime_t& runtime, const EffectRequest& request) {
    SpawnStrobeRings(runtime, request.position, request.scale[0]);
    return {};
}

// The resonance built in place, two white glows 0.08 s apart and six
// sounds.
EffectHandle resonance(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    // The constructor receives just the runtime, so position, size and colour index have to be
    // filled in here before the effect is usable as intended.
    auto* const pulses = new efEffect::CResonance(runtime);
    SetField(runtime, "position", pulses->position, p);
    SetField(runtime, "size", pulses->size, s);
    SetField(runtime, "colour_index", pulses->colour_index, 0);
    for (int i = 0; i < 2; ++i) {
        // The second glow gets a time of -0.08 and so starts that much later. A null result is
        // skipped, and the sounds below play regardless.
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(runtime, u"circle_11", p, 0.4, 4.0f * s, 0x64FFFFFFu, nullptr))
            glow->time = -0.08 * i;
    }
    for (const char16_t* key : {u"ef109", u"ef805", u"se910", u"se911", u"ef060", u"ef073"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

EffectHandle thunder_hits(runtime_t& runtime, const EffectRequest& request) {
    // Both bursts share position and scale; the last argument sets the second one 0.15 s behind
    // the first.
    SpawnThunderHitBurst(runtime, request.position, request.scale[0], 0.0);
    SpawnThunderHitBurst(runtime, request.position, request.scale[0], 0.15);
    return {};
}

}  // namespace

// The templates are instantiated here, so colours, flags, elements and levels are read from this
// table and not from the request.
void WireCircleNumbers(effect_case_table_t& table) {
    table.wire(469, trap<0xB4F01414u, false, false>);
    table.wire(470, trap<0x6400FF00u, false, false>);
    table.wire(471, trap<0x64FFFF00u, false, false>);
    table.wire(472, trap<0x78000000u, false, false>);
    table.wire(473, trap<0xF02828FFu, true, false>);
    table.wire(474, trap<0xF01E30FFu, true, false>);
    table.wire(475, trap<0xF02A1EFFu, true, false>);
    table.wire(476, trap<0xF03C14F0u, true, false>);
    table.wire(477, trap<0xF01450F0u, true, false>);
    table.wire(478, trap<0x64FFFFFFu, false, false>);
    // Same colour as 478; the domes flag is the whole difference between the two.
    table.wire(479, trap<0x64FFFFFFu, false, true>);
    // The one marker that passes the fourth argument, which turns on the tall motes.
    table.wire(480, trap<0xAA3CC8F0u, true, false, true>);
    table.wire(662, talisman_seals<1>);
    table.wire(663, talisman_seals<2>);
    table.wire(664, talisman_seals<3>);
    table.wire(608, capture_circle);
    // Levels 1 to 3 run in step with the numbers, but elements do not: 643 to 645 are element 7
    // and 646 to 648 element 4. The element therefore cannot be worked out from the number.
    table.wire(640, element_blast<1, 1>);
    table.wire(641, element_blast<1, 2>);
    table.wire(642, element_blast<1, 3>);
    table.wire(614, element_blast<2, 1>);
    table.wire(615, element_blast<2, 2>);
    table.wire(616, element_blast<2, 3>);
    table.wire(652, element_blast<3, 1>);
    table.wire(653, element_blast<3, 2>);
    table.wire(654, element_blast<3, 3>);
    table.wire(646, element_blast<4, 1>);
    table.wire(647, element_blast<4, 2>);
    table.wire(648, element_blast<4, 3>);
    table.wire(649, element_blast<6, 1>);
    table.wire(650, element_blast<6, 2>);
    table.wire(651, element_blast<6, 3>);
    table.wire(643, element_blast<7, 1>);
    table.wire(644, element_blast<7, 2>);
    table.wire(645, element_blast<7, 3>);
    table.wire(581, strobe_rings);
    table.wire(585, resonance);
    table.wire(586, thunder_hits);
}

}  // namespace tavrin::effect
