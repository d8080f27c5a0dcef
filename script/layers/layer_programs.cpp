// Layer and sprite programs: one item's progress, the run of a program frame
// by frame (blocking items, overshoot, stop, rewind, shake, texture scroll),
// the runner over the layer list and `_skip`.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/clock.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "base/math/random.h"
#include "device/sound/direct_sound.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "script/layers/layer_local.h"
#include "script/layers/scenario_layers.h"
#include "script/state/choice_port.h"
#include "script/state/link_port.h"
#include "script/state/scenario_effects.h"
#include "script/state/scenario_state.h"
#include "script/state/voice_port.h"

namespace {

using tavrin::SaturatingTruncate;

// At most one new shake offset is drawn per call, and only after this much time, in seconds, has
// collected, so a faster frame rate does not make the shake faster.
constexpr double kShakeStep = 1.0 / 60.0;

bool SkipNow() {
    return Scenario().Modes().skip_now;
}

// Worked out in double and narrowed once at the end. `p` is not clamped here; EvaluateItem
// supplies the value.
float Lerp(float from, float to, double p) {
    return static_cast<float>(from + (static_cast<double>(to) - from) * p);
}

// Blends the four bytes separately, so no channel carries into its neighbour. Fractions are cut
// off: from 0x00 to 0xFF at p = 0.5 gives 127.5, stored as 127.
std::uint32_t LerpColour(std::uint32_t from, std::uint32_t to, double p) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = (from >> shift) & 0xFFu;
        const double b = (to >> shift) & 0xFFu;
        const auto v =
            static_cast<std::uint32_t>(std::clamp(SaturatingTruncate(a + (b - a) * p), 0, 255));
        out |= v << shift;
    }
    return out;
}

// A random whole offset below `amplitude` in steps of 1/`steps` pixel, with a
// random sign.
// `color` with its alpha moved from `from` to `to` at progress `p`.
std::uint32_t WithLerpedAlpha(std::uint32_t color, float from, float to, double p) {
    const auto alpha =
        static_cast<std::uint32_t>(std::clamp(SaturatingTruncate(Lerp(from, to, p)), 0, 255));
    return (alpha << 24) | (color & 0xFFFFFFu);
}

// With amplitude 2.5 and 100 steps n is 250, so the size lies between 0 and 2.49 pixels. With
// amplitude 3 and 1 step it is 0, 1 or 2. The sign of the amplitude has no effect, and an
// amplitude smaller than one step gives no offset.
float ShakeOffset(float amplitude, int steps) {
    const std::int32_t n = SaturatingTruncate(std::fabs(amplitude) * steps);
    if (n <= 0)
        return 0.0f;
    const std::int32_t value = RandomRange({0, n - 1});
    const std::int32_t sign = RandomRange({0, 1});
    const float offset = static_cast<float>(value) / static_cast<float>(steps);
    return sign ? -offset : offset;
}

// The clock advanced by `dt`; true when at least one shake step collected.
// Only the remainder below one step is kept, so any dt costs the same.
bool AdvanceShakeClock(double& clock, double dt) {
    clock += dt;
    // A clock that is not finite would stay so through all later additions, so it starts again at
    // zero and this call reports no step.
    if (!std::isfinite(clock) || clock < 0.0) {
        clock = 0.0;
        return false;
    }
    if (clock < kShakeStep)
        return false;
    // Several collected steps still give one new offset: a clock of 0.04 s holds two steps, keeps
    // about 0.0067 s and returns true once.
    clock = std::fmod(clock, kShakeStep);
    return true;
}

void PlaySoundItem(const LayerItem& item) {
    if (item.text.empty())
        return;
    const char16_t* path = CreateFileName(GetReadKindTable(), 8, item.text.c_str());
    if (!path || !*path)
        return;
    // `a` counts up from silence while DirectSound wants an attenuation in hundredths of a
    // decibel: 10000 becomes 0, full volume, and 8000 becomes -2000. Larger values are held at 0.
    const std::int32_t attenuation = std::clamp(SaturatingTruncate(item.a) - 10000, -10000, 0);
    DirectSound::PlayFile(path, attenuation, 128, 1.0f);
}

void BeginBlend(CLayer& layer, std::int32_t pair) {
    // Source and destination factors, indexed by the item's number: 0 replaces the background, 1
    // is normal alpha blending, 2 adds, 3 darkens the background by the source colour, and 4
    // scales the background by its own inverse.
    static constexpr D3DBLEND kPairs[5][2] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO},          {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE},      {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
        {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR},
    };
    // A number outside the table leaves the layer's present blend as it was.
    if (pair < 0 || pair > 4)
        return;
    layer.source_blend = kPairs[pair][0];
    layer.destination_blend = kPairs[pair][1];
}

// Rewinds `items` for a rewind item with `text`: after the first label when
// the text is not empty (the label's name is not compared), else from the
// start.
void Rewind(std::vector<LayerItem>& items, const std::u16string& text, bool skip) {
    // A missing label is logged and the rewind then goes to the very start, because `from` stays
    // 0.
    std::size_t from = 0;
    if (!text.empty()) {
        const auto label = std::find_if(items.begin(), items.end(),
                                        [](const LayerItem& i) { return i.kind == 17; });
        if (label == items.end())
            LogPrintfW(u"rewind error. is not found label [%s]", text);
        else
            from = static_cast<std::size_t>(label - items.begin()) + 1;
    }
    // Items are only marked active again, never added or removed, so the caller's reference to the
    // rewind item stays valid. The rewind item itself is revived too when it lies at or behind
    // `from`, which is what makes a program loop.
    for (std::size_t i = from; i < items.size(); ++i) {
        LayerItem& item = items[i];
        item.state |= LayerItem::kActive;
        if (item.duration != 0.0 && !skip)
            item.ResetProgress();
    }
}

// How the walk goes on after an item: with the next one, with the end of the whole layer or
// sprite, or with the end of this call because the items were rewound.
enum class Visit { kGoOn, kStop, kRewound };

// The item walk shared by layers and sprites; `apply` applies one item with
// its progress, capturing its start values when asked, and returns kStop or
// kRewound for those kinds.
template <class Apply>
Visit VisitItems(std::vector<LayerItem>& items, double dt, bool skip, Apply&& apply) {
    double step = dt;
    for (std::size_t i = 0; i < items.size(); ++i) {
        LayerItem& item = items[i];
        // Finished items stay in the list and are passed over, since a later rewind may need them
        // again.
        if (!item.Active())
            continue;
        // Read before EvaluateItem, which sets `started` on a timed item's first turn.
        const bool first = !item.started;
        const double p = EvaluateItem(item, step, skip);
        if (p >= 1.0)
            item.state &= ~LayerItem::kActive;
        // Start values are taken afresh when the item begins, when its progress is back at 0 and
        // for zero-length items. Otherwise the stored ones must stay, or the value would be
        // blended from its own half-way result.
        const bool capture = item.duration == 0.0 || p == 0.0 || first;
        const Visit v = apply(item, p, capture, first || item.duration == 0.0 || skip);
        // Leaving at once after a rewind means one lap at most per call, so a loop made of
        // zero-length items cannot hang the frame.
        if (v != Visit::kGoOn)
            return v;
        // A blocking item that still runs hides all items behind it. Once it ends, they get only
        // the time it did not use: with a duration of 0.5 s and 0.6 s elapsed, the next item
        // receives 0.1 s.
        if (item.Blocking()) {
            if (item.Active())
                break;
            // Consecutive blocking items join without a gap.
            step = std::max(0.0, item.elapsed - item.duration);
        }
    }
    // The list is emptied only when no item is active. Doing it earlier would take away the labels
    // and finished steps that a rewind still ahead needs.
    if (std::none_of(items.begin(), items.end(), [](const LayerItem& i) { return i.Active(); }))
        items.clear();
    return Visit::kGoOn;
}

// Writes one item's value at progress `p` into the layer. The start values live in the item, not
// the layer, so items of different kinds can overlap. `moved` is only ever set, never cleared, so
// it sums up the whole walk for the filter choice in RunLayerProgram.
bool ApplyLayerItem(CLayer& layer, LayerItem& item, double p, bool capture, bool once,
                    bool& moved) {
    switch (item.kind) {
        case 1:
            if (capture) {
                item.start[0] = layer.pivot[0];
                item.start[1] = layer.pivot[1];
            }
            // Must run before the pivot is written below, since it needs the old one. With the
            // pivot going from 0 to 10 and a base scale of 2, the position moves by 20.
            if (item.duration == 0.0) {
                // The picture stays in place.
                layer.position[0] += (item.a - layer.pivot[0]) * layer.base_scale;
                layer.position[1] += (item.b - layer.pivot[1]) * layer.base_scale;
                layer.base_position[0] = layer.position[0];
                layer.base_position[1] = layer.position[1];
            }
            layer.pivot[0] = Lerp(item.start[0], item.a, p);
            layer.pivot[1] = Lerp(item.start[1], item.b, p);
            layer.flags |= D3DPlane::kTransformChanged;
            moved = true;
            break;
        case 2:
        case 3: {
            if (capture) {
                item.start[0] = layer.position[0];
                item.start[1] = layer.position[1];
            }
            // Kind 2 names the target, kind 3 a distance from the start. From x = 100 with a = 50,
            // halfway through, kind 2 gives 75 and kind 3 gives 125.
            const float tx = item.kind == 2 ? item.a : item.start[0] + item.a;
            const float ty = item.kind == 2 ? item.b : item.start[1] + item.b;
            // The base position follows as well, because the shake adds its offset to the base. If
            // it stayed behind, the next shake step would throw the layer back.
            layer.position[0] = layer.base_position[0] = Lerp(item.start[0], tx, p);
            layer.position[1] = layer.base_position[1] = Lerp(item.start[1], ty, p);
            layer.flags |= D3DPlane::kTransformChanged;
            moved = true;
            break;
        }
        case 4: {
            if (capture)
                item.start[0] = static_cast<float>(layer.color >> 24);
            layer.color = WithLerpedAlpha(layer.color, item.start[0], item.a, p);
            layer.flags |= D3DPlane::kColorChanged;
            break;
        }
        case 5:
            if (capture) {
                item.start[0] = layer.scale[0];
                item.start[1] = layer.scale[1];
            }
            // The target is given without the base scale while `layer.scale` includes it, so only
            // the target is multiplied: a = 2 with a base scale of 1.5 ends at 3.
            layer.scale[0] = Lerp(item.start[0], item.a * layer.base_scale, p);
            layer.scale[1] = Lerp(item.start[1], item.b * layer.base_scale, p);
            layer.flags |= D3DPlane::kTransformChanged;
            moved = true;
            break;
        case 6:
            if (capture)
                item.start[0] = layer.angle;
            layer.angle =
                Lerp(item.start[0], static_cast<float>(item.a * std::numbers::pi / 180.0), p);
            layer.flags |= D3DPlane::kTransformChanged;
            moved = true;
            break;
        case 8:
            if (capture) {
                item.start[0] = layer.shake[0];
                item.start[1] = layer.shake[1];
            }
            layer.shake[0] = Lerp(item.start[0], item.a, p);
            layer.shake[1] = Lerp(item.start[1], item.b, p);
            // When the shake has died away the last random offset is taken out again; otherwise
            // the layer would rest slightly beside its base position.
            if (layer.shake[0] == 0.0f && layer.shake[1] == 0.0f) {
                layer.position[0] = layer.base_position[0];
                layer.position[1] = layer.base_position[1];
                layer.flags |= D3DPlane::kTransformChanged;
            }
            break;
        case 9:
            // The sign of `a` picks the meaning: below zero, `b` becomes the layer's mode;
            // otherwise `a` is the index into the blend pairs.
            if (item.a < 0.0f)
                layer.mode = SaturatingTruncate(item.b);
            else
                BeginBlend(layer, SaturatingTruncate(item.a));
            break;
        case 13:
            // Only the field changes. RunLayerPrograms calls SortLayers before its walk and not
            // during it, so its iterator is not disturbed.
            if (LayerEntry* e = FindLayerEntryByLayer(&layer))
                e->priority = SaturatingTruncate(item.a);
            break;
        case 14:
            if (capture) {
                item.start[0] = layer.scroll[0];
                item.start[1] = layer.scroll[1];
            }
            // A speed in texture widths and heights per second, which ScrollTexture multiplies by
            // the time step: 0.25 moves a whole texture in four seconds.
            layer.scroll[0] = Lerp(item.start[0], item.a, p);
            layer.scroll[1] = Lerp(item.start[1], item.b, p);
            break;
        case 15:
            if (once)
                PlaySoundItem(item);
            break;
        case 16:
            if (capture)
                item.start_colour = layer.color;
            // Covers alpha too, so when this and an alpha item (kind 4) run together, the one
            // later in the list decides the alpha.
            layer.color = LerpColour(item.start_colour, item.colour, p);
            layer.flags |= D3DPlane::kColorChanged;
            break;
        case 18:
            if (once)
                Voices().PlayVoice(item.text);
            break;
        default:
            break;
    }
    return true;
}

// Moves the texture coordinates in the layer's own vertex copy by speed times `dt` and then hands
// the copy to the vertex buffer. The two coordinates sit at byte 20 of a vertex, hence the least
// stride of 28. They go through memcpy because the copy is plain bytes.
void ScrollTexture(CLayer& layer, double dt) {
    if (layer.vertex_copy.empty() || layer.vertex_stride < 28)
        return;
    const std::size_t count = layer.vertex_count;
    float min_u = 1e30f, max_u = -1e30f, min_v = 1e30f, max_v = -1e30f;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = layer.vertex_copy.data() + i * layer.vertex_stride + 20;
        float uv[2];
        std::memcpy(uv, p, 8);
        uv[0] = static_cast<float>(uv[0] + layer.scroll[0] * dt);
        uv[1] = static_cast<float>(uv[1] + layer.scroll[1] * dt);
        std::memcpy(p, uv, 8);
        min_u = std::min(min_u, uv[0]);
        max_u = std::max(max_u, uv[0]);
        min_v = std::min(min_v, uv[1]);
        max_v = std::max(max_v, uv[1]);
    }
    // Every vertex past 1 or -1: back by the whole number passed.
    float du = 0.0f, dv = 0.0f;
    // All vertices shift by the same whole number, so a repeating texture looks unchanged while
    // the coordinates stay small enough to keep their precision. A smallest u of 1.3 gives du = -1
    // and becomes 0.3; a largest u of -1.2 gives du = 1 and becomes -0.2.
    if (min_u > 1.0f && std::isfinite(min_u))
        du = -std::floor(min_u);
    else if (max_u < -1.0f && std::isfinite(max_u))
        du = std::floor(-max_u);
    if (min_v > 1.0f && std::isfinite(min_v))
        dv = -std::floor(min_v);
    else if (max_v < -1.0f && std::isfinite(max_v))
        dv = std::floor(-max_v);
    if (du != 0.0f || dv != 0.0f) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* p = layer.vertex_copy.data() + i * layer.vertex_stride + 20;
            float uv[2];
            std::memcpy(uv, p, 8);
            uv[0] += du;
            uv[1] += dv;
            std::memcpy(p, uv, 8);
        }
    }
    // Without a buffer the copy still advances; there is just nothing to refresh.
    if (layer.vertex_buffer) {
        layer.flags |= D3DPlane::kColorChanged;
        layer.UpdateVertices(true);
    }
}

bool WholePixels(float v) {
    return std::floor(v) == v;
}

}  // namespace

// Returns the item's progress, 0 to 1, and advances its time. Zero-length items and skipping
// return 1 without touching the elapsed time, so a skipped item ends within the same visit.
double EvaluateItem(LayerItem& item, double dt, bool skip) {
    if (item.duration == 0.0 || skip)
        return 1.0;
    // A negative step puts the item back to its beginning; the resulting 0 also makes VisitItems
    // take the start values again.
    if (dt < 0.0) {
        item.ResetProgress();
        return 0.0;
    }
    item.elapsed += dt;
    // The first turn reports 0 so that the start value is shown and captured, yet its `dt` already
    // counts towards the elapsed time.
    if (!item.started) {
        item.started = true;
        return 0.0;
    }
    if (item.elapsed >= item.duration)
        return 1.0;
    const double t = std::min(1.0, item.elapsed / item.duration);
    const std::int32_t c = item.curve;
    if (c == 0)
        return t;
    // Bends the line while keeping 0 at 0 and 1 at 1. At half time curve 1 gives e = 0.5 and a
    // progress of 1/3, a slow start; curve -1 gives e = 2 and 2/3, a fast start. Curve 0 must
    // leave earlier, as e would be 1 and the division by zero.
    const double e = c < 0 ? 1.0 - c : 1.0 / (c + 1.0);
    return 1.0 - (e / ((e - 1.0) * t + 1.0) - 1.0) / (e - 1.0);
}

// Runs the layer's animation, then its items, then shake, scroll and the filter choice. False
// means a stop item was reached and the caller must remove the layer.
bool RunLayerProgram(CLayer& layer, double dt) {
    const bool skip = SkipNow();
    if (!layer.anime.empty())
        RunLayerAnime(layer, dt);
    bool moved = false;
    const Visit v =
        VisitItems(layer.items, dt, skip, [&](LayerItem& item, double p, bool capture, bool once) {
            if (item.kind == 10)
                return Visit::kStop;
            if (item.kind == 12) {
                Rewind(layer.items, item.text, skip);
                return Visit::kRewound;
            }
            ApplyLayerItem(layer, item, p, capture, once, moved);
            return Visit::kGoOn;
        });
    if (v == Visit::kStop)
        return false;
    // Shake, scroll and filter wait until the next call, when the program runs from its new place.
    if (v == Visit::kRewound)
        return true;
    // Shake, in steps of 1/100 pixel.
    if (AdvanceShakeClock(layer.shake_clock, dt) &&
        (layer.shake[0] != 0.0f || layer.shake[1] != 0.0f)) {
        const float dx = ShakeOffset(layer.shake[0], 100);
        const float dy = ShakeOffset(layer.shake[1], 100);
        // The offset is added to the base and not to the present position, so the random steps do
        // not add up and carry the layer away.
        layer.position[0] = layer.base_position[0] + dx;
        layer.position[1] = layer.base_position[1] + dy;
        layer.flags |= D3DPlane::kTransformChanged;
        moved = true;
    }
    const bool scrolls = layer.scroll[0] != 0.0f || layer.scroll[1] != 0.0f;
    if (scrolls)
        ScrollTexture(layer, dt);
    // Point sampling is kept for a picture shown pixel for pixel. Scaling, turning, moving,
    // scrolling or a fractional pivot puts texels between pixels, where it would look jagged.
    const bool linear = scrolls || moved || Shell.ScreenScale != 1.0 || layer.scale[0] != 1.0f ||
                        layer.scale[1] != 1.0f || layer.angle != 0.0f ||
                        !WholePixels(layer.pivot[0]) || !WholePixels(layer.pivot[1]);
    layer.filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    return true;
}

// The sprite counterpart of RunLayerProgram, with the same return value. Pivot, angle and scroll
// items (1, 6 and 14) fall to the default case and do nothing here, while kind 11 exists only for
// sprites.
bool RunSpriteProgram(CSprite& sprite, double dt) {
    const bool skip = SkipNow();
    bool moved = false;
    const Visit v =
        VisitItems(sprite.items, dt, skip, [&](LayerItem& item, double p, bool capture, bool once) {
            switch (item.kind) {
                case 2:
                case 3: {
                    if (capture) {
                        item.start[0] = sprite.position.x;
                        item.start[1] = sprite.position.y;
                    }
                    const float tx = item.kind == 2 ? item.a : item.start[0] + item.a;
                    const float ty = item.kind == 2 ? item.b : item.start[1] + item.b;
                    sprite.position.x = sprite.base_position[0] = Lerp(item.start[0], tx, p);
                    sprite.position.y = sprite.base_position[1] = Lerp(item.start[1], ty, p);
                    moved = true;
                    break;
                }
                case 4: {
                    if (capture)
                        item.start[0] = static_cast<float>(sprite.color >> 24);
                    sprite.color = WithLerpedAlpha(sprite.color, item.start[0], item.a, p);
                    break;
                }
                case 5: {
                    if (capture) {
                        item.start[0] = sprite.scale.x;
                        item.start[1] = sprite.scale.y;
                    }
                    const auto scale = static_cast<float>(Shell.ScreenScale);
                    // Sprites have no base scale of their own here; the target is multiplied by
                    // the screen scale instead.
                    sprite.scale.x = Lerp(item.start[0], item.a * scale, p);
                    sprite.scale.y = Lerp(item.start[1], item.b * scale, p);
                    break;
                }
                case 8:
                    if (capture) {
                        item.start[0] = sprite.shake[0];
                        item.start[1] = sprite.shake[1];
                    }
                    sprite.shake[0] = Lerp(item.start[0], item.a, p);
                    sprite.shake[1] = Lerp(item.start[1], item.b, p);
                    if (sprite.shake[0] == 0.0f && sprite.shake[1] == 0.0f) {
                        sprite.position.x = sprite.base_position[0];
                        sprite.position.y = sprite.base_position[1];
                    }
                    break;
                case 9:
                    sprite.blend_override = SaturatingTruncate(item.a);
                    break;
                case 10:
                    return Visit::kStop;
                case 11:
                    if (once) {
                        std::string name;
                        // The animation name is passed on as narrow text, so a character outside
                        // ASCII turns into a question mark.
                        for (char16_t c : item.text)
                            name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
                        sprite.SetAnimation(name.c_str(), item.a != 0.0f ? 0x19u : 9u, 0.0);
                    }
                    break;
                case 12:
                    Rewind(sprite.items, item.text, skip);
                    return Visit::kRewound;
                case 13:
                    if (LayerEntry* e = FindLayerEntryByPrefix(sprite.name))
                        e->priority = SaturatingTruncate(item.a);
                    break;
                case 15:
                    if (once)
                        PlaySoundItem(item);
                    break;
                case 16:
                    if (capture)
                        item.start_colour = sprite.color;
                    sprite.color = LerpColour(item.start_colour, item.colour, p);
                    break;
                case 18:
                    if (once)
                        Voices().PlayVoice(item.text);
                    break;
                default:
                    break;
            }
            return Visit::kGoOn;
        });
    if (v == Visit::kStop)
        return false;
    if (v == Visit::kRewound)
        return true;
    if (AdvanceShakeClock(sprite.shake_clock, dt) &&
        (sprite.shake[0] != 0.0f || sprite.shake[1] != 0.0f)) {
        // One step per pixel, unlike the layers' hundredths, so a shaken sprite is displaced by
        // whole pixels.
        sprite.position.x = sprite.base_position[0] + ShakeOffset(sprite.shake[0], 1);
        sprite.position.y = sprite.base_position[1] + ShakeOffset(sprite.shake[1], 1);
    }
    // Gives 1 or 2, the Direct3D values for point and linear filtering.
    sprite.texture_filter = (sprite.NeedsFiltering() ? 1 : 0) + 1;
    if (moved && Links().LinksExist()) {
        // The hover states are tested again where the pointer is now.
        const ScenarioInput& in = Scenario().input;
        const auto x = static_cast<std::uint16_t>(in.cursor.x);
        const auto y = static_cast<std::uint16_t>(in.cursor.y);
        // The position is packed as Windows does it, x in the low and y in the high 16 bits: x =
        // 100, y = 50 gives 3276900. The 16-bit casts above keep a negative x from spilling into
        // y.
        platform::window::post_message(Shell.MainWindow, WM_MOUSEMOVE,
                                       in.left_down ? MK_LBUTTON : 0,
                                       static_cast<std::intptr_t>(x | (std::uint32_t{y} << 16)));
    }
    return true;
}

void RunLayerPrograms(double dt) {
    ScenarioState& s = Scenario();
    // With this flag the passed `dt` is replaced by the time measured since the previous such
    // call.
    if (GetSystemFlag(kFlagEnableRealtimeScene)) {
        const double now = GetHighResolutionTime();
        dt = now - s.realtime[1];
        s.realtime[1] = now;
    }
    SortLayers();
    auto& entries = ScenarioLayers().entries;
    for (auto it = entries.begin(); it != entries.end();) {
        bool keep = true;
        if (it->layer)
            keep = RunLayerProgram(*it->layer, dt);
        else if (it->sprite)
            keep = RunSpriteProgram(*it->sprite, dt);
        // The erase hands back the next valid position. An entry with neither layer nor sprite is
        // kept.
        it = keep ? std::next(it) : entries.erase(it);
    }
    ScenarioLayerState& state = ScenarioLayers();
    // One non-finite step would spoil the accumulator for good, so it is left out.
    if (state.refresh_interval > 0.0 && std::isfinite(dt))
        state.refresh_accumulator += dt;
}

void ScriptSkip(double seconds) {
    if (!std::isfinite(seconds)) {
        LogPrintfW(u"_skip: the time is not a number; nothing is skipped");
        return;
    }
    // During a replay the time is only added to the step time; effects, processes and layers are
    // not advanced here.
    if (Choices().Replaying()) {
        Scenario().step_time += seconds;
        return;
    }
    SkipScenarioEffects(seconds);
    CProcess::Stack& stack = CProcess::GetStack();
    // Goes from the top of the stack down and updates at most one process: the first that is
    // neither `Script` nor `SystemMenu`. An inactive process ends the search.
    for (std::size_t i = stack.size(); i-- > 0;) {
        CProcess* p = stack[i];
        if (!p->active)
            break;
        if (!p->IsName("Script") && !p->IsName("SystemMenu")) {
            p->Update(seconds);
            break;
        }
    }
    RunLayerPrograms(seconds);
}

void StartLayerAnimation(std::u16string_view name, std::int32_t mode) {
    ScenarioState& s = Scenario();
    std::vector<LayerItem> items;
    items.reserve(s.steps.size());
    for (const ScenarioEffectStep& step : s.steps)
        items.emplace_back(step);
    // The queue is emptied whatever becomes of it.
    s.steps.clear();
    LayerEntry* entry = FindLayerEntryByPrefix(LayerNameOrDefault(name));
    // An unknown name or mode drops the queued steps, which have already been taken out of the
    // scenario.
    if (!entry || mode < 0 || mode > 2)
        return;
    bool keep = true;
    if (entry->layer) {
        AddLayerItems(entry->layer.get(), items, mode);
        // A zero step applies zero-length items at once and lets timed ones capture their start
        // values, up to the first blocking item that still runs.
        keep = RunLayerProgram(*entry->layer, 0.0);
    } else if (CSprite* sprite = entry->sprite.get()) {
        auto at = mode == 1 ? sprite->items.begin() : sprite->items.end();
        if (mode == 0)
            sprite->items.clear();
        // Mode 0 replaces the program, 1 puts the new items in front and 2 behind. Clearing makes
        // `at` invalid, so mode 0 asks for a new end.
        sprite->items.insert(mode == 0 ? sprite->items.end() : at,
                             std::make_move_iterator(items.begin()),
                             std::make_move_iterator(items.end()));
        keep = RunSpriteProgram(*sprite, 0.0);
    }
    if (!keep) {
        // A stop step ends every layer of the entry's name.
        const std::u16string ended = entry->name;
        // The name was copied first because this call removes the entry that holds it.
        RemoveLayers(ended.c_str());
    }
}
