#include "battle/presentation/interface/actor/actor_row.h"

#include "tlib/fld_lookup.h"

namespace tavrin::Interface {

namespace actor_row {

// Mended: both texts were read up to a NUL, so a field without one ran on
// into the next fields of the row (or past the last row); bounded here.
std::string_view model(const actorinf_t& r) {
    return r.text_at(12, kModelSize);
}
std::string_view idle(const actorinf_t& r) {
    return r.text_at(44, kIdleSize);
}

}  // namespace actor_row

const actorinf_t* find_actorinf(actor_table_t& table, std::int32_t id) {
    return fld::find_by_id(table, id);
}

const actorinf_t* find_actorinf(std::int32_t id) {
    return find_actorinf(info::tables().actor, id);
}

}  // namespace tavrin::Interface
