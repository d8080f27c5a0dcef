// The facade's camera, effect and sound operations: each builds its node through the camera,
// effects and sound ports.

#include "battle/presentation/interface/interface.h"

#include "battle/presentation/interface/camera_port.h"
#include "battle/presentation/interface/effect_callbacks.h"
#include "battle/presentation/interface/effects_port.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_call.h"
#include "battle/presentation/interface/sound_port.h"

namespace tavrin::Interface {

using detail::call_port;

// The volume is an output: it is forwarded as an lvalue reference, so the port writes straight
// into the caller's object. Without an effects port the answer is false and the volume is left as
// it was, so test the result before reading it.
bool interface_t::query_unit_volume(rs_volume_t& volume, unit_t unit) {
    return call_port(impl_, impl_->effects(), &effects_port_t::query_unit_volume, volume, unit);
}

// A false answer can also mean that there is no camera port, not just that the cell is out of
// view.
bool interface_t::on_screen(grid_cell_t cell) {
    return call_port(impl_, impl_->camera(), &camera_port_t::on_screen, cell);
}

// Returns no node: the camera port is called at once, not from a node later, and an absent port
// makes this a no-op.
void interface_t::place_camera(grid_cell_t cell) {
    call_port(impl_, impl_->camera(), &camera_port_t::place_camera, cell);
}

node_ptr interface_t::show_result(std::int32_t speaker, std::int32_t kind, answers_t answers) {
    return call_port(impl_, impl_->sound(), &sound_port_t::show_result, speaker, kind,
                     std::move(answers));
}

node_ptr interface_t::se(text_t name, float volume) {
    return call_port(impl_, impl_->sound(), &sound_port_t::se, std::move(name), volume);
}

node_ptr interface_t::voice(std::int32_t speaker, std::int32_t number) {
    return call_port(impl_, impl_->sound(), &sound_port_t::voice, speaker, number);
}

// The voices are shared and const: the port receives a reference-counted pointer to the caller's
// list instead of a copy of it, and can't alter the list through it.
node_ptr interface_t::speak(std::shared_ptr<const std::vector<result_entry_t>> voices,
                            voice_units_t units) {
    return call_port(impl_, impl_->sound(), &sound_port_t::speak, std::move(voices),
                     std::move(units));
}

node_ptr interface_t::follow(unit_t unit) {
    return call_port(impl_, impl_->camera(), &camera_port_t::follow, unit);
}

node_ptr interface_t::set_player_actor(unit_t unit) {
    return call_port(impl_, impl_->camera(), &camera_port_t::set_player_actor, unit);
}

// The first argument is still forwarded, whatever its name says, because the port operation takes
// it too.
node_ptr interface_t::look_at_cell(std::int32_t unused, grid_cell_t cell, float height, float s) {
    return call_port(impl_, impl_->camera(), &camera_port_t::look_at_cell, unused, cell, height, s);
}

node_ptr interface_t::look_at_position(std::int32_t unused, floor_point_t point, float height) {
    return call_port(impl_, impl_->camera(), &camera_port_t::look_at_position, unused, point,
                     height);
}

node_ptr interface_t::look_at_rect(std::int32_t unused, grid_rect_t rect, float height) {
    return call_port(impl_, impl_->camera(), &camera_port_t::look_at_rect, unused, rect, height);
}

node_ptr interface_t::light(std::shared_ptr<const void> key, const D3DLIGHT9& light, double fade_in,
                            double fade_out) {
    return call_port(impl_, impl_->camera(), &camera_port_t::light, std::move(key), light, fade_in,
                     fade_out);
}

node_ptr interface_t::singly(std::int32_t id, const grid_rect_t& source, unit_t unit,
                             const grid_rect_t& target) {
    // The lambda copies the state pointer instead of capturing this, so it depends on the state
    // staying alive but not on this facade object.
    implement_t* state = impl_;
    const volume_of_t volume_of = [state](rs_volume_t& volume, unit_t u) {
        return call_port(state, state->effects(), &effects_port_t::query_unit_volume, volume, u);
    };
    // One target is passed as two arrays of length 1, each with its own stride. &unit is the
    // address of this call's parameter, so it is good only until this method returns.
    return play_singly(impl_, id, source, 1, &unit, sizeof(unit_t), &target, sizeof(grid_rect_t),
                       volume_of);
}

// Plays over any number of targets, none included. The lambda captures this, so the facade has to
// be alive whenever it is called.
node_ptr interface_t::singly(std::int32_t id, const grid_rect_t& source,
                             std::span<const singly_target_t> targets) {
    const volume_of_t volume_of = [this](rs_volume_t& volume, unit_t u) {
        return query_unit_volume(volume, u);
    };
    // An empty span becomes two null pointers with a count of 0, which avoids forming a member
    // address from a null first element.
    const singly_target_t* first = targets.empty() ? nullptr : targets.data();
    // Units and areas are read in place from the one array, so both strides are the size of a
    // whole entry: the unit of target 1 lies sizeof(singly_target_t) bytes after that of target 0,
    // and its area likewise. Nothing is copied here, so the span's storage must outlive the call.
    return play_singly(impl_, id, source, targets.size(), first != nullptr ? &first->unit : nullptr,
                       sizeof(singly_target_t), first != nullptr ? &first->area : nullptr,
                       sizeof(singly_target_t), volume_of);
}

node_ptr interface_t::singly(std::int32_t id, const singly_target_t& source,
                             const std::array<singly_target_t, 2>& targets) {
    // Only the area of the source is used; its unit is dropped. The span always has two entries,
    // so the null branch of the span overload is never taken from here.
    return singly(id, source.area, std::span<const singly_target_t>(targets));
}

node_ptr interface_t::effect(std::int32_t id, const effect_source_t& source, std::int32_t direction,
                             std::vector<floor_point_t> main_points,
                             std::vector<floor_point_t> secondary_points,
                             std::vector<grid_cell_t> cells,
                             std::function<void(D3DXVECTOR3&)> adjust) {
    return play_effect(impl_, id, source, direction, std::move(main_points),
                       std::move(secondary_points), std::move(cells), std::move(adjust));
}

// The entries are shared, not copied, and not const: the caller and the port refer to one vector,
// so a change made through either pointer is seen through the other.
node_ptr interface_t::show_results(std::shared_ptr<std::vector<result_entry_t>> entries,
                                   answers_t answers) {
    return call_port(impl_, impl_->sound(), &sound_port_t::show_results, std::move(entries),
                     std::move(answers));
}

node_ptr interface_t::show_results(std::vector<result_entry_t>&& entries, answers_t answers) {
    // The list is moved into a new shared vector, which leaves the caller's vector empty, and the
    // overload above does the rest.
    return show_results(std::make_shared<std::vector<result_entry_t>>(std::move(entries)),
                        std::move(answers));
}

}  // namespace tavrin::Interface
