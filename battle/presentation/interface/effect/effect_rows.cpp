// Lookups of the single-effect and effect tables.

#include "battle/presentation/interface/effect/effect_rows.h"

#include "tlib/fld_lookup.h"

namespace tavrin::Interface {

const singlyinf_t* find_singlyinf(singly_table_t& table, std::int32_t id) {
    return fld::find_by_id(table, id);
}

const effectinf_t* find_effectinf(effect_table_t& table, std::int32_t id) {
    return fld::find_by_id(table, id);
}

}  // namespace tavrin::Interface
