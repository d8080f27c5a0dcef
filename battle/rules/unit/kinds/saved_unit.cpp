// The unit part of every unit's saved record.

#include "battle/rules/unit/kinds/saved_unit.h"

#include <cstdint>

#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/saved_logic.h"
#include "battle/rules/unit/unit.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle::unit {

void write_unit_record(const unit_t& unit, tdl::writer_t& writer) {
    // The qualified call is needed: serialize is virtual, and the overrides below call this
    // function, so a plain call would recurse without end.
    unit.object_t::serialize(writer);
    writer.put_string("x");
    writer.put_int(unit.footprint.x0);
    writer.put_string("z");
    writer.put_int(unit.footprint.y0);
    writer.put_string("dir");
    writer.put_int(unit.dir);
    writer.put_string("seeds");
    // Stores the generator's state, not a drawn number, so saving does not advance the random
    // sequence.
    writer.put_uint64(unit.seeds.state());
    writer.put_string("type");
    writer.put_uint(unit.side.word());
    logic::write_controllers(writer, unit.pc.get(), unit.ai.get());
    writer.put_string("general");
    {
        // The braces end the array object's life, which closes the array before the next name is
        // written.
        auto general = writer.begin_array();
        writer.put_int(unit.general);
    }
    // Without a hug the name is left out altogether, not written as an empty array.
    if (unit.hug != nullptr) {
        const hug_t& hug = *unit.hug;
        writer.put_string("hug2");
        auto fields = writer.begin_array();
        // The nine elements have no names, so their order is the format: two serials, then the
        // seven values of the loop.
        writer.put_int(static_cast<std::int32_t>(hug.held_serial));
        writer.put_int(static_cast<std::int32_t>(hug.holder_serial));
        for (const std::int32_t value :
             {hug.dir, hug.pos_x, hug.pos_y, hug.start_x, hug.start_y, hug.held_x, hug.held_y}) {
            writer.put_int(value);
        }
    }
}

void npc_unit_t::serialize(tdl::writer_t& writer) const {
    write_unit_record(*this, writer);
}

void player_unit_t::serialize(tdl::writer_t& writer) const {
    write_unit_record(*this, writer);
}

}  // namespace tavrin::battle::unit
