#pragma once

// Calls an operation of one of the state's ports; an absent port answers a
// node that does nothing, or a value-initialised answer (false, 0, empty).
// The absence was logged when the state was made.

#include <type_traits>
#include <utility>

#include "battle/presentation/interface/command.h"

namespace tavrin::Interface::detail {

template <class R>
R absent_answer(implement_t* state) {
    if constexpr (std::is_same_v<R, node_ptr>)
        return make_noop_callback(state);
    else if constexpr (std::is_void_v<R>)
        return;
    else
        return R{};
}

template <class Port, class R, class... P, class... A>
R call_port(implement_t* state, Port* port, R (Port::*op)(P...), A&&... args) {
    if (port == nullptr)
        return absent_answer<R>(state);
    return (port->*op)(std::forward<A>(args)...);
}

}  // namespace tavrin::Interface::detail
