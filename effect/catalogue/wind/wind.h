#pragma once

// Wind:
//
//   efEffect::CTornado      a column of "wind_00" swirls rising around a
//                           point, with spinning "wind_03" gusts
//   efEffect::CMoveTornado  a tornado of 120 swirls travelling sideways,
//                           with an invisible body that marks it on screen
//   efEffect::CWindSonic    a shrinking whirl that ends in a hit, then
//                           two cylinder rings (and with the spin form
//                           rings spinning in random planes)
//
// Each effect takes update group 2 inside the runtime's spawn scope and 1
// outside it, draw mask 1, and registers itself as it is constructed; the
// registry deletes it when its update reports the end. Random values come
// from the runtime's presentation state in the order each function lists.
//
//   SpawnWindSonicSpin(runtime, position, 1.0f);
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// 6 × height swirls rising up the column five at a time every 0.02 / 1.5
// s, widest at mid height, and a gust at half height every 0.2 / 1.5 s.
// Plays "ef077" and "ef121". Category 16.
class CTornado final : public CEffect {
public:
    CTornado(runtime_t& runtime, const float position[3], float size, float height);

    // False once every swirl is made and the time is past 1 / 1.5 s.
    bool Update(double dt) override;

    CResourceHolder resources;  // "wind_00" and "wind_03"
    double rate = 1.5;
    float position[3];
    float gustCentre[3];  // position + (0, height / 2, 0)
    float size;
    float height;
    std::uint32_t made = 0;
    std::uint32_t total;  // trunc(6 × height), saturated
};

// 120 swirls drifting 15 × sideways along x in 15 / speed seconds around a
// foot 1 nearer in z, and an invisible body (never registered, no texture)
// on the same path whose rectangle marks the tornado. Plays "ef940",
// "ef077b", "ef048" and "ef064". Category 5.
class CMoveTornado final : public CEffect {
public:
    CMoveTornado(runtime_t& runtime, const float position[3], float sideways, float size,
                 double speed, double startTime);
    ~CMoveTornado() override;

    // The body advances by the masked dt; false when it ends (or there is
    // none).
    bool Update(double dt) override;
    // The body's rectangle shrunk by 0.2 on each side: its middle 60 %.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    float size;
    std::uint32_t colour = 0xA06464C8u;
    std::unique_ptr<CBillboard> body;
};

// A whirl of 24 shrinking gusts over 0.3 s (after `delay`), a hit at 0.3
// s, and cylinder rings on the next two 0.2 s boundaries, where it ends.
// Most colours take the alpha byte alpha × 255. Category 16.
class CWindSonic final : public CEffect {
public:
    // `flags` sets the spinning rings and the "ef044" sound alike; plays
    // "ef075b" at delay + 0.01, 0.21 and 0.41 s.
    CWindSonic(runtime_t& runtime, const float position[3], float size, std::uint8_t flags,
               float alpha, double delay);

    bool Update(double dt) override;

    CResourceHolder resources;  // empty
    double duration = 0.3;
    float position[3];
    float size;
    std::int32_t hitCount = 1;
    std::uint32_t spins = 0;
    std::uint32_t phase = 0;  // 0 whirl, 1 and 2 rings, 3 end
    std::uint32_t alphaByte;
    std::uint8_t spinFlag;
    std::uint8_t soundFlag;

private:
    // The colour of `rgb` with the alpha alphaByte × k / 255.
    std::uint32_t scaled(std::uint32_t k, std::uint32_t rgb) const;
};

}  // namespace efEffect

// The position track of the moving swirls: with e = curve(age / life),
// azimuth, offset and radius go linearly from block 1 to block 2 (each
// (azimuth, offset, radius)); out = base + (cos(azimuth) radius + offset,
// 0, sin(azimuth) radius). True.
bool TrackOrbitDriftX(float* out, const float* base, double age, double life,
                      const track_argument_t& argument, const float* first, const float* second);

// A "wind_00" swirl in category 2 lying almost flat (tilted toward the
// viewer), orbiting the centre once per second at `radius` from `azimuth`
// while it drifts `drift` along x over its life, spinning twice per second
// and shrinking to `endSize`. False when it did not register.
bool SpawnMovingSwirl(runtime_t& runtime, float radius, float azimuth, float drift, double lifetime,
                      const float centre[3], float size, float endSize);
// A wind sonic of 1.3 × scale without the spinning rings.
efEffect::CWindSonic* SpawnWindSonic(runtime_t& runtime, const float position[3], float scale);
// A wind sonic of 1.3 × scale with the spinning rings and "ef044", then
// "ef933" and "ef810".
efEffect::CWindSonic* SpawnWindSonicSpin(runtime_t& runtime, const float position[3], float scale);

}  // namespace tavrin::effect
