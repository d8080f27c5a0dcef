/*
 * Builds small value trees and writes them out as documents through tdl::writer_t. The array and
 * object factories make the containers; write_tdl_document opens the root and lets
 * tdl_tree_writer_t walk the tree depth first, with contents and value calling each other for
 * nested containers.
 */
#include "tools/screen_kit/tdl_tree.h"

#include <stdexcept>

#include "tlib/tdl_writer.h"

namespace screen_kit {

class tdl_tree_writer_t {
public:
    // Writes the items without opening a container, because the root is opened by the writer's own
    // factory and a nested one by value. A scalar writes nothing here.
    static void contents(tavrin::tdl::writer_t& w, const tdl_value_t& container) {
        if (const auto* items = std::get_if<tdl_value_t::array_t>(&container.value_)) {
            for (const tdl_value_t& item : *items)
                value(w, item);
        } else if (const auto* members = std::get_if<tdl_value_t::object_t>(&container.value_)) {
            // Each key goes directly before its value. Members keep their order, and a repeated
            // key is written again, not merged.
            for (const auto& [key, item] : *members) {
                w.put_string(key.c_str(), static_cast<int>(key.size()));
                value(w, item);
            }
        }
    }

    static void value(tavrin::tdl::writer_t& w, const tdl_value_t& v) {
        if (v.is_array()) {
            // The scope object must live until the contents are written, so it needs a name; a
            // discarded temporary would end at once.
            const auto scope = w.begin_array();
            contents(w, v);
        } else if (v.is_object()) {
            const auto scope = w.begin_object();
            contents(w, v);
        } else if (const auto* b = std::get_if<bool>(&v.value_)) {
            w.put_bool(*b);
        } else if (const auto* i = std::get_if<std::int32_t>(&v.value_)) {
            w.put_int(*i);
        } else if (const auto* d = std::get_if<double>(&v.value_)) {
            w.put_double(*d);
        } else if (const auto* s = std::get_if<std::string>(&v.value_)) {
            w.put_string(s->c_str(), static_cast<int>(s->size()));
        } else {
            // Only the empty alternative is left here, which is what a default-built value holds.
            w.put_null();
        }
    }
};

tdl_value_t tdl_value_t::array(std::initializer_list<tdl_value_t> items) {
    // Building an array_t first selects the other overload; passing the list on would call this
    // one again.
    return array(array_t(items));
}

tdl_value_t tdl_value_t::array(array_t items) {
    tdl_value_t v;
    v.value_ = std::move(items);
    return v;
}

tdl_value_t tdl_value_t::object(
    std::initializer_list<std::pair<std::string, tdl_value_t>> members) {
    return object(object_t(members));
}

tdl_value_t tdl_value_t::object(object_t members) {
    tdl_value_t v;
    v.value_ = std::move(members);
    return v;
}

std::vector<std::uint8_t> write_tdl_document(const tdl_value_t& root) {
    if (!root.is_object() && !root.is_array())
        throw std::invalid_argument("a document's root is an object or an array");
    auto w = root.is_object() ? tavrin::tdl::writer_t::open_object()
                              : tavrin::tdl::writer_t::open_array();
    tdl_tree_writer_t::contents(w, root);
    return w.finish();
}

std::vector<std::uint8_t> puppet_document(const tdl_value_t& root) {
    // Stricter than write_tdl_document, which would accept an array as root.
    if (!root.is_object())
        throw std::invalid_argument("the puppet definitions' root is an object of kind letters");
    return write_tdl_document(root);
}

}  // namespace screen_kit
