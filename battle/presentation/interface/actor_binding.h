#pragma once

// What binds a command node to units, and the predicates with which callers
// find a unit's pending commands to chain after them. There is no command
// queue inside an actor: a node belongs to a unit through its has_actor_t or
// has_actors_t part, and sequencing is the driver containers' joins.

#include <cstdint>
#include <vector>

#include "battle/presentation/interface/values.h"

namespace tavrin::driver {
class node_t;
}

namespace tavrin::Interface {

// A command bound to one unit.
class has_actor_t {
public:
    explicit has_actor_t(unit_t unit) : unit_(unit) {}
    virtual ~has_actor_t() = default;

    unit_t unit() const { return unit_; }

private:
    unit_t unit_;
};

// A command bound to several units; the ids are kept sorted ascending
// without duplicates.
class has_actors_t {
public:
    explicit has_actors_t(std::vector<unit_t> units);
    virtual ~has_actors_t() = default;

    const std::vector<unit_t>& units() const { return units_; }
    bool binds(unit_t unit) const;

private:
    std::vector<unit_t> units_;
};

// Sorted ascending, duplicates removed.
std::vector<unit_t> sorted_units(std::vector<unit_t> units);
// From a strided array of `count` ids (null: none) plus up to two extra ids;
// ids 0 are left out; sorted, duplicates removed.
std::vector<unit_t> sorted_units(const unit_t* ids, std::size_t count, std::size_t stride_bytes,
                                 unit_t extra_a = 0, unit_t extra_b = 0);

// Matches the live (not stopped) command nodes of one unit, and every odd_t.
class is_actor_t {
public:
    explicit is_actor_t(unit_t unit) : unit_(unit) {}
    bool operator()(const tavrin::driver::node_t& node) const;

private:
    unit_t unit_;
};

// Matches the live command nodes bound to any unit of a sorted list, and
// every odd_t. The list is the predicate's own, or one it borrows: a copy of
// a borrowing predicate keeps pointing at the borrowed list, which must
// outlive it.
class is_actors_t {
public:
    explicit is_actors_t(std::vector<unit_t> units);
    // Borrows `units` (sorted, without duplicates).
    static is_actors_t borrowing(const std::vector<unit_t>& units);

    is_actors_t(const is_actors_t& other);
    is_actors_t& operator=(const is_actors_t& other);

    bool operator()(const tavrin::driver::node_t& node) const;
    const std::vector<unit_t>& units() const { return *list_; }

private:
    is_actors_t() = default;

    std::vector<unit_t> own_;
    const std::vector<unit_t>* list_ = &own_;
    bool borrowed_ = false;
};

}  // namespace tavrin::Interface
