#include "battle/presentation/interface/actor/motions.h"

#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/figure.h"
#include "battle/presentation/interface/motion_table.h"
#include "puppet/definitions.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

namespace {

// Whether the puppet has an animation of that name: its definition's own,
// or, for a name the definition lacks (which plays the holder's animation of
// that name), the holder's. The puppets give a lacking name a sequence of a
// tiny non-zero length; the callers time their steps by exactly 0.0 then.
bool has_animation(puppet::implement_t& impl, const basic_string_t<char>& name) {
    const puppet::implement_t::anime_inf_t& sequence = impl.anime_info(name, false);
    if (sequence.parts.empty())
        return false;
    const auto& defaults = impl.entry->default_sequences[0];
    const auto found = defaults.find(puppet::upper_string_t(name));
    if (found == defaults.end() || found->second.get() != &sequence)
        return true;
    return impl.holder->anime_length(name) > 0.0;
}

motion_points_t marks_of(puppet::puppet_t& puppet, const basic_string_t<char>& name) {
    puppet::implement_t& impl = puppet.implement();
    if (!has_animation(impl, name))
        return {};
    const puppet::implement_t::anime_inf_t& info = impl.anime_info(name, false);
    return {info.lead_time, info.hold_time, info.end_time, info.length, info.window ? 1.0 : 0.0};
}

}  // namespace

std::shared_ptr<void> play_motion(puppet::puppet_t& puppet, std::int32_t id, std::int32_t key,
                                  bool second, bool third) {
    const motion_t& motion = motion_of(id);
    return puppet.passive(motion.name, key, second, third, {motion.play_mode, motion.one_shot});
}

double motion_time(const battle_actor_t* actor, const basic_string_t<char>& name) {
    if (actor == nullptr || !actor->puppet)
        return 0.0;
    if (!has_animation(actor->puppet->implement(), name))
        return 0.0;
    return actor->puppet->anime_length(name);
}

motion_points_t animation_record(const battle_actor_t* actor, const basic_string_t<char>& name) {
    if (actor == nullptr || !actor->puppet)
        return {};
    return marks_of(*actor->puppet, name);
}

std::shared_ptr<preloaded_t> make_preloaded(puppet::system_t& system, puppet::scene_t* scene,
                                            actor_table_t& rows, std::int32_t actor_id) {
    const actorinf_t* row = find_actorinf(rows, actor_id);
    if (row == nullptr)
        return {};
    // The smallest normal float: the figure is made, but never seen.
    figure_t figure =
        make_figure(system, scene, {*row, false, 1.17549435e-38f, 0.0f, false, false});
    if (!figure.puppet)
        return {};
    puppet::implement_t& impl = figure.puppet->implement();
    impl.origin[0] = 0.0f;
    impl.origin[1] = -1000.0f;
    impl.origin[2] = 0.0f;
    figure.puppet->refresh(0.0);
    return std::make_shared<preloaded_t>(std::move(figure.puppet), std::move(figure.opacity));
}

motion_points_t preloaded_animation_record(puppet::system_t& system, puppet::scene_t* scene,
                                           actor_table_t& rows, std::int32_t actor_id,
                                           const basic_string_t<char>& name) {
    const std::shared_ptr<preloaded_t> figure = make_preloaded(system, scene, rows, actor_id);
    if (!figure || !figure->first)
        return {};
    return marks_of(*figure->first, name);
}

}  // namespace tavrin::Interface
