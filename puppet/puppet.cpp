// The front object of a puppet.

#include "puppet/puppet.h"

#include <utility>

#include "puppet/definitions.h"
#include "puppet/player.h"

namespace tavrin::puppet {

namespace {

// Appends the implement to its scene's advancer container and, when the
// scene has one, its render container.
void register_in_scene(const std::shared_ptr<implement_t>& implement) {
    if (implement->scene_nodes != nullptr) {
        implement->scene_nodes->push_back(implement);
    }
    if (implement->scene != nullptr && implement->scene->render != nullptr) {
        implement->scene->render->push_back(implement);
    }
}

}  // namespace

puppet_t::puppet_t(system_t& system, scene_t* scene, std::int32_t kind,
                   const basic_string_t<char16_t>& name, float scale, bool fast_turn,
                   bool no_register)
    : impl(std::make_shared<implement_t>(system, this, scene, kind, name, scale, fast_turn)),
      raw(impl.get()) {
    if (!no_register) {
        register_in_scene(impl);
    }
}

puppet_t::puppet_t(std::shared_ptr<implement_t> implement)
    : impl(std::move(implement)), raw(impl.get()) {
    raw->owner = this;
}

std::shared_ptr<puppet_t> puppet_t::clone() {
    std::unique_ptr<holder_t> copy = raw->holder->clone();
    if (copy == nullptr) {
        return {};
    }
    auto front = std::make_shared<puppet_t>(std::make_shared<implement_t>(*raw, std::move(copy)));
    front->impl->copy_shadow(*raw);
    register_in_scene(front->impl);
    return front;
}

puppet_t::play_result_t puppet_t::play(const basic_string_t<char>& name, const face_ex& face,
                                       bool flag, double min_time) {
    implement_t::anime_inf_t& sequence = raw->anime_info(name, false);
    // Every play is active; the flag only chooses which non-zero value.
    raw->player = std::make_unique<implement_t::player_t>(sequence, flag ? 1 : -1, false, false,
                                                          std::weak_ptr<passive_t>(), min_time);
    if (raw->start_player(sequence, face)) {
        if (raw->player != nullptr && raw->player->active) {
            // The passive selection after this play starts the top request
            // afresh, even one that was playing before.
            raw->current_passive.reset();
        }
        return {true, &sequence};
    }
    raw->select_passive(false);
    return {false, &sequence};
}

std::shared_ptr<void> puppet_t::passive(const basic_string_t<char>& name, std::int32_t key,
                                        bool loop, bool force_new, const face_ex& face) {
    return raw->push_passive(name, nullptr, key, loop, force_new, face);
}

std::shared_ptr<implement_t::passive_t> puppet_t::current_passive() const {
    if (raw->player != nullptr) {
        return raw->player->passive.lock();
    }
    return raw->current_passive.lock();
}

double puppet_t::anime_length(const basic_string_t<char>& name) {
    const implement_t::anime_inf_t& sequence = raw->anime_info(name, false);
    return sequence.parts.empty() ? 0.0 : sequence.length;
}

puppet_t& puppet_t::set_mirror_request(bool mirror) {
    holder_t& holder = *raw->holder;
    if (mirror != holder.mirror_request) {
        holder.mirror_request = mirror;
        holder.mirrored = mirror != holder.flipped;
    }
    return *this;
}

void puppet_t::refresh(double dt) {
    // The drawing parameters are prepared again here with the render passes'
    // own part.
    raw->update_holder(nullptr, dt);
}

}  // namespace tavrin::puppet
