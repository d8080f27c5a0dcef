#pragma once

// Suborders: the steps of one act that its action carries besides the
// motion (log lines, discards, shows and hides, effects, sounds...). The act
// performer calls each once, in list order, with the facade, the act's two
// wait holders and the act's timing record. A timed suborder shows when the
// act reaches the moment its class names, together with every other step
// of the same time.

#include <cstdint>
#include <memory>
#include <utility>

namespace tavrin::driver {
class has_push_t;
}

namespace tavrin::Interface {
class interface_t;
struct timeline_t;
}  // namespace tavrin::Interface

namespace tavrin::battle::act {

struct timing_t;

// The moment waits of one act: one wait node per distinct time, each pushed
// behind the holder's base, so all steps of an act at one time share one
// wait. The performer keeps two side by side; the second serves the
// suborders.
using wait_holder_t = tavrin::Interface::timeline_t;
using wait_holders_t = std::pair<wait_holder_t*, wait_holder_t*>;

// The holder's wait for `seconds` on the act's timeline, made on first use.
// A NaN time is taken as 0.0: the holder's map orders its waits by time.
std::shared_ptr<tavrin::driver::has_push_t> wait_node_at(wait_holder_t& holder, double seconds);

class suborder_t {
public:
    virtual ~suborder_t() = default;
    // `holders` are the act's two wait holders (both set); `timing` the
    // act's filled record.
    virtual void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                         const timing_t* timing) = 0;
};

using suborder_ptr = std::unique_ptr<suborder_t>;

// The base of the timed suborders; only the instance <0> exists. A class of
// a timed family numbered N stores N in `moment`.
template <std::int32_t N>
class timing_suborder_t : public suborder_t {
public:
    explicit timing_suborder_t(std::int32_t moment) : moment(moment) {}
    ~timing_suborder_t() override;

    // Takes the wait of `moment`'s time (moment_time, timing.h) from the
    // second holder and runs the body behind it.
    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) final;
    // Pushes the suborder's node after `at`.
    virtual void body(tavrin::Interface::interface_t& facade,
                      const std::shared_ptr<tavrin::driver::has_push_t>& at) = 0;

    std::int32_t moment;
};

extern template class timing_suborder_t<0>;

}  // namespace tavrin::battle::act
