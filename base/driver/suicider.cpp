/*
 * Moves nodes in and out of owner lists, keeping each node's back pointer in step with the list
 * that holds it. Both ways out clear that pointer before on_suicide runs, so a callback that calls
 * suicide without a new attach gets false.
 */
#include "base/driver/suicider.h"

namespace tavrin::suicider {

std::shared_ptr<node_t> node_t::detach() {
    owner_list_t* list = owner_;
    if (!list)
        return nullptr;
    owner_ = nullptr;
    for (auto it = list->end(); it != list->begin();) {
        --it;
        if (it->get() == this) {
            std::shared_ptr<node_t> self = std::move(*it);
            list->erase(it);
            return self;
        }
    }
    return nullptr;
}

bool node_t::suicide() {
    if (!owner_)
        return false;
    // This may be the last pointer to the node, so it is held until the callback has returned.
    std::shared_ptr<node_t> self = detach();
    if (auto* told = dynamic_cast<has_on_suicide*>(this))
        told->on_suicide(false);
    self.reset();  // may destroy this node
    return true;
}

void attach(owner_list_t& list, const std::shared_ptr<node_t>& node) {
    if (!node || node->owner_ == &list)
        return;
    // Keeps the node's pointer from its old list until it sits in the new one.
    const std::shared_ptr<node_t> old = node->detach();
    node->owner_ = &list;
    list.push_back(node);
}

void release_all(owner_list_t& list) {
    // Each pass reads the list afresh, so a callback may change it.
    while (!list.empty()) {
        std::shared_ptr<node_t> node = std::move(list.back());
        list.pop_back();
        if (!node)
            continue;
        node->owner_ = nullptr;
        if (auto* told = dynamic_cast<has_on_suicide*>(node.get()))
            told->on_suicide(true);
        node.reset();
    }
}

}  // namespace tavrin::suicider
