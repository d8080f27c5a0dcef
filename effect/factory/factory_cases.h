#pragma once

// What the cases of the effect factory share: the table that maps a number
// to its case, the defaults of zero fields, the palettes chosen by variant,
// the start time handed on, the lists of numbers that hand back an effect,
// the fixed random layout. The emission clock of the cases, the group-2
// scope and the checked conversion of request values into loop counts are
// the catalogue's (effect/catalogue/shared/emission.h).
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <span>

#include "base/math/random.h"
#include "device/effect_request.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/factory/effect_handle.h"
#include "effect/runtime/call_record.h"

namespace tavrin::effect {

class runtime_t;
class CEffect;

inline constexpr std::int32_t kFirstEffectNumber = 1;
inline constexpr std::int32_t kLastEffectNumber = 733;

// One number's case: it makes the number's effects and hands back its main
// effect (or nothing).
using effect_case_t = EffectHandle (*)(runtime_t& runtime, const EffectRequest& request);

// The cases by number; a number without a case runs the default.
class effect_case_table_t {
public:
    // Wires `number` (1..733) to `body`; false for a number out of range.
    bool wire(std::int32_t number, effect_case_t body);
    // The case of `number`, or null (out of range, or not wired).
    effect_case_t find(std::int32_t number) const;

private:
    std::array<effect_case_t, kLastEffectNumber> cases_{};
};

// The rows wired so far, one function per group of rows.
void WireMarkerNumbers(effect_case_table_t& table);
void WireRisingNumbers(effect_case_table_t& table);
void WireHitNumbers(effect_case_table_t& table);
void WireStatusNumbers(effect_case_table_t& table);
void WireFireNumbers(effect_case_table_t& table);
void WireBlowNumbers(effect_case_table_t& table);
void WireThunderNumbers(effect_case_table_t& table);
void WireWindNumbers(effect_case_table_t& table);
void WireArrowNumbers(effect_case_table_t& table);
void WireIceNumbers(effect_case_table_t& table);
void WireHealNumbers(effect_case_table_t& table);
void WireMatterNumbers(effect_case_table_t& table);
void WireSkillNumbers(effect_case_table_t& table);
void WireImpactNumbers(effect_case_table_t& table);
void WireStrikeNumbers(effect_case_table_t& table);
void WirePillarNumbers(effect_case_table_t& table);
void WireUpperNumbers(effect_case_table_t& table);
void WireBarrageNumbers(effect_case_table_t& table);
void WireBurstNumbers(effect_case_table_t& table);
void WireSpawnNumbers(effect_case_table_t& table);
void WireMissileNumbers(effect_case_table_t& table);
void WireStormNumbers(effect_case_table_t& table);
void WireBladeNumbers(effect_case_table_t& table);
void WireGroundNumbers(effect_case_table_t& table);
void WireCrushNumbers(effect_case_table_t& table);
void WireSpellNumbers(effect_case_table_t& table);
void WirePoisonNumbers(effect_case_table_t& table);
void WireEruptionNumbers(effect_case_table_t& table);
void WireSquallNumbers(effect_case_table_t& table);
void WireVolleyNumbers(effect_case_table_t& table);
void WireSpiralNumbers(effect_case_table_t& table);
void WireFinisherNumbers(effect_case_table_t& table);
void WireCircleNumbers(effect_case_table_t& table);
void WireFlightNumbers(effect_case_table_t& table);
void WireSparkNumbers(effect_case_table_t& table);
void WireSparkleNumbers(effect_case_table_t& table);

// The first scale component, or `fallback` when it is 0.
float ScaleOr(const EffectRequest& request, float fallback);
// A loop count or index from a request value through the checked
// conversion (CountFromValue: NaN and infinities 0, held to 0..1000). A
// value that was not a number or lay outside 0..1000 is logged, once per
// runtime and number:
//   effects: number 154: count nan taken as 0
std::int32_t RequestCount(runtime_t& runtime, const EffectRequest& request, double value);

// param1 as a float, or `fallback` when it is 0.
float Param1Or(const EffectRequest& request, float fallback);
// param2 read as a flag: any value but 0.
bool Param2Flag(const EffectRequest& request);

// The palette entry of `variant` when it lies in first .. first + size - 1,
// else `fallback` (the number's own colour).
std::uint32_t PaletteColour(std::span<const std::uint32_t> palette, std::int32_t variant,
                            std::int32_t first, std::uint32_t fallback);

// The request's time becomes the effect's (a negative one delays it);
// nothing for null.
void PassTime(CEffect* effect, const EffectRequest& request);

// A field of an effect the case builds in place, set after its
// constructor: `field` takes `value`, and the call record a field entry
// (RecordField) with the value it took.
template <class Field, class Value>
void SetField(runtime_t& runtime, std::string_view name, Field& field, const Value& value) {
    field = static_cast<Field>(value);
    RecordField(runtime, name, field);
}
inline void SetField(runtime_t& runtime, std::string_view name, float (&field)[3],
                     const float* value) {
    for (int i = 0; i < 3; ++i)
        field[i] = value[i];
    RecordField(runtime, name, field);
}
// A field the constructor has already given its value, recorded as the
// case leaves it (the row lists it among the fields set in place).
template <class Field>
void KeepField(runtime_t& runtime, std::string_view name, const Field& field) {
    RecordField(runtime, name, field);
}

// A number's main effect handed back active: one its maker left
// unregistered is activated with the cases' mode 5 first. Empty for null.
EffectHandle ActiveResult(CEffect* effect);

// The numbers that hand back their main effect, and those of them that
// hand it back inactive (the caller activates or deletes it).
bool ReturnsEffect(std::int32_t number);
bool ReturnsInactive(std::int32_t number);

// The seed words of the fixed random layout.
inline constexpr RandomState128 kFixedLayoutSeed = {0xFAD6A65Au, 0x63F57762u, 0x9E769A2Eu,
                                                    0x74C68950u};

// For its life the presentation's random state is kFixedLayoutSeed; the
// state it found comes back afterwards, so the layout is the same every
// time and the rest of the sequence is untouched.
class fixed_random_layout_t {
public:
    explicit fixed_random_layout_t(runtime_t& runtime);
    ~fixed_random_layout_t();
    fixed_random_layout_t(const fixed_random_layout_t&) = delete;
    fixed_random_layout_t& operator=(const fixed_random_layout_t&) = delete;

private:
    runtime_t& runtime_;
    RandomState128 saved_;
};

}  // namespace tavrin::effect
