// The element blasts: one burst per element, repeated to both sides for
// the higher levels, with the level's sounds.

#include <algorithm>
#include <cstdint>

#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/spawns/spawns.h"
#include "effect/catalogue/wind/wind.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

namespace {

using burst_t = void (*)(runtime_t& runtime, const float position[3], float power, double delay);

// The elements handled here must match those in sounds_of, because SpawnElementBlast gives up when
// either returns null. A new element needs a case in both.
burst_t burst_of(std::int32_t element) {
    switch (element) {
        case 1:
            return SpawnElementFireBurst;
        case 2:
            return SpawnTriplePillarBlast;
        case 3:
            return SpawnWindBlast;
        case 4:
            return SpawnThunderBlast;
        case 6:
            return SpawnEarthBlast;
        case 7:
            return SpawnElementIceBurst;
        default:
            return nullptr;
    }
}

struct blast_sound_t {
    // Null marks an unused slot, which play skips.
    const char16_t* key;
    std::int32_t volume;
};

// The sounds of the second level, then those the third adds.
struct blast_sounds_t {
    // Lists shorter than four are filled up with null keys by the initialiser. The third list of
    // kPillars uses all four slots, so a fifth sound means enlarging the array here and in the
    // parameter of play.
    blast_sound_t second[4];
    blast_sound_t third[4];
};

const blast_sounds_t* sounds_of(std::int32_t element) {
    // The tables are static because their addresses are returned and read after this function has
    // ended.
    static constexpr blast_sounds_t kFire{{{u"ef704", 100}}, {{u"ef703", 100}, {u"ef077", 90}}};
    static constexpr blast_sounds_t kPillars{
        {{u"ef933", 100}}, {{u"ef060", 100}, {u"ef061", 100}, {u"ef082", 100}, {u"ef077", 90}}};
    static constexpr blast_sounds_t kWind{{{u"ef121", 100}}, {{u"ef077", 90}}};
    static constexpr blast_sounds_t kThunder{{{u"ef153", 100}, {u"ef931", 100}, {u"ef930b", 95}},
                                             {{u"ef803", 100}}};
    static constexpr blast_sounds_t kEarth{
        {{u"ef073", 100}, {u"ef810", 100}, {u"ef803", 100}, {u"ef806", 100}}, {{u"ef077", 90}}};
    static constexpr blast_sounds_t kIce{{{u"ef806", 100}, {u"ef803", 100}}, {{u"ef382", 90}}};
    switch (element) {
        case 1:
            return &kFire;
        case 2:
            return &kPillars;
        case 3:
            return &kWind;
        case 4:
            return &kThunder;
        case 6:
            return &kEarth;
        case 7:
            return &kIce;
        default:
            return nullptr;
    }
}

void play(runtime_t& runtime, const blast_sound_t (&sounds)[4]) {
    for (const blast_sound_t& sound : sounds) {
        if (sound.key != nullptr)
            PlaySE(runtime, sound.key, sound.volume, 0.0);
    }
}

// A burst at the position moved by `dx` along x.
void burst_at(runtime_t& runtime, burst_t burst, const float position[3], float dx, float power,
              double delay) {
    const float at[3] = {position[0] + dx, position[1], position[2]};
    burst(runtime, at, power, delay);
}

}  // namespace

void SpawnElementBlast(runtime_t& runtime, const float position[3], std::int32_t element,
                       float power, std::int32_t level) {
    const call_scope_t reported(runtime, "SpawnElementBlast", position, element, power, level);
    const burst_t burst = burst_of(element);
    const blast_sounds_t* const sounds = sounds_of(element);
    // An element without a burst stops here, before anything is made or played.
    if (burst == nullptr || sounds == nullptr)
        return;
    const float x = power;
    burst(runtime, position, x, 0.0);
    // The spacing between bursts follows the power but is at least 4, so weak blasts still spread
    // out. Power 1 places the pairs at 4, 8 and 12 to either side; power 6 places them at 6, 12
    // and 18.
    const float m = std::max(4.0f, x);
    // Each pair is weaker and later than the one inside it, so the blast runs outwards: 0.9 of the
    // power at 0.18 s, then 0.8 at 0.36 s. Level 3 goes through this block too and adds its own
    // pair below.
    if (level >= 2) {
        burst_at(runtime, burst, position, m, 0.9f * x, 0.18);
        burst_at(runtime, burst, position, -m, 0.9f * x, 0.18);
        burst_at(runtime, burst, position, 2.0f * m, 0.8f * x, 0.36);
        burst_at(runtime, burst, position, -(2.0f * m), 0.8f * x, 0.36);
    }
    if (level >= 3) {
        burst_at(runtime, burst, position, 3.0f * m, 0.7f * x, 0.54);
        burst_at(runtime, burst, position, -(3.0f * m), 0.7f * x, 0.54);
    }
    // These play at once, on top of the sounds each burst makes for itself. Level 1 has just the
    // latter, and level 3 gets both lists.
    if (level >= 2)
        play(runtime, sounds->second);
    if (level >= 3)
        play(runtime, sounds->third);
}

void SpawnElementFireBurst(runtime_t& runtime, const float position[3], float power, double delay) {
    const call_scope_t reported(runtime, "SpawnElementFireBurst", position, power, delay);
    // A power of 1 gives b = 0.9, and the added 0.1 keeps the fire from vanishing at a power of 0.
    const float b = 0.8f * power + 0.1f;
    auto* const fire = new efEffect::CFire(runtime, position, b / 7.0f, 3.0f * b, 10, 0xA0C85032u,
                                           0xC8F0321Fu, true, 0.035, 1.4, b, b);
    // The effect is delayed through a negative clock, whereas the sounds below take the same delay
    // as a positive argument.
    fire->time = -delay;
    PlaySE(runtime, u"ef063", 100, delay);
    PlaySE(runtime, u"ef064", 100, delay);
}

void SpawnTriplePillarBlast(runtime_t& runtime, const float position[3], float power,
                            double delay) {
    const call_scope_t reported(runtime, "SpawnTriplePillarBlast", position, power, delay);
    for (int i = 0; i < 3; ++i) {
        // The pillars rise 0.09 s apart, each with its own sound at the same moment: a delay of
        // 0.18 gives 0.18, 0.27 and 0.36 s.
        const double late = delay + 0.09 * i;
        SpawnWindPillar(runtime, position, power + 0.1f, static_cast<float>(late));
        PlaySE(runtime, u"ef105", 100, late);
    }
}

void SpawnWindBlast(runtime_t& runtime, const float position[3], float power, double delay) {
    const call_scope_t reported(runtime, "SpawnWindBlast", position, power, delay);
    // This effect takes the delay in its constructor, so its clock is not set back afterwards as
    // the fire's is.
    new efEffect::CWindSonic(runtime, position, 1.1f * power + 0.3f, 1, 0.6f, delay);
    PlaySE(runtime, u"ef933", 100, delay);
    PlaySE(runtime, u"ef810", 100, delay);
}

void SpawnEarthBlast(runtime_t& runtime, const float position[3], float power, double delay) {
    const call_scope_t reported(runtime, "SpawnEarthBlast", position, power, delay);
    // The constant part dominates at low power: 0 still gives a cluster of 3, and a power of 1
    // gives 4.5.
    SpawnCrushCluster(runtime, position, 1.5f * power + 3.0f, delay);
    PlaySE(runtime, u"ef060", 100, delay);
    PlaySE(runtime, u"ef061", 100, delay);
}

}  // namespace tavrin::effect
