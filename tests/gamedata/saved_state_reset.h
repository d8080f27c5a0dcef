#pragma once

// Puts the process-wide saved game state back to a fresh start for a test:
// every section dirty with its reset value, no heap records, no random
// streams, no hooks, no battle, fresh random identifiers, no script engine.

#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"

namespace gamedata_test {

inline void ResetSavedState() {
    using namespace tavrin::data;
    saved_state_t& s = saved_state();
    s.ivalue.reset();
    s.fvalue.reset();
    s.svalue.reset();
    s.pc.reset();
    s.exist.reset();
    s.dvalet.reset();
    s.avalet.reset();
    s.cvalet.reset();
    s.vyriki.reset();
    s.ryriki.reset();
    s.rdrp.reset();
    s.storage_settings = {};
    s.storage_settings_query = true;
    s.items.reset();
    s.strage.reset();
    s.delivery.reset();
    s.notimport.reset();
    s.build.reset();
    s.shortcut.reset();
    s.kill.reset();
    s.bexp.reset();
    s.result.reset();
    drop_dungeon_records();
    drop_status_record();
    forget_random_streams();
    s.unit_random_states.clear();
    s.battle_blob.clear();
    s.equipment_hooks.clear();
    s.passives = {};
    s.item_selection = {};
    s.random_id_source = MakeRandomId128;
}

}  // namespace gamedata_test
