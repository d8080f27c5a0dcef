#pragma once

// Small advancer nodes, owned by a core, that keep other objects alive:
//   - `unsell_t` holds objects for a span of running game time;
//   - `watcher_1_t` holds objects while a watched object lives;
//   - the take-along implement holds pairs {owner, kept value} and drops
//     each pair once its owner is gone.
// Each is registered in the core's advancer container and owned by the
// core; it removes itself when its work is done, and the core's destruction
// releases it otherwise.

#include <memory>
#include <utility>
#include <vector>

#include "base/driver/advancer.h"
#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"

namespace tavrin::core {
class core_t;
}

namespace tavrin::general {
namespace detail {

class base_holder_t : public advancer::node_t, public suicider::node_t {};

class holder_t : public base_holder_t {
public:
    holder_t() { held.reserve(8); }

    std::vector<std::shared_ptr<void>> held;

protected:
    // Empties the held objects (released in order), then leaves the owner.
    void release_and_end();
};

}  // namespace detail

class unsell_t : public detail::holder_t, public pre_shared::enable_pre_shared_from_this<unsell_t> {
public:
    // Holds `object` for `seconds` of running game time of `core`.
    static std::shared_ptr<unsell_t> make(core::core_t& core, double seconds,
                                          std::shared_ptr<void> object);

    unsell_t(const std::shared_ptr<unsell_t>& self, double seconds)
        : enable_pre_shared_from_this<unsell_t>(self), remaining(seconds) {}

    // While running: counts the step time down and ends at 0 or less.
    void advance(const advancer::state_t& state) override;

    double remaining;  // seconds
};

class watcher_1_t : public detail::holder_t,
                    public pre_shared::enable_pre_shared_from_this<watcher_1_t> {
public:
    // Holds `object` while `watched` lives.
    static std::shared_ptr<watcher_1_t> make(core::core_t& core, std::weak_ptr<void> watched,
                                             std::shared_ptr<void> object);

    watcher_1_t(const std::shared_ptr<watcher_1_t>& self, std::weak_ptr<void> watched_in)
        : enable_pre_shared_from_this<watcher_1_t>(self), watched(std::move(watched_in)) {}

    // While running: ends once the watched object is gone.
    void advance(const advancer::state_t& state) override;

    std::weak_ptr<void> watched;
};

}  // namespace tavrin::general

namespace tavrin::core::TAKE_ALONG_HOLDER {

class holder_i {
public:
    virtual ~holder_i() = default;
    virtual bool is_done() const = 0;
    virtual void step() = 0;
};

// Pairs {owner, kept}: a pair is dropped once its owner is gone, from the
// back of the list up to the last pair whose owner lives.
template <class T>
class take_along_holder_t : public holder_i {
public:
    bool is_done() const override { return pairs.empty(); }
    void step() override {
        while (!pairs.empty() && pairs.back().first.expired())
            pairs.pop_back();
    }

    std::vector<std::pair<std::weak_ptr<const void>, T>> pairs;
};

class implement_i {
public:
    virtual ~implement_i() = default;
    // The implement is still owned by its core.
    virtual bool owned() const = 0;
};

class implement_t : public implement_i,
                    public advancer::node_t,
                    public suicider::node_t,
                    public pre_shared::enable_pre_shared_from_this<implement_t> {
public:
    implement_t(const std::shared_ptr<implement_t>& self, std::shared_ptr<holder_i> holder_in)
        : advancer::node_t(0),
          enable_pre_shared_from_this<implement_t>(self),
          holder(std::move(holder_in)) {}

    bool owned() const override { return owner() != nullptr; }
    // Steps the holder and ends once it is done.
    void advance(const advancer::state_t& state) override;

    std::shared_ptr<holder_i> holder;
};

// Makes the implement, registers it in `core`'s advancer container and
// owned nodes, and returns it.
std::shared_ptr<implement_t> take_along(core_t& core, std::shared_ptr<holder_i> holder);

}  // namespace tavrin::core::TAKE_ALONG_HOLDER
