// The text dump of a value tree: one line in a JSON-like notation, for logs
// and the developer tool. Strings are not escaped.

#include <charconv>
#include <ostream>
#include <string>
#include <string_view>

#include "base/logstream.h"
#include "base/string_cast.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_text.h"

namespace tavrin::tdl {
namespace {

// ASCII text, widened unit by unit.
void put(std::u16string& out, std::string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

void put(std::u16string& out, std::u8string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

template <class T>
void put_number(std::u16string& out, T v) {
    char scratch[detail::text_scratch_size];
    const auto r = std::to_chars(scratch, scratch + sizeof scratch, v);
    put(out, std::string_view(scratch, static_cast<std::size_t>(r.ptr - scratch)));
}

void dump_scalar(std::u16string& out, const node_t& node) {
    const std::uint8_t* const v = node.value();
    const std::uint8_t* const end = node.end();
    const string_table_t* const table = node.table().get();
    switch (type_of(*v)) {
        case type_t::unknown:
            put(out, "(unknown)");
            break;
        case type_t::null:
            put(out, "null");
            break;
        case type_t::false_value:
            put(out, "false");
            break;
        case type_t::true_value:
            put(out, "true");
            break;
        case type_t::signed_int:
            put_number(out, to_int64(v, end, table).value);
            break;
        case type_t::unsigned_int:
            put_number(out, to_uint64(v, end, table).value);
            break;
        case type_t::floating: {
            char8_t scratch[detail::text_scratch_size];
            const std::size_t n =
                detail::format_double(to_double(v, end, table).value, scratch, sizeof scratch);
            put(out, std::u8string_view(scratch, n));
            break;
        }
        case type_t::string:
            put(out, "\"");
            out += node.to_wide().view();
            put(out, "\"");
            break;
        case type_t::table_ref:
            // Table entries go through the ANSI code page, as keys do.
            put(out, "\"");
            out += string_cast<char16_t>(node.to_ansi()).view();
            put(out, "\"");
            break;
        case type_t::array:
            put(out, "(array?)");
            break;
        case type_t::object:
            put(out, "(object?)");
            break;
        case type_t::binary:
            put(out, "(binary:");
            put_number(out, to_uint32(v, end, table, true).value);
            put(out, ")");
            break;
        default:
            put(out, "(error)");
            break;
    }
}

}  // namespace

void node_t::dump_into(std::u16string& out) const {
    switch (kind()) {
        case kind_t::empty:
            put(out, "(empty)");
            return;
        case kind_t::array: {
            if (array_ == nullptr) {
                put(out, "[array?]");
                return;
            }
            put(out, "[");
            bool first = true;
            for (const node_t& element : *array_) {
                if (!first) {
                    put(out, ",");
                }
                first = false;
                element.dump_into(out);
            }
            put(out, "]");
            return;
        }
        case kind_t::object: {
            if (object_ == nullptr) {
                put(out, "{object?}");
                return;
            }
            put(out, "{");
            bool first = true;
            for (const auto& [key, member] : *object_) {
                if (!first) {
                    put(out, ",");
                }
                first = false;
                put(out, "\"");
                out += string_cast<char16_t>(key).view();
                put(out, "\":");
                member.dump_into(out);
            }
            put(out, "}");
            return;
        }
        case kind_t::scalar:
            dump_scalar(out, *this);
            return;
    }
}

void node_t::dump(std::basic_ostream<char16_t>& out) const {
    std::u16string text;
    dump_into(text);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void node_t::dump(LOG::logstream& out) const {
    std::u16string text;
    dump_into(text);
    out << std::u16string_view(text);
}

}  // namespace tavrin::tdl
