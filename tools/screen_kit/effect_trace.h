#pragma once

// The effect runtime's lines of a screen trace (trace_text.h):
//
//   effect step=3 slot=0 class="CSoundEffect" category=16 update_mask=1 draw_mask=1 flags=3
//   time=0.05 se step=3 key="ef060" percent=100 delay=0 level=10000
//
// One "effect" line per registered effect in slot order (update_mask and
// draw_mask as unsigned numbers), one "se" line per sound effect that
// starts: the volume percent asked for, the delay it waited (0 when played
// at once) and its level 0..10000.
//
// One "billboard" line per registered billboard, by category and slot:
//
//   billboard step=2 category=5 slot=0 class="CBBAfter" lifetime=1 time=0.01666
//   speed=1 flags=3 group=1 draw_mask=1 texture="none" depth_test=1 running=0
//   base_pos=(0,1,0) ... pos=(0.2,1,0) size=(1,1) pivot=(0,0) rotation=0
//   colour=0xFFFFFFFF uv=(0,0,1,1) position_track="TrackRate3"
//   position_curve="CurveLinear" position_first=(12,0,0) position_second=(0,0,0)
//   size_track="TrackDefault" ...
//
// The base record's fields carry "base_", the current record's none; each
// of the seven tracks (position, size, pivot, rotation, colour, alpha, uv)
// gives its function and, unless it is the default, its curve (or
// "_phase" in hundredths) and two blocks. A world quad (CPrimitive and its
// kinds) adds its axis, orientation mode and face-camera byte last.
//
// One "model" line per registered procedural model in slot order, with
// the base record ("base_"), the current values, the flags, the texture and
// the seven tracks (position, scale, angle, uv, first, last, alpha):
//
//   model step=3 slot=2 class="CEffectModel" category=2 lifetime=1 time=0.05
//   base_pos=(0,0,0) ... pos=(0,0.1,0) scale=(1,1,1) axis=(0,1,0) angle=0
//   first=0xFFFFFFFF last=0xFFFFFFFF uv=(0,0,1,1) face_camera=0
//   turn_to_axis=0 cull=0 depth_test=1 clip=0 address=1 texture="none"
//   segments=32 rings=1 position_track="TrackRate3" ...
//
// One "light" line per live light effect in list order: its device index
// (-1 for none), its fade level and its range.
//
//   light step=3 index=1 level=0.25 range=2.4674
//
// One "bolt" line per registered lightning bolt (CEffectThunder and its
// kinds) in slot order: its count, drawn window, interval, colours, u
// values, flags, a volt's or run's lifetime (and a run's length), and its
// drawn points p0 .. pn:
//
//   bolt step=3 slot=1 class="CLightningVolt" segments=4 first=0 last=4
//   interval=0.03 colour=0xF2FFA0FF end_colour=0xF2603EFA ... p0=(0,0,0) ...
//
// One "ball" line per registered thunder ball (emitted count, lifetime,
// unit, sparks, variant) and one "beam" line per registered beam: its
// point count, expiry, heads, and its oldest and newest point with their
// ages and u.
//
// One "random" line gives the four words of the presentation's random
// state, so that a draw taken more or less, or in another order, shows:
//
//   random step=60 x=2061 y=6175 z=4 w=8

#include <cstdint>
#include <functional>
#include <string>

#include "effect/runtime/runtime.h"

namespace tavrin::effect {
class CBillboard;
class CEffect;
}  // namespace tavrin::effect

namespace screen_kit {

class frame_driver_t;
class trace_text_t;

// The class of an effect as a trace names it: its type's name without its
// namespaces ("CSoundEffect").
std::string effect_class_name(const tavrin::effect::CEffect& effect);
// The same for a billboard ("CBBAfter").
std::string billboard_class_name(const tavrin::effect::CBillboard& billboard);

class effect_trace_t {
public:
    // Lines are stamped with the driver's step count (0 before the first
    // step, and without a driver). `out` and `driver` must outlive the
    // trace.
    explicit effect_trace_t(trace_text_t& out, const frame_driver_t* driver = nullptr)
        : out_(out), driver_(driver) {}

    // The lines of every registered effect.
    void registry(const tavrin::effect::runtime_t& runtime);
    // The lines of every registered billboard.
    void billboards(const tavrin::effect::runtime_t& runtime);
    // The lines of every registered procedural model.
    void models(const tavrin::effect::runtime_t& runtime);
    // The lines of every registered bolt, thunder ball and beam.
    void strips(const tavrin::effect::runtime_t& runtime);
    // The line of the presentation's random state words.
    void random_words(const tavrin::effect::runtime_t& runtime);
    // The lines of every live light effect.
    void lights(const tavrin::effect::runtime_t& runtime);
    // A listener for runtime_t::se_listener that writes the "se" lines.
    std::function<void(const tavrin::effect::se_start_t&)> se_listener();

private:
    std::int32_t step() const;

    trace_text_t& out_;
    const frame_driver_t* driver_;
};

}  // namespace screen_kit
