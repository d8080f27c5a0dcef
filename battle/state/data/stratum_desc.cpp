/*
 * Stores a floor layout's description in the saved document and restores it. In both directions
 * the type picks the members that follow, so the keys and branches of the two methods must stay in
 * step. Two helpers do the lookups for reading and turn an absent member into 0 or an empty
 * string, so reading reports no failure.
 */
#include "battle/state/data/stratum_desc.h"

#include "gamedata/sections/section_values.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle {
namespace {

std::int32_t int_member(const tdl::node_t& saved, const char* key) {
    const tdl::node_t* node = data::member(saved, key);
    return node != nullptr ? tdl::value_ref_t(*node).get_int(0) : 0;
}

// The member's text as written (UTF-8); empty when it is missing or is no
// scalar.
std::string text_member(const tdl::node_t& saved, const char* key) {
    const tdl::node_t* node = data::member(saved, key);
    if (node == nullptr) {
        return {};
    }
    const tdl::value_ref_t value(*node);
    const auto text = tdl::to_text(value.value, value.end, value.table);
    if (!text.ok) {
        return {};
    }
    // char8_t and char are distinct types, so the text is copied unit by unit; the copy also
    // outlives the local `text`.
    const std::u8string_view view = text.value.view();
    return std::string(view.begin(), view.end());
}

}  // namespace

void stratum_desc_t::write(tdl::writer_t& writer) const {
    writer.put_string("type");
    writer.put_int(type);
    writer.put_string("ver");
    writer.put_int(version);
    writer.put_string("name");
    writer.put_string(name.data(), static_cast<int>(name.size()));
    if (type == by_rank) {
        writer.put_string("rank");
        writer.put_int(rank);
    } else if (type == by_size) {
        writer.put_string("x");
        writer.put_int(x);
        writer.put_string("z");
        writer.put_int(z);
    }
}

void stratum_desc_t::read(const tdl::node_t& saved) {
    name.clear();
    type = int_member(saved, "type");
    version = int_member(saved, "ver");
    name = text_member(saved, "name");
    if (type == by_rank) {
        rank = int_member(saved, "rank");
    } else if (type == by_size) {
        // Sizes outside -32768 to 32767 wrap: a saved 65537 becomes 1.
        x = static_cast<std::int16_t>(int_member(saved, "x"));
        z = static_cast<std::int16_t>(int_member(saved, "z"));
    }
}

}  // namespace tavrin::battle
