#pragma once

// A passive view, {item table, unit}: with no table it answers for the
// unit (its own table, group table and common group); with a table, for
// the table alone. And the three damage steps built on views.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "gamedata/unit_tables/passive_table.h"

namespace tavrin::info {
struct skillinf_t;
struct unitinf_t;
struct passiveinf_t;
}  // namespace tavrin::info

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class target_t;

struct passive_view_t {
    passive_view_t() = default;
    passive_view_t(const data::passive_table_t* table, const unit::unit_t* unit)
        : table(table), unit(unit) {}

    const data::passive_table_t* table = nullptr;
    const unit::unit_t* unit = nullptr;
    // A table the view holds itself (a used item's), which `table` then
    // names; copies of the view share it.
    std::shared_ptr<const data::passive_table_t> held_table;

    // Points the view at `made`, held by the view.
    void hold(data::passive_table_t&& made);

    bool has(std::int32_t kind) const;
    // The rows of `kind` with their counts.
    data::passive_counts_t collect(std::int32_t kind) const;
    // Whether some row of `kind` passes `test`.
    bool has_if(std::int32_t kind,
                const std::function<bool(const info::passiveinf_t&)>& test) const;
};

// The element step of an attack with element `element` (0, 1 or 2) against
// `defender`; c = the defender's hostile_class. N sums count x real(c) of
// the defender's kind-5 rows of that element (or 0x80000000) with value2 <=
// 0, S those with value2 < 0; N += (1 - S) x S when S is not 0; A sums the
// view's kind-4 rows of exactly that element when there is neither a base
// row nor a source record; damage x= A - N + 1.
void element_step(double& damage, std::int32_t element, const info::skillinf_t* base_row,
                  const info::unitinf_t* source_record, const passive_view_t& attacker,
                  const target_t& defender);
// damage = damage x (1 + m) + a with (a, m) = (real0, real1) of the last
// applying kind-`kind` row of the view (value not 1, or the attack row's
// flags B with bits 2 and 3); (0, 0) when none applies. Kinds 96, 97.
void attacker_modifier(const passive_view_t& attacker, const info::skillinf_t& row, double& damage,
                       std::int32_t kind);
// The same with the last of the defender's kind-`kind` rows. Kinds 75,
// 88, 89.
void defender_modifier(const target_t& defender, double& damage, std::int32_t kind);

}  // namespace tavrin::battle::logic
