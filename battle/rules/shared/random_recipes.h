#pragma once

// The random recipes of the battle rules: weighted picks and shuffles over
// the battle's xorshift generators (base/math/random.h). Each recipe is tied
// to one generator kind and one way of turning its outputs into numbers, and
// a battle replays its choices from saved seeds only while the draws stay
// exactly these:
// - a uniform double u is two outputs a, b: (a + b x 2^31) / 2^62 from a
//   32-bit generator, (a + b x 2^32) / 2^64 from a 64-bit one
//   (`uniform_real`);
// - a uniform integer in [0, m) draws whole outputs until one is unbiased
//   (`uniform_below`; `uniform_int` for a closed range).
// Every recipe takes its generator by reference and advances it by exactly
// the draws it describes.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/math/random.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/weighted_ids.h"

namespace tavrin::battle::logic {

// One entry of a weighted list: its weight and what choosing it yields.
template <class Payload>
struct weighted_entry_t {
    double weight = 0.0;
    Payload payload{};

    friend bool operator==(const weighted_entry_t&, const weighted_entry_t&) = default;
};

// A weighted list with its total weight as the builder accumulated it.
template <class Payload>
struct weighted_list_t {
    std::vector<weighted_entry_t<Payload>> entries;
    double total = 0.0;

    void add(double weight, Payload payload) {
        entries.push_back({weight, std::move(payload)});
        total += weight;
    }
};

// The payload slot of an entry: `payload`, or the id of the game data's
// weighted id lists (gamedata/tables/weighted_ids.h).
template <class Payload>
Payload& payload_of(weighted_entry_t<Payload>& entry) {
    return entry.payload;
}
template <class Payload>
const Payload& payload_of(const weighted_entry_t<Payload>& entry) {
    return entry.payload;
}
inline std::int32_t& payload_of(info::weighted_id_t& entry) {
    return entry.id;
}
inline const std::int32_t& payload_of(const info::weighted_id_t& entry) {
    return entry.id;
}

namespace random_detail {

template <class Entries>
using payload_pointer_t = decltype(&payload_of(*std::ranges::begin(std::declval<Entries&>())));

// The walk at x = u x total over the entries (gamedata/state/random_helpers.h):
// the payload slot of the chosen entry.
template <class Entries>
payload_pointer_t<Entries> walk(Entries& entries, double x) {
    const auto chosen = data::weighted_walk(std::ranges::begin(entries), std::ranges::end(entries),
                                            x, [](const auto& entry) { return entry.weight; });
    return &payload_of(*chosen);
}

// A draw u from `generator`, x = u x total, then the walk; null for an
// empty list, without a draw.
template <class Generator, class Entries>
payload_pointer_t<Entries> pick(Generator& generator, Entries& entries, double total) {
    if (std::ranges::empty(entries)) {
        return nullptr;
    }
    return walk(entries, generator.uniform_real() * total);
}

// For i = 1 .. n - 1: j = uniform_below(i + 1), and the elements at i and j
// swap when j differs from i. 0 or 1 element draw nothing.
template <class Generator, class Range>
void shuffle(Generator& generator, Range& range) {
    const auto first = std::ranges::begin(range);
    const auto n = static_cast<std::size_t>(std::ranges::size(range));
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t j = generator.uniform_below(static_cast<std::uint32_t>(i + 1));
        if (j != i) {
            using std::swap;
            swap(first[static_cast<std::ptrdiff_t>(i)], first[static_cast<std::ptrdiff_t>(j)]);
        }
    }
}

}  // namespace random_detail

// A uniform integer in [lo, hi] (tavrin::uniform_int of the game data's
// random helpers): lo without a draw when hi <= lo.
inline std::int32_t uniform_int(Xorshift::xorshift_t<32>& generator, std::int32_t lo,
                                std::int32_t hi) {
    return tavrin::uniform_int(generator, lo, hi);
}

// start plus the weights of [first, last), added in order.
template <class Iterator>
double weighted_total(Iterator first, Iterator last, double start) {
    for (; first != last; ++first) {
        start += first->weight;
    }
    return start;
}

// The weighted choice of the placement and summon rules: total = the sum of
// the weights in list order; u from the 32-bit generator; x = u x total; the
// first entry whose weight is at least x (x reduced by each weight passed),
// the last when none is. The chosen payload slot; null for an empty list
// (no draw).
template <class Entries>
random_detail::payload_pointer_t<Entries> weighted_choice(Xorshift::xorshift_t<32>& generator,
                                                          Entries& entries) {
    const double total =
        weighted_total(std::ranges::begin(entries), std::ranges::end(entries), 0.0);
    return random_detail::pick(generator, entries, total);
}

// The pick over a list with the total it stores (`entries`, `total`): u from
// the 32-bit generator, x = u x total, then the walk of weighted_choice; a
// stale total above the sum lets late draws fall through to the last entry.
// Null for an empty list (no draw).
template <class List>
auto* weighted_pick(Xorshift::xorshift_t<32>& generator, List& list) {
    return random_detail::pick(generator, list.entries, list.total);
}

// weighted_pick with the total given.
template <class Entries>
random_detail::payload_pointer_t<Entries> weighted_pick_total(Xorshift::xorshift_t<32>& generator,
                                                              Entries& entries, double total) {
    return random_detail::pick(generator, entries, total);
}

// weighted_pick drawing u from a 64-bit generator.
template <class List>
auto* weighted_pick_ex(Xorshift::xorshift_t<64>& generator, List& list) {
    return random_detail::pick(generator, list.entries, list.total);
}

// The entries of a weighted list (any contiguous range of them) in a random
// order, in place, from a 32-bit generator.
template <class Entries>
void shuffle_entries(Xorshift::xorshift_t<32>& generator, Entries& entries) {
    random_detail::shuffle(generator, entries);
}

// Records of three 32-bit words in a random order, in place, from a 32-bit
// generator.
template <class Records>
void shuffle_records(Xorshift::xorshift_t<32>& generator, Records& records) {
    static_assert(sizeof(std::ranges::range_value_t<Records>) == 12,
                  "records of three 32-bit words");
    random_detail::shuffle(generator, records);
}

// 32-bit values (ids, serials) in a random order, in place, from a 64-bit
// generator.
template <class Ids>
void shuffle_ids(Xorshift::xorshift_t<64>& generator, Ids& ids) {
    static_assert(sizeof(std::ranges::range_value_t<Ids>) == 4, "32-bit values");
    random_detail::shuffle(generator, ids);
}

// Elements of any kind (neighbour cells, candidate steps, passive rows) in a
// random order, in place, from a 32- or 64-bit generator: the same pass as
// shuffle_ids.
template <int Bits, class Range>
void shuffle_with_stream(Xorshift::xorshift_t<Bits>& generator, Range& range) {
    random_detail::shuffle(generator, range);
}

}  // namespace tavrin::battle::logic
