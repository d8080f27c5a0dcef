#pragma once

// Passive requests: the background animations (standing, hungry, frozen...)
// that a puppet shows between active plays. Each requester keeps its
// request alive through a shared handle and drops it when its reason ends;
// the puppet holds the requests weakly, orders them by key (larger first;
// among equal keys the newer first) and plays the first live one whose
// sequence starts.

#include <cstdint>
#include <memory>

#include "base/string.h"

namespace tavrin::puppet {

// A face by id (-1: the default face) with the flag carried with it.
struct face_ex {
    std::int32_t id = -1;
    bool flag = false;
};

// What a requester may attach to its request; copied by its clone when the
// request is copied into another puppet. The puppet reads nothing of it.
class passive_extra_t {
public:
    virtual ~passive_extra_t() = default;
    virtual std::unique_ptr<passive_extra_t> clone() const = 0;

protected:
    passive_extra_t() = default;
    passive_extra_t(const passive_extra_t&) = default;
    passive_extra_t& operator=(const passive_extra_t&) = default;
};

struct passive_t {
    // The sequence name.
    basic_string_t<char> name;
    face_ex face;
    std::unique_ptr<passive_extra_t> extra;
    // Larger plays first.
    std::int32_t key = 0;
    // The sequence's first animation starts at a random point.
    bool random_start = false;
    // The sequence starts again when it ends.
    bool restart = false;
};

// Equal flags, face, key and name, and neither has an extra.
bool equivalent(const passive_t& a, const passive_t& b);

}  // namespace tavrin::puppet
