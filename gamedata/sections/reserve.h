#pragma once

// Reservation records: the saved form of pending battle effects, owned by
// the second dungeon record in a multimap by kind (1, 2 or 3; the records of
// one kind keep their insertion order). The battle actions give the values
// their meaning.
//
// Saved form (the last element of the second dungeon record): null when
// there are none, else one array of kind markers and record arrays, each run
// of records of one kind led by its kind: [1, [a, b, c], [a, b, c], 3,
// [a, b, c, d, e]].

#include <cstdint>
#include <map>
#include <memory>

#include "tlib/tdl_node.h"
#include "tlib/tdl_writer.h"

namespace tavrin::data {

template <int K>
class reserve_t;

// The base: never made on its own.
template <>
class reserve_t<0> {
public:
    virtual ~reserve_t() = default;
    reserve_t(const reserve_t&) = delete;
    reserve_t& operator=(const reserve_t&) = delete;

    // When `a` is a key of `id_map`, `a` becomes the mapped id.
    virtual void remap(const std::map<std::int32_t, std::int32_t>& id_map);
    // Appends a, b, c (and, by kind, d and e) as signed integers to an open
    // array.
    virtual void write(tdl::writer_t& writer) const;

    std::int32_t kind;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;

protected:
    explicit reserve_t(std::int32_t kind) : kind(kind) {}
};

template <>
class reserve_t<1> : public reserve_t<0> {
public:
    reserve_t() : reserve_t<0>(1) {}
};

template <>
class reserve_t<2> : public reserve_t<0> {
public:
    reserve_t() : reserve_t<0>(2) {}
    void write(tdl::writer_t& writer) const override;

    std::int32_t d = 0;
};

template <>
class reserve_t<3> : public reserve_t<0> {
public:
    reserve_t() : reserve_t<0>(3) {}
    void write(tdl::writer_t& writer) const override;

    std::int32_t d = 0;
    std::int32_t e = 0;
};

using reservations_t = std::multimap<std::int32_t, std::unique_ptr<reserve_t<0>>>;

// The loader's makers, from an array's elements in order: a, b and c (0 when
// missing or unreadable), then for kind 2 d (0 when missing), for kind 3 d
// and e (-1 when missing).
std::unique_ptr<reserve_t<0>> make_reserve_1(const tdl::node_t& elements);
std::unique_ptr<reserve_t<0>> make_reserve_2(const tdl::node_t& elements);
std::unique_ptr<reserve_t<0>> make_reserve_3(const tdl::node_t& elements);

// Inserts a record under its kind (after the records of that kind).
void add_reservation(reservations_t& reservations, std::unique_ptr<reserve_t<0>> record);

// Writes null when there are none, else the array of the saved form.
void write_reservations(const reservations_t& reservations, tdl::writer_t& writer);
// Reads the saved form into `reservations`: non-empty arrays go to the maker
// of the current kind (none at first, so arrays before any marker are
// skipped); any other element read as an integer 1, 2 or 3 selects that
// kind's maker, other values leave the maker as it was.
void read_reservations(reservations_t& reservations, const tdl::node_t& saved);

}  // namespace tavrin::data
