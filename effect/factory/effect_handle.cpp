/*
 * Moves, activates and releases an effect that the handle either owns or merely names. owned_ is
 * true only beside a non-null effect_, so Activate needs no null test. Moving empties the source,
 * which keeps two handles from deleting one effect.
 */
#include "effect/factory/effect_handle.h"

#include <utility>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

EffectHandle::EffectHandle(EffectHandle&& other) noexcept
    : effect_(std::exchange(other.effect_, nullptr)), owned_(std::exchange(other.owned_, false)) {}

EffectHandle& EffectHandle::operator=(EffectHandle&& other) noexcept {
    // Without this test, moving a handle onto itself would delete its own effect in reset.
    if (this != &other) {
        reset();
        effect_ = std::exchange(other.effect_, nullptr);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

EffectHandle::~EffectHandle() {
    reset();
}

void EffectHandle::reset() {
    if (owned_)
        delete effect_;
    effect_ = nullptr;
    owned_ = false;
}

CEffect* EffectHandle::Activate(std::int32_t mode) {
    if (owned_) {
        effect_->Activate(mode);
        // A mode that registers nothing leaves the effect with the handle.
        if ((effect_->flags & CEffect::kRegistered) == 0)
            return nullptr;
        owned_ = false;
    }
    return std::exchange(effect_, nullptr);
}

CEffect* EffectHandle::release() {
    owned_ = false;
    return std::exchange(effect_, nullptr);
}

}  // namespace tavrin::effect
