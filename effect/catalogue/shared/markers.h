#pragma once

// The marker emitters: endless effects that mark a spot for as long as
// their owner keeps them. None ends by itself; the owner moves, resizes,
// recolours or hides one through the effect setters (SetPosition, SetScale,
// SetColour, SetAlpha) and deletes it. An alpha of 0 stops every emitter but
// the encounter rings until it is set again. Each emits by its periods
// (EmissionCount), with a step of 0 while its update group is paused.
//
//   efEffect::CCircleTrap  a magic circle on the floor (pre-warmed)
//   efEffect::CTwinkle     a cloud of flickering crosses
//   efEffect::CEncount     rising sparkle rings (built unregistered)
//   efEffect::CMagicBarrier a pulsing barrier shell (built unregistered)
//   efEffect::CSmokeTest   a drifting smoke source, the factory's default
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

namespace efEffect {

// The layout and setters that the circle, the twinkle, the smoke source and
// the trap marker share: a resource holder, position, scale, colour and
// alpha, each setter storing its argument and nothing more. The destructor
// releases the holder before the base leaves the registry.
class CMarker : public CEffect {
public:
    // Category 16, update group 1, draw mask 1, time 0, registered in the
    // most recently freed slot (else a new one); `key` loaded into the
    // holder.
    CMarker(runtime_t& runtime, const char16_t* key, const float position[3], float scale,
            std::uint32_t colour);
    ~CMarker() override;

    void SetPosition(const float position[3]) override;
    void SetParam1(std::uint32_t scaleBits) override;  // SetScale
    void SetParam2(std::uint32_t argb) override;       // SetColour
    // SetAlpha: held to 0..255.
    //
    // Mended: the value was stored as given, so a negative alpha wrapped in
    // the emitters' unsigned products and made garbage colours.
    void SetParam3(std::uint32_t alphaValue) override;

    // The step to emit by: dt, or 0 while the update group is paused.
    double running_dt(double dt) const;

    CResourceHolder resources;
    float position[3];
    float scale;
    std::uint32_t colour;
    std::int32_t alpha = 255;
};

// The magic circle: shadow discs, rune rings, pulse circles, rising motes
// and (with `twinkles`) crosses, all made by EmitTrapCircle.
class CCircleTrap final : public CMarker {
public:
    // Colour 0x64FFFFFF, layer 5, no twinkles, "ball_03" held; pre-warmed:
    // its time moves on by 1 s and one emission covers (0, 1], so the circle
    // is whole from its first frame.
    CCircleTrap(runtime_t& runtime, const float position[3], float scale);

    bool Update(double dt) override;

    std::int32_t marker_layer = 5;
    bool twinkles = false;
};

// Flickering crosses, five every second.
class CTwinkle final : public CMarker {
public:
    // Colour 0xFFFFFFFF, "cross_00" held.
    CTwinkle(runtime_t& runtime, const float position[3], float scale);

    bool Update(double dt) override;
};

// The smoke source: smoke trios around it every 0.06 / rate seconds.
class CSmokeTest final : public CMarker {
public:
    // Colour 0x80808080, rate 1.0, "smoke_00" held.
    CSmokeTest(runtime_t& runtime, const float position[3], float scale);

    bool Update(double dt) override;

    double rate = 1.0;
};

// Four sets of sparkle rings rising at 0.05, 0.1, 0.15 and 0.2 s; alpha is
// kept but not consulted, colour is not kept. Built unregistered.
class CEncount final : public CEffect {
public:
    CEncount(runtime_t& runtime, const float position[3], float scale, std::int32_t alpha);

    void SetPosition(const float position[3]) override;
    void SetParam1(std::uint32_t scaleBits) override;
    void SetParam3(std::uint32_t alphaValue) override;
    bool Update(double dt) override;

    float position[3];
    float scale;
    std::int32_t alpha;
};

// A barrier shell every 0.3 s (AddBarrierRing). Built unregistered.
class CMagicBarrier final : public CEffect {
public:
    CMagicBarrier(runtime_t& runtime, const float position[3], float scale, std::uint32_t colour,
                  std::int32_t alpha);

    void SetPosition(const float position[3]) override;
    void SetParam1(std::uint32_t scaleBits) override;
    void SetParam2(std::uint32_t argb) override;
    void SetParam3(std::uint32_t alphaValue) override;
    bool Update(double dt) override;

    float position[3];
    float scale;
    std::uint32_t colour;
    std::int32_t alpha;
};

}  // namespace efEffect

// The circle's particles due in (t - dt, t]: shadow discs every 0.2 s,
// rune rings every 0.1 s, pulse circles every 0.6 s, rising motes every
// 0.1 s and, with `twinkles`, crosses every 0.25 s; the k-th of a batch
// starts dt - k × period into its life. Layer 6 (`layer`) makes lighter
// shadows and "ball_03" motes. Pieces that do not register are skipped.
void EmitTrapCircle(runtime_t& runtime, const float position[3], std::uint32_t colour, float scale,
                    std::int32_t alpha, std::int32_t layer, bool twinkles, double t, double dt);

// A point at a random spot of the disc of radius `radius` around the
// position (in its plane y): the angle drawn first, then the distance.
void DrawDiscPoint(runtime_t& runtime, const float position[3], float radius, float out[3]);

// One flickering "cross_00" of the markers, on the disc of `scale`: it
// rises, turns and flickers five times toward (a × (base + x mod spread) /
// 255) / 255, x a raw xorshift128 step. `startAge` null: no start age.
void SpawnTrapTwinkle(runtime_t& runtime, const float position[3], float scale, std::int32_t a,
                      std::uint32_t base, std::uint32_t spread, const double* startAge);

// A registered CTwinkle with "cross_00" loaded.
efEffect::CTwinkle* SpawnTwinkle(runtime_t& runtime, const float position[3], float scale);

// One "mag_deff" shell of the barrier, `startAge` seconds into its life.
void AddBarrierRing(runtime_t& runtime, const efEffect::CMagicBarrier& barrier, double startAge);

// A registered CSmokeTest with "smoke_00" loaded; the effect factory's mark
// for the numbers it does not know.
void SpawnSmokeTest(runtime_t& runtime, const float position[3], float scale);

}  // namespace tavrin::effect
