#pragma once

// The valets: the records of the companions that joined the party
// ("dvalet"), the active ones ("avalet"), the capture attempts on units not
// yet valets ("cvalet"), the best experience of each valet ("bexp"; key 0
// is the player's bank) and the growth stored per race ("build").
//
// Unless said otherwise, the id 0 and an id that is not a valet give 0,
// false, null or nothing and change nothing. Level rules are those of
// level_exp_t with the valet level cap.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamedata/sections/lazy_ids.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/valet_sections.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::data {

class battle_port_t;

// The sections; the get-for-change forms mark the blobs stale.
const valet_map_t& valets();
valet_map_t& valets_for_change();
const build_map_t& build_records();
build_map_t& build_records_for_change();

// The valet record for reading.
const valet_record_t* peek_valet(std::int32_t id);
// The valet record for changing; marks the "dvalet" blob stale even when the
// id is not a valet (not for the id 0).
valet_record_t* find_valet(std::int32_t id);
bool is_valet(std::int32_t id);
std::int32_t valet_level(std::int32_t id);
std::int32_t valet_exp(std::int32_t id);
std::size_t valet_count();
// After normalize_valets: every valet id in ascending order, or only `id`
// when it is given (not 0) and is a valet (empty when it is not).
std::vector<std::int32_t> valet_list(std::int32_t id = 0);
// The unit record's base level when its kind is 1, else 0 (0 for an
// unknown unit).
std::int32_t valet_min_level(std::int32_t id);
// The valet level cap: configuration cell 7, else cell 8, else 99; read on
// first use and kept for the rest of the run.
std::int32_t valet_max_level();
// T(level + 1) - experience, at least 0; 0 at or above the valet level cap
// or when the next level is unreachable.
std::int32_t valet_remaining_exp(std::int32_t id);
// T(L + 1) - T(L), at least 0, for the valet's level L (1 when the id is
// not a valet; clamped to 1..2147483646); 0 when either threshold is
// beyond the level table or unreachable.
std::int32_t valet_level_span(std::int32_t id);
// The "bexp" value, 0 when absent.
std::int32_t valet_best_exp(std::int32_t id);

// The HP of the valet's battle state: 0 for the id 0, the largest finite
// double without a battle state. Makes the status record when none exists.
double valet_hp(std::int32_t id);
// Stores the HP into the battle state (made and loaded when needed) and
// marks the status record changed; false only for the id 0.
bool set_valet_hp(std::int32_t id, double hp);
// valet_hp is at least 1.
bool valet_alive(std::int32_t id);

struct valet_made_t {
    valet_record_t* record = nullptr;
    bool created = false;
};
// The valet of `id`, made from its unit record when it is not one yet: the
// race's build record applied, the unit's base level set, then lowered to
// `level` (at least 1) when that is below the base level, the base level's
// experience banked as best experience. Marks the "dvalet" blob stale (not
// for the id 0). {null, false} for the id 0 and without a unit record.
valet_made_t get_or_add_valet(std::int32_t id, std::int32_t level);
// get_or_add_valet; when it yields a record, the id's capture count goes and
// the spoofers are normalised.
valet_made_t capture_valet(std::int32_t id, std::int32_t level);
// Removes the valet from the active set, its battle state from the status
// record and its record from the valet map; "bexp", "vyriki", "ryriki" and
// "cvalet" keep their entries. False only for the id 0.
bool erase_valet(std::int32_t id);

// Inserts the id into or erases it from the active set; nothing for 0.
void set_valet_active(std::int32_t id, bool active);
// The script's form: refused (false, nothing changes) while a battle runs
// and for the id 0; a non-valet is erased from the set and reports false; a
// valet is inserted or erased and reports true.
bool set_valet_active_by_script(battle_port_t& battle, std::int32_t id, bool active);
bool is_valet_active(std::int32_t id);
// How many companions are in the party (the ids of the active set).
std::size_t active_valet_count();
// Empties the active set; an older blob is never read.
void reset_active_valets();

// bexp[id] := max(bexp[id], the valet's experience) when that is not 0.
void record_valet_best_exp(std::int32_t id);
void record_best_exp_of_record(const valet_record_t& valet);

// set_level (level, valet cap, false) / set_exp (exp, valet cap) / add_exp
// (delta, valet cap) on the valet, then record_valet_best_exp; the result's
// kind (0 for a non-valet, whose lookup still marks "dvalet" stale).
std::int32_t set_valet_level(std::int32_t id, std::int32_t level);
std::int32_t set_valet_exp(std::int32_t id, std::int32_t exp);
std::int32_t add_valet_exp(std::int32_t id, std::int32_t delta);

// A scoped lift of one valet to its best experience: set_exp (bexp, 32767)
// at the beginning; at the end, while the id is still a valet, the best
// experience keeps the experience then held (with `record_best`) and
// set_exp (the experience at the beginning, 32767) brings the valet back.
class best_exp_scope_t {
public:
    explicit best_exp_scope_t(std::int32_t id, bool record_best = true);
    ~best_exp_scope_t();
    best_exp_scope_t(const best_exp_scope_t&) = delete;
    best_exp_scope_t& operator=(const best_exp_scope_t&) = delete;

private:
    std::int32_t id_;
    std::int32_t saved_exp_ = 0;
    bool record_best_;
};

// Whether the unit record carries the spoofer flag; false without one.
bool is_spoofer_unit(std::int32_t id);
// The valets whose unit record carries the spoofer flag, ascending.
std::vector<std::int32_t> spoofer_valets();
// Gives every valet of a spoofer family the largest level part, best
// experience, youkon and youriki among them; a lone spoofer valet first
// brings the family's valets b and b + 3 (b its id with the last decimal
// digit 0). Marks "dvalet" and "bexp" stale.
void normalize_valets();

}  // namespace tavrin::data
