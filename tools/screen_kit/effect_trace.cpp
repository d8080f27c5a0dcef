/*
 * Turns the live state of the effect runtime into text trace lines, reading it through const
 * references. Each public walk visits one part of the runtime (effect slots, billboard managers,
 * lights or random words), builds a trace_line_t per object and hands it to the shared out_. The
 * walks keep no state between calls, so they may run in any order, and that order is the order of
 * the lines. Sounds are the exception: their lines are written from a callback at the moment one
 * is reported. The helpers in the unnamed namespace turn types, curves and track functions into
 * names and spell out records and tracks field by field.
 */
#include "tools/screen_kit/effect_trace.h"

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/poison/downer.h"
#include "effect/catalogue/rising/popup_curves.h"
#include "effect/catalogue/shared/ramp_curves.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/catalogue/wind/wind.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/effect_light.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/thunder_ball.h"
#include "effect/runtime/tracks.h"
#include "effect/runtime/vertex_mgr.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/trace_text.h"

namespace screen_kit {
namespace {

// Gives the type's name without its namespaces. The demangled form is cut after the last "::", so
// "tavrin::effect::CBBAfter" has its last separator at index 14, loses 16 characters and leaves
// "CBBAfter". A name without "::" is returned whole.
std::string class_name(const std::type_info& type) {
    const char* const mangled = type.name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc when it is given none, so the owner must release
    // it with std::free and not with delete.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // When demangling fails the mangled name is used instead, so a line still names the class. The
    // text is copied into a std::string before it is cut.
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const std::size_t last = name.rfind("::");
    if (last != std::string::npos)
        name.erase(0, last + 2);
    return name;
}

// Writes one billboard record, putting the prefix before each field name. A billboard line holds
// two records, and the prefix is what keeps "base_pos" apart from "pos".
void add_record(trace_line_t& line, const char* prefix,
                const tavrin::effect::BillboardParam& record) {
    const std::string p = prefix;
    const float* const v = record.position;
    line.vector(p + "pos", {v[0], v[1], v[2]})
        .vector(p + "size", {record.size[0], record.size[1]})
        .vector(p + "pivot", {record.pivot[0], record.pivot[1]})
        .number(p + "rotation", record.rotation)
        .colour(p + "colour", record.colour)
        .vector(p + "uv", {record.uv[0], record.uv[1], record.uv[2], record.uv[3]});
}

// A parameter block as "(a,b,...)".
template <std::size_t N>
void add_block(trace_line_t& line, const std::string& name, const std::array<float, N>& b) {
    // The length of a braced list is fixed in the source, so each block size needs its own branch,
    // chosen at compile time. The last branch writes exactly four values; a track with larger
    // blocks would need a branch of its own, or its fifth value onwards would not show.
    if constexpr (N == 1)
        line.vector(name, {b[0]});
    else if constexpr (N == 2)
        line.vector(name, {b[0], b[1]});
    else if constexpr (N == 3)
        line.vector(name, {b[0], b[1], b[2]});
    else
        line.vector(name, {b[0], b[1], b[2], b[3]});
}

// The curve's name: the runtime's, or one of the catalogue's own.
const char* name_of_curve(const tavrin::effect::curve_t& curve) {
    using namespace tavrin::effect;
    // Curves are recognised by comparing function pointers, and the string beside each pointer is
    // what the trace prints. A new catalogue curve needs an entry here to be named by this table;
    // without one it falls through to curve_name. Renaming a function does not change the string,
    // so edit both together.
    static constexpr std::pair<curve_t::plain_t, const char*> catalogue[] = {
        {CurvePopBounce, "CurvePopBounce"},
        {CurvePopRamp, "CurvePopRamp"},
        {CurvePopEaseIn, "CurvePopEaseIn"},
        {CurveRise50Fall85, "CurveRise50Fall85"},
        {CurveRise5Fall90, "CurveRise5Fall90"},
        {CurveRiseHoldFall_15_60, "CurveRiseHoldFall_15_60"},
        {CurveRoot2Fifth, "CurveRoot2Fifth"},
        {CurveDelayedRamp, "CurveDelayedRamp"},
        {CurveRoot2TwoFifths, "CurveRoot2TwoFifths"},
        {CurveRoot2Quarter, "CurveRoot2Quarter"},
        {CurveAbsSin1800, "CurveAbsSin1800"},
        {CurveRoot2ThreeTwentieths, "CurveRoot2ThreeTwentieths"},
        {CurvePow2Half, "CurvePow2Half"},
        {CurveHoldFall60, "CurveHoldFall60"},
        {CurveLateRamp65, "CurveLateRamp65"},
        {CurveLateRamp30, "CurveLateRamp30"},
        {CurvePulseSettle, "CurvePulseSettle"},
    };
    for (const auto& [known, name] : catalogue) {
        if (curve.plain() == known)
            return name;
    }
    // CurveBlink is matched against drawing() and not plain(), so it is tested apart from the
    // table above.
    if (curve.drawing() == CurveBlink)
        return "CurveBlink";
    return curve_name(curve);
}

// The track function's name: the runtime's, or one of the catalogue's own.
const char* name_of_track(tavrin::effect::TrackFunction function) {
    // The catalogue's own track functions are tested first, by pointer; whatever matches none of
    // them is left to the runtime's track_function_name. A new catalogue track function needs a
    // test here before that last call.
    if (function == tavrin::effect::TrackOrbitDriftX)
        return "TrackOrbitDriftX";
    if (function == tavrin::effect::TrackSpiralIn)
        return "TrackSpiralIn";
    if (function == tavrin::effect::TrackAnchorArc)
        return "TrackAnchorArc";
    if (function == tavrin::effect::TrackLerpSway)
        return "TrackLerpSway";
    if (function == tavrin::effect::TrackFlatSpiral)
        return "TrackFlatSpiral";
    if (function == tavrin::effect::TrackSpiralRise)
        return "TrackSpiralRise";
    return tavrin::effect::track_function_name(function);
}

// Writes one track as a group of fields that share the given name. With the name "position" and a
// curve argument the fields are position_track, position_curve, position_first and
// position_second. N is the number of floats in each of the two blocks.
template <std::size_t N>
void add_track(trace_line_t& line, const char* name,
               const tavrin::effect::BillboardTrack<N>& track) {
    const std::string n = name;
    line.text(n + "_track", name_of_track(track.function));
    // A default track gives its function's name and nothing else, so the number of fields on a
    // line varies with the tracks in use, and a reader must find fields by name and not by place.
    if (track.function == tavrin::effect::TrackDefault)
        return;
    // The argument is a variant. The phase alternative is tested first and written as a whole
    // number of hundredths; whatever else it holds goes to curve_of, so a further alternative that
    // is not a curve would need its own test before the else.
    if (const auto* phase = std::get_if<tavrin::effect::track_phase_t>(&track.argument))
        line.integer(n + "_phase", phase->hundredths);
    else
        line.text(n + "_curve", name_of_curve(tavrin::effect::curve_of(track.argument)));
    add_block(line, n + "_first", track.first);
    add_block(line, n + "_second", track.second);
}

}  // namespace

// typeid on a reference to a polymorphic class gives the type of the object itself, so a derived
// effect is named by its own class and not as CEffect.
std::string effect_class_name(const tavrin::effect::CEffect& effect) {
    return class_name(typeid(effect));
}

// As for effects, the name is that of the object's own class, not of the CBillboard base through
// which it is passed.
std::string billboard_class_name(const tavrin::effect::CBillboard& billboard) {
    return class_name(typeid(billboard));
}

// The driver is asked anew for each line, so a line carries the step that is current when it is
// written, not the one at which the trace was made.
std::int32_t effect_trace_t::step() const {
    return driver_ != nullptr ? driver_->step() : 0;
}

void effect_trace_t::registry(const tavrin::effect::runtime_t& runtime) {
    for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
        const tavrin::effect::CEffect* const effect = runtime.effects[slot];
        // Slots below effect_count may be empty. They are skipped but still counted, so with slots
        // 0 and 2 filled and a count of 3 the lines read slot=0 and slot=2.
        if (effect == nullptr)
            continue;
        out_.add(trace_line_t("effect")
                     .integer("step", step())
                     .integer("slot", slot)
                     .text("class", effect_class_name(*effect))
                     .integer("category", effect->category)
                     .integer("update_mask", effect->updateMask)
                     .integer("draw_mask", effect->drawMask)
                     .integer("flags", effect->flags)
                     .number("time", effect->time));
    }
}

void effect_trace_t::billboards(const tavrin::effect::runtime_t& runtime) {
    // Billboards are reached through the managers of categories 0 to 15, not through the effect
    // slots. A category without a manager gives no lines, and the array must have at least 16
    // entries.
    for (std::int32_t category = 0; category < 16; ++category) {
        const tavrin::effect::CVertexMgr* const manager =
            runtime.vertex_managers[static_cast<std::size_t>(category)];
        if (manager == nullptr)
            continue;
        for (std::int32_t slot = 0; slot < manager->count; ++slot) {
            const tavrin::effect::CBillboard* const b = manager->billboards[slot];
            if (b == nullptr)
                continue;
            const D3DTexture* const texture = b->texture_object();
            trace_line_t line("billboard");
            line.integer("step", step())
                .integer("category", category)
                .integer("slot", slot)
                .text("class", billboard_class_name(*b))
                .number("lifetime", b->lifetime)
                .number("time", b->time)
                .number("speed", b->speed)
                .integer("flags", b->flags)
                .integer("group", b->update_group)
                .integer("draw_mask", b->draw_mask)
                .text("texture", texture != nullptr ? texture->DisplayName(u"unnamed") : u"none")
                .integer("depth_test", b->depth_test)
                .integer("running", b->running);
            // The base record and the current one go side by side on the same line, so a trace
            // shows both the values a track starts from and what they have become.
            add_record(line, "base_", b->base);
            add_record(line, "", b->current);
            add_track(line, "position", b->position_track);
            add_track(line, "size", b->size_track);
            add_track(line, "pivot", b->pivot_track);
            add_track(line, "rotation", b->rotation_track);
            add_track(line, "colour", b->colour_track);
            add_track(line, "alpha", b->alpha_track);
            add_track(line, "uv", b->uv_track);
            // The cast gives null for a billboard that is not a CPrimitive, and its line then ends
            // after the uv track. The line is added only after this test because the extra fields
            // belong on the same line.
            if (const auto* p = dynamic_cast<const tavrin::effect::CPrimitive*>(b)) {
                line.vector("axis", {p->axis[0], p->axis[1], p->axis[2]})
                    .integer("mode", p->mode)
                    .integer("face_camera", p->face_camera);
            }
            out_.add(line);
        }
    }
}

// Reads the four state words directly and draws no number, so writing this line does not shift the
// random sequence it records.
void effect_trace_t::random_words(const tavrin::effect::runtime_t& runtime) {
    out_.add(trace_line_t("random")
                 .integer("step", step())
                 .integer("x", runtime.random[0])
                 .integer("y", runtime.random[1])
                 .integer("z", runtime.random[2])
                 .integer("w", runtime.random[3]));
}

void effect_trace_t::strips(const tavrin::effect::runtime_t& runtime) {
    using tavrin::effect::CEffectBeam;
    using tavrin::effect::CEffectThunder;
    using tavrin::effect::CLightningRun;
    using tavrin::effect::CLightningVolt;
    using tavrin::effect::CThunderBall;
    for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
        const tavrin::effect::CEffect* const effect = runtime.effects[slot];
        // Empty slots need no test of their own: dynamic_cast of a null pointer gives null, so all
        // three casts fail and the slot writes nothing. Effects of other kinds pass through in the
        // same way.
        if (const auto* const bolt = dynamic_cast<const CEffectThunder*>(effect)) {
            const D3DTexture* const texture = bolt->texture.get();
            trace_line_t line("bolt");
            line.integer("step", step())
                .integer("slot", slot)
                .text("class", effect_class_name(*bolt))
                .number("time", bolt->time)
                .integer("segments", bolt->segments)
                .integer("first", bolt->first_drawn)
                .integer("last", bolt->last_drawn)
                .number("interval", bolt->interval)
                .number("width", bolt->width)
                .number("jitter", bolt->jitter)
                .colour("colour", bolt->colour)
                .colour("end_colour", bolt->end_colour)
                .number("u_start", bolt->u_start)
                .number("u_step_end", bolt->u_step_end)
                .integer("pointed", bolt->pointed_ends)
                .integer("depth_test", bolt->depth_test)
                .text("texture", texture != nullptr ? texture->DisplayName(u"unnamed") : u"none");
            // The lifetime is read through the two derived kinds, so a bolt that is neither a volt
            // nor a run has no lifetime field.
            if (const auto* const volt = dynamic_cast<const CLightningVolt*>(bolt))
                line.number("lifetime", volt->lifetime);
            if (const auto* const run = dynamic_cast<const CLightningRun*>(bolt))
                line.number("lifetime", run->lifetime).number("run", run->run_length);
            // The bound is inclusive: a cached_count of 4 writes the five points p0 to p4, and a
            // count of 0 still writes p0. The drawn array must therefore hold cached_count + 1
            // entries.
            for (std::int32_t k = 0; k <= bolt->cached_count; ++k) {
                const auto& p = bolt->drawn[static_cast<std::size_t>(k)];
                line.vector("p" + std::to_string(k), {p[0], p[1], p[2]});
            }
            out_.add(line);
        } else if (const auto* const ball = dynamic_cast<const CThunderBall*>(effect)) {
            out_.add(trace_line_t("ball")
                         .integer("step", step())
                         .integer("slot", slot)
                         .number("time", ball->time)
                         .integer("emitted", ball->emitted)
                         .number("lifetime", ball->lifetime)
                         .number("unit", ball->unit)
                         .integer("sparks", ball->sparks)
                         .integer("variant", ball->variant));
        } else if (const auto* const beam = dynamic_cast<const CEffectBeam*>(effect)) {
            // The line is written even for a beam without points, so its expiry, heads and colour
            // can still be followed.
            trace_line_t line("beam");
            line.integer("step", step())
                .integer("slot", slot)
                .number("time", beam->time)
                .integer("points", beam->point_count())
                .integer("expired", beam->all_expired)
                .integer("heads", static_cast<std::int64_t>(beam->heads.size()))
                .colour("colour", beam->colour)
                .integer("fade", beam->fade_mode);
            // last is the index of the newest point and is negative when there is none. The test
            // keeps the cast below from turning a negative index into a huge one, and keeps entry
            // 0 from being read on an empty beam. Points, ages and u share their indices, with the
            // oldest point at 0; when last is 0, oldest and newest are the same point.
            if (beam->last >= 0) {
                const auto newest = static_cast<std::size_t>(beam->last);
                line.vector("oldest", {beam->points[0][0], beam->points[0][1], beam->points[0][2]})
                    .number("oldest_age", beam->ages[0])
                    .number("oldest_u", beam->u[0])
                    .vector("newest", {beam->points[newest][0], beam->points[newest][1],
                                       beam->points[newest][2]})
                    .number("newest_age", beam->ages[newest])
                    .number("newest_u", beam->u[newest]);
            }
            out_.add(line);
        }
    }
}

// Walks the same slots as the registry, so a model's slot number here matches the one on its
// "effect" line. The cast gives null both for an empty slot and for another kind of effect, and
// one test skips both.
void effect_trace_t::models(const tavrin::effect::runtime_t& runtime) {
    for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
        const auto* const m =
            dynamic_cast<const tavrin::effect::CEffectModel*>(runtime.effects[slot]);
        if (m == nullptr)
            continue;
        const D3DTexture* const texture = m->texture.get();
        const tavrin::effect::EffectModelParam& b = m->base;
        trace_line_t line("model");
        line.integer("step", step())
            .integer("slot", slot)
            .text("class", effect_class_name(*m))
            .integer("category", m->category)
            .number("lifetime", m->lifetime)
            .number("time", m->time)
            .vector("base_pos", {b.position[0], b.position[1], b.position[2]})
            .vector("base_scale", {b.scale[0], b.scale[1], b.scale[2]})
            .number("base_angle", b.angle)
            .colour("base_first", b.first_colour)
            .colour("base_last", b.last_colour)
            .vector("base_uv", {b.uv[0], b.uv[1], b.uv[2], b.uv[3]})
            .vector("pos", {m->position[0], m->position[1], m->position[2]})
            .vector("scale", {m->scale[0], m->scale[1], m->scale[2]})
            .vector("axis", {m->axis[0], m->axis[1], m->axis[2]})
            .number("angle", m->angle)
            .colour("first", m->first_colour)
            .colour("last", m->last_colour)
            .vector("uv", {m->uv[0], m->uv[1], m->uv[2], m->uv[3]})
            .integer("face_camera", m->face_camera)
            .integer("turn_to_axis", m->turn_to_axis)
            .integer("cull", m->cull)
            .integer("depth_test", m->depth_test)
            .integer("clip", m->clip_plane_enabled)
            .integer("address", m->address_mode)
            .text("texture", texture != nullptr ? texture->DisplayName(u"unnamed") : u"none")
            .integer("segments", m->model.segments)
            .integer("rings", m->model.rings);
        // The track names repeat those of the value fields, and the suffixes keep them apart: the
        // track called "first" writes first_track, first_first and first_second beside the colour
        // field first.
        add_track(line, "position", m->position_track);
        add_track(line, "scale", m->scale_track);
        add_track(line, "angle", m->angle_track);
        add_track(line, "uv", m->uv_track);
        add_track(line, "first", m->first_colour_track);
        add_track(line, "last", m->last_colour_track);
        add_track(line, "alpha", m->alpha_track);
        out_.add(line);
    }
}

// Lights come from the runtime's own list and not from the effect slots, so their lines have an
// index and no slot. Entries are used without a null test, so the list must hold only live lights.
void effect_trace_t::lights(const tavrin::effect::runtime_t& runtime) {
    for (const tavrin::effect::efEffect::CLight* const light : runtime.lights) {
        out_.add(trace_line_t("light")
                     .integer("step", step())
                     .integer("index", light->device_index)
                     .number("level", light->fade_level)
                     .number("range", light->light.Range));
    }
}

// The returned function holds a pointer to this trace, so the trace must outlive every copy of it,
// including the one given to the runtime. Each line is added as the sound is reported, so it falls
// between the lines of the walks made before and after it.
std::function<void(const tavrin::effect::se_start_t&)> effect_trace_t::se_listener() {
    return [this](const tavrin::effect::se_start_t& start) {
        out_.add(trace_line_t("se")
                     .integer("step", step())
                     .text("key", start.key)
                     .integer("percent", start.percent)
                     .number("delay", start.delay)
                     .integer("level", start.level));
    };
}

}  // namespace screen_kit
