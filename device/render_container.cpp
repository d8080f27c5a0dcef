#include "device/render_container.h"

#include <algorithm>

namespace tavrin::render {

std::int32_t order_counter = 0;

void node_t::set_order(float value) {
    order = value;
    ++order_counter;
}

void container_t::push_back(const std::shared_ptr<node_t>& node) {
    if (walks_ == 0) {
        while (!nodes_.empty() && nodes_.back().expired())
            nodes_.pop_back();
    }
    if (!node)
        return;
    nodes_.push_back(node);
    ++order_counter;
}

void container_t::broadcast(const context_t& context) {
    if (walks_ == 0 && sorted_at_ != order_counter) {
        sorted_at_ = order_counter;
        // Each node's order is read once, from a live reference held for
        // the sort.
        struct Entry {
            std::shared_ptr<node_t> node;
            std::weak_ptr<node_t> weak;
        };
        std::vector<Entry> entries;
        entries.reserve(nodes_.size());
        for (const std::weak_ptr<node_t>& weak : nodes_)
            entries.push_back({weak.lock(), weak});
        // Live numbers first (larger first), then live nodes whose order is
        // not a number, then expired entries: a total order even for NaN.
        auto rank = [](const Entry& e) {
            return !e.node ? 2 : e.node->order != e.node->order ? 1 : 0;
        };
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            const int ra = rank(a);
            const int rb = rank(b);
            if (ra != rb || ra != 0)
                return ra < rb;
            return a.node->order > b.node->order;
        });
        for (std::size_t i = 0; i < entries.size(); ++i)
            nodes_[i] = entries[i].weak;
    }

    struct WalkScope {
        int& walks;
        explicit WalkScope(int& w) : walks(++w) {}
        ~WalkScope() { --walks; }
    } scope(walks_);
    const bool outermost = walks_ == 1;
    for (std::size_t i = 0; i < nodes_.size();) {
        std::shared_ptr<node_t> node = nodes_[i].lock();
        if (!node) {
            if (outermost)
                nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
            continue;
        }
        node->render(context);
        ++i;
    }
}

void container_t::prepare(const tavrin::graphic::view_t& view) {
    // A copy: a node may add nodes while it prepares.
    const std::vector<std::weak_ptr<node_t>> nodes = nodes_;
    for (const std::weak_ptr<node_t>& weak : nodes) {
        if (std::shared_ptr<node_t> node = weak.lock())
            node->prepare(view);
    }
}

void container_t::remove(const node_t* node) {
    for (std::weak_ptr<node_t>& weak : nodes_)
        if (!weak.expired() && weak.lock().get() == node)
            weak.reset();
}

}  // namespace tavrin::render
