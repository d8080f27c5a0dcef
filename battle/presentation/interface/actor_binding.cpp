/*
 * Settles which pending command nodes belong to a unit or a group of units. Unit lists are first
 * brought into one form, ascending and without repeats, and the lookups depend on it: a single
 * unit is found by binary search, two lists are compared in one joint walk. The predicates then
 * read a node's binding from its dynamic type, so a node needs no registration with an actor to be
 * found.
 */
#include "battle/presentation/interface/actor_binding.h"

#include <algorithm>
#include <cstring>

#include "base/driver/driver.h"
#include "battle/presentation/interface/waits.h"

namespace tavrin::Interface {
namespace {

bool contains(const std::vector<unit_t>& sorted, unit_t unit) {
    return std::binary_search(sorted.begin(), sorted.end(), unit);
}

// Whether two sorted lists share an id.
bool intersect(const std::vector<unit_t>& a, const std::vector<unit_t>& b) {
    // Advances past the smaller head each time: for {2, 5, 9} and {3, 5} it drops 2, then 3, then
    // meets 5 in both. An empty list shares nothing.
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else
            return true;
    }
    return false;
}

}  // namespace

std::vector<unit_t> sorted_units(std::vector<unit_t> units) {
    std::sort(units.begin(), units.end());
    // Unique drops only neighbouring repeats, so the sort must come first: {7, 3, 7} becomes {3,
    // 7, 7}, then {3, 7}.
    units.erase(std::unique(units.begin(), units.end()), units.end());
    return units;
}

std::vector<unit_t> sorted_units(const unit_t* ids, std::size_t count, std::size_t stride_bytes,
                                 unit_t extra_a, unit_t extra_b) {
    std::vector<unit_t> units;
    if (ids != nullptr) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(ids);
        for (std::size_t i = 0; i < count; ++i) {
            unit_t id = 0;
            // The stride counts bytes, so ids can sit inside larger records; copying the bytes
            // needs no alignment.
            std::memcpy(&id, bytes + i * stride_bytes, sizeof id);
            if (id != 0)
                units.push_back(id);
        }
    }
    if (extra_a != 0)
        units.push_back(extra_a);
    if (extra_b != 0)
        units.push_back(extra_b);
    return sorted_units(std::move(units));
}

has_actors_t::has_actors_t(std::vector<unit_t> units) : units_(sorted_units(std::move(units))) {}

bool has_actors_t::binds(unit_t unit) const {
    return contains(units_, unit);
}

bool is_actor_t::operator()(const tavrin::driver::node_t& node) const {
    if (node.stopped())
        return false;
    // Tested before the bindings, so such a node matches whichever unit it is bound to.
    if (dynamic_cast<const odd_t*>(&node) != nullptr)
        return true;
    if (const auto* one = dynamic_cast<const has_actor_t*>(&node))
        return one->unit() == unit_;
    if (const auto* several = dynamic_cast<const has_actors_t*>(&node))
        return several->binds(unit_);
    return false;
}

is_actors_t::is_actors_t(std::vector<unit_t> units) : own_(sorted_units(std::move(units))) {}

is_actors_t is_actors_t::borrowing(const std::vector<unit_t>& units) {
    is_actors_t p;
    // own_ stays empty here; the caller's list must already be sorted, as nothing sorts it.
    p.list_ = &units;
    p.borrowed_ = true;
    return p;
}

// An owning copy must point at its own vector, since the source's pointer would dangle once the
// source is gone.
is_actors_t::is_actors_t(const is_actors_t& other)
    : own_(other.own_), list_(other.borrowed_ ? other.list_ : &own_), borrowed_(other.borrowed_) {}

is_actors_t& is_actors_t::operator=(const is_actors_t& other) {
    if (this != &other) {
        own_ = other.own_;
        borrowed_ = other.borrowed_;
        list_ = borrowed_ ? other.list_ : &own_;
    }
    return *this;
}

bool is_actors_t::operator()(const tavrin::driver::node_t& node) const {
    if (node.stopped())
        return false;
    if (dynamic_cast<const odd_t*>(&node) != nullptr)
        return true;
    if (const auto* one = dynamic_cast<const has_actor_t*>(&node))
        return contains(*list_, one->unit());
    if (const auto* several = dynamic_cast<const has_actors_t*>(&node))
        return intersect(several->units(), *list_);
    return false;
}

}  // namespace tavrin::Interface
