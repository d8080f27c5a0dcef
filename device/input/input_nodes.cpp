/*
 * Serves weakly held nodes in priority order and sorts them only when needed. One counter shared
 * by all containers moves on each add and each real priority change; an outermost dispatch
 * compares it with the container's stamp and sorts if they differ, so a change in one container
 * makes the others sort again too. The depth count holds back sorting and removal in nested calls,
 * so that an outer walk keeps its place.
 */
#include "device/input/input_nodes.h"

#include <atomic>
#include <stdexcept>

namespace tavrin::inputter {
namespace {

constexpr std::size_t kMaxEntries = 0x0FFFFFFF;

std::atomic<std::uint32_t>& Counter() {
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}

}  // namespace

std::uint32_t change_counter() {
    return Counter().load(std::memory_order_relaxed);
}

void node_t::set_priority(std::int32_t priority) {
    if (priority_ == priority)
        return;
    priority_ = priority;
    Counter().fetch_add(1, std::memory_order_relaxed);
}

container_t::container_t(std::shared_ptr<void> owner)
    : owner_(std::move(owner)), stamp_(change_counter()) {}

void container_t::add(const std::shared_ptr<node_t>& node) {
    // Runs before the null check, so adding null still trims dead entries.
    if (depth_ == 0) {
        while (!entries_.empty() && entries_.back().expired())
            entries_.pop_back();
        while (!entries_.empty() && entries_.front().expired())
            entries_.pop_front();
    }
    if (!node)
        return;
    if (entries_.size() >= kMaxEntries)
        throw std::length_error("list too long");
    entries_.push_back(node);
    node->weak_self_ = node;
    Counter().fetch_add(1, std::memory_order_relaxed);
}

void container_t::sort() {
    // Live nodes by ascending priority, stable; dead entries behind them.
    entries_.sort([](const std::weak_ptr<node_t>& a, const std::weak_ptr<node_t>& b) {
        const std::shared_ptr<node_t> na = a.lock();
        const std::shared_ptr<node_t> nb = b.lock();
        // Two dead entries compare as equal, which keeps this a valid strict ordering for the
        // sort.
        if (!na || !nb)
            return na != nullptr && nb == nullptr;
        return na->priority() < nb->priority();
    });
}

void container_t::dispatch(state_t& state) {
    const std::uint32_t now = change_counter();
    if (stamp_ != now && depth_ == 0) {
        sort();
        stamp_ = now;
    }
    ++depth_;
    // Lowers the depth on every way out, exceptions included; a depth left raised would stop
    // sorting for good.
    struct leave_t {
        std::int32_t& depth;
        ~leave_t() { --depth; }
    } leave{depth_};
    for (auto it = entries_.begin(); it != entries_.end();) {
        const std::shared_ptr<node_t> node = it->lock();
        if (!node) {
            it = depth_ == 1 ? entries_.erase(it) : std::next(it);
            continue;
        }
        state.owner = owner_;
        try {
            node->input(state);
        } catch (...) {
            state.owner.reset();
            throw;
        }
        state.owner.reset();
        // Steps on only after the node has run, so an entry it appended is still reached.
        ++it;
    }
}

}  // namespace tavrin::inputter
