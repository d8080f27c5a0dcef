// The cells of the floor objects that wandering units keep away from.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/state.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

// A null record counts as no match, so callers need not check it first.
bool unit::is_kind1015(const info::unitinf_t* record) {
    return record != nullptr && (record->id() == 1015 || record->id() == 1016);
}

// The list is built only while the cache pointer is null; later calls return the same vector
// without looking at the floor objects. Without a floor object list, an empty vector is cached.
const std::vector<std::int32_t>& state_t::kind1015_cells() {
    if (kind1015_cell_cache == nullptr) {
        auto cells = std::make_unique<std::vector<std::int32_t>>();
        if (lowers != nullptr) {
            for (const auto& entry : lowers->entries()) {
                if (unit::is_kind1015(entry.object->record)) {
                    cells->push_back(lowers->cell_index(entry.object->x, entry.object->y));
                }
            }
        }
        // The binary search in rect_has_kind1015_object needs ascending order; duplicate indices
        // do no harm.
        std::sort(cells->begin(), cells->end());
        kind1015_cell_cache = std::move(cells);
    }
    return *kind1015_cell_cache;
}

bool state_t::rect_has_kind1015_object(const h_rect_t<std::int32_t>& rect) {
    const std::vector<std::int32_t>& cells = kind1015_cells();
    if (lowers == nullptr) {
        return false;
    }
    // The far edges are exclusive: x0 = 2, x1 = 4 tests columns 2 and 3, and an empty rectangle
    // yields false.
    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
        for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
            if (std::binary_search(cells.begin(), cells.end(), lowers->cell_index(x, y))) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace tavrin::battle
