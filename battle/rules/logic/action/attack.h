#pragma once

// The attack (effect kind 2): its row fields, the damage computation, the
// hit test helpers, applying the damage to a unit with the knock-out and
// endure rules, and the effects a hit sets off (conditions broken by the
// hit, hunger and HP drain, counter skills, transformation, split and
// call-for-help requests). The class itself is attack_t
// (battle/rules/logic/action/action_classes.h).
//
// Chance draws come from the dungeon record's streams
// (gamedata/state/dungeon_streams.h): critical_stream, instant_kill_stream,
// evasion_stream, reflect_stream (through the reflect test), drain_stream,
// call_stream and break_0_stream / break_1_stream. Saves replay by draw
// counts, so every draw and every throwaway advance below is part of the
// rules; a special row (byte 84 bit 7) skips the throwaway advances.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "battle/rules/logic/action/passive_view.h"
#include "tlib/skill_record.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle::act {
class action_t;
class subject_t;
class unit_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class target_t;
class attack_t;
struct use_context_t;

// The attack fields of an effect row ("btSkill", 88 bytes).
class attack_row_t {
public:
    explicit attack_row_t(const info::skillinf_t& row) : row_(&row) {}

    // Byte 32: bit 0 type A; bit 1 type B; bit 2 base = defender's maximum
    // HP; bit 3 base = defender's HP; bit 4 fixed damage (r1); bit 5 no
    // damage; bit 6 cannot kill (unless the attacker has passive kind 37);
    // bit 7 ignores defence.
    std::uint8_t attack_flags() const { return row_->u8_at(32); }
    // Byte 33: bit 0 instant kill of `race`; bit 1 no counter skills; bit 2
    // half damage; bit 3 certain kill; bit 4 base = attacker's level and
    // joint attack; bit 5 damage from the used item; bit 6 exactly 1; bit 7
    // instant-kill chance from the configuration.
    std::uint8_t attack_flags2() const { return row_->u8_at(33); }
    // Byte 34: bit 0 cannot kill; bit 1 double while the attacker has a
    // marked condition; bit 2 times the player's MP; bit 3 (planner) may
    // hit a unit of group 0x24000002; bit 4 spares conditions of group
    // 0x24000002; bit 5 bonus against `race`.
    std::uint8_t attack_flags3() const { return row_->u8_at(34); }
    // Byte 35: bit 0 one and a half times while the defender has a marked
    // condition.
    std::uint8_t attack_flags4() const { return row_->u8_at(35); }
    // Byte 36: a unit type id.
    std::int32_t race() const { return row_->i32_at(36); }
    std::int8_t crit_pct() const { return row_->i8_at(40); }
    std::int8_t miss_pct() const { return row_->i8_at(41); }
    std::int8_t kill_pct() const { return row_->i8_at(42); }
    // Scale, offset and final multiplier.
    float r0() const { return row_->f32_at(52); }
    float r1() const { return row_->f32_at(56); }
    float r2() const { return row_->f32_at(60); }
    // 0, 1, 2 the elements; -2 the attacker's own; others none.
    std::int32_t element() const { return row_->i32_at(68); }
    // Byte 80 (bit 6 asks the split request and the planner's partner test).
    std::uint8_t flags_80() const { return row_->u8_at(80); }
    // Byte 81 (bit 5: no result codes).
    std::uint8_t flags_81() const { return row_->u8_at(81); }
    // Row flags A (byte 84) and B (byte 85).
    std::uint8_t row_flags_a() const { return row_->u8_at(84); }
    std::uint8_t row_flags_b() const { return row_->u8_at(85); }
    // Row flags A bit 7: reported as the "special" result; the chance
    // streams are not advanced before the draws.
    bool special() const { return (row_flags_a() & 0x80u) != 0; }

    // The type bit for an attacker: bit 1 of attack_flags for the
    // alternate-type units (bit 6 of byte 72 of the unit record), else bit 0.
    bool typed_for(const info::unitinf_t* attacker_record) const;
    bool type_a() const { return (attack_flags() & 0x01u) != 0; }
    bool type_b() const { return (attack_flags() & 0x02u) != 0; }
    bool certain_kill() const { return (attack_flags2() & 0x08u) != 0; }
    bool joint() const { return (attack_flags2() & 0x10u) != 0; }

    const info::skillinf_t& row() const { return *row_; }

private:
    const info::skillinf_t* row_;
};

// The unit type id of a record (byte 28; 0 none).
std::int32_t unit_type_id(const info::unitinf_t* record);
// The type id the type tests see for a defender: 0x28000001 with passive
// kind 30, else its record's.
std::int32_t defender_type_id(const target_t& defender);

// Inputs and outputs of one damage computation.
struct damage_request_t {
    // Bit 2 of the act record's option byte.
    bool act_option = false;
    target_t* attacker = nullptr;
    // The attacker's passive view; a used-item attack points it at the
    // item's table (which the view then holds).
    passive_view_t* attacker_view = nullptr;
    target_t* defender = nullptr;
    const info::skillinf_t* row = nullptr;
    const info::skillinf_t* base_row = nullptr;
    // The use context's item holder, and its source record read as a unit
    // record.
    const std::shared_ptr<data::item_t>* used_item = nullptr;
    const info::unitinf_t* stat_record = nullptr;
    // The calling attack, or null.
    attack_t* action = nullptr;
    // The defender's act subject, or null: no critical, instant kill or hit
    // level change without it.
    act::subject_t* subject = nullptr;
    bool reflected = false;
    // The defender's hp() before the act changed it.
    double defender_hp = 0.0;
};

struct damage_result_t {
    double damage = 0.0;
    bool special = false;
    bool killed = false;
    bool critical = false;
};

// The damage of one blow. Always answers true.
bool compute_damage(double& damage, bool& special, const damage_request_t& request, bool* killed);
// The same with the outputs gathered.
damage_result_t compute_damage(const damage_request_t& request);

// The critical-hit test of `action` against `defender`: may advance and draw
// from the critical stream.
bool critical_test(attack_t& action, target_t& defender, bool special);

// The damage applied to the defender: knock-out, HP, lines, result codes,
// broken conditions, drains, counter skills, transformation, split and call
// requests. Always answers true.
struct damage_application_t {
    // The act's subject of the defender (the user subject for a reflected
    // attack).
    act::unit_t* subject = nullptr;
    target_t* defender = nullptr;
    target_t* attacker = nullptr;
    passive_view_t* attacker_view = nullptr;
    double defender_hp = 0.0;
    double damage = 0.0;
    bool special = false;
    bool killed = false;
    bool critical = false;
    bool act_option = false;
    bool reflected = false;
};
bool apply_damage(attack_t& action, const damage_application_t& request);

// Conditions broken by a hit on `defender`: the kind-55 rows bucketed by
// group and chance, the lowest breaking group erased and reported; the hug
// break of the linked partner. `target` is the defender's record or null,
// `timing` the report's default timing, `params` the attack's parameter
// block or null. Answers whether a group of the defender broke.
bool break_conditions(act::action_t& act, unit::unit_t& defender, target_t* target,
                      std::int32_t timing, const std::uint8_t* params);

// The planner's usefulness test of effect kind 2 for user `user` and
// candidate `candidate`: 0 useful, 1 not useful (the planner then excludes
// the candidate).
std::int32_t attack_usefulness(const unit::unit_t& user, const unit::unit_t& candidate,
                               const info::skillinf_t& row);

// The passive kinds and groups of the attack rules.
namespace attack_kind {
inline constexpr std::int32_t two_types = 36;  // turns typed-A attacks away
inline constexpr std::int32_t partner_evasion = 154;
inline constexpr std::int32_t evasion = 105;
inline constexpr std::int32_t ignores_cannot_kill = 37;
}  // namespace attack_kind

}  // namespace tavrin::battle::logic
