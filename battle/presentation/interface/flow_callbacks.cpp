/*
 * Builds the nodes that steer the flow of a battle: adventure requests, plain functions, frame and
 * fast-forward control, reference dropping and sound. Clock and fast-forward work goes to the HUD
 * port and sound to the sound port, both through call_port, while the adventure request is a
 * lambda that calls the stage host directly. The nodes work on the raw `state` pointer they are
 * given, which must not be null when they are built.
 */
#include "battle/presentation/interface/flow_callbacks.h"

#include "battle/presentation/interface/hud_port.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_call.h"
#include "battle/presentation/interface/sound_port.h"
#include "battle/presentation/interface/stage_host.h"

namespace tavrin::Interface {

using detail::call_port;

// The lambda owns the name and both functions but holds `state` as a raw pointer, so the state
// must still exist when the node runs. The host is looked up at that moment, not here.
node_ptr make_enqueue_callback(implement_t* state, basic_string_t<char16_t> name,
                               std::function<void()> before, std::function<void()> after) {
    return make_callback(state, [state, name = std::move(name), before = std::move(before),
                                 after = std::move(after)] {
        // The lambda is not mutable, so its captures are const and are copied into the request,
        // not moved.
        state->host().request_adventure(name, before, after);
    });
}

node_ptr make_function_callback(implement_t* state, std::function<void()> function) {
    return call_port(state, state->hud(), &hud_port_t::call, std::move(function));
}

node_ptr make_skip_frame_callback(implement_t* state) {
    return call_port(state, state->hud(), &hud_port_t::skip_frame);
}

// A weak_ptr does not extend the blocker's lifetime: the object can expire before the node runs.
node_ptr make_blocker_callback(implement_t* state, std::weak_ptr<const void> blocker) {
    return call_port(state, state->hud(), &hud_port_t::block_fast_forward, std::move(blocker));
}

node_ptr make_blocker_callback(implement_t* state, bool flag, std::weak_ptr<const void> blocker) {
    return call_port(state, state->hud(), &hud_port_t::block_unless, flag, std::move(blocker));
}

// The vector is the node's own set of references. A caller that passes a copy still holds its
// references, so it must move its vector in if the objects are to be let go.
node_ptr make_clear_callback(implement_t* state, std::vector<std::shared_ptr<void>> nodes) {
    return call_port(state, state->hud(), &hud_port_t::clear_nodes, std::move(nodes));
}

node_ptr make_se_string_callback(implement_t* state, basic_string_t<char16_t> name, float volume) {
    return call_port(state, state->sound(), &sound_port_t::se, std::move(name), volume);
}

// Goes through the string form, so both forms reach sound_port_t::se by one path.
node_ptr make_se_callback(implement_t* state, const char16_t* name, float volume) {
    return make_se_string_callback(state, basic_string_t<char16_t>(name), volume);
}

node_ptr make_speak_callback(implement_t* state,
                             std::shared_ptr<const std::vector<result_entry_t>> voices,
                             voice_units_t units) {
    return call_port(state, state->sound(), &sound_port_t::speak, std::move(voices),
                     std::move(units));
}

}  // namespace tavrin::Interface
