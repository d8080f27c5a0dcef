// Floor objects: construction, saved form, restore records and names.

#include "battle/rules/unit/lower.h"

#include "base/format.h"
#include "battle/rules/unit/init_record.h"
#include "battle/state/data/state.h"
#include "gamedata/items/item_name.h"
#include "gamedata/sections/section_values.h"
#include "gamedata/state/item_list.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle::unit {

namespace {

// The member `key` of an object node; an empty node when absent or when
// `saved` is no object.
const tdl::node_t& member(const tdl::node_t& saved, const char* key) {
    static const tdl::node_t absent;
    const tdl::node_t* found = data::member(saved, key);
    return found != nullptr ? *found : absent;
}

// A missing member arrives here as the empty node, so an absent key ends in `def` by the same path
// as a node that yields no number.
std::int32_t int_member(const tdl::node_t& saved, const char* key, std::int32_t def) {
    return tdl::value_ref_t(member(saved, key)).get_int(def);
}

wide_text_t to_wide(const std::u16string& text) {
    return wide_text_t(std::u16string_view(text));
}

}  // namespace

lower_init_record_t make_lower_restore_record(battle_ref_t system, std::uint32_t& counter,
                                              const info::unitinf_t* record,
                                              const tdl::node_t& saved) {
    lower_init_record_t out;
    out.system = system;
    // With a battle state the state hands out the serial. A bare system has none, so the free
    // function takes it from `counter` directly.
    out.serial =
        system.state != nullptr ? system.state->take_serial(counter) : take_serial(counter);
    out.record = record;
    out.x = int_member(saved, "x", 0);
    // The second cell coordinate is `y` in memory but "z" in the record. This key must stay paired
    // with the one lower_t::serialize writes.
    out.y = int_member(saved, "z", 0);
    return out;
}

trap_init_record_t make_trap_restore_record(battle_ref_t system, std::uint32_t& counter,
                                            const info::unitinf_t* record,
                                            const tdl::node_t& saved) {
    trap_init_record_t out;
    // Assigns the base part alone: the trap's own fields keep their initial values until the lines
    // below read them.
    static_cast<lower_init_record_t&>(out) =
        make_lower_restore_record(system, counter, record, saved);
    out.no = int_member(saved, "no", 0);
    out.ext = tdl::value_ref_t(member(saved, "ext")).get_bool(false);
    // The default must be unlimited_uses, because serialize leaves "rem" out for an unlimited
    // trap. A default of 0 would restore such a trap with no uses left.
    out.rem = int_member(saved, "rem", unlimited_uses);
    return out;
}

// ---- lower_t

lower_t::lower_t(const lower_init_record_t& record)
    : object_t(record.system, record.serial, record.actor_attachment, record.record),
      has_lt_t(x, y),
      x(record.x),
      y(record.y) {}

void lower_t::serialize(tdl::writer_t& writer) const {
    object_t::serialize(writer);
    writer.put_string("x");
    writer.put_int(x);
    writer.put_string("z");
    writer.put_int(y);
}

cell_rect_t lower_t::area() const {
    // The right and bottom edges are exclusive: an object at (3, 5) covers {3, 5, 4, 6}, which is
    // one cell.
    return {x, y, x + 1, y + 1};
}

// ---- ltrap_t

ltrap_t::ltrap_t(const trap_init_record_t& record)
    : lower_t(record), ext(record.ext), rem(record.rem), no(record.no) {}

void ltrap_t::serialize(tdl::writer_t& writer) const {
    lower_t::serialize(writer);
    // Values left out here come back as the defaults in make_trap_restore_record, so a default
    // changed on one side has to change on the other.
    if (no != 0) {
        writer.put_string("no");
        writer.put_int(no);
    }
    if (ext) {
        writer.put_string("ext");
        writer.put_bool(true);
    }
    if (rem != unlimited_uses) {
        writer.put_string("rem");
        writer.put_int(rem);
    }
}

wide_text_t ltrap_t::detail_name() const {
    const wide_text_t text = name();
    // `unlimited_uses` is the largest int32, so this holds for that one value. A trap with 0 uses
    // left still shows its count, as "name(0)".
    if (rem >= unlimited_uses) {
        return text;
    }
    char16_t buffer[kFormatWideCapacity];
    FormatWide(buffer, u"%s(%d)", text.c_str(), rem);
    return wide_text_t(buffer);
}

// ---- litem_t

litem_t::litem_t(const item_init_record_t& record) : lower_t(record), item(record.item) {}

void litem_t::serialize(tdl::writer_t& writer) const {
    lower_t::serialize(writer);
    // The base keys are already written at this point, so an object with item id 0 still saves its
    // place and merely lacks "item".
    if (item.id == 0) {
        return;
    }
    writer.put_string("item");
    // Two arrays are opened, the outer one as a list with a single entry. Both named guards live
    // until the function ends and are destroyed inner first, so the item is written while both are
    // open.
    auto items = writer.begin_array();
    auto entry = writer.begin_array();
    data::write_item_entry(item, writer);
}

wide_text_t litem_t::name() const {
    return to_wide(data::item_display_name(item, data::item_form::long_name));
}

wide_text_t litem_t::detail_name() const {
    return to_wide(data::item_display_name(item, data::item_form::short_name));
}

wide_text_t litem_t::display_name() const {
    return to_wide(data::item_display_name(item, data::item_form::true_name));
}

}  // namespace tavrin::battle::unit
