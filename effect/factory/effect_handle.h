#pragma once

// What SpawnEffect hands back: the number's main effect, or nothing. An
// effect that came back active belongs to the registry (the handle only
// names it); one that came back inactive belongs to the handle until the
// caller activates it or takes it over, and is deleted with the handle
// otherwise.
//
// Mended: inactive effects handed back as a bare pointer leaked whenever a
// caller ignored the result; the handle owns them.

#include <cstdint>

namespace tavrin::effect {

class CEffect;

class [[nodiscard]] EffectHandle {
public:
    EffectHandle() = default;
    // An effect the registry holds: named, not owned.
    static EffectHandle Active(CEffect* effect) { return EffectHandle(effect, false); }
    // An effect not registered: owned until activated or released.
    static EffectHandle Inactive(CEffect* effect) { return EffectHandle(effect, true); }

    EffectHandle(EffectHandle&& other) noexcept;
    EffectHandle& operator=(EffectHandle&& other) noexcept;
    EffectHandle(const EffectHandle&) = delete;
    EffectHandle& operator=(const EffectHandle&) = delete;
    // Deletes an owned effect.
    ~EffectHandle();

    CEffect* get() const { return effect_; }
    CEffect* operator->() const { return effect_; }
    explicit operator bool() const { return effect_ != nullptr; }
    // Whether the handle owns (and would delete) the effect.
    bool owned() const { return owned_; }

    // Registers an owned effect with the activation mode (CEffect::Activate)
    // and gives it to the registry; an active effect stays as it is. The
    // effect, and the handle is empty afterwards; null for an empty handle,
    // or for a mode that registers nothing (the handle keeps the effect).
    CEffect* Activate(std::int32_t mode);
    // Hands the effect over without activating it: the caller owns an
    // effect that was owned. The handle is empty afterwards.
    [[nodiscard]] CEffect* release();

private:
    EffectHandle(CEffect* effect, bool owned)
        : effect_(effect), owned_(effect != nullptr && owned) {}
    void reset();

    CEffect* effect_ = nullptr;
    bool owned_ = false;
};

}  // namespace tavrin::effect
