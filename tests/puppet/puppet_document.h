#pragma once

// The puppet tests' documents: a JSON description written by the value
// format's own writer (object members in the description's order; whole
// numbers as integers, others as reals), and a store read from it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "puppet/definitions.h"
#include "tlib/tdl_writer.h"

namespace puppet_testing {

using json = nlohmann::ordered_json;
using tavrin::puppet::implement_t;

inline void WriteValue(tavrin::tdl::writer_t& w, const json& value) {
    switch (value.type()) {
        case json::value_t::object: {
            auto scope = w.begin_object();
            for (const auto& [key, member] : value.items()) {
                w.put_string(key.c_str(), static_cast<int>(key.size()));
                WriteValue(w, member);
            }
            break;
        }
        case json::value_t::array: {
            auto scope = w.begin_array();
            for (const json& element : value) {
                WriteValue(w, element);
            }
            break;
        }
        case json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            w.put_string(text.c_str(), static_cast<int>(text.size()));
            break;
        }
        case json::value_t::boolean:
            w.put_bool(value.get<bool>());
            break;
        case json::value_t::number_integer:
            w.put_int64(value.get<std::int64_t>());
            break;
        case json::value_t::number_unsigned:
            w.put_uint64(value.get<std::uint64_t>());
            break;
        case json::value_t::number_float:
            w.put_double(value.get<double>());
            break;
        default:
            w.put_null();
            break;
    }
}

// The document of a root object (or array) described by `root`.
inline std::vector<std::uint8_t> Document(const json& root) {
    tavrin::tdl::writer_t w = root.is_array() ? tavrin::tdl::writer_t::open_array()
                                              : tavrin::tdl::writer_t::open_object();
    for (const auto& [key, member] : root.items()) {
        if (root.is_object()) {
            w.put_string(key.c_str(), static_cast<int>(key.size()));
        }
        WriteValue(w, member);
    }
    return w.finish();
}

// A store read from the document of `root`.
inline implement_t::shared_t StoreOf(const json& root) {
    const std::vector<std::uint8_t> bytes = Document(root);
    implement_t::shared_t store;
    tavrin::puppet::load_definitions(store, std::span<const std::uint8_t>(bytes));
    return store;
}

// The store of one definition: kind "m", puppet "p", the given keys.
inline implement_t::shared_t StoreOfDefinition(const json& keys) {
    json root = json::object();
    root["m"]["p"] = keys;
    return StoreOf(root);
}

inline const implement_t::definition_t* Find(const implement_t::shared_t& store, std::int32_t kind,
                                             const std::u16string& name) {
    const auto names = store.kinds.find(kind);
    if (names == store.kinds.end()) {
        return nullptr;
    }
    const auto found = names->second.find(tavrin::basic_string_t<char16_t>(name));
    return found == names->second.end() ? nullptr : &found->second;
}

// The animation `name` (given upper-cased or not) of a definition, or null.
inline const implement_t::anime_inf_t* Anime(const implement_t::definition_t& definition,
                                             const char* name) {
    const auto found = definition.animations.find(tavrin::puppet::upper_string_t(name));
    return found == definition.animations.end() ? nullptr : found->second.get();
}

}  // namespace puppet_testing
