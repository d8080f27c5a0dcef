/*
 * Turns the saved game state into one byte document and back. Saving asks each section for its
 * blob, so an unchanged section is copied and a changed one is serialised and becomes clean.
 * Loading resets everything, checks and parses the bytes, then hands each section its stored
 * bytes, which are parsed only at the section's first use. The mode values and the second dungeon
 * record are instead read during the load. One list of section keys serves both directions, which
 * keeps them in step.
 */
#include "gamedata/saves/save_document.h"

#include <span>
#include <stdexcept>

#include "gamedata/saves/reset.h"
#include "gamedata/sections/section_values.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/drops.h"
#include "tlib/tdl_document.h"
#include "tlib/tdl_reader.h"

namespace tavrin::data {
namespace {

// The binary sections from "ivalue" to "bexp", in document order.
template <class Visit>
void for_each_section(saved_state_t& s, Visit&& visit) {
    // These keys are the save format. Loading finds a section by its key, so a renamed key makes
    // that section of an existing save come back empty; the order only shapes the written
    // document.
    visit("ivalue", s.ivalue);
    visit("fvalue", s.fvalue);
    visit("svalue", s.svalue);
    visit("pc", s.pc);
    visit("exist", s.exist);
    visit("dvalet", s.dvalet);
    visit("avalet", s.avalet);
    visit("cvalet", s.cvalet);
    visit("vyriki", s.vyriki);
    visit("ryriki", s.ryriki);
    visit("rdrp", s.rdrp);
    visit("items", s.items);
    visit("strage", s.strage);
    visit("delivery", s.delivery);
    visit("notimport", s.notimport);
    visit("build", s.build);
    visit("shortcut", s.shortcut);
    visit("kill", s.kill);
    visit("bexp", s.bexp);
}

void put_blob(tdl::writer_t& writer, const char* key, const blob_t& blob) {
    writer.put_string(key);
    writer.put_binary(blob.data(), blob.data() + blob.size());
}

void write_inf(tdl::writer_t& writer) {
    const mode_values_t& mode = mode_values();
    writer.put_string("inf");
    auto inf = writer.begin_array();
    writer.put_bool(mode.maze_rank > 0);
    writer.put_int(mode.maze_parameter);
    writer.put_int(mode.maze_rank);
    writer.put_int(mode.mode);
    writer.put_bool(mode.special_flag);
    // Always the 4-byte class, whatever the value's size.
    writer.put_number(tdl::type_t::unsigned_int, 3, game_data_version);
}

// Each element falls back on its own, so one unreadable element does not spoil the rest. The
// stored order is flag, parameter, rank, mode, special flag, whereas set_dungeon_mode takes mode,
// rank, parameter, special flag.
void read_inf(const tdl::node_t& inf) {
    const read_t<bool> ranked = read_bool(element(inf, 0));
    // The flag matters only when element 2 is unreadable: the rank is then 1 for true and 0 for
    // false. A readable rank of 7 stays 7 whatever the flag says.
    const bool maze = ranked.ok && ranked.value;
    const read_t<std::int32_t> parameter = read_int(element(inf, 1));
    const read_t<std::int32_t> rank = read_int(element(inf, 2));
    const read_t<std::int32_t> mode = read_int(element(inf, 3));
    const read_t<bool> special = read_bool(element(inf, 4));
    // Element 5, the data version, is not acted on.
    set_dungeon_mode(mode.ok ? mode.value : 0, rank.ok ? rank.value : (maze ? 1 : 0),
                     parameter.ok ? parameter.value : 0, special.ok && special.value);
}

std::span<const std::uint8_t> as_span(tdl::byte_range_t range) {
    if (range.first == nullptr || range.second <= range.first) {
        return {};
    }
    return {range.first, range.second};
}

class no_battle_t final : public battle_document_port_t {
public:
    bool battle_exists() override { return false; }
    bool serialize(tdl::writer_t&) override { return false; }
};

}  // namespace

battle_document_port_t& battle_document_port_t::Plain() {
    static no_battle_t port;
    return port;
}

tdl::byte_range_t find_section_blob(const tdl::node_t& document, const char* key) {
    const tdl::node_t* value = member(document, key);
    if (value == nullptr || !value->is_scalar() ||
        tdl::type_of(*value->value()) != tdl::type_t::binary) {
        return {nullptr, nullptr};
    }
    return value->get_binary();
}

bool save_game_data(std::vector<std::uint8_t>& out) {
    saved_state_t& state = saved_state();
    tdl::writer_t writer = tdl::writer_t::open_object();
    write_inf(writer);
    for_each_section(
        state, [&](const char* key, auto& section) { put_blob(writer, key, section.blob()); });
    if (state.status != nullptr) {
        put_blob(writer, "status", state.status->blob());
    }
    if (state.dungeon != nullptr) {
        put_blob(writer, "dungeon", state.dungeon->blob());
    }
    if (state.dungeon2 != nullptr) {
        writer.put_string("dung2");
        write_dungeon2(*state.dungeon2, writer);
    }
    put_blob(writer, "result", state.result.blob());
    battle_document_port_t& battle = GetPort<battle_document_port_t>();
    if (battle.battle_exists()) {
        // The battle writes into a writer of its own, and the key enters the main document only on
        // success, so a failed battle cannot leave a key without a value there.
        tdl::writer_t battle_writer = tdl::writer_t::open_object();
        if (battle.serialize(battle_writer)) {
            put_blob(writer, "battle", battle_writer.finish());
        }
    }
    writer.finish_into(out);
    return true;
}

bool load_game_data(const std::uint8_t* bytes, std::size_t size) {
    reset_all();
    // Null input keeps a null end instead of doing arithmetic on a null pointer. It passes the
    // check as an empty range and is then refused by the root test, with false as the result.
    const std::uint8_t* last = bytes != nullptr ? bytes + size : nullptr;
    tdl::node_t root;
    try {
        check_document(bytes, last);
        if (bytes != nullptr && size != 0) {
            const std::uint8_t* cursor = bytes;
            root = tdl::parse_tree(cursor, last, false);
        }
        if (!root.is_object()) {
            throw std::runtime_error("the root is not an object");
        }
    } catch (const std::exception& e) {
        // Bytes that are no game-data document: the game data stays reset.
        LogDeserializeError(u"load_game_data", e);
        return false;
    }

    if (const tdl::node_t* inf = member(root, "inf"); inf != nullptr && inf->is_array()) {
        read_inf(*inf);
    }
    saved_state_t& state = saved_state();
    // A missing key gives an empty span, which still puts the section in the stored state; its
    // first get then yields the empty container. set_blob copies the bytes, so the section does
    // not depend on the caller's buffer.
    for_each_section(state, [&](const char* key, auto& section) {
        section.set_blob(as_span(find_section_blob(root, key)));
    });
    // An absent or empty blob skips the call to status_state(), unlike the sections above, which
    // are stored even when empty.
    if (const auto status = as_span(find_section_blob(root, "status")); !status.empty()) {
        status_state().parts.set_blob(status);
    }
    if (const auto dungeon = as_span(find_section_blob(root, "dungeon")); !dungeon.empty()) {
        dungeon_state().parts.set_blob(dungeon);
    }
    if (const tdl::node_t* dung2 = member(root, "dung2"); dung2 != nullptr && dung2->is_array()) {
        // A new record, read at once: the document carries no blob of it.
        state.dungeon2 = std::make_unique<dungeon2_state_t>();
        read_dungeon2(*state.dungeon2, *dung2);
    }
    state.result.set_blob(as_span(find_section_blob(root, "result")));
    if (const auto battle = as_span(find_section_blob(root, "battle")); !battle.empty()) {
        state.battle_blob.assign(battle.begin(), battle.end());
    }
    return true;
}

}  // namespace tavrin::data
