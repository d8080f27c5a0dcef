#include "effect/runtime/registry.h"

#include <algorithm>
#include <cstddef>

#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

std::int32_t RegisterEffect(runtime_t& runtime, CEffect* effect) {
    if (!runtime.free_slots.empty()) {
        const std::int32_t slot = runtime.free_slots.back();
        runtime.free_slots.pop_back();
        runtime.effects[slot] = effect;
        return slot;
    }
    return AppendEffect(runtime, effect);
}

std::int32_t AppendEffect(runtime_t& runtime, CEffect* effect) {
    const std::int32_t slot = runtime.effect_count;
    PushEffectSlot(runtime, effect);
    return slot;
}

void PushEffectSlot(runtime_t& runtime, CEffect* effect) {
    const std::int32_t n = runtime.effect_count;
    std::unique_ptr<CEffect*[]> grown(new CEffect*[static_cast<std::size_t>(n) + 1]);
    std::copy_n(runtime.effects.get(), n, grown.get());
    grown[n] = effect;
    runtime.effects = std::move(grown);
    runtime.effect_count = n + 1;
}

std::int32_t InsertEffectFront(runtime_t& runtime, CEffect* effect) {
    PushEffectSlot(runtime, effect);
    CEffect** const slots = runtime.effects.get();
    for (std::int32_t i = runtime.effect_count - 1; i >= 1; --i) {
        slots[i] = slots[i - 1];
        if (slots[i] != nullptr)
            ++slots[i]->index;
    }
    slots[0] = effect;
    for (std::int32_t& free_slot : runtime.free_slots)
        ++free_slot;
    return 0;
}

void ResetEffectRegistry(runtime_t& runtime) {
    runtime.effects.reset();
    runtime.effect_count = 0;
    runtime.free_slots.clear();
}

bool StepEffect(runtime_t& runtime, CEffect* effect) {
    if (effect == nullptr)
        return false;
    double dt = (effect->updateMask & runtime.run_mask) != 0 ? runtime.frame_dt : 0.0;
    if (effect->time < 0.0) {
        effect->time += dt;
        if (effect->time < 0.0)
            return true;
        // The delay ran out within this frame: the effect starts at 0 with
        // what is left of dt.
        dt = effect->time;
        effect->time = 0.0;
    }
    if ((effect->flags & CEffect::kUpdated) == 0)
        dt = 0.0;
    if ((effect->updateMask & 2u) != 0)
        runtime.spawn_scope = 1;
    const std::int32_t saved_percent = runtime.se_percent;
    runtime.se_percent = effect->sePercent;
    effect->previousTime = effect->time;
    effect->time += dt;
    const bool alive = effect->Update(dt);
    if (alive) {
        effect->flags |= CEffect::kUpdated;
    } else if ((effect->flags & CEffect::kKeep) != 0) {
        effect->Deactivate();
        effect->flags |= CEffect::kUpdated;
    } else {
        delete effect;
    }
    runtime.spawn_scope = 0;
    runtime.se_percent = saved_percent;
    return alive;
}

bool UpdateAllEffects(runtime_t& runtime, double dt) {
    runtime.camera.Advance(dt);
    if (effect_device_t* const device = runtime.device())
        runtime.camera.Apply(*device, runtime.view);
    runtime.frame_dt = dt;
    const std::int32_t count = runtime.effect_count;
    // The array is read afresh for every slot: an update may grow it. One
    // that empties the registry ends the walk.
    for (std::int32_t i = 0; i < count && i < runtime.effect_count; ++i)
        StepEffect(runtime, runtime.effects[i]);
    if (runtime.frame_dt != 0.0)
        AgeSERepeatGuard(runtime, dt);
    runtime.frame_dt = 0.0;
    return true;
}

void ClearAllEffects(runtime_t& runtime) {
    DeleteRegisteredEffects(runtime);
    ResetEffectRegistry(runtime);
    runtime.se_repeat_guard.clear();
    runtime.se_percent = 100;
    runtime.camera.Reset();
    runtime.upper_shell_rainbow = 0;
    runtime.upper_streak_rainbow = 0;
}

void DeleteRegisteredEffects(runtime_t& runtime) {
    // Mended: a teardown that registers a new effect (the field fade of the
    // camera effects) may take a slot freed earlier in the walk, which a
    // single walk would leave registered in a registry about to be reset;
    // walks repeat until one deletes nothing.
    for (bool deleted = true; deleted;) {
        deleted = false;
        for (std::int32_t i = 0; i < runtime.effect_count; ++i) {
            if (CEffect* const effect = runtime.effects[i]) {
                delete effect;
                deleted = true;
            }
        }
    }
}

bool IsEffectRegistered(const runtime_t& runtime, const CEffect* effect) {
    if (effect == nullptr)
        return false;
    const CEffect* const* const slots = runtime.effects.get();
    return std::find(slots, slots + runtime.effect_count, effect) != slots + runtime.effect_count;
}

bool IsEffectAlive(const runtime_t& runtime, effect_handle_t handle) {
    // The serial is read only from an effect the registry holds.
    return IsEffectRegistered(runtime, handle.effect) && handle.effect->serial() == handle.serial;
}

}  // namespace tavrin::effect
