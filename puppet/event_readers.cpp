// The events of an animation (".E") and the trail parameters of kind 7.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "puppet/definition_readers.h"
#include "puppet/events.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::puppet {

namespace {

// The truth of the next element (to_bool), false when it has none; the
// cursor moves on as take_value's does.
bool take_truth(array_iterator_t& cursor) {
    if (cursor.current == nullptr || cursor.current >= cursor.end) {
        return false;
    }
    const tdl::node_t& node = *cursor.current++;
    // An element that does not convert counts as false, yet it has been consumed, so the arguments
    // after it still go to their own fields.
    const tdl::converted_t<bool> truth = tdl::to_bool(node.value(), node.end(), node.table().get());
    return truth.ok && truth.value;
}

basic_string_t<char> take_text(array_iterator_t& cursor) {
    return take_value(cursor, basic_string_t<char>());
}

// The alpha byte of a trail colour: alpha x 255 in single precision, plus
// one half in double precision, truncated and clamped to 0-255 (NaN gives 0,
// values beyond the integers the largest byte).
std::uint32_t alpha_byte(float alpha) {
    // For example, alpha 0.5 gives 127.5, then 128.0, so the byte is 128; alpha 1.5 gives 383 and
    // is clamped to 255, and -0.1 gives about -25 and is clamped to 0.
    const float scaled = alpha * 255.0f;
    const double rounded = static_cast<double>(scaled) + 0.5;
    return static_cast<std::uint32_t>(std::clamp(tdl::truncate_to_int32(rounded), 0, 255));
}

void take_floats(array_iterator_t& cursor, float (&values)[3], float def) {
    // The three numbers stand directly in the event's list, not in a list of their own, so each
    // one uses up one element of the shared cursor.
    for (float& value : values) {
        value = take_value(cursor, def);
    }
}

// The event of `kind` with its arguments read from the cursor on; null for
// the kinds that make none.
std::unique_ptr<event_t> make_event(std::int32_t kind, array_iterator_t& cursor) {
    // Each case reads its arguments in the order the document writes them. The cursor only moves
    // forward, so swapping two reads would put values into the wrong fields.
    switch (kind) {
        case 0: {
            auto sound = std::make_unique<sound_t>();
            sound->name = to_wide_text(take_text(cursor));
            sound->volume = take_value(cursor, 1.0f);
            return sound;
        }
        case 1: {
            auto callback = std::make_unique<callback_t>();
            callback->number = take_value(cursor, std::int32_t{0});
            callback->value = take_value(cursor, 0.0);
            return callback;
        }
        case 2: {
            auto smoke = std::make_unique<smoke_t>();
            smoke->point = take_value<std::int32_t>(cursor);
            smoke->size = take_value(cursor, 0.0f);
            smoke->raised = take_truth(cursor);
            return smoke;
        }
        case 4: {
            auto show = std::make_unique<show_accessory_t>();
            show->slot = take_value<std::int32_t>(cursor);
            // Counting from 0 in the whole list, the slot is element 2, the translation elements 3
            // to 5, the rotation 6 to 8 and the scale 9 to 11. The scale's fallback is 1, not 0,
            // so that an accessory given no scale keeps its size.
            take_floats(cursor, show->translation, 0.0f);
            take_floats(cursor, show->rotation, 0.0f);
            take_floats(cursor, show->scale, 1.0f);
            return show;
        }
        case 5: {
            auto hide = std::make_unique<hide_accessory_t>();
            hide->slot = take_value<std::int32_t>(cursor);
            return hide;
        }
        case 6: {
            auto anime = std::make_unique<anime_accessory_t>();
            anime->slot = take_value<std::int32_t>(cursor);
            anime->animation = take_text(cursor);
            anime->next = take_text(cursor);
            return anime;
        }
        case 7: {
            auto locus = std::make_unique<begin_locus_t>();
            locus->slot = take_value<std::int32_t>(cursor);
            // Filled while still mutable, then moved into the event's pointer to const: every play
            // that fires the event hands on this same object, so it must not change afterwards.
            auto param = std::make_shared<implement_t::locus_param_t>();
            read_locus_param(cursor, *param);
            locus->param = std::move(param);
            return locus;
        }
        default:
            // Kind 3, negative kinds and kinds above 7 make no event.
            return nullptr;
    }
}

}  // namespace

void build_events(definition_t& definition, const upper_string_t& name, const tdl::node_t& value) {
    const tdl::array_t* list = value.array();
    if (list == nullptr) {
        return;
    }
    // Collected locally first, so the definition is touched only once the whole list has been
    // read.
    std::multimap<double, std::unique_ptr<event_t>> events;
    for (const tdl::node_t& element : *list) {
        const tdl::array_t* items = element.array();
        // An event needs at least its kind and its time; other elements are skipped without ending
        // the list.
        if (items == nullptr || items->size() < 2) {
            continue;
        }
        array_iterator_t cursor = tdl::iterate_array(element);
        const std::int32_t kind = take_value(cursor, std::int32_t{0});
        const double time = take_value<double>(cursor);
        // A NaN compares false with everything, which would break the ordering the multimap's keys
        // depend on.
        if (std::isnan(time)) {
            continue;
        }
        // Kind and time must have been taken by now, since make_event expects the cursor at the
        // first argument.
        std::unique_ptr<event_t> event = make_event(kind, cursor);
        if (event == nullptr) {
            continue;
        }
        // A multimap inserts after the equal times already there: list order.
        events.emplace(time, std::move(event));
    }
    // A list that yields no event leaves the definition as it was: fetch_anime is not called, and
    // events already held under this name stay.
    if (events.empty()) {
        return;
    }
    // The new events replace the old ones as a whole rather than joining them; the old ones are
    // destroyed with the local map on return.
    fetch_anime(definition, name).events.swap(events);
}

void read_locus_param(array_iterator_t& cursor, implement_t::locus_param_t& param) {
    // Each field's present value is passed as its own fallback, so the defaults stand in one
    // place, the initialisers of locus_param_t.
    param.duration = take_value(cursor, param.duration);
    param.colour = take_value(cursor, param.colour);
    param.alpha = take_value(cursor, param.alpha);
    param.fade_curve = take_value(cursor, param.fade_curve);
    param.fade_time = take_value(cursor, param.fade_time);
    param.grow_curve = take_value(cursor, param.grow_curve);
    param.grow_time = take_value(cursor, param.grow_time);
    param.width = take_value(cursor, param.width);
    param.sample_rate = take_value(cursor, param.sample_rate);
    param.texture = to_wide_text(take_text(cursor));
    // Read by hand instead of through take_value because the field must stay empty when no usable
    // value is given. The element is consumed even when its conversion fails, so the factor is
    // still read from the one after it.
    if (cursor.current != nullptr && cursor.current < cursor.end) {
        const tdl::node_t& node = *cursor.current++;
        const tdl::converted_t<std::uint32_t> mode =
            tdl::to_uint32(node.value(), node.end(), node.table().get(), false);
        if (mode.ok) {
            // Keeps the mode within 0-3 by its low two bits: 6 becomes 2.
            param.mode = mode.value & 3u;
        }
    }
    if (cursor.current != nullptr && cursor.current < cursor.end) {
        const tdl::node_t& node = *cursor.current++;
        const tdl::converted_t<float> factor =
            tdl::to_float(node.value(), node.end(), node.table().get());
        if (factor.ok) {
            param.factor = factor.value;
        }
    }
    // Needs both colour and alpha, so it comes after the reads. The alpha byte written in the
    // document's colour is discarded: 0xFFFF0000 with alpha 0.5 becomes 0x80FF0000.
    param.colour = (param.colour & 0x00FFFFFFu) | (alpha_byte(param.alpha) << 24);
    // Zero and negative rates are raised to 1, the least rate the parameters promise.
    if (param.sample_rate <= 0) {
        param.sample_rate = 1;
    }
}

}  // namespace tavrin::puppet
