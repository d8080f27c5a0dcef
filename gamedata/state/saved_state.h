#pragma once

// The saved game state: the process-wide sections and heap records that a
// save file carries, in one owner, with the accessors the game code uses.
// Each section loads from its stored bytes on first use and serialises again
// only after a change (gamedata/sections/lazy_section.h).
//
// Sections by save key, in document order (those marked * are kept by the
// item, valet and build code that owns their content):
//   "ivalue" "fvalue" "svalue"  the script variables (gamedata/state/variables.h)
//   "pc" "exist"                the player record, the players that entered
//   "dvalet"*                   the valet records
//   "avalet" "cvalet" "vyriki" "ryriki"   valet id sets and maps
//   "rdrp"                      the drop random state
//   "items"* "strage"* "delivery"*        the item lists
//   "notimport"                 an id set no code reads, carried unchanged
//   "build"*                    the build records
//   "shortcut" "kill" "bexp"    shortcuts, defeated units, best experience
//   "status" "dungeon" "dung2"  heap records (null until used or loaded)
//   "result"                    the latest battle result
// Beside them: the battle blob, the battle's own document as the last load
// found it.
//
// User-interface thread only; nothing is locked.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/math/random.h"
#include "base/string.h"
#include "gamedata/sections/lazy_ids.h"
#include "gamedata/sections/lazy_section.h"
#include "gamedata/sections/player_sections.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/item_selection.h"
#include "gamedata/state/result_record.h"
#include "gamedata/unit_tables/passive_table.h"

namespace tavrin::data {

using int_vector_t = std::vector<std::int32_t>;
using real_vector_t = std::vector<double>;
using string_vector_t = std::vector<basic_string_t<char>>;

extern const section_codec_t<int_vector_t> int_values_codec;
extern const section_codec_t<real_vector_t> real_values_codec;
extern const section_codec_t<string_vector_t> string_values_codec;

// A per-key random stream of the battle's order emission.
struct random_stream_t {
    std::int32_t count = 0;
    Xorshift::xorshift_t<64> generator{0u, 0u};
};

// 32-bit FNV-1a over the key's four bytes, lowest first.
struct stream_key_hash_t {
    std::size_t operator()(std::int32_t key) const;
};

// A hook told about every equipment change.
using equipment_hook_t = void (*)();

// Where the drop random state takes its fresh 128-bit identifiers.
using random_id_source_t = RandomId128 (*)();

struct saved_state_t {
    saved_state_t();
    saved_state_t(const saved_state_t&) = delete;
    saved_state_t& operator=(const saved_state_t&) = delete;

    lazy_section_t<int_vector_t> ivalue;
    lazy_section_t<real_vector_t> fvalue{u"fvalue", real_values_codec};
    lazy_section_t<string_vector_t> svalue{u"svalue", string_values_codec};
    lazy_section_t<player_record_t> pc{u"pc", player_record_codec};
    lazy_set_t exist{u"exist"};
    lazy_section_t<valet_map_t> dvalet{u"dvalet", valet_map_codec};
    lazy_set_t avalet{u"avalet"};
    lazy_map_t cvalet{u"cvalet"};
    lazy_map_t vyriki{u"vyriki"};
    lazy_map_t ryriki{u"ryriki"};
    lazy_section_t<drop_random_state_t> rdrp{u"rdrp", drop_random_state_codec};
    item_list_section_t items{u"items", item_bag_codec};
    item_list_section_t strage{u"strage", item_storage_codec};
    item_list_section_t delivery{u"delivery", item_delivery_codec};
    lazy_set_t notimport{u"notimport"};
    lazy_section_t<build_map_t> build{u"build", build_map_codec};
    lazy_section_t<shortcut_table_t> shortcut{u"shortcut", shortcut_table_codec};
    lazy_set_t kill{u"kill"};
    lazy_map_t bexp{u"bexp"};
    std::unique_ptr<status_state_t> status;
    std::unique_ptr<dungeon_state_t> dungeon;
    std::unique_ptr<dungeon2_state_t> dungeon2;
    lazy_section_t<latest_result_t> result{u"result", latest_result_codec};
    blob_t battle_blob;

    // Random states derived from the seed variables; not saved.
    bool seed_pair_cached = false;
    std::uint32_t seed_pair[2] = {0, 0};
    std::unordered_map<std::int32_t, random_stream_t, stream_key_hash_t> random_streams;
    std::unordered_map<std::uint64_t, std::uint64_t> unit_random_states;
    // The battle rules' shared 64-bit generator (variables.h
    // shared_xorshift); made on first use.
    std::optional<Xorshift::xorshift_t<64>> shared_xorshift;
    // The own xorshift128 state of the expedition seeds, seeded on first use.
    bool expedition_seeded = false;
    RandomState128 expedition_state{};

    std::vector<equipment_hook_t> equipment_hooks;

    // MakeRandomId128; tests put a fixed source in its place.
    random_id_source_t random_id_source = MakeRandomId128;

    // The passive tables derived from this state (gamedata/items/passives.h).
    passive_caches_t passives;

    // The item the script operations work on; not saved, cleared by the
    // reset of all game data.
    item_selection_t item_selection;

    // The storage settings the script gave, asked again after a reset of all
    // game data.
    storage_settings_t storage_settings;
    bool storage_settings_query = true;
};

// The process-wide saved state. Its first use installs the loader of the
// integer variables (tlib/game_values.h).
saved_state_t& saved_state();

// The accessors: the live container after the first-use load.
const real_vector_t& real_values();
const string_vector_t& string_values();
const player_record_t& player_record();
const id_set_t& entered_players();
const shortcut_table_t& shortcuts();
const drop_random_state_t& drop_random_state();
const latest_result_t& latest_result();
// The same, marking the blob stale.
drop_random_state_t& drop_random_state_for_change();
latest_result_t& latest_result_for_change();

// Latest result {-1, 0, 0, false}, dirty; then the equipment-change
// notification.
void reset_latest_result();

// The heap records, created with their defaults when absent (not loaded:
// callers call ensure_loaded). The get-for-change form of the dungeon record
// loads it and marks its blob stale.
status_state_t& status_state();
dungeon_state_t& dungeon_state();
dungeon_state_t& dungeon_state_for_change();
dungeon2_state_t& dungeon2_state();

// Destroys the dungeon record and then the second dungeon record (with its
// reservations); each is made again on its next use.
void drop_dungeon_records();
// Destroys the status record.
void drop_status_record();

// The equipment-change notification: steps the passive data revision
// (skipping 0) and drops the passive tables; when a status record exists,
// loads it and, when its three caches are not all "not computed", resets them
// and marks its blob stale (a stored record is loaded first, so its content
// survives); then tells every hook in the order they were added.
void on_equipment_changed();
void add_equipment_change_hook(equipment_hook_t hook);

}  // namespace tavrin::data
