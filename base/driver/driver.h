#pragma once

// Driver webs: timed commands that run one after another, side by side, or
// after a whole group has ended. A node runs from its start until it calls
// `stop`; the nodes pushed onto it start when it stops. A join gathers the
// leaves of a subtree (the nodes at the end of every chain) and makes one
// node that ends only when all of them are gone.
//
// The nodes of one web run inside a detail container, an advancer node that
// calls every started node deriving from `has_on_drive_t` once per advance.
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/driver/advancer.h"
#include "base/driver/ptr_container.h"
#include "base/noncopyable.h"

namespace tavrin::driver {

class node_t;
class stopper_t;
class container_t;

namespace detail {
class container_t;
struct leaves_t;
}  // namespace detail

// Selects nodes for a join; a match covers the node's whole subtree.
using predicate_t = std::function<bool(const node_t&)>;

// The push interface of a node and of a web's root. The by-value push takes
// its pointer as an rvalue, so that a call with either kind of argument
// picks exactly one overload.
class has_push_t {
public:
    virtual ~has_push_t() = default;
    virtual std::shared_ptr<node_t> push(std::shared_ptr<node_t>&& node) = 0;
    virtual std::shared_ptr<node_t> push(const std::shared_ptr<node_t>& node) = 0;
    virtual void join_into(std::shared_ptr<stopper_t>& stopper, const predicate_t& predicate) = 0;
    virtual std::shared_ptr<node_t> join(const predicate_t& predicate) = 0;
    virtual void join_into(std::shared_ptr<stopper_t>& stopper) = 0;
    virtual std::shared_ptr<node_t> join() = 0;
};

// A node told once per advance of its container while it runs.
class has_on_drive_t {
public:
    virtual ~has_on_drive_t() = default;
    virtual void on_drive() = 0;
};

class node_t : private tavrin::noncopyable,
               public has_push_t,
               public std::enable_shared_from_this<node_t> {
public:
    node_t() = default;
    // Stops the node (its pending nodes start in its container), then lets
    // go of them.
    ~node_t() override;

    // An empty pointer pushes a fresh dummy. Before this node stops the
    // child waits for it; after, the child starts at once in this node's
    // container, or comes back unstarted when that container is gone.
    std::shared_ptr<node_t> push(std::shared_ptr<node_t>&& node) override;
    std::shared_ptr<node_t> push(const std::shared_ptr<node_t>& node) override;
    void join_into(std::shared_ptr<stopper_t>& stopper, const predicate_t& predicate) override;
    std::shared_ptr<node_t> join(const predicate_t& predicate) override;
    void join_into(std::shared_ptr<stopper_t>& stopper) override;
    std::shared_ptr<node_t> join() override;

    // Ends the node; the nodes pushed onto it start.
    void stop() { stop_with(false); }

    bool started() const { return started_; }
    bool stopped() const { return stopped_; }
    std::uint32_t pending_count() const { return static_cast<std::uint32_t>(pending_.size()); }

protected:
    virtual void on_start() {}
    virtual void on_stop() {}

    // With `drive_now`, the pending nodes that start are driven at once, so
    // chains of dummies and satisfied joins resolve inside one call.
    void stop_with(bool drive_now);

private:
    friend class detail::container_t;
    friend class tavrin::driver::container_t;

    // Adds the leaves of this node's subtree; `matched` is the predicate
    // result of the nearest matching ancestor.
    void collect(const predicate_t* predicate, bool matched, detail::leaves_t& out);

    std::weak_ptr<detail::container_t> container_;
    std::vector<std::shared_ptr<node_t>> pending_;
    bool started_ = false;
    bool stopped_ = false;
};

// An empty command: stops itself at its first drive.
class dummy_t : public node_t, public has_on_drive_t {
public:
    void on_drive() override { stop_with(true); }
};

// The join node: ends when every leaf it waits for is gone.
class stopper_t : public node_t, public has_on_drive_t {
public:
    ~stopper_t() override;
    void on_drive() override { check(); }
    void add_leaf(std::weak_ptr<node_t> leaf) { leaves_.push_back(std::move(leaf)); }
    std::uint32_t leaf_count() const { return static_cast<std::uint32_t>(leaves_.size()); }

protected:
    void on_start() override { check(); }

private:
    // Drops gone leaves from the back up to the first live one; with none
    // left, stops and drives what waits on it.
    void check();

    std::vector<std::weak_ptr<node_t>> leaves_;
};

std::shared_ptr<stopper_t> make_stopper();
// A stopper that watches `node` alone: pushed behind another node, it ends
// (and lets what waits on it start) once `node` no longer exists. An empty
// pointer gives an empty reference, so the stopper ends at its first check.
std::shared_ptr<stopper_t> make_stopper(const std::shared_ptr<node_t>& node);

namespace detail {

class container_t : public tavrin::advancer::node_t,
                    public std::enable_shared_from_this<container_t> {
public:
    using running_t = tavrin::ptr_container::container_t<driver::node_t, tavrin::none_key,
                                                         std::shared_ptr<driver::node_t>>;
    using observers_t = tavrin::ptr_container::container_t<has_on_drive_t, tavrin::none_key>;

    container_t(driver::container_t* owner, std::int32_t priority);

    // Drives every observer; then, after a stop left no node running, calls
    // the owner's on-finished callable when still nothing runs.
    void advance(const tavrin::advancer::state_t& state) override;

    // True when no node runs; outside a walk, drops leading stopped entries.
    bool first_alive();

    // Starts `node` here (once).
    void start(const std::shared_ptr<driver::node_t>& node);

    bool finished() const { return finished_; }
    running_t& running() { return running_; }
    observers_t& observers() { return observers_; }

private:
    friend class driver::node_t;
    friend class driver::container_t;

    bool any_running();
    // The leaves below every running node; the outermost walk also erases
    // the stopped entries.
    leaves_t collect_leaves(const predicate_t& predicate);
    void forget(driver::node_t& node);

    driver::container_t* owner_;
    running_t running_;
    observers_t observers_;
    bool finished_ = false;
};

}  // namespace detail

// The root of one web. The owner registers `detail()` in the mode's
// advancer container.
class container_t : private tavrin::noncopyable, public has_push_t {
public:
    explicit container_t(std::function<void()> on_finished = {}, std::int32_t priority = 0);
    ~container_t() override;

    // Starts the child at once (a dummy for an empty pointer).
    std::shared_ptr<node_t> push(std::shared_ptr<node_t>&& node) override;
    std::shared_ptr<node_t> push(const std::shared_ptr<node_t>& node) override;
    void join_into(std::shared_ptr<stopper_t>& stopper, const predicate_t& predicate) override;
    std::shared_ptr<node_t> join(const predicate_t& predicate) override;
    void join_into(std::shared_ptr<stopper_t>& stopper) override;
    std::shared_ptr<node_t> join() override;

    // One advance of `seconds` as a running, advancing step; true while any
    // node still runs.
    bool drive(double seconds);

    const std::shared_ptr<detail::container_t>& detail() const { return detail_; }

private:
    friend class detail::container_t;

    std::function<void()> on_finished_;
    std::shared_ptr<detail::container_t> detail_;
};

}  // namespace tavrin::driver
