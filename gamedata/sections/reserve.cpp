/*
 * Builds, remaps, saves and reloads reservation records. Loading is a small state machine: a
 * number in the list selects a maker, and the arrays after it go through that maker into the
 * multimap. Saving relies on the multimap's key order, which keeps the records of one kind
 * together, so one marker per run is enough.
 */
#include "gamedata/sections/reserve.h"

#include "gamedata/sections/section_values.h"

namespace tavrin::data {
namespace {

std::int32_t int_or(const tdl::node_t& node, std::int32_t def) {
    const read_t<std::int32_t> read = read_int(node);
    return read.ok ? read.value : def;
}

// Fills the three shared fields and returns the concrete type, so the makers of kinds 2 and 3 can
// still set `d` and `e` before the pointer becomes one to the base.
template <class Record>
std::unique_ptr<Record> make_base(const tdl::node_t& elements) {
    auto record = std::make_unique<Record>();
    record->a = int_or(element(elements, 0), 0);
    record->b = int_or(element(elements, 1), 0);
    record->c = int_or(element(elements, 2), 0);
    return record;
}

using maker_t = std::unique_ptr<reserve_t<0>> (*)(const tdl::node_t& elements);

}  // namespace

// Looks up once and changes `a` alone: with the map {1: 2, 2: 3}, an `a` of 1 becomes 2, not 3.
void reserve_t<0>::remap(const std::map<std::int32_t, std::int32_t>& id_map) {
    const auto found = id_map.find(a);
    if (found != id_map.end()) {
        a = found->second;
    }
}

void reserve_t<0>::write(tdl::writer_t& writer) const {
    writer.put_int(a);
    writer.put_int(b);
    writer.put_int(c);
}

void reserve_t<2>::write(tdl::writer_t& writer) const {
    // The qualified call bypasses virtual dispatch, which would lead back into this method, and
    // puts the shared fields first, as the maker reads them.
    reserve_t<0>::write(writer);
    writer.put_int(d);
}

void reserve_t<3>::write(tdl::writer_t& writer) const {
    reserve_t<0>::write(writer);
    writer.put_int(d);
    writer.put_int(e);
}

std::unique_ptr<reserve_t<0>> make_reserve_1(const tdl::node_t& elements) {
    return make_base<reserve_t<1>>(elements);
}

std::unique_ptr<reserve_t<0>> make_reserve_2(const tdl::node_t& elements) {
    auto record = make_base<reserve_t<2>>(elements);
    record->d = int_or(element(elements, 3), 0);
    return record;
}

std::unique_ptr<reserve_t<0>> make_reserve_3(const tdl::node_t& elements) {
    auto record = make_base<reserve_t<3>>(elements);
    // The fallback here is -1, not the member's default 0: the array [5, 6, 7] loads with `d` and
    // `e` both -1.
    record->d = int_or(element(elements, 3), -1);
    record->e = int_or(element(elements, 4), -1);
    return record;
}

void add_reservation(reservations_t& reservations, std::unique_ptr<reserve_t<0>> record) {
    // Dropping null here lets write_reservations dereference its records without a check.
    if (record != nullptr) {
        const std::int32_t kind = record->kind;
        reservations.emplace(kind, std::move(record));
    }
}

void write_reservations(const reservations_t& reservations, tdl::writer_t& writer) {
    if (reservations.empty()) {
        writer.put_null();
        return;
    }
    auto list = writer.begin_array();
    // The constructors give kinds 1 to 3, so 0 matches no record and the first one writes its
    // marker.
    std::int32_t current = 0;
    for (const auto& [kind, record] : reservations) {
        if (record->kind != current) {
            current = record->kind;
            writer.put_int(current);
        }
        auto values = writer.begin_array();
        record->write(writer);
    }
}

void read_reservations(reservations_t& reservations, const tdl::node_t& saved) {
    const tdl::array_t* elements = saved.array();
    // Nothing is cleared in this function: null adds no records, and a list adds to those already
    // present.
    if (elements == nullptr) {
        return;
    }
    maker_t maker = nullptr;
    for (const tdl::node_t& node : *elements) {
        if (const tdl::array_t* values = node.array()) {
            if (!values->empty() && maker != nullptr) {
                add_reservation(reservations, maker(node));
            }
            continue;
        }
        const read_t<std::int32_t> kind = read_int(node);
        if (!kind.ok) {
            continue;
        }
        switch (kind.value) {
            case 1:
                maker = make_reserve_1;
                break;
            case 2:
                maker = make_reserve_2;
                break;
            case 3:
                maker = make_reserve_3;
                break;
            default:
                break;
        }
    }
}

}  // namespace tavrin::data
