/*
 * Adapts script calls, whose arguments are counted from 1, to the scenario's link functions; only
 * the query hands a result back to the script.
 */
#include "script/api/link_bindings.h"

#include <array>
#include <cstdint>
#include <string>

#include "script/api/binding_frame.h"
#include "script/scenario_links.h"

namespace tavrin::api {

void haslink_body(binding_call_t& call) {
    call.return_boolean(ScriptHasLink(std::u16string(call.wide(1))));
}

void clearlink_body(binding_call_t&) {
    ClearLinks();
}

void setlink_body(binding_call_t& call) {
    const std::u16string name(call.wide(1));
    const std::int32_t value = call.int32(2);
    std::array<std::string, 5> states;
    for (std::size_t i = 0; i < states.size(); ++i) {
        // The state texts sit at positions 3 to 7, so i = 4 reads argument 7. The null check
        // matters because a std::string must not be assigned a null pointer.
        const char* text = call.text(static_cast<int>(i) + 3);
        states[i] = text != nullptr ? text : "";
    }
    ScriptSetLink(name, value, states);
}

void startlink_body(binding_call_t& call) {
    const bool cancellable = call.flag(1);
    const std::u16string cursor(call.wide(2));
    ScriptStartLink(cancellable, cursor, std::u16string(call.wide(3)));
}

}  // namespace tavrin::api
