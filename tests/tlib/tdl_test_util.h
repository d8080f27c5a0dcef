#pragma once

// Small helpers shared by the value-format tests.

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"

namespace tdl_test {

using bytes_t = std::vector<std::uint8_t>;

inline bytes_t bytes(std::initializer_list<int> list) {
    bytes_t out;
    for (int b : list) {
        out.push_back(static_cast<std::uint8_t>(b));
    }
    return out;
}

inline bytes_t concat(bytes_t a, const bytes_t& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The dump of a node as UTF-8 (the tests' dumps are ASCII or BMP text).
inline std::string dump(const tavrin::tdl::node_t& node) {
    std::basic_ostringstream<char16_t> out;
    node.dump(out);
    std::string text;
    for (char16_t c : out.str()) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// The whole document parsed; `stopped_at` receives the cursor's offset.
inline tavrin::tdl::node_t parse(const bytes_t& doc, bool lowercase = false,
                                 std::size_t* stopped_at = nullptr) {
    const std::uint8_t* cursor = doc.data();
    tavrin::tdl::node_t root = tavrin::tdl::parse_tree(cursor, doc.data() + doc.size(), lowercase);
    if (stopped_at != nullptr) {
        *stopped_at = static_cast<std::size_t>(cursor - doc.data());
    }
    return root;
}

// The member `key` of an object node (null when absent or not an object).
inline const tavrin::tdl::node_t* member(const tavrin::tdl::node_t& object, const char* key) {
    const tavrin::tdl::object_t* map = object.object();
    if (map == nullptr) {
        return nullptr;
    }
    auto it = map->find(tavrin::basic_string_t<char>(key));
    return it == map->end() ? nullptr : &it->second;
}

}  // namespace tdl_test
