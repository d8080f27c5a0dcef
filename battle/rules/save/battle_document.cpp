// Writing the battle's document.

#include "battle/rules/save/battle_document.h"

#include <cstdint>
#include <vector>

#include "battle/rules/save/saved_battle_port.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "battle/state/data/stratum_desc.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "field/floor/layout_blob.h"
#include "gamedata/sections/lazy_ids.h"
#include "gamedata/state/result_record.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle {

namespace save {

// Writes a battle's state as one keyed document. state_t::serialize puts a key and then its value,
// section after section, with small helpers for the repeated shapes; the blocks around begin_array
// and begin_object decide which values belong to which container. Some sections leave out their
// key when there is nothing to store, while others always write it with an empty value. seed_bytes
// and read_seed_bytes are inverses that fix the seed words' byte order whatever the host's. Saving
// also changes state: the radar section refreshes a cached snapshot and clears its changed flag.
std::array<std::uint8_t, 16> seed_bytes(const RandomState128& seeds) {
    std::array<std::uint8_t, 16> block{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            // Lowest byte first: a second word of 0x11223344 fills bytes 4 to 7 with 44, 33, 22,
            // 11.
            block[i * 4 + b] = static_cast<std::uint8_t>(seeds[i] >> (8 * b));
        }
    }
    return block;
}

// The length is checked before anything is written, so `seeds` keeps its old content when this
// returns false.
bool read_seed_bytes(std::span<const std::uint8_t> bytes, RandomState128& seeds) {
    if (bytes.size() != 16) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            // The byte is widened to an unsigned 32-bit value before the shift; as a plain int,
            // 0x80 shifted by 24 would run into the sign bit.
            word |= static_cast<std::uint32_t>(bytes[i * 4 + b]) << (8 * b);
        }
        seeds[i] = word;
    }
    return true;
}

}  // namespace save

namespace {

// A null alert writes neither key nor value, so the absence of the key is what records it. The
// three values are told apart by position alone.
void put_alert(tdl::writer_t& writer, const char* key, const alert_state_t* alert) {
    if (alert == nullptr) {
        return;
    }
    writer.put_string(key);
    auto array = writer.begin_array();
    writer.put_int(alert->level);
    writer.put_float(alert->factor);
    writer.put_int(alert->extra);
}

// The number is wrapped in an array of one: a loss with 3 turns is stored under its key as [3],
// not as a bare 3.
void put_one(tdl::writer_t& writer, const char* key, std::int32_t value) {
    writer.put_string(key);
    auto array = writer.begin_array();
    writer.put_int(value);
}

// The set iterates in ascending order, so equal sets give the same output however they were
// filled. An empty set leaves out the key.
void put_id_set(tdl::writer_t& writer, const char* key, const std::set<std::int32_t>& ids) {
    if (ids.empty()) {
        return;
    }
    writer.put_string(key);
    auto array = writer.begin_array();
    for (const std::int32_t id : ids) {
        writer.put_int(id);
    }
}

void put_state(tdl::writer_t& writer, const char* key, const Xorshift::xorshift_t<64>& generator) {
    writer.put_string(key);
    writer.put_uint64(generator.state());
}

// The floor's layout blob: made again only when the radar changed since the
// last save; the snapshot of that save otherwise.
void put_radar(tdl::writer_t& writer, stratum::floor_t* floor) {
    writer.put_string("radar");
    stratum::implement_t* grid = floor != nullptr ? floor->implementation() : nullptr;
    if (grid == nullptr) {
        // The key is already out, so a value has to follow; the null range supplies an empty one.
        writer.put_binary(nullptr, nullptr);
        return;
    }
    // Has to stay a reference: the assignment below then renews the snapshot the grid keeps, which
    // later saves reuse while the radar is unchanged.
    std::vector<std::uint8_t>& snapshot = grid->radar_snapshot();
    if (grid->radar_changed()) {
        grid->set_radar_changed(false);
        snapshot = stratum::write_layout_blob(grid->layout_map());
    }
    writer.put_binary(snapshot.data(), snapshot.data() + snapshot.size());
}

void put_result(tdl::writer_t& writer, game_link_t* game) {
    writer.put_string("result");
    // The result is a document of its own, finished separately and embedded as binary. Its root
    // must be of the kind the codec declares, array or object, before the codec writes into it.
    tdl::writer_t result = data::latest_result_codec.kind == data::root_kind_t::array
                               ? tdl::writer_t::open_array()
                               : tdl::writer_t::open_object();
    // Without a game a default result is encoded, so the key always has a value.
    data::latest_result_codec.write(
        game != nullptr ? game->latest_result_view() : data::latest_result_t{}, result);
    const std::vector<std::uint8_t> bytes = result.finish();
    writer.put_binary(bytes.data(), bytes.data() + bytes.size());
}

// The presentation's marked units; an empty set without a presentation
// that holds them.
void put_marker(tdl::writer_t& writer, state_t& battle) {
    writer.put_string("marker");
    const saved_battle_port_t* port = saved_battle_port();
    // The key is written before the port is asked, so a port answering true must have put exactly
    // one value, and one answering false none; otherwise the fallback below would add a second.
    if (port != nullptr && port->put_markers(battle, writer)) {
        return;
    }
    const data::id_set_t none;
    tdl::writer_t empty = tdl::writer_t::open_array();
    data::write_id_set(none, empty);
    const std::vector<std::uint8_t> bytes = empty.finish();
    writer.put_binary(bytes.data(), bytes.data() + bytes.size());
}

}  // namespace

bool state_t::serialize(tdl::writer_t& writer) {
    // 1.
    writer.put_string("turn");
    {
        // Eight values identified only by position: inserting or reordering one shifts the meaning
        // of those after it.
        auto turn = writer.begin_array();
        writer.put_uint(state().turn_pc);
        writer.put_uint(state().turn_en);
        writer.put_bool(state().valets_round_pending);
        writer.put_bool(state().enemies_round_pending);
        writer.put_uint(state().turn_ex);
        writer.put_uint(state().seen_turn_pc);
        writer.put_uint(state().seen_turn_en);
        writer.put_uint(state().turn_tw);
    }
    // 2.
    writer.put_string("general");
    {
        auto general = writer.begin_array();
        // The cast stores a negative cell as its unsigned image: -1 would appear as 4294967295.
        writer.put_uint(static_cast<std::uint32_t>(player_cell));
        writer.put_int(general_a);
        writer.put_int(general_b);
        // The letters do not follow the array's order: d is third after the cell, while c and e
        // come after the base value.
        writer.put_int(general_d);
        writer.put_uint(floor_settings.base(2));
        // This and the next are reduced to true or false, so a value of 5 is stored as true and
        // the number itself is lost.
        writer.put_bool(general_c != 0);
        writer.put_bool(general_e != 0);
        writer.put_int(floor_settings.counter);
        writer.put_bool(floor_settings.switch_byte != 0);
        writer.put_uint(floor_settings.base(3));
        writer.put_int(floor_settings.value);
        // A missing terrain word is written as 0, which keeps the array at twelve values.
        writer.put_uint(terrain_flags != nullptr ? *terrain_flags : 0u);
    }
    // 3.
    if (!floor_settings.modifiers.empty()) {
        writer.put_string("gacnd");
        auto columns = writer.begin_array();
        {
            // Stored by column, not by modifier: ids 7 and 9 with flags 1 and 4 become [[7, 9],
            // [1, 4]]. This inner block ends the id column before the flag column begins.
            auto ids = writer.begin_array();
            for (const floor_modifier_t& modifier : floor_settings.modifiers) {
                writer.put_int(modifier.id);
            }
        }
        // Declared after `columns`, so it is destroyed first and the inner array ends before the
        // outer one. Both loops walk the same list, so equal positions belong together.
        auto flags = writer.begin_array();
        for (const floor_modifier_t& modifier : floor_settings.modifiers) {
            writer.put_uint(modifier.flags);
        }
    }
    // 4-6.
    put_alert(writer, "alert", floor_settings.alert.get());
    put_alert(writer, "anacoustic", floor_settings.anacoustic.get());
    if (floor_settings.loss != nullptr) {
        put_one(writer, "loss", floor_settings.loss->turns);
    }
    // 7.
    if (pending_serials != nullptr) {
        writer.put_string("hi");
        auto queue = writer.begin_array();
        for (const std::int32_t serial : *pending_serials) {
            writer.put_int(serial);
        }
    }
    // 8, 9.
    put_radar(writer, floor.get());
    put_result(writer, game());
    // 10-13.
    put_id_set(writer, "lyki", lyki);
    put_id_set(writer, "lyriki", lyriki);
    if (floor_settings.darkness != nullptr) {
        writer.put_string("dkfh");
        auto pair = writer.begin_array();
        // The friendly side comes first; position is all that separates the two factors.
        writer.put_float(floor_settings.darkness->friendly_side);
        writer.put_float(floor_settings.darkness->hostile_side);
    }
    if (floor_settings.world_stop != nullptr) {
        put_one(writer, "stw", floor_settings.world_stop->turns);
    }
    // 14-19: the seed block as four little-endian words.
    writer.put_string("seeds");
    {
        const std::array<std::uint8_t, 16> block = save::seed_bytes(state().seeds);
        writer.put_binary(block.data(), block.data() + block.size());
    }
    // The keys "reloc" and "rlocate" are easily confused: this one holds the relocation generator,
    // the next the placement generator. Swapping them would exchange two random streams.
    put_state(writer, "reloc", state().relocation_generator);
    put_state(writer, "rlocate", state().placement_generator);
    put_state(writer, "ritem", state().item_generator);
    put_state(writer, "rtrap", state().trap_generator);
    put_state(writer, "rbomb", state().bomb_generator);
    // 20. The distributer keeps one stream: both states are its state.
    if (race_distributer != nullptr) {
        writer.put_string("renemy");
        auto states = writer.begin_array();
        writer.put_uint64(race_distributer->generator.state());
        writer.put_uint64(race_distributer->generator.state());
    }
    // 21.
    writer.put_string("racqs");
    {
        auto acquisitions = writer.begin_array();
        // No name or index accompanies a state, so the order of the members is part of the format.
        for (const auto& generator : state().acquisition_generators.members) {
            writer.put_uint64(generator.state());
        }
    }
    // 22.
    if (stratum_desc != nullptr) {
        writer.put_string("stratum");
        auto desc = writer.begin_object();
        stratum_desc->write(writer);
    }
    // 23.
    put_marker(writer, *this);
    // 24, 25.
    writer.put_string("units");
    {
        auto list = writer.begin_array();
        // The map's serial is not written here; a record holds just what the unit's own serialize
        // puts. Null entries leave no placeholder, so list positions need not match map positions.
        for (const auto& [serial, unit] : units) {
            if (unit == nullptr) {
                continue;
            }
            auto record = writer.begin_object();
            unit->serialize(writer);
        }
    }
    writer.put_string("lowers");
    {
        auto list = writer.begin_array();
        // Without a list the key still gets an empty array.
        if (lowers != nullptr) {
            for (const lower_list_t::entry_t& entry : lowers->entries()) {
                if (entry.object == nullptr) {
                    continue;
                }
                // Lives for one pass of the loop, so each object's record ends before the next
                // begins.
                auto record = writer.begin_object();
                entry.object->serialize(writer);
            }
        }
    }
    // No step above reports a failure, so the result is always true.
    return true;
}

}  // namespace tavrin::battle
