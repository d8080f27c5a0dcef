#include "core/inputter.h"

namespace tavrin::inputter {
namespace {

// Names `node` as the served node for the length of its call.
void Serve(state_t& state, const std::shared_ptr<node_t>& node) {
    struct served_t {
        state_t& state;
        ~served_t() { state.served.reset(); }
    } served{state};
    state.served = node;
    node->input(state);
}

}  // namespace

void container_t::dispatch(state_t& state) {
    sort_if_changed();
    const std::shared_ptr<node_t> focus = focus_.lock();
    if (focus)
        Serve(state, focus);
    ptr_container::container_t<node_t, container_t>::broadcast(
        [&state, &focus](const std::shared_ptr<node_t>& node) {
            if (node != focus)
                Serve(state, node);
        });
}

}  // namespace tavrin::inputter
