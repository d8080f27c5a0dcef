/*
 * Puts the saved state back to its starting values and drops the tables and caches built from data
 * files. Steps owned by other folders sit as hooks in process_data: set_reset_hook fills a slot,
 * and absent_steps_t runs it or notes its name for one log line. reset_all moves the generation,
 * runs reset_sections partway through, and only then invalidates the tables and resets the
 * configuration. reset_sections can also run alone and then leaves those tables and the generation
 * as they are.
 */
#include "gamedata/saves/reset.h"

#include <array>
#include <string>
#include <utility>

#include "base/log.h"
#include "gamedata/common/script_numbers.h"
#include "gamedata/items/item_script.h"
#include "gamedata/party/buildup.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floors.h"
#include "gamedata/tables/params.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "gamedata/tables/voice_lines.h"
#include "tlib/floor_lookups.h"
#include "tlib/info_tables.h"

namespace tavrin::data {
namespace {

using hook_slot_t = process_data_t::reset_hook_slot_t;

// The enumerator is the index and is not checked here, so the caller must pass one below
// reset_hook_count.
hook_slot_t& slot_of(reset_hook_t which) {
    return process_data().reset_hooks[static_cast<std::size_t>(which)];
}

// The absent steps of one reset, named together in one log line; each
// absent step is named once per run.
class absent_steps_t {
public:
    explicit absent_steps_t(const char16_t* reset) : reset_(reset) {}
    // A copy's destructor would write the same log line again.
    absent_steps_t(const absent_steps_t&) = delete;
    absent_steps_t& operator=(const absent_steps_t&) = delete;
    ~absent_steps_t() {
        if (!names_.empty())
            LogPrintfW(u"%s: no step installed for %s", reset_, names_);
    }

    void run(reset_hook_t which) {
        hook_slot_t& slot = slot_of(which);
        if (slot.step) {
            slot.step();
            return;
        }
        if (slot.absent_logged)
            return;
        // The flag sits in the process-wide slot, not in this object, so later resets stay silent
        // about the hook. Installing and then removing a step does not clear it.
        slot.absent_logged = true;
        if (!names_.empty())
            names_ += u", ";
        names_ += reset_hook_name(which);
    }

private:
    const char16_t* reset_;
    std::u16string names_;
};

}  // namespace

void set_reset_hook(reset_hook_t which, reset_step_t step) {
    // Values outside the slots are ignored; a negative one turns into a huge index and fails the
    // same test.
    if (static_cast<std::size_t>(which) < reset_hook_count) {
        slot_of(which).step = std::move(step);
    }
}

const char16_t* reset_hook_name(reset_hook_t which) {
    switch (which) {
        case reset_hook_t::mode_processes:
            return u"mode_processes";
        case reset_hook_t::hide_operation_guide:
            return u"hide_operation_guide";
        case reset_hook_t::operation_guide_queue:
            return u"operation_guide_queue";
        case reset_hook_t::item_selection:
            return u"item_selection";
        case reset_hook_t::deviltry_cache:
            return u"deviltry_cache";
        case reset_hook_t::current_fieldinf:
            return u"current_fieldinf";
        case reset_hook_t::range_table:
            return u"range_table";
        case reset_hook_t::act_lookup_map:
            return u"act_lookup_map";
        case reset_hook_t::motion_table:
            return u"motion_table";
    }
    return u"(unknown)";
}

void reset_sections() {
    saved_state_t& state = saved_state();
    state.ivalue.reset();
    state.fvalue.reset();
    state.svalue.reset();
    state.unit_random_states.clear();
    state.items.reset();
    state.strage.reset();
    state.delivery.reset();
    state.notimport.reset();
    state.build.reset();
    // The temporary dies at the end of this statement, so its log line comes here and names
    // reset_sections even when reset_all is the caller.
    absent_steps_t(u"reset_sections").run(reset_hook_t::item_selection);
    state.shortcut.reset();
    state.bexp.reset();
    state.kill.reset();
    state.dvalet.reset();
    state.avalet.reset();
    state.cvalet.reset();
    state.vyriki.reset();
    state.ryriki.reset();
    state.exist.reset();
    state.pc.reset();
    // The data revision stays: the battle's stat caches compare it.
    state.passives.global.reset();
    state.passives.units.clear();
    state.rdrp.reset();
    // Set after the sections are emptied, since the reset of ivalue would wipe them.
    // spirit_init_value also runs against the cleared state.
    set_int_value(reward_items_var, 1);
    set_int_value(battle_view_var, 2);
    set_int_value(max_mp_var, spirit_init_value());
}

// Compare for inequality, not order, because the counter wraps.
std::uint32_t reset_generation() {
    return process_data().reset_generation;
}

void reset_all() {
    // Moved before the first hook, so a cache that compares generations during the reset already
    // sees that its rows are stale.
    ++process_data().reset_generation;
    saved_state_t& state = saved_state();
    // Lives to the end of the function, gathering the absent hooks of all its stages into one line
    // written after the last step.
    absent_steps_t steps(u"reset_all");
    steps.run(reset_hook_t::mode_processes);

    steps.run(reset_hook_t::hide_operation_guide);
    state.battle_blob.clear();
    steps.run(reset_hook_t::operation_guide_queue);

    state.result.reset();
    on_equipment_changed();
    drop_dungeon_records();
    drop_status_record();
    forget_random_streams();
    reset_sections();

    info::game_tables_t& tables = info::tables();
    info::unit_table.invalidate();
    tables.grow.invalidate();
    tables.level.invalidate();
    info::skill_table.invalidate();
    tables.master.invalidate();
    tables.shop.invalidate();
    tables.exchange.invalidate();
    tables.floor.invalidate();
    tables.passive.invalidate();
    tables.condition.invalidate();
    tables.difficulty.invalidate();
    // The cached record is dropped together with its table, as is done for the default field
    // record below.
    info::reset_current_difficultyinf();
    tables.capture.invalidate();
    tables.deviltry.invalidate();
    tables.remover.invalidate();
    // A drop table missing from this list would not be invalidated by a reset.
    for (info::dropped_table_t* dropped :
         {&tables.dropped, &tables.dropped_kaeraz1, &tables.dropped_kaeraz2,
          &tables.dropped_kodoku1, &tables.dropped_veryeasy, &tables.dropped_easy,
          &tables.dropped_normal, &tables.dropped_hard, &tables.dropped_nightmare}) {
        dropped->invalidate();
    }

    steps.run(reset_hook_t::deviltry_cache);
    tables.expansion.invalidate();
    info::reset_para();
    requery_storage_settings();
    reset_dungeon_mode();
    // The sound layer's cache reset (installed by the sound layer) takes its
    // cache lock; "btVoice" is marked for loading.
    sound::reset();

    bttext::reset();
    tables.image.invalidate();
    tables.charcode.invalidate();
    tables.room.invalidate();
    steps.run(reset_hook_t::current_fieldinf);
    stratum::field_table.invalidate();
    stratum::forget_default_fieldinf();
    tables.singly.invalidate();
    tables.effect.invalidate();
    tables.actor.invalidate();

    steps.run(reset_hook_t::range_table);
    steps.run(reset_hook_t::act_lookup_map);
    steps.run(reset_hook_t::motion_table);
    // Placed after the last hook, so configuration cells loaded by an earlier step do not outlast
    // the reset.
    config::reset();
    reset_buildup_cost_table();
}

}  // namespace tavrin::data
