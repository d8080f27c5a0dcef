/*
 * Hands effect requests to the effects port of the given presentation state. Each function reads
 * the port from state->effects() when it is called, and passes it to call_port with a pointer to
 * the port method and the arguments; what call_port gives back is returned unchanged. No data is
 * kept between calls. `state` is dereferenced before call_port receives it, so it must not be
 * null.
 */
#include "battle/presentation/interface/effect_callbacks.h"

#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_call.h"

namespace tavrin::Interface {

using detail::call_port;

// The strides are in bytes, so ids and rectangles may sit inside larger records: with a key_stride
// of 16, three ids are read at byte offsets 0, 16 and 32. Only the pointers are passed on, so both
// arrays must stay alive during the call.
node_ptr play_singly(implement_t* state, std::int32_t id, const grid_rect_t& source,
                     std::size_t count, const unit_t* keys, std::size_t key_stride,
                     const grid_rect_t* rects, std::size_t rect_stride,
                     const volume_of_t& volume_of) {
    return call_port(state, state->effects(), &effects_port_t::play_singly, id, source, count, keys,
                     key_stride, rects, rect_stride, volume_of);
}

node_ptr make_singly_at_point_callback(implement_t* state, std::int32_t id, float x, float y) {
    return call_port(state, state->effects(), &effects_port_t::singly_at_point, id, x, y);
}

node_ptr make_singly_on_actor_callback(implement_t* state, std::int32_t id, unit_t unit) {
    return call_port(state, state->effects(), &effects_port_t::singly_on_actor, id, unit);
}

node_ptr make_spawn704_callback(implement_t* state, D3DXVECTOR3 position) {
    return call_port(state, state->effects(), &effects_port_t::spawn704, position);
}

node_ptr make_spawn705_callback(implement_t* state, D3DXVECTOR3 position, bool sound) {
    return call_port(state, state->effects(), &effects_port_t::spawn705, position, sound);
}

node_ptr make_signed_spawn_callback(implement_t* state, D3DXVECTOR3 position, double value,
                                    bool zero) {
    return call_port(state, state->effects(), &effects_port_t::signed_spawn, position, value, zero);
}

// Gives back the moments themselves instead of a node, so there is nothing for the caller to
// queue.
effect_moments_t effect_timing(implement_t* state, std::int32_t id, const grid_rect_t& source,
                               floor_point_t target) {
    return call_port(state, state->effects(), &effects_port_t::effect_timing, id, source, target);
}

// The point and cell lists are taken by value and moved on, so a caller that moves its vectors in
// avoids copying the elements.
node_ptr play_effect(implement_t* state, std::int32_t id, const effect_source_t& source,
                     std::int32_t direction, std::vector<floor_point_t> main_points,
                     std::vector<floor_point_t> secondary_points, std::vector<grid_cell_t> cells,
                     std::function<void(D3DXVECTOR3&)> adjust) {
    return call_port(state, state->effects(), &effects_port_t::play_effect, id, source, direction,
                     std::move(main_points), std::move(secondary_points), std::move(cells), adjust);
}

}  // namespace tavrin::Interface
