// The animations of a definition: the animation object's keys, the parts
// list and the timing values.

#include <cstdint>
#include <utility>
#include <vector>

#include "puppet/definition_readers.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_format.h"

namespace tavrin::puppet {

namespace {

// Integer, unsigned and real scalars: the values the timing keys accept.
bool is_number_value(const tdl::node_t& value) {
    // Tested first, because the type below is read by dereferencing the value pointer, which is
    // done for scalars only.
    if (!value.is_scalar()) {
        return false;
    }
    const tdl::type_t type = tdl::type_of(*value.value());
    return type == tdl::type_t::signed_int || type == tdl::type_t::unsigned_int ||
           type == tdl::type_t::floating;
}

// The callers have already checked the type, so the 0.0 covers a number that passes that check but
// still fails to convert.
double number_or_zero(const tdl::node_t& value) {
    const tdl::converted_t<double> number =
        tdl::to_double(value.value(), value.end(), value.table().get());
    return number.ok ? number.value : 0.0;
}

}  // namespace

// Each reader stores its raw value as it meets its key, and the lead time is combined with the
// others only after the loop. The order of the keys in the object therefore does not affect the
// timing.
void read_anime(definition_t& definition, const upper_string_t& name, const tdl::node_t& object,
                name_pools_t& pools) {
    const tdl::object_t* keys = object.object();
    if (keys == nullptr) {
        return;
    }
    for (const auto& [key, value] : *keys) {
        // The length test makes key[1] a valid read. The first character is not looked at, so ".A"
        // and "xA" pick the same reader.
        if (key.size() != 2) {
            continue;
        }
        switch (key[1]) {
            case 'A':
                read_parts(definition, name, value, pools);
                break;
            case 'L':
                read_lead_time(definition, name, value);
                break;
            case 'H':
                read_hold_time(definition, name, value);
                break;
            case 'D':
                read_end_time(definition, name, value);
                break;
            case 'E':
                build_events(definition, name, value);
                break;
            case 'P':
                read_pull(definition, name, value);
                break;
            default:
                break;
        }
    }
    // Once per animation object read, so an animation written twice (names
    // differing in case) adds a positive lead twice.
    const auto found = definition.animations.find(name);
    // No entry exists when no key produced anything, and an entry can lack a raw definition, since
    // read_pull goes through fetch_anime rather than fetch_anime_def.
    if (found == definition.animations.end() || found->second == nullptr ||
        found->second->def == nullptr) {
        return;
    }
    implement_t::anime_def_t& def = *found->second->def;
    // With lead 0.5, hold 1.0 and end 2.0 this gives hold 1.5 and end 2.5. With lead -0.5 only the
    // lead changes, to 0.5. A lead of zero changes nothing.
    if (def.lead_time > 0.0) {
        def.hold_time += def.lead_time;
        def.end_time += def.lead_time;  // NaN (not given) stays NaN
    } else if (def.lead_time < 0.0) {
        def.lead_time = -def.lead_time;
    }
}

void read_parts(definition_t& definition, const upper_string_t& name, const tdl::node_t& value,
                name_pools_t& pools) {
    const tdl::array_t* elements = value.array();
    if (elements == nullptr) {
        return;
    }
    // Parts are gathered in a local list first, so the definition is not touched until at least
    // one part is known to be good.
    std::vector<anime_part_t> parts;
    parts.reserve(elements->size());
    for (const tdl::node_t& element : *elements) {
        const tdl::array_t* items = element.array();
        if (items == nullptr || items->empty()) {
            continue;
        }
        const tdl::node_t& head = items->front();
        const tdl::converted_t<std::int32_t> flags =
            tdl::to_int32(head.value(), head.end(), head.table().get());
        if (!flags.ok) {
            continue;
        }
        anime_part_t part;
        // Only bit 31 goes: a head of -1 becomes 0x7FFFFFFF, which sets every flag tested below.
        part.flags = static_cast<std::uint32_t>(flags.value) & 0x7FFFFFFFu;
        // The cursor starts after the head and is shared by the reads below, so their order is the
        // file format. For [12, 0.2, n] the offset takes 0.2 and the name takes n; swapping two
        // blocks would assign values to the wrong fields.
        array_iterator_t cursor{items->data() + 1, items->data() + items->size()};
        if ((part.flags & anime_part_t::timed) != 0) {
            part.set_a(take_value(cursor, 0.0));
        }
        if ((part.flags & anime_part_t::counted) != 0) {
            part.set_a_count(take_value(cursor, std::int32_t{0}));
        }
        if ((part.flags & anime_part_t::blend) != 0) {
            part.c = take_value<double>(cursor);
        }
        if ((part.flags & anime_part_t::offset) != 0) {
            part.b = take_value(cursor, 0.0);
        }
        // This read dereferences the cursor directly, hence its own end check. When the list is
        // too short the flag stays set and the name keeps its initial value.
        if ((part.flags & anime_part_t::animation) != 0 && cursor.current < cursor.end) {
            part.name = pools.upper(cursor.current->to_ansi());
            ++cursor.current;
        }
        parts.push_back(std::move(part));
    }
    // Leaving before the fetch matters, because fetch_anime_def would create a missing animation.
    if (parts.empty()) {
        return;
    }
    if (implement_t::anime_def_t* def = fetch_anime_def(definition, name)) {
        // A later list replaces the earlier one as a whole instead of appending to it.
        def->parts = std::make_shared<std::vector<anime_part_t>>(std::move(parts));
    }
}

void read_lead_time(definition_t& definition, const upper_string_t& name,
                    const tdl::node_t& value) {
    // Checked before the fetch, so a value of the wrong type does not create an animation.
    if (!is_number_value(value)) {
        return;
    }
    if (implement_t::anime_def_t* def = fetch_anime_def(definition, name)) {
        def->lead_time = number_or_zero(value);
    }
}

void read_hold_time(definition_t& definition, const upper_string_t& name,
                    const tdl::node_t& value) {
    if (!is_number_value(value)) {
        return;
    }
    if (implement_t::anime_def_t* def = fetch_anime_def(definition, name)) {
        def->hold_time = number_or_zero(value);
        // Set even when the time read is 0, so a written zero differs from a time that was not
        // given.
        def->window = true;
    }
}

void read_end_time(definition_t& definition, const upper_string_t& name, const tdl::node_t& value) {
    if (!is_number_value(value)) {
        return;
    }
    if (implement_t::anime_def_t* def = fetch_anime_def(definition, name)) {
        def->end_time = number_or_zero(value);
        def->window = true;
    }
}

void read_pull(definition_t& definition, const upper_string_t& name, const tdl::node_t& value) {
    if (!is_number_value(value)) {
        return;
    }
    const tdl::converted_t<float> pull =
        tdl::to_float(value.value(), value.end(), value.table().get());
    // Stored on the animation itself and not in its raw definition, so no null check is needed. A
    // failed conversion gives NaN here, where the time readers give 0.
    fetch_anime(definition, name).pull =
        pull.ok ? pull.value : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace tavrin::puppet
