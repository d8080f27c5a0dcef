// The companion's part of its saved record: the array under "valet".

#include "battle/rules/unit/kinds/valet_unit.h"
#include "gamedata/sections/section_values.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle::unit {

// A node that is not an array gives the default tail. Elements are found by position, so the
// indices must match the order in write_valet_tail.
valet_tail_t read_valet_tail(const tdl::node_t& node) {
    valet_tail_t tail;
    if (!node.is_array()) {
        return tail;
    }
    data::assign_if(tail.party_order, data::read_uint(data::element(node, 0)));
    data::assign_if(tail.spawn_flag, data::read_bool(data::element(node, 1)));
    data::assign_if(tail.spawn_value, data::read_int(data::element(node, 2)));
    return tail;
}

void write_valet_tail(const valet_tail_t& tail, tdl::writer_t& writer) {
    auto array = writer.begin_array();
    // Written unsigned because the reader takes element 0 with read_uint; the flag and the value
    // follow as elements 1 and 2.
    writer.put_uint(static_cast<std::uint32_t>(tail.party_order));
    writer.put_bool(tail.spawn_flag);
    writer.put_int(tail.spawn_value);
}

}  // namespace tavrin::battle::unit
