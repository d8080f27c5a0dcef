/*
 * Draws one entry at random by weight and holds back unlikely repeats of the previous result. The
 * entries are pruned, sorted and walked with a random number; if the band test objects to a
 * repeat, the rest is walked again, and the outcome goes into the memory that carries the streak
 * to the next call.
 */
#include "battle/rules/logic/ai/rules/ai_streak_draw.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "base/math/math_helpers.h"

namespace tavrin::battle::logic {

namespace {

void streak_record(streak_memory_t& memory, std::uint8_t choice) {
    if (choice == memory.last_choice) {
        ++memory.repeat_count;
    } else {
        memory.last_choice = choice;
        memory.repeat_count = 1;
    }
}

double streak_total(const std::vector<streak_entry_t>& entries) {
    double total = 0.0;
    for (const streak_entry_t& entry : entries) {
        total += entry.weight;
    }
    return total;
}

// The walk of x over the entries: the index of the first entry with x below
// its weight, or the size when x passes the last one.
std::size_t streak_walk(const std::vector<streak_entry_t>& entries, double x) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // With the weights 5, 3, 2 and x = 6, the first step leaves 1, which is below 3, so the
        // index is 1.
        if (x < entries[i].weight) {
            return i;
        }
        x -= entries[i].weight;
    }
    return entries.size();
}

// The band test at the repeat count, saturated to the level's int range.
bool streak_band_counts(double share, std::uint32_t count) {
    // A count above INT_MAX would not fit the signed level, so it is capped instead of wrapping to
    // a negative one.
    const int level =
        count > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    return band_curve_t::remap(share, level);
}

}  // namespace

void make_streak_memory(std::shared_ptr<streak_memory_t>& slot) {
    slot = std::make_shared<streak_memory_t>();
}

std::uint8_t draw_without_streaks(streak_memory_t& memory, Xorshift::xorshift_t<64>& generator,
                                  std::vector<streak_entry_t>& entries, std::uint8_t fallback) {
    // The negated test also catches NaN, which would break the ordering the sort relies on.
    std::erase_if(entries, [](const streak_entry_t& entry) { return !(entry.weight > 0.0); });
    if (entries.empty()) {
        return fallback;
    }
    if (entries.size() == 1) {
        streak_record(memory, entries.front().choice);
        return entries.front().choice;
    }
    Xorshift::xorshift_t<64> copy = generator;
    generator.discard(1);
    // The sort makes the draw independent of the order in which the caller listed the entries.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const streak_entry_t& a, const streak_entry_t& b) {
                         if (a.weight != b.weight) {
                             return a.weight > b.weight;
                         }
                         return a.choice > b.choice;
                     });
    const double total = streak_total(entries);
    // next_down keeps x below the total even for a factor of 1.0. Rounding in the walk's
    // subtractions can still carry it past the end, and then the last entry is taken.
    const std::size_t drawn = streak_walk(entries, copy.uniform_real() * next_down(total));
    if (drawn == entries.size()) {
        streak_record(memory, entries.back().choice);
        return entries.back().choice;
    }
    const std::uint8_t choice = entries[drawn].choice;
    const double share = entries[drawn].weight / total;
    // A repeat count of 0 means nothing has been recorded; without this test the initial last
    // choice of 0 would pass for a real one.
    if (memory.repeat_count != 0 && share < 0.5 && choice == memory.last_choice &&
        streak_band_counts(share, memory.repeat_count)) {
        std::erase_if(entries,
                      [choice](const streak_entry_t& entry) { return entry.choice == choice; });
        // Mended: with every entry carrying the drawn choice nothing is left
        // to draw again; the drawn choice stands.
        if (entries.empty()) {
            streak_record(memory, choice);
            return choice;
        }
        // The second walk needs its own total, as the weights of the removed choice no longer
        // count. Its random number is the next one from the copy.
        const double rest = streak_total(entries);
        const std::size_t again = streak_walk(entries, copy.uniform_real() * next_down(rest));
        const std::uint8_t redrawn =
            again == entries.size() ? entries.back().choice : entries[again].choice;
        streak_record(memory, redrawn);
        return redrawn;
    }
    streak_record(memory, choice);
    return choice;
}

}  // namespace tavrin::battle::logic
