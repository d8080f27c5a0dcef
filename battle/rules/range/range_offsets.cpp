/*
 * Answers which cells a range row covers, as offsets, and fills the row's lists as they are asked
 * for. A request for index 1 first builds a filtered copy of the offsets, kept in the row; a
 * missing facing is then made from the stored shape of the same parity. The union over the facings
 * is gathered through the single-facing function and kept in the plain lists, so a lookup can
 * change the row it is given.
 */
#include "battle/rules/range/range_offsets.h"

#include "base/math/wrapping.h"

#include <algorithm>
#include <cstdlib>

namespace tavrin::battle::logic {

namespace {

// The absolute values are taken in 64 bits because the lowest 32-bit integer has no 32-bit
// absolute value. no_cell_offset lies on a diagonal and so passes this test.
bool in_line(const offset_t& o) {
    return o.x == 0 || o.y == 0 || std::llabs(o.x) == std::llabs(o.y);
}

void keep_in_line(offset_list_t& list) {
    std::erase_if(list, [](const offset_t& o) { return !in_line(o); });
}

// The in-line copy of the row's offsets, made once.
rangeinf_t::offsets_t* line_offsets_of(rangeinf_t& row) {
    if (row.line_offsets == nullptr) {
        if (row.offsets == nullptr) {
            return nullptr;
        }
        // A deep copy, since the filter below must not thin out the full shape, which other rows
        // may share.
        auto made = std::make_shared<rangeinf_t::offsets_t>(*row.offsets);
        if (made->directional != nullptr) {
            for (offset_list_t& list : *made->directional) {
                keep_in_line(list);
            }
        }
        offset_list_t& plain = made->lists[1];
        const bool had_offsets = !plain.empty();
        keep_in_line(plain);
        // A shape such as the single offset (1, 2) is emptied by the filter; the marker keeps that
        // apart from a list that was empty before.
        if (had_offsets && plain.empty()) {
            plain.push_back(no_cell_offset);
        }
        row.line_offsets = std::move(made);
    }
    return row.line_offsets.get();
}

// Turns or mirrors a copy of a source shape onto `facing` for size `s`.
void transform(offset_list_t& list, std::int32_t facing, std::int32_t s, std::uint32_t option) {
    // The source is the north-east shape, so facing 1 stays as it is. With size 2, (2, -1) becomes
    // (2, 2) for facing 3, because 2 - 1 - (-1) = 2. Even facings go on to the turns below.
    if ((option & range_option::mirror_odd) != 0 && facing % 2 == 1) {
        for (offset_t& o : list) {
            if (facing == 3 || facing == 5) {
                o.y = wrapping_sub(wrapping_sub(s, 1), o.y);
            }
            if (facing == 7 || facing == 5) {
                o.x = wrapping_sub(wrapping_sub(s, 1), o.x);
            }
        }
        return;
    }
    const std::int32_t q = facing / 2;
    for (offset_t& o : list) {
        const offset_t from = o;
        switch (q) {
            case 1:
                o = {wrapping_neg(from.y), from.x};
                break;
            case 2:
                o = {wrapping_neg(from.x), wrapping_neg(from.y)};
                break;
            case 3:
                o = {from.y, wrapping_neg(from.x)};
                break;
            default:
                break;
        }
        // A turn about the top-left cell moves a larger footprint off itself; the shift brings it
        // back. With size 2 and one quarter turn, (0, -1) becomes (1, 0) and then (2, 0), the cell
        // just east of the footprint.
        if (s > 1) {
            if (q == 1) {
                o.x = wrapping_add(o.x, s - 1);
            } else if (q == 2) {
                o.x = wrapping_add(o.x, s - 1);
                o.y = wrapping_add(o.y, s - 1);
            } else if (q == 3) {
                o.y = wrapping_add(o.y, s - 1);
            }
        }
    }
}

bool row_order(const offset_t& a, const offset_t& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

}  // namespace

void area_offsets(offset_list_t& out, rangeinf_t* row, std::int32_t index, std::int32_t facing) {
    if (row == nullptr || facing < 0 || facing > 8 || (index != 0 && index != 1)) {
        return;
    }
    rangeinf_t::offsets_t* offsets = index == 1 ? line_offsets_of(*row) : row->offsets.get();
    if (offsets == nullptr) {
        return;
    }
    if (offsets->directional != nullptr) {
        // A row given per direction has no list for facing 8; its plain
        // lists are the caches of the union over the facings, not a shape.
        if (facing >= 8) {
            return;
        }
        auto& lists = *offsets->directional;
        offset_list_t& list = lists[facing];
        const std::int32_t source = facing % 2;
        // An empty list counts as not made yet. Facings 0 and 1 are their own sources, so they are
        // used as read.
        if (list.empty() && facing != source) {
            list = lists[source];
            transform(list, facing, row->size, row->option);
        }
        out.insert(out.end(), list.begin(), list.end());
        return;
    }
    const offset_list_t& plain = offsets->lists[index];
    out.insert(out.end(), plain.begin(), plain.end());
}

offset_list_t all_direction_offsets(rangeinf_t* row, std::int32_t index) {
    if (row == nullptr || (index != 0 && index != 1)) {
        return {};
    }
    rangeinf_t::offsets_t* offsets = index == 1 ? line_offsets_of(*row) : row->offsets.get();
    if (offsets == nullptr) {
        return {};
    }
    offset_list_t& cache = offsets->lists[index];
    if (cache.empty()) {
        for (std::int32_t facing = 0; facing < 8; ++facing) {
            area_offsets(cache, row, index, facing);
        }
        if (cache.empty()) {
            // The marker makes an empty union count as computed, so the next call skips the pass
            // over the facings; the test below turns it back into an empty result.
            cache.push_back(no_cell_offset);
        } else {
            std::sort(cache.begin(), cache.end(), row_order);
            cache.erase(std::unique(cache.begin(), cache.end()), cache.end());
        }
    }
    if (cache.size() == 1 && cache.front() == no_cell_offset) {
        return {};
    }
    return cache;
}

}  // namespace tavrin::battle::logic
