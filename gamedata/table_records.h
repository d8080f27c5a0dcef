#pragma once

// The record shapes of the game-data tables keyed by their first field
// (tlib/fld_record.h): the id read signed or unsigned, with the matching
// order.

#include <cstddef>
#include <cstdint>

#include "tlib/fld_record.h"

namespace tavrin::fld {

// A record whose first field is its id, ordered by the id read signed.
template <std::size_t Size>
struct signed_id_record_t : record_bytes_t<Size> {
    std::int32_t id() const noexcept { return this->i32_at(0); }

    struct fld_less {
        bool operator()(const signed_id_record_t& a, const signed_id_record_t& b) const noexcept {
            return a.id() < b.id();
        }
    };
};

// A record whose first field is its id, ordered by the id read unsigned.
template <std::size_t Size>
struct unsigned_id_record_t : record_bytes_t<Size> {
    std::uint32_t id() const noexcept { return this->u32_at(0); }

    struct fld_less {
        bool operator()(const unsigned_id_record_t& a,
                        const unsigned_id_record_t& b) const noexcept {
            return a.id() < b.id();
        }
    };
};

}  // namespace tavrin::fld
