#pragma once

// The registry of live effects (runtime_t's array, free slots and live
// counts) and the frame's update:
//
//   UpdateAllEffects(runtime, dt);   // once per frame, by the mode that owns it
//   ClearAllEffects(runtime);        // when a scene or mode ends
//
// Effects may create, delete and register other effects from inside their
// update: the update reads the array afresh for every slot, and an effect
// that lands beyond the slots counted at the start of the frame is first
// stepped in the next frame, one that takes a freed slot the loop has not
// reached yet in this one.
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

// Stores the effect in the most recently freed slot (taken off the free
// list), else in a new slot at the end. Returns the slot. The caller sets
// the effect's index and flag and raises the live count (CEffect::Activate).
std::int32_t RegisterEffect(runtime_t& runtime, CEffect* effect);
// A new slot at the end; returns it.
std::int32_t AppendEffect(runtime_t& runtime, CEffect* effect);
// Grows the array by exactly one element (a new block of n + 1 pointers,
// the old ones copied) and stores the effect at position n.
void PushEffectSlot(runtime_t& runtime, CEffect* effect);
// Slot 0: every entry moves one place toward the end, every moved effect's
// index and every free slot rises by one. Returns 0.
std::int32_t InsertEffectFront(runtime_t& runtime, CEffect* effect);
// Frees the array (count 0) and empties the free list; effects and live
// counts are not touched.
void ResetEffectRegistry(runtime_t& runtime);

// One effect's frame step; false for null. dt is the frame's, or 0 when the
// effect's update groups are outside the run mask. A start delay (negative
// time) counts up by dt first and nothing else happens while it lasts; the
// step in which it runs out starts the effect at time 0 with the dt left
// over, and the first update of an effect always gets dt 0. While it
// updates, an effect of group 2 sets the spawn scope and the SE percent is
// its own; its time advances by dt before its update, the time it had kept
// as its previousTime. An update that
// reports the end deletes the effect, or with the keep flag only takes it
// out of the registry (updated flag set). Afterwards the spawn scope is 0
// and the SE percent as before. Returns whether it lives.
bool StepEffect(runtime_t& runtime, CEffect* effect);

// The frame: the camera advances by dt and is applied; every slot counted
// at the start is stepped in index order; the SE repeat guard ages by dt
// when dt is not 0. Returns true.
bool UpdateAllEffects(runtime_t& runtime, double dt);

// Deletes every registered effect, and those that their teardowns register
// meanwhile, until the registry holds none; the array and the free list
// stay.
void DeleteRegisteredEffects(runtime_t& runtime);

// Deletes every registered effect, empties the registry, the free list and
// the SE repeat guard, puts the SE percent back to 100, resets the camera
// and starts the rising pillars' rainbow again. Live counts return to 0
// through the destructors; kept effects taken out of the registry earlier
// are not touched.
void ClearAllEffects(runtime_t& runtime);

// Whether the registry holds the effect at that address (the search that
// holders of a bare pointer do).
bool IsEffectRegistered(const runtime_t& runtime, const CEffect* effect);
// Whether the registry holds the effect of `handle`: the same address and
// the serial it was made with.
//
// Mended: a bare address passes for a new effect made where a deleted one
// was; the serial tells them apart.
bool IsEffectAlive(const runtime_t& runtime, effect_handle_t handle);

}  // namespace tavrin::effect
