#pragma once

// A beam: a ribbon through the last 129 points its creator gave it, each
// point fading (fade mode) or thinning with its age, with head billboards
// drawn at its newest point. The creator feeds it a point every frame
// (AddPoint, or SetLastPoint to move the newest one); the beam ends when
// its points have aged out and its heads are gone.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "base/ref.h"
#include "effect/runtime/effect.h"

class D3DTexture;

namespace tavrin::effect {

class CBillboard;

inline constexpr std::int32_t kBeamMaxPoints = 129;

class CEffectBeam final : public CEffect {
public:
    // Category 5, update group 2 inside the spawn scope else 1, draw mask
    // 1, registered in the most recently freed slot; no point yet.
    CEffectBeam(runtime_t& runtime, std::uint32_t argb, std::uint8_t fade_mode,
                double point_lifetime, float width, float u_speed);
    // Deletes the heads and releases the texture.
    ~CEffectBeam() override;

    // Appends a point; with 129 held the oldest is dropped. The very first
    // point is born expired (age = point lifetime) with u 0; a later one
    // gets age 0 and u = the previous u + its distance from the previous
    // point × (v1 - v0) / (2 × width).
    void AddPoint(const float p[3]);
    // Moves the newest point to `p` and works its u out again; nothing
    // without a point.
    void SetLastPoint(const float p[3]);
    // Takes over a head billboard (unregistered): the beam updates it with
    // its own time, draws it at the newest point and deletes it.
    void AddHead(CBillboard* head);

    // Points younger than the point lifetime age by dt and their u grows by
    // u speed × dt; heads are updated with the beam's time, a dead head is
    // deleted. Dead when every point has aged out and no head is left (a
    // beam given no point yet waits for its first).
    bool Update(double dt) override;
    // With two points or more: the ribbon through them (a point behind the
    // camera splits it), in fade mode with alpha × min(1, 2 × the point's
    // fade factor), otherwise thinning to nothing at the point lifetime;
    // FVF 0x1C4, the beam's texture, D3DRS_ZENABLE the depth test
    // (restored afterwards). Then each head at the newest point, drawn at
    // once and again at 0.75 of its half size under stage 0 MODULATE4X
    // (restored afterwards).
    bool Draw() override;

    // Points held (last index + 1).
    std::int32_t point_count() const { return last + 1; }

    std::uint8_t all_expired = 0;
    std::int32_t last = -1;  // the newest point's index; -1 none; at most 128
    std::array<double, kBeamMaxPoints> ages{};
    std::array<std::array<float, 3>, kBeamMaxPoints> points{};
    std::uint32_t colour;
    std::array<float, kBeamMaxPoints> u{};
    std::vector<CBillboard*> heads;  // owned; a slot is null once its head died
    Ref<D3DTexture> texture;
    float v0 = 0.0f;
    float v1 = 1.0f;
    float width;
    double point_lifetime;
    float u_speed;  // texture units per second
    std::uint8_t fade_mode;
    std::uint8_t depth_test = 1;

private:
    // u of point `i` from point i - 1.
    float u_after(std::int32_t i, const float p[3]) const;
};

}  // namespace tavrin::effect
