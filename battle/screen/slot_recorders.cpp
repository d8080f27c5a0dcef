/*
 * Gives each hook slot that is still empty a callable that traces the slot's name and returns a
 * value-initialized result, and collects those names in one space-separated string.
 */
#include "battle/screen/slot_recorders.h"

#include <type_traits>

#include "battle/state/data/hooks.h"

namespace tavrin::battle {

namespace {

template <class R, class... Args>
void record_slot(HookSlot<R(Args...)>& slot,
                 const std::function<void(const std::string& line)>& trace, std::string& filled) {
    if (slot) {
        return;
    }
    const std::string name = slot.Name();
    filled += (filled.empty() ? "" : " ") + name;
    // Name and trace are captured by value because the recorder stays in the slot after this
    // call's references are gone.
    slot.Set([name, trace](Args...) -> R {
        if (trace) {
            trace("slot " + name);
        }
        if constexpr (!std::is_void_v<R>) {
            return R{};
        }
    });
}

}  // namespace

std::string fill_empty_slots(battle_hooks_t& hooks,
                             const std::function<void(const std::string& line)>& trace) {
    std::string filled;
    for_each_slot(hooks, [&trace, &filled](auto& slot) { record_slot(slot, trace, filled); });
    return filled;
}

}  // namespace tavrin::battle
