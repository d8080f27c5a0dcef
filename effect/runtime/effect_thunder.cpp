// Lightning bolts: the path and its jitter, the volt's fade, the run's
// travelling window and the strips they draw.

#include "effect/runtime/effect_thunder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/math/random_range.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_strip.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// 0.03 as the float it is stored from.
constexpr float kVoltInterval = 0.03f;

using point_t = CEffectThunder::point_t;

point_t to_point(const float p[3]) {
    return {p[0], p[1], p[2]};
}

float distance(const point_t& a, const point_t& b) {
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    const float dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The quadratic curve from p0 to p1 with control point c at s: p0 + 2s(c -
// p0) + s²(p1 - 2c + p0).
point_t quadratic(const point_t& p0, const point_t& c, const point_t& p1, float s) {
    // At s = 0 this gives p0 and at s = 1 it gives p1, so neighbouring curves meet exactly where
    // they share an end point.
    point_t out;
    for (int i = 0; i < 3; ++i)
        out[i] = p0[i] + 2.0f * s * (c[i] - p0[i]) + s * s * (p1[i] - 2.0f * c[i] + p0[i]);
    return out;
}

// The alpha must lie in 0..255, as higher bits are lost in the shift.
std::uint32_t with_alpha(std::uint32_t argb, std::uint32_t alpha) {
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

gfx::Device* draw_device_of(runtime_t& runtime) {
    effect_device_t* const owner = runtime.device();
    return owner != nullptr ? owner->draw_device() : nullptr;
}

}  // namespace

std::int32_t SaturateToInt32(double value) {
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so both are
    // settled before the cast. NaN needs its own test because it fails both comparisons below.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::uint32_t SaturateToByte(double value) {
    const double scaled = value * 255.0;
    // The negated test also catches NaN. A value of 0.5 scales to 127.5 and gives 127.
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 255.0)
        return 255;
    return static_cast<std::uint32_t>(scaled);
}

CEffectThunder::CEffectThunder(runtime_t& runtime, const float start_point[3],
                               const float bend_point[3], const float end_point[3], float width_,
                               float jitter_, float interval_)
    : CEffect(runtime, 5, 1, 1, 0.0, 1),
      start(to_point(start_point)),
      bend(to_point(bend_point)),
      end(to_point(end_point)),
      width(width_),
      jitter(jitter_),
      interval(interval_) {
    const call_scope_t reported(runtime, this, "CEffectThunder", start_point, bend_point, end_point,
                                width_, jitter_, interval_);
}

CEffectThunder::~CEffectThunder() = default;

// The guide depends on the three path points but is rebuilt only for a new count. Code that moves
// start, bend or end after a generation must also reset cached_count to -1 for the curve to
// follow.
void CEffectThunder::Generate() {
    segments = std::clamp(segments, 1, kThunderMaxSegments);
    const std::int32_t n = segments;
    if (n != cached_count) {
        point_t before{};
        point_t after{};
        // The two control points lie on opposite sides of the bend, on a line parallel to
        // start-end, so the curves join there without a corner. With x values 0, 6 and 8 for
        // start, bend and end, the quarter is 2 and the controls are 4 and 8.
        for (int i = 0; i < 3; ++i) {
            const float quarter = 0.25f * (end[i] - start[i]);
            before[i] = bend[i] - quarter;
            after[i] = bend[i] + quarter;
        }
        for (std::int32_t k = 0; k <= n; ++k) {
            // With four segments, k = 1 takes the first curve at 0.5 and k = 2 the second curve at
            // 0, which is the bend itself. An odd count has no point exactly on the bend.
            const float f = static_cast<float>(k) / static_cast<float>(n);
            guide[static_cast<std::size_t>(k)] = f < 0.5f
                                                     ? quadratic(start, before, bend, 2.0f * f)
                                                     : quadratic(bend, after, end, 2.0f * f - 1.0f);
        }
        cached_count = n;
    }
    RandomState128& random = runtime().random;
    // Offsets start from the guide, not from the last drawn points, so the jitter does not build
    // up over regenerations. The direction is drawn before the magnitude; swapping them changes
    // the path a given random state produces.
    for (std::int32_t k = 1; k < n; ++k) {
        float direction[3];
        RandomDirection(direction, random);
        const float magnitude = jitter * RandomFloatRange(g_randomZeroToOneRange, random);
        const point_t& g = guide[static_cast<std::size_t>(k)];
        drawn[static_cast<std::size_t>(k)] = {g[0] + direction[0] * magnitude,
                                              g[1] + direction[1] * magnitude,
                                              g[2] + direction[2] * magnitude};
    }
    drawn[0] = start;
    drawn[static_cast<std::size_t>(n)] = end;
    // Adding the same slide to both values moves the texture but leaves their difference, the step
    // per point, unchanged.
    const float slide = RandomFloatRange(g_randomZeroToOneRange, random);
    u_start += slide;
    u_step_end += slide;
}

void CEffectThunder::regenerate_on_interval(double dt) {
    if (interval == 0.0)
        return;
    // The time already includes this step, so time - dt is its start. With interval 0.03, time
    // 0.07 and dt 0.02 the quotients floor to 2 and 1, and the bolt regenerates. A step across
    // several boundaries still regenerates once.
    if (std::floor(time / interval) != std::floor((time - dt) / interval))
        Generate();
}

bool CEffectThunder::Update(double dt) {
    regenerate_on_interval(dt);
    return true;
}

void CEffectThunder::set_up_volt(float given_jitter, std::int32_t given_segments) {
    interval = kVoltInterval;
    // The length is that of the two straight legs, not of the curve. A length of 12 and a width of
    // 0.25 give jitter 0.3 and 9.6 segments, truncated to 9.
    const float length = distance(start, bend) + distance(bend, end);
    jitter = given_jitter != 0.0f ? given_jitter : length * width / 10.0f;
    // Mended: a width of 0 or a NaN path made the count's conversion
    // undefined; it saturates, NaN giving 0 (drawn as one segment).
    segments = given_segments != 0 ? given_segments : SaturateToInt32(length / width / 5.0f);
    Generate();
    // Mended: a count that came out 0 left the last drawn point at 0, so
    // the bolt drew nothing although it generated one segment; the last
    // drawn point follows the count as generated (40 still gives 32).
    last_drawn = segments;
}

bool CEffectThunder::Draw() {
    // Generate stores the clamped count in both fields, so equality here also keeps the indices
    // below within the point arrays. A count changed since then draws nothing until the next
    // generation.
    if (cached_count < 0 || cached_count != segments)
        return true;
    const std::int32_t first = std::max(0, std::min(first_drawn, last_drawn));
    const std::int32_t last = std::min(segments, last_drawn);
    if (last < first)
        return true;
    gfx::Device* const device = draw_device_of(runtime());
    if (device == nullptr)
        return true;
    const D3DTexture* const bound = texture.get();
    device->SetTexture(0, bound != nullptr ? bound->texture : nullptr);
    device->SetFVF(kScreenVertexFVF);
    // The saver must stay declared before the strip batch: locals are destroyed in reverse order,
    // so the batch draws its last strip while this depth setting still holds.
    const CRenderStateSaver depth(D3DRS_ZENABLE, depth_test);

    const CEffectView& view = runtime().view;
    // All points are projected before any vertex is built, because the direction at a point needs
    // the one after it.
    std::array<strip_point_t, kThunderMaxPoints> screen{};
    for (std::int32_t k = first; k <= last; ++k)
        screen[static_cast<std::size_t>(k)] =
            ProjectStripPoint(view, drawn[static_cast<std::size_t>(k)].data());

    strip_batch_t strips(device);
    float u = u_start;
    const float u_step = u_step_end - u_start;
    // The loop header advances u, so a point skipped as behind the camera still uses up its step
    // and the texture stays in place on the rest.
    for (std::int32_t k = first; k <= last; ++k, u += u_step) {
        const strip_point_t& p = screen[static_cast<std::size_t>(k)];
        if (p.behind) {
            strips.end_strip();
            continue;
        }
        const std::uint32_t specular = view.fog.enabled != 0 ? view.FogAlpha(p.w, 0) : 0u;
        screen_vertex_t pair[2];
        // The tips belong to the lit window, not to the whole bolt, so they travel with it. They
        // take the middle of the v range, 0.125 for 0 and 0.25.
        if (pointed_ends != 0 && (k == first || k == last)) {
            StripPair(p, 0.0f, 0.0f, 0.0f, end_colour, specular, u, (v0 + v1) * 0.5f,
                      (v0 + v1) * 0.5f, pair);
        } else {
            float dx = 0.0f;
            float dy = 0.0f;
            // The direction runs from the previous to the next point, which evens out the corner
            // between two segments. At the window's ends the missing neighbour is replaced by the
            // point itself.
            StripDirection(screen[static_cast<std::size_t>(std::max(first, k - 1))],
                           screen[static_cast<std::size_t>(std::min(last, k + 1))], dx, dy);
            // Multiplying by rhw thins the bolt with distance: scale 500, width 0.2 and w 10 give
            // 10 pixels on each side.
            const float half_width = view.projection_scale * width * p.rhw;
            StripPair(p, dx, dy, half_width, colour, specular, u, v0, v1, pair);
        }
        strips.add(pair);
    }
    return true;
}

CLightningVolt::CLightningVolt(runtime_t& runtime, const float start_point[3],
                               const float bend_point[3], const float end_point[3], float width_,
                               float jitter_, std::int32_t segments_, double lifetime_)
    : CEffectThunder(runtime, start_point, bend_point, end_point, width_, 0.0f, kVoltInterval),
      lifetime(lifetime_) {
    const call_scope_t reported(runtime, this, "CLightningVolt", start_point, bend_point, end_point,
                                width_, jitter_, segments_, lifetime_);
    // The base received jitter 0 as a placeholder; this call sets the real value and generates the
    // points, so the bolt can be drawn before its first update.
    set_up_volt(jitter_, segments_);
}

bool CLightningVolt::Update(double dt) {
    // This runs before the lifetime test, so even the step that ends the bolt can take random
    // draws. CLightningRun tests its lifetime first.
    regenerate_on_interval(dt);
    if (lifetime < time)
        return false;
    // Loading waits for the update, so a category or texture set after construction is respected.
    if (texture.get() == nullptr)
        LoadEffectTexture(runtime(), texture, category == 6 ? u"thunder_10" : u"thunder_00");
    // A time of 0.125 in a lifetime of 0.5 gives f = 0.25 and alpha 191. At exactly the lifetime
    // the bolt is still alive, with alpha 0.
    const double f = time / lifetime;
    // Mended: a lifetime of 0 made f NaN and the alpha's conversion
    // undefined; the byte saturates, NaN giving 0.
    const std::uint32_t alpha = SaturateToByte(1.0 - f);
    colour = with_alpha(colour, alpha);
    end_colour = with_alpha(end_colour, alpha);
    // Regeneration for this step is already done, so the shape freezes from the next update on.
    if (f > 0.8)
        interval = 0.0;
    return true;
}

CLightningRun::CLightningRun(runtime_t& runtime, const float start_point[3],
                             const float bend_point[3], const float end_point[3], float width_,
                             float jitter_, std::int32_t segments_, float run_length_,
                             double lifetime_)
    : CEffectThunder(runtime, start_point, bend_point, end_point, width_, 0.0f, kVoltInterval),
      lifetime(lifetime_),
      run_length(run_length_) {
    const call_scope_t reported(runtime, this, "CLightningRun", start_point, bend_point, end_point,
                                width_, jitter_, segments_, run_length_, lifetime_);
    set_up_volt(jitter_, segments_);
}

bool CLightningRun::Update(double dt) {
    if (lifetime < time)
        return false;
    // The added 1 lets the window enter at the start and leave fully at the end. With run length
    // 0.5 and 10 segments, half the lifetime gives h = 0.75 and points 2 to 7. At time 0 both
    // limits are 0 and at the full lifetime both are 10, a single point that draws nothing.
    const double h = (static_cast<double>(run_length) + 1.0) * time / lifetime;
    const double n = segments;
    first_drawn = std::clamp(SaturateToInt32((h - run_length) * n), 0, segments);
    last_drawn = std::clamp(SaturateToInt32(h * n), 0, segments);
    regenerate_on_interval(dt);
    return true;
}

CLightningRun* SpawnLightningRun(runtime_t& runtime, const char16_t* texture_name,
                                 const float start[3], const float bend[3], const float end[3],
                                 float width, float jitter, std::int32_t segments, float run_length,
                                 double lifetime) {
    const call_scope_t reported(runtime, "SpawnLightningRun", texture_name, start, bend, end, width,
                                jitter, segments, run_length, lifetime);
    auto* const run =
        new CLightningRun(runtime, start, bend, end, width, jitter, segments, run_length, lifetime);
    // A run's Update loads no texture, unlike a volt's, so it has to be set here.
    LoadEffectTexture(runtime, run->texture, texture_name);
    run->pointed_ends = 1;
    return run;
}

}  // namespace tavrin::effect
