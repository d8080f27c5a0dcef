/*
 * Carries an effect through its registered life. The constructor can enter it into the runtime's
 * registry through Activate, and the destructor always goes through Deactivate. The kRegistered
 * flag guards both, so repeated calls change nothing and each raise of a live count is matched by
 * at most one lowering. The named setters forward to the virtual numbered slots, so a derived
 * effect overrides only those.
 */
#include "effect/runtime/effect.h"

#include <bit>
#include <cstddef>
#include <tuple>

#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

// Ties the table's size to the bound live_count tests, so an accepted category is a valid index.
static_assert(std::tuple_size_v<decltype(runtime_t::EffectLiveCount)> == EFFECT_CATEGORY_COUNT);

namespace {

// Counted only for the categories the table has.
std::int32_t* live_count(runtime_t& runtime, std::int32_t category) {
    if (category < 0 || category >= EFFECT_CATEGORY_COUNT)
        return nullptr;
    return &runtime.EffectLiveCount[static_cast<std::size_t>(category)];
}

}  // namespace

CEffect::CEffect(runtime_t& runtime, std::int32_t category, std::uint32_t updateMask,
                 std::uint32_t drawMask, double startTime, std::int32_t mode)
    : category(category),
      updateMask(runtime.spawn_scope != 0 && updateMask != 0xFFFFFFFFu ? 2u : updateMask),
      drawMask(drawMask),
      sePercent(runtime.se_percent),
      time(startTime),
      previousTime(startTime),
      runtime_(&runtime),
      serial_(runtime.take_serial()) {
    // Derived parts are not built yet while this runs, so a virtual call on the object during
    // registration would not reach their overrides.
    if (mode != 0)
        Activate(mode);
}

CEffect::~CEffect() {
    Deactivate();
}

void CEffect::SetPosition(const float*) {}
void CEffect::SetParam1(std::uint32_t) {}
void CEffect::SetParam2(std::uint32_t) {}
void CEffect::SetParam3(std::uint32_t) {}
void CEffect::SetOption1(std::uint32_t, std::uint32_t) {}
void CEffect::SetOption2(std::uint32_t, std::uint32_t) {}

bool CEffect::Draw() {
    return true;
}

std::int32_t CEffect::Query(std::uint32_t) {
    return 1;
}

void CEffect::CollectScreenRects(std::vector<screen_rect_t>&) {}

void CEffect::SetScale(float scale) {
    // The float travels as its bit pattern, 1.0f as 0x3F800000, so an override must cast the bits
    // back rather than convert the number.
    SetParam1(std::bit_cast<std::uint32_t>(scale));
}

void CEffect::SetColour(std::uint32_t argb) {
    SetParam2(argb);
}

void CEffect::SetAlpha(std::int32_t alpha) {
    SetParam3(static_cast<std::uint32_t>(alpha));
}

void CEffect::SetVisible(bool visible) {
    SetOption1(visible ? 1u : 0u, 0u);
}

void CEffect::Activate(std::int32_t mode) {
    if ((flags & kRegistered) != 0)
        return;
    const bool ordered = category == 1 || category == 2;
    std::int32_t slot = -1;
    switch (mode) {
        case 1:
            slot = RegisterEffect(*runtime_, this);
            break;
        case 2:
            slot = InsertEffectFront(*runtime_, this);
            break;
        case 3:
            slot = AppendEffect(*runtime_, this);
            break;
        case 4:
            slot = ordered ? InsertEffectFront(*runtime_, this) : RegisterEffect(*runtime_, this);
            break;
        case 5:
            slot = ordered ? AppendEffect(*runtime_, this) : RegisterEffect(*runtime_, this);
            break;
        default:
            // An unknown mode returns before the flag and the count are touched, so a later
            // Deactivate does nothing.
            index = -1;
            return;
    }
    index = slot;
    flags |= kRegistered;
    // An effect with a category outside the table is still registered, just not counted.
    if (std::int32_t* count = live_count(*runtime_, category))
        ++*count;
}

void CEffect::Deactivate() {
    if ((flags & kRegistered) == 0)
        return;
    flags &= ~kRegistered;
    // Only a slot that holds this effect is freed: a registry reset while it
    // was registered leaves it nothing to free.
    if (index >= 0 && index < runtime_->effect_count && runtime_->effects[index] == this) {
        // The entry is emptied in place rather than erased, so the indices held by other effects
        // stay right.
        runtime_->effects[index] = nullptr;
        runtime_->free_slots.push_back(index);
    }
    if (std::int32_t* count = live_count(*runtime_, category))
        --*count;
}

bool MarkPassed(double from, double t, double mark) {
    // For the steps 0 to 0.5 and 0.5 to 1, a mark at 0.5 fires in the first only, and a mark at 0
    // in neither.
    return from < mark && mark <= t;
}

bool CEffect::PassedMark(double mark) const {
    return MarkPassed(previousTime, time, mark);
}

float CEffect::prerun() const {
    // The word holds the float's bits, and its initial 0 reads back as 0.0f.
    return std::bit_cast<float>(trailing[1]);
}

void CEffect::set_prerun(float seconds) {
    trailing[1] = std::bit_cast<std::uint32_t>(seconds);
}

}  // namespace tavrin::effect
