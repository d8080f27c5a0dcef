/*
 * Renders a definitions store as lines of text in a fixed order, so that dumps can be compared
 * although the hash maps inside have no set order. Control runs from dump_definitions through
 * dump_definition to dump_anime and dump_faces, each adding its lines to one shared vector, while
 * the helpers at the top turn single values into text. The store is only read, but it must stay
 * unchanged during the call, because sorting works on pointers into its maps.
 */
#include "puppet/definitions_dump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/string_cast.h"
#include "puppet/events.h"

namespace tavrin::puppet {

namespace {

// NaN is handled first so that its sign and payload cannot change the text; to_chars may otherwise
// spell such values differently. The rest is independent of the locale.
std::string dump_number(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    char buffer[64];
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer suffices and the error code is not consulted. to_chars writes no terminator,
    // hence the end taken from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A separate overload keeps floats short: 0.1f prints as 0.1, but widened to double it would print
// as 0.10000000149011612.
std::string dump_number(float value) {
    if (std::isnan(value)) {
        return "nan";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string dump_hex(std::uint32_t value) {
    // The longest result is "0x" with eight digits and the terminator, 11 bytes; 31 gives 0x1F.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

std::string dump_utf8(const basic_string_t<char>& text) {
    const basic_string_t<char8_t> utf8 = string_cast<char8_t>(text);
    // Built from pointer and length, so a zero character inside the text does not cut it short.
    return std::string(reinterpret_cast<const char*>(utf8.c_str()), utf8.size());
}

std::string dump_utf8(const basic_string_t<char16_t>& text) {
    const basic_string_t<char8_t> utf8 = string_cast<char8_t>(text);
    return std::string(reinterpret_cast<const char*>(utf8.c_str()), utf8.size());
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Indices print in decimal, so a "none" entry of 0xFFFFFFFF appears as 4294967295; an empty list
// gives [].
std::string dump_numbers(const std::vector<std::uint32_t>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(list[i]);
    }
    return out + "]";
}

// Serves both narrow frame names and UTF-16 image names, since the element type picks the
// dump_utf8 overload.
template <class Text>
std::string dump_texts(const std::vector<Text>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += (i == 0 ? "" : ",") + quoted(dump_utf8(list[i]));
    }
    return out + "]";
}

std::string dump_floats(const float (&values)[3]) {
    return dump_number(values[0]) + "," + dump_number(values[1]) + "," + dump_number(values[2]);
}

// Prints a field only when its flag says it is in use, so leftover values do not show as
// differences. Flags 0x11 with a duration of 0.5 and a blend time of 0.2 give "part flags=0x11
// a=0.5 c=0.2".
std::string dump_part(const anime_part_t& part) {
    std::string line = "part flags=" + dump_hex(part.flags);
    if ((part.flags & anime_part_t::timed) != 0) {
        line += " a=" + dump_number(part.a());
    }
    // Tested apart from the timed flag although both read the same slot: a part with both flags
    // and the duration 1.0 prints "a=1 count=0".
    if ((part.flags & anime_part_t::counted) != 0) {
        line += " count=" + std::to_string(part.a_count());
    }
    if ((part.flags & anime_part_t::blend) != 0) {
        line += " c=" + dump_number(part.c);
    }
    if ((part.flags & anime_part_t::offset) != 0) {
        line += " b=" + dump_number(part.b);
    }
    if ((part.flags & anime_part_t::animation) != 0) {
        line += " name=" + quoted(dump_utf8(part.name.str()));
    }
    return line;
}

// Starts with a space because it is appended to the slot text. An optional mode or factor that is
// not set prints "none", which keeps it distinct from a given 0.
std::string dump_locus_param(const implement_t::locus_param_t& param) {
    return " duration=" + dump_number(param.duration) + " colour=" + dump_hex(param.colour) +
           " alpha=" + dump_number(param.alpha) + " fade=" + std::to_string(param.fade_curve) +
           "/" + dump_number(param.fade_time) + " grow=" + std::to_string(param.grow_curve) + "/" +
           dump_number(param.grow_time) + " width=" + dump_number(param.width) +
           " rate=" + std::to_string(param.sample_rate) +
           " texture=" + quoted(dump_utf8(param.texture)) +
           " mode=" + (param.mode ? std::to_string(*param.mode) : std::string("none")) +
           " factor=" + (param.factor ? dump_number(*param.factor) : std::string("none"));
}

// The first cast that succeeds decides the text, so an event class derived from another one listed
// here has to be tested before its base. A new event class needs its own branch, or it prints as
// "unknown".
std::string dump_event(const event_t& event) {
    if (const auto* sound = dynamic_cast<const sound_t*>(&event)) {
        return "sound name=" + quoted(dump_utf8(sound->name)) +
               " volume=" + dump_number(sound->volume);
    }
    if (const auto* callback = dynamic_cast<const callback_t*>(&event)) {
        return "callback number=" + std::to_string(callback->number) +
               " value=" + dump_number(callback->value);
    }
    if (const auto* smoke = dynamic_cast<const smoke_t*>(&event)) {
        return "smoke point=" + std::to_string(smoke->point) + " size=" + dump_number(smoke->size) +
               " raised=" + (smoke->raised ? "1" : "0");
    }
    if (const auto* show = dynamic_cast<const show_accessory_t*>(&event)) {
        return "show slot=" + std::to_string(show->slot) +
               " translation=" + dump_floats(show->translation) +
               " rotation=" + dump_floats(show->rotation) + " scale=" + dump_floats(show->scale);
    }
    if (const auto* hide = dynamic_cast<const hide_accessory_t*>(&event)) {
        return "hide slot=" + std::to_string(hide->slot);
    }
    if (const auto* anime = dynamic_cast<const anime_accessory_t*>(&event)) {
        return "anime slot=" + std::to_string(anime->slot) +
               " animation=" + quoted(dump_utf8(anime->animation)) +
               " next=" + quoted(dump_utf8(anime->next));
    }
    if (const auto* locus = dynamic_cast<const begin_locus_t*>(&event)) {
        std::string line = "locus slot=" + std::to_string(locus->slot);
        if (locus->param != nullptr) {
            line += dump_locus_param(*locus->param);
        }
        return line;
    }
    return "unknown";
}

// A missing table and an empty one stay distinguishable: the first prints ".f null", the second a
// part line with no faces after it.
void dump_faces(std::vector<std::string>& out, const implement_t::face_table_t* faces) {
    if (faces == nullptr) {
        out.push_back("  .f null");
        return;
    }
    out.push_back("  .f part=" + quoted(dump_utf8(faces->part)));
    for (std::size_t k = 0; k < faces->items.size(); ++k) {
        std::string line = "    face " + std::to_string(k) + " ";
        const face_item_t& item = faces->items[k];
        if (const auto* image = std::get_if<basic_string_t<char>>(&item)) {
            line += "image " + quoted(dump_utf8(*image));
        } else if (const auto* anime =
                       std::get_if<std::unique_ptr<implement_t::face_anime_t>>(&item);
                   anime != nullptr && *anime != nullptr) {
            line += "anime images " + dump_texts((*anime)->images) + " steps [";
            for (std::size_t i = 0; i < (*anime)->steps.size(); ++i) {
                const implement_t::face_anime_t::step_t& step = (*anime)->steps[i];
                // Each step is duration, colon, image index: steps of 0.5 s on image 2 and 0.25 s
                // on image 0 print as [0.5:2,0.25:0].
                line += (i == 0 ? "" : ",") + dump_number(step.duration) + ":" +
                        std::to_string(step.image);
            }
            line += "]";
        } else {
            line += "none";
        }
        out.push_back(std::move(line));
    }
}

void dump_anime(std::vector<std::string>& out, const upper_string_t& name,
                const implement_t::anime_inf_t& inf) {
    std::string head = "  anime " + quoted(dump_utf8(name.str()));
    // The presence of the raw definition selects which set of times and parts is printed, here and
    // again below. Both tests must agree, or the head line would describe one state and the part
    // lines the other.
    if (inf.def != nullptr) {
        const implement_t::anime_def_t& def = *inf.def;
        head += " lead=" + dump_number(def.lead_time) + " hold=" + dump_number(def.hold_time) +
                " end=" + dump_number(def.end_time) + " window=" + (def.window ? "1" : "0");
    } else {
        head += " prepared length=" + dump_number(inf.length) +
                " lead=" + dump_number(inf.lead_time) + " hold=" + dump_number(inf.hold_time) +
                " end=" + dump_number(inf.end_time) + " window=" + (inf.window ? "1" : "0");
    }
    // The pull override sits outside the raw definition, so it is printed in either state.
    head += " pull=" + dump_number(inf.pull);
    out.push_back(std::move(head));
    if (inf.def != nullptr) {
        // A null parts list adds no lines, just as an empty one does.
        if (inf.def->parts != nullptr) {
            for (const anime_part_t& part : *inf.def->parts) {
                out.push_back("    " + dump_part(part));
            }
        }
    } else {
        for (const auto& [time, part] : inf.parts) {
            out.push_back("    at " + dump_number(time) + " " + dump_part(part));
        }
    }
    for (const auto& [time, event] : inf.events) {
        if (event != nullptr) {
            out.push_back("    event " + dump_number(time) + " " + dump_event(*event));
        }
    }
}

void dump_definition(std::vector<std::string>& out, std::int32_t kind,
                     const basic_string_t<char16_t>& name,
                     const implement_t::definition_t& definition) {
    // Only printable ASCII is shown as a letter: 77 gives 'M', -23 gives '?'. Code 63 is itself
    // '?', so the number before it is what identifies the kind.
    const char letter = kind >= 0x20 && kind < 0x7F ? static_cast<char>(kind) : '?';
    out.push_back("kind " + std::to_string(kind) + " '" + letter + "' puppet " +
                  quoted(dump_utf8(name)) + " model=" + std::to_string(definition.model) +
                  " sprite=" + std::to_string(definition.sprite));
    if (!definition.names.empty()) {
        out.push_back("  .l " + dump_texts(definition.names));
    }
    out.push_back("  .a " + (definition.accessory_slots != nullptr
                                 ? dump_numbers(*definition.accessory_slots)
                                 : std::string("null")));
    if (!definition.shadow_frames.empty()) {
        out.push_back("  .s " + dump_numbers(definition.shadow_frames));
    }
    if (const implement_t::locus_def_t* locus = definition.locus.get()) {
        out.push_back("  .r " + std::to_string(locus->first) + " " + std::to_string(locus->second) +
                      " texture=" + quoted(dump_utf8(locus->texture)) + " mode=" +
                      std::to_string(locus->mode) + " factor=" + dump_number(locus->factor));
    } else {
        out.push_back("  .r null");
    }
    dump_faces(out, definition.faces.get());
    // Pairs a copied name, used as the sort key, with a pointer to the map entry, so the
    // animations themselves are not copied.
    std::vector<std::pair<std::string, const implement_t::definition_t::anime_map_t::value_type*>>
        animes;
    for (const auto& entry : definition.animations) {
        animes.emplace_back(std::string(entry.first.view()), &entry);
    }
    // Map keys are unique, so no two names tie and the unstable sort still gives a single order.
    std::sort(animes.begin(), animes.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, entry] : animes) {
        if (entry->second != nullptr) {
            dump_anime(out, entry->first, *entry->second);
        }
    }
}

}  // namespace

std::vector<std::string> dump_definitions(const implement_t::shared_t& store) {
    std::vector<std::string> out;
    // The kinds sit in an ordered map with signed codes, so they need no sorting and negative
    // codes come first.
    for (const auto& [kind, names] : store.kinds) {
        // Pointers are sorted because a definition holds unique_ptr members and cannot be copied.
        std::vector<const implement_t::shared_t::name_map_t::value_type*> sorted;
        sorted.reserve(names.size());
        for (const auto& entry : names) {
            sorted.push_back(&entry);
        }
        // Compares UTF-16 code units, not letters of a language, so upper-case ASCII precedes
        // lower-case; a kind-wide definition, having no characters in its name, leads its kind.
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto* a, const auto* b) { return a->first.view() < b->first.view(); });
        for (const auto* entry : sorted) {
            dump_definition(out, kind, entry->first, entry->second);
        }
    }
    return out;
}

}  // namespace tavrin::puppet
