// The unit base: construction, destruction, the base bodies of the unit
// operations and the small queries the act code and the AI use.

#include "battle/rules/unit/unit.h"

#include <algorithm>

#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/init_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::unit {

namespace {

// Voice events answered whatever the HP.
constexpr std::int32_t voice_event_down_a = 16;
constexpr std::int32_t voice_event_down_b = 17;
// The event a unit that is alive always voices.
constexpr std::int32_t voice_event_always = 22;
// The passive group that silences a unit.
constexpr std::int32_t silence_group = 0x24000005;

// Runs in the constructor's initialiser list, before any body could check the record, so null is
// handled here and gives size 0.
std::int32_t record_size(const info::unitinf_t* record) {
    return record != nullptr ? record->footprint() : 0;
}

}  // namespace

unit_t::unit_t(const init_record_t& record)
    : object_t(record.system, record.serial, record.actor_attachment, record.record),
      has_area_t(record_size(record.record), record.x, record.y),
      has_dir_t(record.dir),
      has_seeds_t(record.seed),
      side(record.side),
      log(record.log),
      ai(record.ai),
      pc(record.pc),
      hug(record.hug),
      general(record.general) {}

// Left to the language, members would go in reverse declaration order, which would release
// skill_cache before skill_cache_nested, hugged_by before hug and ai before log.
unit_t::~unit_t() {
    // The order of the releases is part of the contract (unit.h).
    pseudo_skill.reset();
    lock_token.reset();
    common_set.reset();
    basic_attack_record.reset();
    skill_cache_nested.table.reset();
    skill_cache.table.reset();
    warps.clear();
    hug.reset();
    hugged_by.reset();
    pc.reset();
    log.reset();
    ai.reset();
}

cell_rect_t unit_t::area() const {
    return footprint;
}

bool unit_t::can_voice(std::int32_t event) const {
    if (event != voice_event_down_a && event != voice_event_down_b) {
        if (raw_hp() < 1.0) {
            return false;
        }
        // Comes after the HP test, so event 22 fails at raw HP 0.5 but from 1.0 on passes even
        // while the silencing group is held.
        if (event == voice_event_always) {
            return true;
        }
    }
    return !has_group(silence_group);
}

void unit_t::scramble(battle_globals_t&, std::uint32_t) {}

std::int32_t unit_t::record_code() const {
    return record != nullptr ? record->i32_at(4) : 0;
}

std::int32_t unit_t::shown_code() const {
    return record_code();
}

double unit_t::clamp_to_hp(double value) const {
    const double raw = raw_hp();
    return raw >= 1.0 ? std::min(value, raw) : 0.0;
}

double unit_t::hp() const {
    const double raw = raw_hp();
    // Raw HP may stand above the maximum: raw 120 with max_hp 100 gives 100, and raw 0.9 gives 0.
    return raw >= 1.0 ? std::min(raw, max_hp()) : 0.0;
}

double unit_t::effective_max_hp() const {
    return max_hp();
}

bool unit_t::is_pinch() const {
    if (raw_hp() < 1.0) {
        return true;
    }
    // The floor of 1 keeps the division below defined. With max_hp 100, raw HP 15 gives 0.15, a
    // pinch at the default ratio 0.2, while raw HP 150 is cut to 100 and gives 1.
    const double m = std::max(1.0, max_hp());
    return clamp_to_hp(m) / m <= pinch_ratio();
}

bool unit_t::has_fixed_skill() const {
    return false;
}

std::vector<std::int32_t> unit_t::logic_list() const {
    return {};
}

bool unit_t::set_record(const info::unitinf_t* new_record, std::int32_t, bool special,
                        std::int32_t) {
    // Compared before the fields are overwritten. Records compare by address, so another record
    // with equal contents still counts as a change.
    const bool changed = new_record != record || special != special_state;
    record = new_record;
    special_state = special;
    if (changed) {
        clear_caches();
    }
    return changed;
}

bool unit_t::is_record_flagged() const {
    return record != nullptr && record->is_special_class();
}

bool unit_t::trait_b() const {
    return false;
}

bool unit_t::is_record_flagged_alt() const {
    // Goes through the virtual call, so a class that overrides is_record_flagged changes this
    // answer too.
    return is_record_flagged();
}

bool unit_t::trait_d() const {
    return is_record_flagged() && origin_record != nullptr &&
           (origin_record->flags_b() & 0x40) == 0;
}

bool unit_t::is_in_special_state() const {
    return false;
}

bool unit_t::in_group_24000019(const unit_t*) const {
    return false;
}

// basic_attack_record is the sole owner of its object, so no reference into it may be kept across
// this call. pseudo_skill is not dropped.
void unit_t::clear_caches() {
    skill_cache_nested.table.reset();
    skill_cache.table.reset();
    basic_attack_record.reset();
    common_set.reset();
}

std::int32_t unit_t::learn_level() const {
    return best_level();
}

std::int32_t unit_t::learn_rank() const {
    return 0;
}

std::int32_t unit_t::record_id() const {
    return record != nullptr ? record->id() : 0;
}

bool unit_t::is_free_for_command() const {
    // The token counts as expired both before one is made and once its last holder lets go, so
    // unlocking needs no call on the unit.
    return (special_state || is_in_special_state()) && lock_token.expired();
}

bool unit_t::has_group(std::int32_t group) const {
    const data::condition_table_t* groups = passive_groups();
    if (groups == nullptr) {
        return false;
    }
    return std::any_of(groups->begin(), groups->end(),
                       [group](const data::condition_entry_t& entry) { return entry.id == group; });
}

std::shared_ptr<unit_t> unit_t::shared_unit() {
    // Locking the weak pointer yields null where shared_from_this would throw; that includes calls
    // made during construction or destruction.
    return std::static_pointer_cast<unit_t>(weak_from_this().lock());
}

}  // namespace tavrin::battle::unit
