#pragma once

// Effects that live on or near the ground:
//
//   efEffect::CGroundFire   a lasting fire (or smoke) that puffs every 0.06 s
//                           until its owner stops it; built unregistered
//   efEffect::CSakura       a short fountain of petals or leaves that dash
//                           out and drift down to a ground height
//   efEffect::CYinyang      a slowly turning yin-yang sign with rings,
//                           streaks and motes; never ends by itself
//   efEffect::CSquareTrap   a pulsing square marker in a fixed colour
//   efEffect::CFlowerLight  a yellow glowing circle with rising streaks and
//                           sparkles
//
// and the bubbles (one rising bubble, a splash of them). Every piece is a
// billboard or a world-space primitive that finishes its own lifetime. The
// effects take update group 2 inside the runtime's spawn scope and 1
// outside it, draw mask 1. Emissions follow EmissionCount over the step
// (t - dt, t], so nothing fires in the first update. Random values come
// from the runtime's presentation state in the order each function lists,
// one draw per statement. A piece that its manager refuses is skipped and
// the draws that would have configured it are not made.
//
//   auto* petals = new efEffect::CSakura(runtime, u"sakura", at, 0.5f, 0xD2FFFFFFu, 10.0f,
//                                        120, 0.0f, 2, true, 2.0, 0.0);
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;
struct EffectRequest;

namespace efEffect {

// Layer 5, never registered: its creator steps it (or activates it) and
// deletes it once Update reports the end.
class CGroundFire final : public CEffect {
public:
    // `flame` true: flame puffs in layer 5 living 0.6 s; false: smoke puffs
    // in layer 2 living 3.0 s. `radius` spreads the puffs and sets their
    // rise speed, `rise` their upward pull.
    CGroundFire(runtime_t& runtime, const float position[3], std::uint32_t colour, bool flame,
                float radius, float rise);

    // A colour whose alpha byte is 0 stops the fire; any other is ignored
    // (the puff colour stays).
    void SetParam2(std::uint32_t argb) override;
    // 0 stops the fire; any other value is ignored.
    void SetParam3(std::uint32_t alphaValue) override;
    // A puff per 0.06 s event, aged by the pre-run time; true until the fire
    // was stopped, then false (the puffs of this step are still made).
    bool Update(double dt) override;

    // The puffs' lifetime: 0.6 s for flame, 3.0 s for smoke.
    double puff_lifetime() const { return flame ? 0.6 : 3.0; }

    float position[3];
    float radius;
    float rise;
    std::uint32_t colour;
    bool flame;
    bool stopped = false;
};

// Layer 16, registered, started `delay` seconds late. Frees its texture
// name with itself.
class CSakura final : public CEffect {
public:
    CSakura(runtime_t& runtime, const char16_t* texture, const float position[3], float size,
            std::uint32_t colour, float spread, std::int32_t limit, float groundHeight,
            std::int32_t layer, bool hold, double lifetime, double delay);

    // Ten petals per 0.01 s event; false in the step whose petal reaches the
    // limit (a refused petal counts; a limit of 0 or less stops after the
    // first petal).
    bool Update(double dt) override;

    std::u16string texture;
    double lifetime;
    float position[3];
    float petal_size;
    std::uint32_t colour;
    float spread;
    std::int32_t limit;
    std::int32_t count = 0;
    float ground_height;
    std::int32_t layer;
    bool hold;
};

// Layer 16, registered (activation mode 5), endless.
class CYinyang final : public CEffect {
public:
    CYinyang(runtime_t& runtime, const float position[3], float size);

    // The sign per 0.03 s, rings per 0.7 s, streaks and motes per 0.05 s,
    // each ring, streak and mote toggling between layers 6 and 5. Always
    // true.
    bool Update(double dt) override;

    float position[3];
    float size;
    bool ring_toggle = false;
    bool streak_toggle = false;
    bool mote_toggle = false;
};

// Layer 16, registered, endless until SetAlpha(0).
class CSquareTrap final : public CEffect {
public:
    CSquareTrap(runtime_t& runtime, const float position[3], float size, std::uint32_t colour);

    void SetPosition(const float position[3]) override;
    void SetParam1(std::uint32_t scaleBits) override;  // SetScale
    // SetAlpha: 0 ends the marker at its next update; any other value only
    // clears that (the colour is never changed).
    void SetParam3(std::uint32_t alphaValue) override;
    // SetVisible: false pauses emission.
    void SetOption1(std::uint32_t first, std::uint32_t second) override;
    // False once ended; true and nothing while hidden; else shadow squares
    // per 0.2 s, inner squares per 0.1 s and spreading squares per 0.9 s.
    bool Update(double dt) override;

    float position[3];
    float size;
    std::uint32_t colour;
    bool visible = true;
    bool ended = false;
};

// Layer 16, registered (activation mode 5), endless until SetAlpha(0).
class CFlowerLight final : public CEffect {
public:
    CFlowerLight(runtime_t& runtime, const float position[3], float size);

    void SetPosition(const float position[3]) override;
    void SetParam1(std::uint32_t scaleBits) override;   // SetScale
    void SetParam3(std::uint32_t alphaValue) override;  // SetAlpha, as CSquareTrap's
    void SetOption1(std::uint32_t first, std::uint32_t second) override;  // SetVisible
    // False once ended; true and nothing while hidden; else glow discs,
    // streaks and sparkles per 0.1 s and spreading rings per 0.9 s.
    bool Update(double dt) override;

    float position[3];
    float size;
    bool visible = true;
    bool ended = false;
};

}  // namespace efEffect

// A flame puff (layer 5) or smoke puff (layer 2) of lifetime L near P,
// rising ballistically, `startAge` seconds into its life; null when it is
// refused (after its four placing draws).
CBillboard* SpawnGroundFlamePuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                 float radius, float rise, double lifetime, double startAge);
CBillboard* SpawnGroundSmokePuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                 float radius, float rise, double lifetime, double startAge);

// N = 3, curve of t (age / lifetime, not held to [0, 1]): B + (P - B) × c
// + Q × sin(3πt) × (0.2 + 0.8 t), Q the sway vector. Always true.
bool TrackLerpSway(float* out, const float* base, double age, double life,
                   const track_argument_t& argument, const float* first, const float* second);

// One bubble rising 4 size over 1.8 s while it sways to one side and plays
// the four frames of "bubble_00".
void SpawnBubble(runtime_t& runtime, const float position[3], float size);
// Flashes, eight streaks, two rings and twenty bubbles flying out of the
// request's position, scaled by its scale; "sb002" and "sb005".
void SpawnBubbleSplash(runtime_t& runtime, const EffectRequest& request);

// A CSakura whose petals keep drifting at the end of their fall.
efEffect::CSakura* SpawnSakura(runtime_t& runtime, const char16_t* texture, const float position[3],
                               float size, std::uint32_t colour, float spread, std::int32_t limit,
                               float groundHeight, std::int32_t layer, double lifetime,
                               double delay);
// Four maple leaf emitters at the point (white and red, each in categories
// 3 and 5) of leaf size 0.08 s falling to s below it, `delay` seconds late.
void SpawnMapleFall(runtime_t& runtime, const float position[3], float size, double delay);

// The flower light's streak and sparkle in `layer` (5 in its update): each
// makes its last draw only when its piece registered.
void EmitFlowerStreak(runtime_t& runtime, const float centre[3], float size, std::int32_t layer);
void EmitFlowerSparkle(runtime_t& runtime, const float centre[3], float size, std::int32_t layer);

}  // namespace tavrin::effect
