/*
 * Runs trees of nodes in which a child pushed onto a node waits until that node stops, then starts
 * in the same container. The container lists the started nodes and, on advance, drives those that
 * have an on_drive. A join gathers the leaves of the waiting trees and pushes one shared stopper
 * onto them; its check stops it once those leaves are gone, which starts whatever was pushed onto
 * it. When a stop leaves nothing running, it raises a flag that advance turns into the owner's
 * finished callback.
 */
#include "base/driver/driver.h"

#include <map>
#include <set>
#include <utility>

namespace tavrin::driver {

namespace detail {

// The visited nodes and the leaves of one collection, both by address.
struct leaves_t {
    // A node reachable by several paths, such as a stopper shared by leaves, is walked once, and a
    // cycle ends the recursion.
    std::set<const driver::node_t*> visited;
    std::map<const driver::node_t*, driver::node_t*> leaves;
};

}  // namespace detail

namespace {

// Collects the leaves below `self` (or below every running node of a root),
// then pushes `stopper` onto each in address order. With no leaf, a dummy
// pushed onto `self` is the only one. Returns the stopper.
template <class Pusher>
void join_leaves(detail::leaves_t& found, Pusher& self, std::shared_ptr<stopper_t>& stopper) {
    std::vector<std::shared_ptr<node_t>> held;  // keeps the leaves alive while pushing
    if (found.leaves.empty()) {
        held.push_back(self.push(std::shared_ptr<node_t>()));
    } else {
        for (const auto& [address, leaf] : found.leaves) {
            (void)address;
            held.push_back(leaf->weak_from_this().lock());
        }
    }
    // A stopper passed in is reused, so several join_into calls can make one stopper wait for the
    // leaves of all of them.
    if (!stopper)
        stopper = make_stopper();
    // Every reference first: a leaf that has stopped starts the stopper at
    // once, and its check must see all the leaves.
    if (found.leaves.empty()) {
        stopper->add_leaf(held.front());
        held.front()->push(std::shared_ptr<node_t>(stopper));
        return;
    }
    for (const auto& [address, leaf] : found.leaves) {
        (void)address;
        stopper->add_leaf(leaf->weak_from_this());
    }
    for (const auto& [address, leaf] : found.leaves) {
        (void)address;
        leaf->push(std::shared_ptr<node_t>(stopper));
    }
}

}  // namespace

// ---------------------------------------------------------------- node_t

node_t::~node_t() {
    stop_with(false);
    // Children are left here when the container is already gone, since stop_with then breaks out
    // without starting them.
    pending_.clear();
    container_.reset();
}

std::shared_ptr<node_t> node_t::push(std::shared_ptr<node_t>&& node) {
    std::shared_ptr<node_t> child = node ? std::move(node) : std::make_shared<dummy_t>();
    // Before the stop, even if the node has not started yet, the child is queued. After it, the
    // child starts at once, or is returned unstarted when the container is gone.
    if (!stopped_) {
        pending_.push_back(child);
        return child;
    }
    if (const std::shared_ptr<detail::container_t> c = container_.lock())
        c->start(child);
    return child;
}

std::shared_ptr<node_t> node_t::push(const std::shared_ptr<node_t>& node) {
    return push(std::shared_ptr<node_t>(node));
}

// Walks the pending children depth first. A match is inherited downwards and the predicate is not
// asked again below it: with A holding B holding C and a predicate true for B alone, the leaf
// found is C.
void node_t::collect(const predicate_t* predicate, bool matched, detail::leaves_t& out) {
    if (!out.visited.insert(this).second)
        return;
    if (predicate != nullptr && !matched)
        matched = (*predicate)(*this);
    if (pending_.empty()) {
        if (predicate == nullptr || matched)
            out.leaves.emplace(this, this);
        return;
    }
    // A copy: the predicate may push onto a node of the subtree.
    const std::vector<std::shared_ptr<node_t>> pending = pending_;
    for (const std::shared_ptr<node_t>& child : pending)
        if (child)
            child->collect(predicate, matched, out);
}

void node_t::join_into(std::shared_ptr<stopper_t>& stopper, const predicate_t& predicate) {
    detail::leaves_t found;
    // An empty predicate is passed as null, which makes collect accept every leaf.
    collect(predicate ? &predicate : nullptr, false, found);
    join_leaves(found, *this, stopper);
}

void node_t::join_into(std::shared_ptr<stopper_t>& stopper) {
    join_into(stopper, predicate_t());
}

std::shared_ptr<node_t> node_t::join(const predicate_t& predicate) {
    detail::leaves_t found;
    collect(predicate ? &predicate : nullptr, false, found);
    // With no leaf to wait for, a plain dummy is enough; join_into would put a stopper behind that
    // dummy.
    if (found.leaves.empty())
        return push(std::shared_ptr<node_t>());
    std::shared_ptr<stopper_t> stopper;
    join_leaves(found, *this, stopper);
    return stopper;
}

std::shared_ptr<node_t> node_t::join() {
    return join(predicate_t());
}

// A repeated call skips the stop itself but still starts any pending children. With drive_now,
// each child is also driven right after its start instead of waiting for the container's next
// advance.
void node_t::stop_with(bool drive_now) {
    // Keeps the node alive for the whole stop; empty inside the destructor
    // or for a node no shared pointer owns.
    const std::shared_ptr<node_t> self = weak_from_this().lock();
    if (!stopped_) {
        // Set before on_stop, so that a nested stop does not run this block again and a child
        // pushed from the hook starts at once.
        stopped_ = true;
        if (const std::shared_ptr<detail::container_t> c = container_.lock())
            c->forget(*this);
        on_stop();
    }
    while (!pending_.empty()) {
        const std::shared_ptr<detail::container_t> c = container_.lock();
        if (!c)
            break;
        // The list is emptied before any child starts, so a nested stop cannot start the same
        // batch again.
        const std::vector<std::shared_ptr<node_t>> batch = std::exchange(pending_, {});
        for (const std::shared_ptr<node_t>& child : batch) {
            if (!child)
                continue;
            c->start(child);
            if (drive_now)
                if (auto* driven = dynamic_cast<has_on_drive_t*>(child.get()))
                    driven->on_drive();
        }
    }
    // Checked after the children have started, so a node that hands over to a running child does
    // not raise the flag.
    if (pending_.empty())
        if (const std::shared_ptr<detail::container_t> c = container_.lock())
            if (!c->any_running())
                c->finished_ = true;
}

// ---------------------------------------------------------------- stopper_t

stopper_t::~stopper_t() {
    // Stopped here while the leaf references still exist, as the base
    // destructor would; then they go.
    stop_with(false);
    leaves_.clear();
}

void stopper_t::check() {
    if (stopped())
        return;
    while (!leaves_.empty()) {
        const std::shared_ptr<node_t> leaf = leaves_.back().lock();
        // The test is whether the leaf object still exists, not whether it has stopped, so a
        // shared pointer held elsewhere delays the stopper. With leaves A, B, C and C gone, C is
        // dropped and the check returns at B.
        if (leaf && leaf.get() != static_cast<node_t*>(this))
            return;
        leaves_.pop_back();
    }
    stop_with(true);
}

std::shared_ptr<stopper_t> make_stopper() {
    return std::make_shared<stopper_t>();
}

std::shared_ptr<stopper_t> make_stopper(const std::shared_ptr<node_t>& node) {
    // The stopper and its control block in one allocation, which also links
    // its shared-from-this; the first append gives the list room for exactly
    // its one reference.
    std::shared_ptr<stopper_t> stopper = std::make_shared<stopper_t>();
    stopper->add_leaf(node);
    return stopper;
}

// ---------------------------------------------------------------- detail::container_t

namespace detail {

container_t::container_t(driver::container_t* owner, std::int32_t priority)
    : tavrin::advancer::node_t(priority), owner_(owner) {}

void container_t::start(const std::shared_ptr<driver::node_t>& node) {
    // A stopper pushed onto three leaves can arrive here three times; the first leaf to stop
    // starts it and the later calls return.
    if (!node || node->started_)
        return;
    node->started_ = true;
    node->container_ = weak_from_this();
    if (auto driven = std::dynamic_pointer_cast<has_on_drive_t>(node))
        observers_.push_back(std::move(driven));
    running_.push_back(node);
    // Called last, so that a node stopping itself from on_start is already in both lists for
    // forget to clear.
    node->on_start();
}

void container_t::forget(driver::node_t& node) {
    for (std::weak_ptr<has_on_drive_t>& observer : observers_.entries()) {
        if (observer.expired())
            continue;
        const std::shared_ptr<has_on_drive_t> live = observer.lock();
        // The cast comes first because the on_drive interface and the node base may lie at
        // different addresses within one object.
        if (dynamic_cast<driver::node_t*>(live.get()) == &node)
            observer.reset();
    }
    for (std::shared_ptr<driver::node_t>& entry : running_.entries())
        if (entry.get() == &node)
            entry.reset();
}

bool container_t::any_running() {
    for (const std::shared_ptr<driver::node_t>& entry : running_.entries())
        if (entry)
            return true;
    return false;
}

// Trims empty entries from the front unless a walk is in progress, then returns true when no node
// is running.
bool container_t::first_alive() {
    auto& entries = running_.entries();
    if (running_.walk_depth() == 0)
        while (!entries.empty() && !entries.front())
            entries.pop_front();
    return !any_running();
}

void container_t::advance(const tavrin::advancer::state_t&) {
    // Keeps this container alive while its nodes are driven.
    const std::shared_ptr<container_t> self = weak_from_this().lock();
    observers_.broadcast([](const std::shared_ptr<has_on_drive_t>& node) { node->on_drive(); });
    if (!finished_)
        return;
    // Cleared before the callback, so that nodes which start and finish inside it can raise it
    // again. The running list is tested once more because new nodes may have started since the
    // flag was set.
    finished_ = false;
    if (owner_ != nullptr && owner_->on_finished_ && !any_running())
        owner_->on_finished_();
}

}  // namespace detail

// ---------------------------------------------------------------- container_t

container_t::container_t(std::function<void()> on_finished, std::int32_t priority)
    : on_finished_(std::move(on_finished)),
      detail_(std::make_shared<detail::container_t>(this, priority)) {}

container_t::~container_t() {
    // The detail container may outlive its owner, for instance while its advance holds a reference
    // to it; the null pointer keeps it from calling back.
    detail_->owner_ = nullptr;
}

std::shared_ptr<node_t> container_t::push(std::shared_ptr<node_t>&& node) {
    std::shared_ptr<node_t> child = node ? std::move(node) : std::make_shared<dummy_t>();
    detail_->start(child);
    return child;
}

std::shared_ptr<node_t> container_t::push(const std::shared_ptr<node_t>& node) {
    return push(std::shared_ptr<node_t>(node));
}

namespace detail {

leaves_t container_t::collect_leaves(const predicate_t& predicate) {
    leaves_t found;
    running_t& running = running_;
    running_t::walk_t walk(running);
    // A depth of 1 means this walk is the sole one, so empty entries can be erased without
    // upsetting an outer walk's position.
    const bool outermost = running.walk_depth() == 1;
    auto& entries = running.entries();
    for (auto it = entries.begin(); it != entries.end();) {
        if (const std::shared_ptr<driver::node_t> node = *it) {
            node->collect(predicate ? &predicate : nullptr, false, found);
            ++it;
        } else if (outermost) {
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

}  // namespace detail

void container_t::join_into(std::shared_ptr<stopper_t>& stopper, const predicate_t& predicate) {
    detail::leaves_t found = detail_->collect_leaves(predicate);
    join_leaves(found, *this, stopper);
}

void container_t::join_into(std::shared_ptr<stopper_t>& stopper) {
    join_into(stopper, predicate_t());
}

std::shared_ptr<node_t> container_t::join(const predicate_t& predicate) {
    detail::leaves_t found = detail_->collect_leaves(predicate);
    if (found.leaves.empty())
        return push(std::shared_ptr<node_t>());
    std::shared_ptr<stopper_t> stopper;
    join_leaves(found, *this, stopper);
    return stopper;
}

std::shared_ptr<node_t> container_t::join() {
    return join(predicate_t());
}

bool container_t::drive(double seconds) {
    tavrin::advancer::state_t state;
    state.frame_time = seconds;
    state.step_time = seconds;
    state.window_active = true;
    state.on_top = true;
    state.running = true;
    state.advancing = true;
    detail_->advance(state);
    // True while at least one node is still running, since first_alive reports the opposite.
    return !detail_->first_alive();
}

}  // namespace tavrin::driver
