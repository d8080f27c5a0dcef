/*
 * Holds the table from effect numbers to case functions and the helpers those cases share. The
 * helpers read a request with fallbacks for values left at 0, limit counts, pick palette colours
 * and wrap a finished effect in a handle. Two range lists record which numbers return an effect
 * and which return it inactive.
 */
#include "effect/factory/factory_cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "base/log.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// Inclusive ranges of numbers.
using number_range_t = std::pair<std::int32_t, std::int32_t>;

constexpr number_range_t kReturning[] = {
    {96, 105},  {107, 107}, {110, 127}, {129, 138}, {141, 147}, {149, 153}, {156, 156}, {158, 158},
    {209, 210}, {213, 214}, {278, 278}, {281, 283}, {332, 332}, {348, 349}, {372, 372}, {402, 402},
    {469, 480}, {598, 599}, {666, 666}, {675, 675}, {687, 687}, {689, 689}, {713, 716}, {723, 723},
};
// Each range here also lies within kReturning, and a new entry should keep to that: an inactive
// result is still a returned one.
constexpr number_range_t kInactive[] = {
    {105, 105}, {209, 209}, {281, 283}, {372, 372}, {675, 675}, {687, 687}, {689, 689}, {715, 716},
};

template <std::size_t N>
bool listed(const number_range_t (&ranges)[N], std::int32_t number) {
    return std::any_of(std::begin(ranges), std::end(ranges), [number](const number_range_t& r) {
        return number >= r.first && number <= r.second;
    });
}

}  // namespace

bool effect_case_table_t::wire(std::int32_t number, effect_case_t body) {
    if (number < kFirstEffectNumber || number > kLastEffectNumber)
        return false;
    // A second wiring of a number silently replaces the first. The result is false only for a
    // number out of range.
    cases_[static_cast<std::size_t>(number - kFirstEffectNumber)] = body;
    return true;
}

effect_case_t effect_case_table_t::find(std::int32_t number) const {
    if (number < kFirstEffectNumber || number > kLastEffectNumber)
        return nullptr;
    return cases_[static_cast<std::size_t>(number - kFirstEffectNumber)];
}

float ScaleOr(const EffectRequest& request, float fallback) {
    // Exactly 0 counts as not given, so a request cannot ask for a scale of 0.
    return request.scale[0] == 0.0f ? fallback : request.scale[0];
}

std::int32_t RequestCount(runtime_t& runtime, const EffectRequest& request, double value) {
    const std::int32_t count = CountFromValue(value);
    // The truncated value is tested, so 1000.9 and -0.5 pass without a note, while 1001, -1, NaN
    // and infinity are logged.
    if (std::isfinite(value) && std::trunc(value) >= 0.0 && std::trunc(value) <= 1000.0)
        return count;
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    const std::string note = "effects: number " + std::to_string(request.number) + ": count " +
                             text + " taken as " + std::to_string(count);
    // The key holds the number but not the value, so each runtime logs one line per effect number
    // even if later counts differ.
    if (runtime.logged_once.insert("count of number " + std::to_string(request.number)).second)
        LogLineA(note.c_str());
    return count;
}

float Param1Or(const EffectRequest& request, float fallback) {
    return request.param1() == 0.0f ? fallback : request.param1();
}

bool Param2Flag(const EffectRequest& request) {
    return request.param2 != 0.0f;
}

std::uint32_t PaletteColour(std::span<const std::uint32_t> palette, std::int32_t variant,
                            std::int32_t first, std::uint32_t fallback) {
    // The subtraction is done in 64 bits so that extreme variants cannot overflow. With first at
    // 3, variant 5 takes entry 2 and variant 2 gives -1, the fallback.
    const std::int64_t index = std::int64_t{variant} - first;
    if (index < 0 || index >= static_cast<std::int64_t>(palette.size()))
        return fallback;
    return palette[static_cast<std::size_t>(index)];
}

void PassTime(CEffect* effect, const EffectRequest& request) {
    if (effect != nullptr)
        effect->time = request.time;
}

EffectHandle ActiveResult(CEffect* effect) {
    // Effects that registered themselves while being constructed are not activated a second time.
    if (effect != nullptr && (effect->flags & CEffect::kRegistered) == 0)
        effect->Activate(5);
    return EffectHandle::Active(effect);
}

bool ReturnsEffect(std::int32_t number) {
    return listed(kReturning, number);
}

bool ReturnsInactive(std::int32_t number) {
    return listed(kInactive, number);
}

// The random state is saved before the fixed seed replaces it, and the destructor puts it back.
// Draws made while this object lives repeat the same layout each time, and later draws continue as
// if none had been made.
fixed_random_layout_t::fixed_random_layout_t(runtime_t& runtime)
    : runtime_(runtime), saved_(runtime.random) {
    runtime_.random = kFixedLayoutSeed;
}

fixed_random_layout_t::~fixed_random_layout_t() {
    runtime_.random = saved_;
}

}  // namespace tavrin::effect
