#include "tlib/tdl_reader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "tlib/tdl_format.h"
#include "tlib/tdl_text.h"

namespace tavrin::tdl {
namespace {

bool is_container(type_t t) {
    return t == type_t::array || t == type_t::object;
}

node_t make_container(type_t t, const string_table_ptr& table) {
    return t == type_t::array ? node_t::make_array(table) : node_t::make_object(table);
}

// The keys made so far in one parse, by their source text: documents repeat
// the same keys in every record, and a repeated key then costs one shared
// copy instead of a conversion, an allocation and a hash. Sources are views
// into the document or its table, which outlive the parse.
class key_cache {
public:
    explicit key_cache(bool lowercase) : lowercase_(lowercase) {}

    basic_string_t<char> get(std::u8string_view source) {
        if (source.size() > max_cached_length) {
            return detail::make_key(source, lowercase_);
        }
        std::uint32_t h = 2166136261u;
        for (char8_t c : source) {
            h = (h ^ c) * 16777619u;
        }
        entry_t& e = entries_[(h ^ (h >> 16)) % entry_count];
        if (!e.used || e.source != source) {
            e.key = detail::make_key(source, lowercase_);
            e.source = source;
            e.used = true;
        }
        return e.key;
    }

private:
    static constexpr std::size_t entry_count = 256;
    static constexpr std::size_t max_cached_length = 64;
    struct entry_t {
        std::u8string_view source;
        basic_string_t<char> key;
        bool used = false;
    };

    bool lowercase_;
    std::array<entry_t, entry_count> entries_{};
};

}  // namespace

string_table_ptr read_string_table(const std::uint8_t*& cursor, const std::uint8_t* end) {
    if (cursor == nullptr || cursor >= end || *cursor != table_marker) {
        return nullptr;
    }
    ++cursor;
    auto table = std::make_shared<string_table_t>();
    while (cursor < end) {
        const std::uint8_t length = *cursor++;
        if (length == 0) {
            break;
        }
        const std::size_t take =
            std::min<std::size_t>(length, static_cast<std::size_t>(end - cursor));
        table->emplace_back(reinterpret_cast<const char8_t*>(cursor), static_cast<int>(take));
        cursor += take;
    }
    return table;
}

void skip_value(const std::uint8_t*& cursor, const std::uint8_t* end,
                const string_table_t* /*table*/) {
    if (cursor == nullptr || cursor >= end) {
        return;
    }
    const std::uint8_t b = *cursor;
    const type_t type = type_of(b);
    if (is_container(type)) {
        ++cursor;
        return;
    }
    const unsigned size_class = class_of(b);
    const std::size_t remaining = static_cast<std::size_t>(end - cursor);
    const std::size_t head = 1 + field_size(size_class);
    if (head > remaining) {
        cursor = end;
        return;
    }
    std::uint64_t length = 0;
    if ((type == type_t::string || type == type_t::binary) && size_class != 0 &&
        size_class <= max_valid_class) {
        length = read_field(cursor + 1, field_size(size_class));
    }
    if (length > remaining - head) {
        cursor = end;
        return;
    }
    cursor += head + static_cast<std::size_t>(length);
}

node_t parse_tree(const std::uint8_t*& cursor, const std::uint8_t* end, bool lowercase_keys) {
    node_t root;
    if (cursor == nullptr || cursor >= end) {
        return root;
    }
    const string_table_ptr table = read_string_table(cursor, end);
    const string_table_t* const table_data = table.get();

    // The open containers, innermost last. Containers opened under a key that
    // the object already holds are read into `discarded`, so their members
    // have somewhere to go while the first value stays.
    std::vector<node_t*> open;
    open.reserve(32);
    std::vector<std::unique_ptr<node_t>> discarded;
    char8_t scratch[detail::text_scratch_size];
    key_cache keys(lowercase_keys);

    while (cursor < end) {
        const std::uint8_t b = *cursor;
        if (has_close(b)) {
            if (open.empty()) {
                break;
            }
            open.pop_back();
            if (open.empty()) {
                skip_value(cursor, end, table_data);
                break;
            }
            if (type_of(b) == type_t::unknown) {
                skip_value(cursor, end, table_data);
                continue;
            }
            // Otherwise b is the next value of the enclosing container.
        }

        if (open.empty()) {
            const type_t type = type_of(b);
            if (!is_container(type) || !root.is_empty()) {
                break;
            }
            root = make_container(type, table);
            open.push_back(&root);
            ++cursor;
            continue;
        }

        node_t* const current = open.back();
        if (object_t* members = current->object()) {
            const detail::text_view_t key_text = detail::text_of(cursor, end, table_data, scratch);
            // Only texts that live in the document or its table are cached;
            // formatted numbers live in the scratch buffer.
            const type_t key_type = type_of(*cursor);
            basic_string_t<char> key = key_type == type_t::string || key_type == type_t::table_ref
                                           ? keys.get(key_text.text)
                                           : detail::make_key(key_text.text, lowercase_keys);
            skip_value(cursor, end, table_data);
            if (cursor >= end) {
                break;
            }
            // The member value's type byte is taken as it stands: a close bit
            // here is not a close.
            const type_t type = type_of(*cursor);
            if (is_container(type)) {
                auto [it, inserted] = members->try_emplace(std::move(key), node_t());
                if (inserted) {
                    it->second = make_container(type, table);
                    open.push_back(&it->second);
                } else {
                    discarded.push_back(std::make_unique<node_t>(make_container(type, table)));
                    open.push_back(discarded.back().get());
                }
                ++cursor;
                continue;
            }
            members->try_emplace(std::move(key), cursor, end, table);
            skip_value(cursor, end, table_data);
            continue;
        }

        array_t* const elements = current->array();
        const type_t type = type_of(b);
        if (is_container(type)) {
            elements->push_back(make_container(type, table));
            open.push_back(&elements->back());
            ++cursor;
            continue;
        }
        elements->emplace_back(cursor, end, table);
        skip_value(cursor, end, table_data);
    }
    return root;
}

}  // namespace tavrin::tdl
