/*
 * Creates and copies the offset objects that range rows hold through shared pointers. Copies are
 * deep, facing lists included, so a derived shape can be filtered without changing its base.
 */
#include "battle/rules/range/range_row.h"

#include <algorithm>

namespace tavrin::battle::logic {

rangeinf_t::offsets_t::offsets_t(const offsets_t& other) : lists(other.lists) {
    if (other.directional != nullptr) {
        directional = std::make_unique<std::array<offset_list_t, 8>>(*other.directional);
    }
}

rangeinf_t::offsets_t& rangeinf_t::offsets_t::operator=(const offsets_t& other) {
    if (this != &other) {
        // The copy is complete before this object changes, so a failed allocation leaves the old
        // lists in place.
        offsets_t copy(other);
        *this = std::move(copy);
    }
    return *this;
}

std::shared_ptr<rangeinf_t::offsets_t> make_offsets(bool directional) {
    auto offsets = std::make_shared<rangeinf_t::offsets_t>();
    if (directional) {
        offsets->directional = std::make_unique<std::array<offset_list_t, 8>>();
    }
    return offsets;
}

std::shared_ptr<rangeinf_t::offsets_t> derive_offsets(const rangeinf_t::offsets_t& base,
                                                      std::uint32_t option, std::int32_t size) {
    auto derived = std::make_shared<rangeinf_t::offsets_t>(base);
    if ((option & range_option::drop_footprint) == 0) {
        return derived;
    }
    // The upper bounds are exclusive: with size 2, (1, 1) is dropped while (2, 0) and (-1, 0)
    // stay. A list emptied here gets no marker.
    const auto inside = [size](const offset_t& o) {
        return o.x >= 0 && o.x < size && o.y >= 0 && o.y < size;
    };
    if (derived->directional != nullptr) {
        for (offset_list_t& list : *derived->directional) {
            std::erase_if(list, inside);
        }
    }
    for (offset_list_t& list : derived->lists) {
        std::erase_if(list, inside);
    }
    return derived;
}

}  // namespace tavrin::battle::logic
