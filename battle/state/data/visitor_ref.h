#pragma once

// A non-owning reference to a callable, for walks that call a visitor and
// keep nothing of it: it never allocates, and it must not outlive the
// callable it was made from (pass it down the call, never store it).

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tavrin::battle {

template <class Signature>
class visitor_ref;

template <class R, class... Args>
class visitor_ref<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, visitor_ref> &&
             std::is_invocable_r_v<R, F&, Args...>)
        visitor_ref(F&& f)  // NOLINT: implicit, as a parameter type
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, Args... args) -> R {
              return std::invoke(*static_cast<std::remove_reference_t<F>*>(object),
                                 std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

}  // namespace tavrin::battle
