/*
 * Reads single document nodes into plain values, reporting failure through a flag. The number and
 * boolean readers share one template that turns away non-scalar nodes before converting, while
 * text goes through the node's own conversion. Lookups come first: `element` answers a miss with
 * an empty node, so calls can be nested unchecked, but `member` answers with null, which the
 * caller must test.
 */
#include "gamedata/sections/section_values.h"

#include <utility>

#include "tlib/tdl_convert.h"

namespace tavrin::data {
namespace {

// A failed read carries a value-initialised `value`, so only `ok` tells a stored 0 from nothing.
template <class T, class Convert>
read_t<T> read_with(const tdl::node_t& node, Convert convert) {
    if (!node.is_scalar()) {
        return {};
    }
    const auto converted = convert(node.value(), node.end(), node.table().get());
    if (!converted.ok) {
        return {};
    }
    return {converted.value, true};
}

}  // namespace

read_t<std::int32_t> read_int(const tdl::node_t& node) {
    return read_with<std::int32_t>(node,
                                   [](auto v, auto e, auto t) { return tdl::to_int32(v, e, t); });
}

read_t<std::uint32_t> read_uint(const tdl::node_t& node) {
    return read_with<std::uint32_t>(node,
                                    [](auto v, auto e, auto t) { return tdl::to_uint32(v, e, t); });
}

read_t<std::uint64_t> read_uint64(const tdl::node_t& node) {
    return read_with<std::uint64_t>(node,
                                    [](auto v, auto e, auto t) { return tdl::to_uint64(v, e, t); });
}

read_t<double> read_double(const tdl::node_t& node) {
    return read_with<double>(node, [](auto v, auto e, auto t) { return tdl::to_double(v, e, t); });
}

read_t<bool> read_bool(const tdl::node_t& node) {
    return read_with<bool>(node, [](auto v, auto e, auto t) { return tdl::to_bool(v, e, t); });
}

read_t<basic_string_t<char>> read_ansi(const tdl::node_t& node) {
    if (!node.is_scalar()) {
        return {};
    }
    bool ok = false;
    basic_string_t<char> text = node.to_ansi(&ok);
    if (!ok) {
        return {};
    }
    return {std::move(text), true};
}

// The reference points into the array's own storage or to one shared empty node that outlives the
// callers. On a document without element 1, element(element(root, 1), 5) simply yields the empty
// node.
const tdl::node_t& element(const tdl::node_t& array, std::size_t i) {
    static const tdl::node_t empty;
    const tdl::array_t* elements = array.array();
    if (elements == nullptr || i >= elements->size()) {
        return empty;
    }
    return (*elements)[i];
}

const tdl::node_t* member(const tdl::node_t& object, const char* key) {
    const tdl::object_t* members = object.object();
    if (members == nullptr) {
        return nullptr;
    }
    const auto found = members->find(tdl::object_t::key_type(key));
    return found != members->end() ? &found->second : nullptr;
}

}  // namespace tavrin::data
