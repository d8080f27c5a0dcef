/*
 * Holds the one process-wide saved_state_t and the accessors over it. Plain accessors use a
 * section's get, while the for_change forms use get_for_change, so the section is serialised
 * again. The three heap records are made on demand and can be dropped whole. on_equipment_changed
 * invalidates what is derived from the state and then runs the hooks.
 */
#include "gamedata/state/saved_state.h"

#include "gamedata/unit_tables/condition_table.h"
#include "tlib/game_values.h"

namespace tavrin::data {

// The cast keeps the bit pattern, so negative keys are valid: -1 hashes as four FF bytes.
std::size_t stream_key_hash_t::operator()(std::int32_t key) const {
    return fnv1a_32(static_cast<std::uint32_t>(key));
}

// Unlike its siblings, ivalue works on a container handed in from outside, int_values_storage().
saved_state_t::saved_state_t() : ivalue(u"ivalue", int_values_codec, int_values_storage()) {}

saved_state_t& saved_state() {
    static saved_state_t* const state = [] {
        static saved_state_t owner;
        // The loader calls saved_state() again, so it must not run while this static is still
        // being initialised; installing it only stores it for later.
        set_int_values_loader([] { saved_state().ivalue.ensure_loaded(); });
        return &owner;
    }();
    return *state;
}

const real_vector_t& real_values() {
    return saved_state().fvalue.get();
}

const string_vector_t& string_values() {
    return saved_state().svalue.get();
}

const player_record_t& player_record() {
    return saved_state().pc.get();
}

const id_set_t& entered_players() {
    return saved_state().exist.get();
}

const shortcut_table_t& shortcuts() {
    return saved_state().shortcut.get();
}

const drop_random_state_t& drop_random_state() {
    return saved_state().rdrp.get();
}

drop_random_state_t& drop_random_state_for_change() {
    return saved_state().rdrp.get_for_change();
}

const latest_result_t& latest_result() {
    return saved_state().result.get();
}

latest_result_t& latest_result_for_change() {
    return saved_state().result.get_for_change();
}

void reset_latest_result() {
    saved_state().result.reset();
    on_equipment_changed();
}

status_state_t& status_state() {
    std::unique_ptr<status_state_t>& status = saved_state().status;
    if (status == nullptr) {
        status = std::make_unique<status_state_t>();
    }
    return *status;
}

dungeon_state_t& dungeon_state() {
    std::unique_ptr<dungeon_state_t>& dungeon = saved_state().dungeon;
    if (dungeon == nullptr) {
        // The record is published only after set_defaults has finished, so nobody finds one
        // without its defaults.
        auto made = std::make_unique<dungeon_state_t>();
        made->set_defaults();
        dungeon = std::move(made);
    }
    return *dungeon;
}

dungeon_state_t& dungeon_state_for_change() {
    dungeon_state_t& dungeon = dungeon_state();
    // The load comes before the stale mark; the other way round, the stored content would be lost.
    dungeon.ensure_loaded();
    dungeon.parts.blob_valid = 0;
    return dungeon;
}

dungeon2_state_t& dungeon2_state() {
    std::unique_ptr<dungeon2_state_t>& dungeon2 = saved_state().dungeon2;
    if (dungeon2 == nullptr) {
        dungeon2 = std::make_unique<dungeon2_state_t>();
    }
    return *dungeon2;
}

void drop_dungeon_records() {
    saved_state_t& state = saved_state();
    // The pointer is null before the record goes, so nothing reaches a
    // record half destroyed.
    std::unique_ptr<dungeon_state_t> dungeon = std::move(state.dungeon);
    dungeon.reset();
    std::unique_ptr<dungeon2_state_t> dungeon2 = std::move(state.dungeon2);
    dungeon2.reset();
}

void drop_status_record() {
    // The move empties the member first, and the record dies when this local goes out of scope.
    std::unique_ptr<status_state_t> status = std::move(saved_state().status);
}

void on_equipment_changed() {
    saved_state_t& state = saved_state();
    passive_caches_t& passives = state.passives;
    // Stepped unsigned: the counter wraps from the largest value to the
    // smallest instead of overflowing.
    passives.revision =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(passives.revision) + 1u);
    // For example, -1 steps to 0 and is then moved on to 1.
    if (passives.revision == 0) {
        passives.revision = 1;
    }
    passives.global.reset();
    passives.units.clear();
    if (status_state_t* status = state.status.get()) {
        // Marking a stored record stale without loading it would drop its
        // content; it is loaded first.
        status->ensure_loaded();
        // When the caches are already reset, the blob stays valid and the record need not be
        // serialised again.
        if (!status->caches_reset()) {
            status->reset_caches();
            status->parts.blob_valid = 0;
        }
    }
    // A hook may add hooks; those are told from the next change on.
    const std::vector<equipment_hook_t> hooks = state.equipment_hooks;
    for (const equipment_hook_t hook : hooks) {
        hook();
    }
}

void add_equipment_change_hook(equipment_hook_t hook) {
    // Dropping null here lets the notification call its hooks unchecked. A hook added twice is
    // kept twice and runs twice per change.
    if (hook != nullptr) {
        saved_state().equipment_hooks.push_back(hook);
    }
}

}  // namespace tavrin::data
