/*
 * Keeps the valets' records and what hangs on them: the active set, battle HP, best experience and
 * growth stored by race. Reads go through peek_valet and changes through find_valet, which marks
 * the section changed; the level and experience setters then bank the experience reached.
 * get_or_add_valet makes a record from unit data and uses up growth stored for the race, and
 * capture_valet adds the spoofer normalisation. best_exp_scope_t lifts a valet to its best
 * experience and brings it back when it ends.
 */
#include "gamedata/party/valets.h"

#include <algorithm>
#include <cfloat>
#include <limits>

#include "gamedata/common/battle_port.h"
#include "gamedata/party/youriki.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"

namespace tavrin::data {
namespace {

// The threshold value that stands for a level that cannot be reached; it is tested for before a
// difference is formed.
constexpr std::int32_t unreachable = 0x7FFFFFFF;

// Sets or erases an entry of an id map: the value 0 erases.
void store_or_erase(id_map_t& map, std::int32_t id, std::int32_t value) {
    // A missing entry already reads as 0, as in valet_best_exp, so a 0 needs no entry; erasing
    // also removes an older value.
    if (value == 0) {
        map.erase(id);
    } else {
        map[id] = value;
    }
}

// Apply the build record of the unit's race to a valet made just now.
void apply_build_record(valet_record_t& valet) {
    const std::int32_t race = info::find_raceno(valet.unit_id);
    if (race == 0) {
        return;
    }
    const auto found = build_records().find(race);
    if (found == build_records().end()) {
        return;
    }
    // Copied, because the erase below ends the life of the stored record. Growth is thus used
    // once: a second valet of the same race finds none unless it is stored anew.
    const build_record_t build = found->second;
    build_records_for_change().erase(race);
    // The build record counts its kinds from 0 and the valet from 1, hence the shift by one.
    for (std::int32_t kind = 1; kind <= 3; ++kind) {
        // Each kind's room sees the kinds already set.
        std::int32_t amount = std::max(build.youkon[kind - 1], 0);
        amount = std::min(amount, valet_youkon_limit(valet, kind));
        valet.youkon[kind] = amount;
    }
    saved_state_t& state = saved_state();
    store_or_erase(state.vyriki.get_for_change(), valet.unit_id, build.youriki);
    store_or_erase(state.ryriki.get_for_change(), valet.unit_id, build.youriki_rank);
    store_or_erase(state.bexp.get_for_change(), valet.unit_id, build.best_exp);
}

// bexp[id] := max(bexp[id], exp), an absent entry taking exp.
void raise_best_exp(std::int32_t id, std::int32_t exp) {
    id_map_t& bexp = saved_state().bexp.get_for_change();
    // try_emplace tells an absent entry from a stored one: 300 against a stored 500 leaves 500,
    // while an absent entry becomes 300.
    const auto [entry, inserted] = bexp.try_emplace(id, exp);
    if (!inserted) {
        entry->second = std::max(entry->second, exp);
    }
}

}  // namespace

const valet_map_t& valets() {
    return saved_state().dvalet.get();
}

valet_map_t& valets_for_change() {
    return saved_state().dvalet.get_for_change();
}

const build_map_t& build_records() {
    return saved_state().build.get();
}

build_map_t& build_records_for_change() {
    return saved_state().build.get_for_change();
}

const valet_record_t* peek_valet(std::int32_t id) {
    if (id == 0) {
        return nullptr;
    }
    const valet_map_t& map = valets();
    const auto found = map.find(id);
    return found != map.end() ? &found->second : nullptr;
}

valet_record_t* find_valet(std::int32_t id) {
    if (id == 0) {
        return nullptr;
    }
    valet_map_t& map = valets_for_change();
    const auto found = map.find(id);
    return found != map.end() ? &found->second : nullptr;
}

bool is_valet(std::int32_t id) {
    return peek_valet(id) != nullptr;
}

std::int32_t valet_level(std::int32_t id) {
    const valet_record_t* valet = peek_valet(id);
    return valet != nullptr ? valet->level.level : 0;
}

std::int32_t valet_exp(std::int32_t id) {
    const valet_record_t* valet = peek_valet(id);
    return valet != nullptr ? valet->level.experience : 0;
}

std::size_t valet_count() {
    return valets().size();
}

std::vector<std::int32_t> valet_list(std::int32_t id) {
    // Normalising can add valets, so it comes before the ids are read.
    normalize_valets();
    std::vector<std::int32_t> ids;
    if (id != 0) {
        if (is_valet(id)) {
            ids.push_back(id);
        }
        return ids;
    }
    for (const auto& [key, valet] : valets()) {
        ids.push_back(key);
    }
    return ids;
}

std::int32_t valet_min_level(std::int32_t id) {
    const info::unitinf_t* unit = id != 0 ? info::find_unitinf(id) : nullptr;
    return unit != nullptr ? unit->valet_min_level() : 0;
}

std::int32_t valet_max_level() {
    valet_caches_t& caches = process_data().valet_caches;
    if (!caches.max_level_read) {
        // The flag rather than the value marks the cap as read, so a configured 0 is kept too.
        caches.max_level = config::get_int(7, config::get_int(8, 99));
        caches.max_level_read = true;
    }
    return caches.max_level;
}

std::int32_t valet_remaining_exp(std::int32_t id) {
    const valet_record_t* valet = peek_valet(id);
    if (valet == nullptr) {
        return 0;
    }
    const std::int32_t level = valet->level.level;
    if (level >= valet_max_level()) {
        return 0;
    }
    // The test keeps level + 1 from overflowing.
    const std::int32_t next = level < unreachable ? info::exp_for_level(level + 1) : unreachable;
    if (next == unreachable) {
        return 0;
    }
    // With a next threshold of 1500, an experience of 1200 leaves 300 and one of 1600 leaves 0.
    const std::int64_t remaining = static_cast<std::int64_t>(next) - valet->level.experience;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(remaining, 0, unreachable));
}

std::int32_t valet_level_span(std::int32_t id) {
    const valet_record_t* valet = peek_valet(id);
    const std::int32_t level =
        valet != nullptr ? std::clamp(valet->level.level, 1, unreachable - 1) : 1;
    const std::int32_t low = info::exp_for_level(level);
    const std::int32_t high = info::exp_for_level(level + 1);
    if (low == unreachable || high == unreachable) {
        return 0;
    }
    const std::int64_t span = static_cast<std::int64_t>(high) - low;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(span, 0, unreachable));
}

std::int32_t valet_best_exp(std::int32_t id) {
    if (id == 0) {
        return 0;
    }
    const id_map_t& bexp = saved_state().bexp.get();
    const auto found = bexp.find(id);
    return found != bexp.end() ? found->second : 0;
}

double valet_hp(std::int32_t id) {
    if (id == 0) {
        return 0.0;
    }
    status_state_t& status = status_state();
    status.ensure_loaded();
    const auto found = status.valets.find(id);
    if (found == status.valets.end()) {
        // Without a battle state the valet counts as unhurt, so valet_alive is true for it.
        return DBL_MAX;
    }
    found->second.ensure_loaded();
    return found->second.hp;
}

bool set_valet_hp(std::int32_t id, double hp) {
    if (id == 0) {
        return false;
    }
    status_state_t& status = status_state();
    status.ensure_loaded();
    // Makes an entry when there is none, without asking whether the id is a valet.
    valet_state_t& valet = status.valets[id];
    valet.ensure_loaded();
    valet.hp = hp;
    // Both the valet's state and the status record that holds it are marked; with only the inner
    // mark, the outer blob would still pass as current.
    valet.parts.blob_valid = 0;
    status.parts.blob_valid = 0;
    return true;
}

bool valet_alive(std::int32_t id) {
    return valet_hp(id) >= 1.0;
}

valet_made_t get_or_add_valet(std::int32_t id, std::int32_t level) {
    if (id == 0) {
        return {};
    }
    valet_map_t& map = valets_for_change();
    if (const auto found = map.find(id); found != map.end()) {
        return {&found->second, false};
    }
    const info::unitinf_t* unit = info::find_unitinf(id);
    if (unit == nullptr) {
        return {};
    }
    valet_record_t& valet = map[unit->id()];
    valet = make_valet_record(unit->id());
    // The growth goes in before the levels are set, so that the best experience it stores is seen
    // by the comparison further down.
    apply_build_record(valet);
    const std::int32_t cap = valet_max_level();
    const std::int32_t base = unit->valet_min_level();
    valet.level.set_level(base, cap, false);
    // With base level 30 and a cap above it, a wanted 20 ends at 20 with level 30's experience
    // banked, and a wanted 50 stays at 30.
    const std::int32_t wanted = std::max(level, 1);
    if (wanted < base) {
        // A valet made below its base level keeps the base level's
        // experience as its best experience.
        const std::int32_t base_exp = valet.level.experience;
        valet.level.set_level(wanted, cap, true);
        // Testing first leaves the best experience section unmarked when the stored value is
        // already high enough.
        if (valet_best_exp(valet.unit_id) < base_exp) {
            raise_best_exp(valet.unit_id, base_exp);
        }
    }
    return {&valet, true};
}

valet_made_t capture_valet(std::int32_t id, std::int32_t level) {
    const valet_made_t made = get_or_add_valet(id, level);
    // This also runs for a valet that was there before. Normalising can change a spoofer's record,
    // so the caller may see other values than those just set.
    if (made.record != nullptr) {
        saved_state().cvalet.get_for_change().erase(id);
        normalize_valets();
    }
    return made;
}

bool erase_valet(std::int32_t id) {
    if (id == 0) {
        return false;
    }
    saved_state().avalet.get_for_change().erase(id);
    status_state_t& status = status_state();
    // Loaded before it is marked changed, so that its stored content stays.
    status.ensure_loaded();
    status.parts.blob_valid = 0;
    status.valets.erase(id);
    valets_for_change().erase(id);
    return true;
}

void set_valet_active(std::int32_t id, bool active) {
    if (id == 0) {
        return;
    }
    id_set_t& set = saved_state().avalet.get_for_change();
    if (active) {
        set.insert(id);
    } else {
        set.erase(id);
    }
}

bool set_valet_active_by_script(battle_port_t& battle, std::int32_t id, bool active) {
    if (battle.battle_running() || id == 0) {
        return false;
    }
    // A leftover id of a valet that has gone is dropped here, whatever `active` asks for.
    if (!is_valet(id)) {
        saved_state().avalet.get_for_change().erase(id);
        return false;
    }
    set_valet_active(id, active);
    return true;
}

bool is_valet_active(std::int32_t id) {
    return saved_state().avalet.get().contains(id);
}

std::size_t active_valet_count() {
    return saved_state().avalet.get().size();
}

void reset_active_valets() {
    saved_state().avalet.reset();
}

void record_valet_best_exp(std::int32_t id) {
    if (const valet_record_t* valet = peek_valet(id)) {
        record_best_exp_of_record(*valet);
    }
}

void record_best_exp_of_record(const valet_record_t& valet) {
    // Experience 0 is skipped so that no entry is made for it.
    if (valet.unit_id != 0 && valet.level.experience != 0) {
        raise_best_exp(valet.unit_id, valet.level.experience);
    }
}

std::int32_t set_valet_level(std::int32_t id, std::int32_t level) {
    valet_record_t* valet = find_valet(id);
    if (valet == nullptr) {
        return 0;
    }
    // Banking follows the change, so a rise is kept as best experience, while a fall leaves an
    // earlier, higher best in place.
    const std::int32_t kind = valet->level.set_level(level, valet_max_level(), false).kind;
    record_valet_best_exp(id);
    return kind;
}

std::int32_t set_valet_exp(std::int32_t id, std::int32_t exp) {
    valet_record_t* valet = find_valet(id);
    if (valet == nullptr) {
        return 0;
    }
    const std::int32_t kind = valet->level.set_exp(exp, valet_max_level()).kind;
    record_valet_best_exp(id);
    return kind;
}

std::int32_t add_valet_exp(std::int32_t id, std::int32_t delta) {
    valet_record_t* valet = find_valet(id);
    if (valet == nullptr) {
        return 0;
    }
    const std::int32_t kind = valet->level.add_exp(delta, valet_max_level()).kind;
    record_valet_best_exp(id);
    return kind;
}

best_exp_scope_t::best_exp_scope_t(std::int32_t id, bool record_best)
    : id_(id), record_best_(record_best) {
    // The present experience is stored before the lift, since set_exp replaces it. The limit 32767
    // stands in place of the configured valet level cap, so that cap does not bound the lift.
    if (valet_record_t* valet = find_valet(id)) {
        saved_exp_ = valet->level.experience;
        valet->level.set_exp(valet_best_exp(id), 32767);
    }
}

best_exp_scope_t::~best_exp_scope_t() {
    // Looked up again by id, because the valet may have been erased during the scope; then there
    // is nothing to bank or restore.
    valet_record_t* valet = find_valet(id_);
    if (valet == nullptr) {
        return;
    }
    // Banked before the restore, which would lose it. With experience 1000 and best 5000, work
    // that reaches 6000 leaves best 6000 and experience 1000 again.
    if (record_best_) {
        raise_best_exp(id_, valet->level.experience);
    }
    valet->level.set_exp(saved_exp_, 32767);
}

bool is_spoofer_unit(std::int32_t id) {
    const info::unitinf_t* unit = id != 0 ? info::find_unitinf(id) : nullptr;
    return unit != nullptr && unit->is_spoofer();
}

std::vector<std::int32_t> spoofer_valets() {
    std::vector<std::int32_t> ids;
    // The ids are copied out, so callers can add valets afterwards without disturbing the list
    // they hold.
    for (const auto& [id, valet] : valets()) {
        if (is_spoofer_unit(id)) {
            ids.push_back(id);
        }
    }
    return ids;
}

}  // namespace tavrin::data
