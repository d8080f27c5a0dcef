#pragma once

// Weighted distributers: a list of weighted choices with its own 64-bit
// random stream and the range of the uniform draw its users make. `prepare`
// puts the entries in their drawing order; the draw belongs to the users.
//
//   distributer_t<void>                 range {0, total - 1} for a total > 0
//   hitcheck_distributer_t<void>        and a hit margin: 0.1 for a total > 0
//   hitcheck_distributer_t<Payload>     the same, its entries' payload typed
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "base/math/random.h"

namespace tavrin::battle {

// One weighted choice (16 bytes in the saved form: weight, payload).
struct distributer_entry_t {
    double weight = 0.0;
    std::int32_t payload = 0;

    friend bool operator==(const distributer_entry_t&, const distributer_entry_t&) = default;
};

template <class Payload>
class distributer_t;

template <>
class distributer_t<void> {
public:
    struct range_t {
        double low = 0.0;
        double high = 0.0;

        friend bool operator==(const range_t&, const range_t&) = default;
    };

    explicit distributer_t(Xorshift::xorshift_t<64> generator = Xorshift::xorshift_t<64>{0u, 0u})
        : generator(generator) {}
    virtual ~distributer_t() = default;

    // A total above 0 makes the range {0, total - 1}; otherwise nothing
    // changes.
    virtual void set_total(double total);

    // 1. With three entries or more, shuffles them: for i = 1 .. n - 1 a
    //    uniform_below(i + 1) draw j, entries i and j exchanged when j != i.
    // 2. With two or more, rotates the heaviest entry (the later one among
    //    equals) to the end, the entries after it coming first in order.
    // 3. set_total with the weights summed in list order.
    void prepare();

    Xorshift::xorshift_t<64> generator;
    range_t range;
    std::vector<distributer_entry_t> entries;
};

template <class Payload>
class hitcheck_distributer_t;

template <>
class hitcheck_distributer_t<void> : public distributer_t<void> {
public:
    using distributer_t<void>::distributer_t;

    // The range as distributer_t<void> sets it; the margin 0.1 for a total
    // above 0, else 0.
    void set_total(double total) override;

    double hit_margin = 0.0;
};

// The typed form: the payloads are ids of `Payload`'s kind.
template <class Payload>
class hitcheck_distributer_t : public hitcheck_distributer_t<void> {
public:
    using hitcheck_distributer_t<void>::hitcheck_distributer_t;
};

}  // namespace tavrin::battle
