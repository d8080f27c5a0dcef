#pragma once

// The battle-save tests' helpers: documents written by hand through the
// value-format writer and parsed back, and the kit's floor battle with the
// unit rows every test uses.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/rules/save/battle_save.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace save_testing {

// Unit rows: the player 10 (and 20, 30), the companions 100 and 101, an enemy 500, a
// trap 600 (kind 3), an item 700 (kind 6) and a plain object 800.
inline const std::vector<battle_kit::unit_row_t> save_rows = {
    {.id = 10, .bases = {100.0f, 10.0f, 10.0f, 10.0f}},
    {.id = 20, .bases = {100.0f, 10.0f, 10.0f, 10.0f}},
    {.id = 30, .bases = {100.0f, 10.0f, 10.0f, 10.0f}},
    {.id = 100, .kind = 1, .bases = {50.0f, 5.0f, 5.0f, 5.0f}},
    {.id = 101, .kind = 1, .bases = {50.0f, 5.0f, 5.0f, 5.0f}},
    {.id = 500, .bases = {30.0f, 5.0f, 5.0f, 5.0f}},
    {.id = 600, .kind = 3},
    {.id = 700, .kind = 6},
    {.id = 800, .kind = 2},
};

// A parsed document that owns its bytes.
struct document_t {
    std::vector<std::uint8_t> bytes;
    tavrin::tdl::node_t root;

    explicit document_t(std::vector<std::uint8_t> written) : bytes(std::move(written)) {
        root = tavrin::battle::parse_battle_document(bytes);
    }
    document_t(const document_t&) = delete;
    document_t& operator=(const document_t&) = delete;

    // The root's keys in document order.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        if (const auto* object = root.object()) {
            for (const auto& [key, value] : *object) {
                out.emplace_back(key.c_str());
            }
        }
        return out;
    }
    const tavrin::tdl::node_t* find(const char* key) const {
        const auto* object = root.object();
        if (object == nullptr) {
            return nullptr;
        }
        const auto found = object->find(tavrin::tdl::object_t::key_type(key));
        return found != object->end() ? &found->second : nullptr;
    }
};

// An object document filled by `fill`.
inline std::vector<std::uint8_t> write_object(
    const std::function<void(tavrin::tdl::writer_t&)>& fill) {
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_object();
    fill(w);
    return w.finish();
}

}  // namespace save_testing
