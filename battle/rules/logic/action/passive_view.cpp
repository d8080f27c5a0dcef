/*
 * Answers questions about passives from either an item table or a unit, and applies the passives
 * that change damage. A view with a table set ignores its unit entirely. The damage steps change
 * the caller's value in place; the attacker's side is read through a view, the defender's straight
 * from its unit.
 */
#include "battle/rules/logic/action/passive_view.h"

#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/items/passives.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t element_resist_kind = 5;
constexpr std::int32_t element_boost_kind = 4;
// A resist row with this value matches whichever element the attack has; boost rows get no such
// wildcard.
constexpr std::int32_t any_element = static_cast<std::int32_t>(0x80000000u);

// The real of a row for the hostile class c (0, 1, 2): real0, real1, real2.
double real_for_class(const info::passiveinf_t& row, std::int32_t c) {
    // Class 0 reads byte 32, class 1 byte 36 and class 2 byte 40. A class outside 0 to 2 falls
    // back to byte 32.
    const std::size_t offset = 32 + 4 * static_cast<std::size_t>(c >= 0 && c <= 2 ? c : 0);
    return static_cast<double>(row.f32_at(offset));
}

}  // namespace

void passive_view_t::hold(data::passive_table_t&& made) {
    held_table = std::make_shared<const data::passive_table_t>(std::move(made));
    // `table` points into the shared object, so it stays valid in copies of the view, which share
    // that ownership.
    table = held_table.get();
}

bool passive_view_t::has(std::int32_t kind) const {
    if (table != nullptr) {
        return !data::count_table_passives(info::passive_kind(kind), *table).empty();
    }
    return unit != nullptr && unit->has_passive(kind);
}

data::passive_counts_t passive_view_t::collect(std::int32_t kind) const {
    if (table != nullptr) {
        return data::count_table_passives(info::passive_kind(kind), *table);
    }
    return unit != nullptr ? unit->passives_of(kind) : data::passive_counts_t{};
}

bool passive_view_t::has_if(std::int32_t kind,
                            const std::function<bool(const info::passiveinf_t&)>& test) const {
    if (table != nullptr) {
        return data::any_passive_in(*table, info::passive_kind(kind), test);
    }
    return unit != nullptr && unit->any_passive(kind, test);
}

void element_step(double& damage, std::int32_t element, const info::skillinf_t* base_row,
                  const info::unitinf_t* source_record, const passive_view_t& attacker,
                  const target_t& defender) {
    const std::int32_t c = defender.hostile_class;
    double n = 0.0;
    double s = 0.0;
    if (defender.unit != nullptr) {
        for (const auto& [row, count] : defender.unit->passives_of(element_resist_kind)) {
            const std::int32_t value = row->parameter(0);
            if (value != element && value != any_element) {
                continue;
            }
            const double x = static_cast<double>(count) * real_for_class(*row, c);
            const std::int32_t value2 = row->parameter(1);
            // A value2 above 0 contributes nothing here, 0 goes into n alone, and a negative one
            // goes into both n and s.
            if (value2 <= 0) {
                n += x;
            }
            if (value2 < 0) {
                s += x;
            }
        }
    }
    if (s != 0.0) {
        // For s = 0.5 with no other resistance, n becomes 0.5 + 0.25 = 0.75, so the damage is
        // multiplied by 0.25, the square of 1 - s.
        n += (1.0 - s) * s;
    }
    double a = 0.0;
    if (base_row == nullptr && source_record == nullptr) {
        for (const auto& [row, count] : attacker.collect(element_boost_kind)) {
            if (row->parameter(0) == element) {
                a += static_cast<double>(count) * real_for_class(*row, c);
            }
        }
    }
    // Boost and resistance are added before the multiplication: a = 0.2 and n = 0.5 give a factor
    // of 0.7, not 1.2 x 0.5.
    damage *= a - n + 1.0;
}

void attacker_modifier(const passive_view_t& attacker, const info::skillinf_t& row, double& damage,
                       std::int32_t kind) {
    if (!attacker.has(kind)) {
        return;
    }
    const bool both_bits = (row.flags_f() & 0x0Cu) == 0x0Cu;
    double a = 0.0;
    double m = 0.0;
    for (const auto& [passive, count] : attacker.collect(kind)) {
        // The pair is overwritten, not summed, and the row's count plays no part, so the order of
        // the collected rows matters.
        if (passive->parameter(0) != 1 || both_bits) {
            a = static_cast<double>(passive->value_1());
            m = static_cast<double>(passive->value_2());
        }
    }
    damage = damage * (1.0 + m) + a;
}

void defender_modifier(const target_t& defender, double& damage, std::int32_t kind) {
    if (defender.unit == nullptr || !defender.unit->has_passive(kind)) {
        return;
    }
    double a = 0.0;
    double m = 0.0;
    for (const auto& [passive, count] : defender.unit->passives_of(kind)) {
        a = static_cast<double>(passive->value_1());
        m = static_cast<double>(passive->value_2());
    }
    // The ratio is applied before the flat part: damage 100 with m = 0.2 and a = 5 gives 125.
    // Unlike the attacker's step, no row is filtered out.
    damage = damage * (1.0 + m) + a;
}

}  // namespace tavrin::battle::logic
