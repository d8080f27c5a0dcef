/*
 * Orders weighted entries for a later draw and derives the draw's range from their total; the
 * shuffle comes first, then the heaviest entry is moved last.
 */
#include "battle/state/data/distributer.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tavrin::battle {

void distributer_t<void>::set_total(double total) {
    if (total > 0.0) {
        range = {0.0, total - 1.0};
    }
}

void distributer_t<void>::prepare() {
    const std::size_t n = entries.size();
    // Two entries skip the shuffle, so they take nothing from the generator.
    if (n >= 3) {
        for (std::size_t i = 1; i < n; ++i) {
            const std::size_t j = generator.uniform_below(static_cast<std::uint32_t>(i + 1));
            if (j != i) {
                std::swap(entries[i], entries[j]);
            }
        }
    }
    if (n >= 2) {
        // From the last entry towards the first; an earlier entry wins only
        // when strictly heavier.
        std::size_t heaviest = n - 1;
        for (std::size_t i = n - 1; i-- > 0;) {
            if (entries[i].weight > entries[heaviest].weight) {
                heaviest = i;
            }
        }
        // Weights {5, 1, 2} give heaviest = 0, and the rotation yields {1, 2, 5}.
        std::rotate(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(heaviest + 1),
                    entries.end());
    }
    double total = 0.0;
    for (const distributer_entry_t& entry : entries) {
        total += entry.weight;
    }
    // Virtual call: a hitcheck distributer also updates its margin here.
    set_total(total);
}

void hitcheck_distributer_t<void>::set_total(double total) {
    distributer_t<void>::set_total(total);
    // Unlike the range, which a total of 0 leaves as it was, the margin is reset.
    hit_margin = total > 0.0 ? 0.1 : 0.0;
}

}  // namespace tavrin::battle
