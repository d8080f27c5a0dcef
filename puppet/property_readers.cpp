// The properties of a definition: frame names, accessory slots, shadow
// frames, the trail and the face table.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "puppet/definition_readers.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_format.h"

namespace tavrin::puppet {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Only the tail goes: a none between real entries keeps its place in the list. {3, none, 5, none}
// becomes {3, none, 5}, and a list of nothing but none becomes empty.
void trim_trailing_none(number_list_t& list) {
    while (!list.empty() && list.back() == kNone) {
        list.pop_back();
    }
}

bool is_null_value(const tdl::node_t& value) {
    return value.is_scalar() && tdl::type_of(*value.value()) == tdl::type_t::null;
}

}  // namespace

// Appends to the names already read, as read_shadow_frames does with its numbers;
// read_accessory_slots replaces instead.
void read_name_list(definition_t& definition, const tdl::node_t& value) {
    if (const tdl::array_t* items = value.array()) {
        definition.names.reserve(definition.names.size() + items->size());
        for (const tdl::node_t& item : *items) {
            push_text(definition.names, item);
        }
        return;
    }
    push_text(definition.names, value);
}

// Replaces the earlier slots. A value that is neither array nor scalar leaves the local list empty
// and so clears the property.
void read_accessory_slots(definition_t& definition, const tdl::node_t& value) {
    number_list_t slots;
    if (const tdl::array_t* items = value.array()) {
        slots.reserve(items->size());
        for (const tdl::node_t& item : *items) {
            push_slot(slots, item, kNone);
        }
    } else if (value.is_scalar()) {
        push_slot(slots, value, kNone);
    }
    trim_trailing_none(slots);
    // A null pointer thus means no slots; a list that is kept has at least one entry and ends in a
    // real one.
    if (slots.empty()) {
        definition.accessory_slots.reset();
        return;
    }
    if (definition.accessory_slots == nullptr) {
        definition.accessory_slots = std::make_unique<std::vector<std::uint32_t>>();
    }
    *definition.accessory_slots = std::move(slots);
}

void read_shadow_frames(definition_t& definition, const tdl::node_t& value) {
    if (const tdl::array_t* items = value.array()) {
        definition.shadow_frames.reserve(definition.shadow_frames.size() + items->size());
        for (const tdl::node_t& item : *items) {
            push_number(definition.shadow_frames, item);
        }
        return;
    }
    push_number(definition.shadow_frames, value);
}

// Takes an array of first frame, second frame, texture, mode and factor. A value without two
// usable frames removes a trail read earlier.
void read_locus_def(definition_t& definition, const tdl::node_t& value) {
    const tdl::array_t* items = value.array();
    number_list_t frames;
    if (items != nullptr) {
        const std::size_t count = std::min<std::size_t>(items->size(), 2);
        for (std::size_t i = 0; i < count; ++i) {
            push_slot(frames, (*items)[i], kNone);
        }
    }
    // [none, 7] keeps both entries, while [7, none] shrinks to one and fails the size test.
    trim_trailing_none(frames);
    if (frames.size() < 2) {
        // The second frame must be a frame; the first may be none.
        definition.locus.reset();
        return;
    }
    // An existing trail is written over in place, so a value of just two frames leaves its
    // texture, mode and factor as they were.
    if (definition.locus == nullptr) {
        definition.locus = std::make_unique<implement_t::locus_def_t>();
    }
    implement_t::locus_def_t& locus = *definition.locus;
    locus.first = frames[0];
    locus.second = frames[1];
    if (items->size() > 2) {
        // The cursor starts behind the two frames and is shared by the three reads, so their order
        // must match the array's.
        array_iterator_t cursor{items->data() + 2, items->data() + items->size()};
        locus.texture = to_wide_text(take_value(cursor, basic_string_t<char>()));
        locus.mode = take_value(cursor, std::uint32_t{0});
        locus.factor = take_value(cursor, 1.0f);
    }
}

// The first item names the part and each later one gives a face. The new table replaces the old
// one whole at the end; a value that is no array, or an empty one, leaves the old table.
void read_face_table(definition_t& definition, const tdl::node_t& value) {
    const tdl::array_t* items = value.array();
    if (items == nullptr || items->empty()) {
        return;
    }
    auto table = std::make_unique<implement_t::face_table_t>();
    table->part = items->front().to_ansi();
    table->items.reserve(items->size() - 1);
    for (std::size_t i = 1; i < items->size(); ++i) {
        const tdl::node_t& item = (*items)[i];
        // Added before any test, so a skipped item still takes up its index: item i is face i - 1,
        // and later faces do not shift.
        face_item_t& face = table->items.emplace_back();
        if (const tdl::array_t* entry = item.array()) {
            if (entry->size() < 2) {
                continue;
            }
            auto anime = std::make_unique<implement_t::face_anime_t>();
            read_face_anime(*anime, item);
            if (!anime->steps.empty()) {
                face = std::move(anime);
            }
            continue;
        }
        if (is_null_value(item)) {
            continue;
        }
        basic_string_t<char> image = item.to_ansi();
        if (!image.empty()) {
            face = std::move(image);
        }
    }
    definition.faces = std::move(table);
}

// Reads [images, steps], each step being [duration, image, image, ...]. Malformed input is passed
// over without an error, so the caller checks whether steps stayed empty.
void read_face_anime(implement_t::face_anime_t& face, const tdl::node_t& value) {
    const tdl::array_t* parts = value.array();
    if (parts == nullptr || parts->empty()) {
        return;
    }
    const tdl::node_t& images = (*parts)[0];
    if (const tdl::array_t* names = images.array()) {
        face.images.reserve(face.images.size() + names->size());
        for (const tdl::node_t& image : *names) {
            push_wide_text(face.images, image);
        }
    } else {
        push_wide_text(face.images, images);
    }
    if (parts->size() < 2) {
        return;
    }
    const tdl::array_t* steps = (*parts)[1].array();
    if (steps == nullptr) {
        return;
    }
    for (const tdl::node_t& step : *steps) {
        const tdl::array_t* entry = step.array();
        if (entry == nullptr || entry->size() < 2) {
            continue;
        }
        array_iterator_t cursor = tdl::iterate_array(step);
        const double duration = take_value(cursor, 0.0);
        // The negated test drops NaN along with zero and negative durations.
        if (!(duration > 0.0)) {
            continue;
        }
        // One duration serves every image after it: [0.1, 4, 5] gives the steps {0.1, 4} and {0.1,
        // 5}.
        while (cursor.current < cursor.end) {
            const std::uint32_t image = take_value(cursor, kNone);
            face.steps.push_back({duration, image});
        }
    }
}

}  // namespace tavrin::puppet
