// Motions and named animations played on the actors' puppets: by motion id
// for as long as a completion handle lives, by name, and for a given
// length.

#include <utility>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/facade/facade.h"
#include "battle/presentation/interface/actor/motion_cmd/motion_command.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/motion_table.h"
#include "core/core.h"
#include "core/holders.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

namespace {

// What every start of a motion or animation does last: the holdings of the
// previous one go, the kept handle stays until the next.
void hold_for_the_animation(battle_actor_t& actor, const std::shared_ptr<void>& kept) {
    actor.current_holdings.clear();
    if (kept)
        actor.current_holdings.push_back(kept);
}

void play_described(implement_t* state, battle_actor_t& actor, const motion_t& motion,
                    std::int32_t id, const std::weak_ptr<const void>& completion, bool option,
                    const std::shared_ptr<void>& kept) {
    if (actor.puppet && !motion.name.empty() && !completion.expired()) {
        std::shared_ptr<void> player = actor.puppet->passive(motion.name, id, false, option,
                                                             {motion.play_mode, motion.one_shot});
        // The player lasts while the completion handle lives.
        if (player && state != nullptr && state->core() != nullptr)
            make_watcher(*state->core(), std::move(player), completion);
    }
    hold_for_the_animation(actor, kept);
}

// A command of the unit: it plays its motion when it starts and ends after
// its length of running steps (at once for a length that is not above 0,
// NaN included, and for a unit without an actor), ending the motion. Being
// the unit's, what is queued behind the unit's commands waits for it.
class motion_for_t : public motion_command_t {
public:
    motion_for_t(implement_t* state, unit_t unit, std::int32_t motion, double length)
        : motion_command_t(state, unit, false), motion_(motion), length_(length) {}

private:
    void on_actor_start(battle_actor_t& actor) override {
        token_ = std::make_shared<int>(0);
        play_described(state(), actor, motion_of(motion_), motion_, token_, false, nullptr);
        if (!(length_ > 0.0))
            stop();
    }

    void step(battle_actor_t&, double dt) override {
        elapsed_ += dt;
        if (!(elapsed_ < length_))
            stop();
    }

    // However the command ends, the motion ends with it.
    void on_actor_finish(battle_actor_t*) override { token_.reset(); }

    std::int32_t motion_;
    double length_;
    double elapsed_ = 0.0;
    std::shared_ptr<int> token_;
};

}  // namespace

node_ptr make_play_motion(implement_t* state, unit_t unit, std::int32_t motion,
                          std::weak_ptr<const void> completion, std::shared_ptr<void> kept,
                          bool option) {
    const motion_t& described = motion_of(motion);
    return make_actor_callback(state, unit,
                               [state, described, motion, completion = std::move(completion),
                                kept = std::move(kept), option](battle_actor_t& actor) {
                                   play_described(state, actor, described, motion, completion,
                                                  option, kept);
                               });
}

node_ptr make_play_animation(implement_t* state, unit_t unit, basic_string_t<char> name, bool flag,
                             std::int32_t play_mode, std::int32_t one_shot,
                             std::shared_ptr<void> kept, double time) {
    return make_actor_callback(
        state, unit,
        [name = std::move(name), flag, play_mode, one_shot, kept = std::move(kept),
         time](battle_actor_t& actor) {
            if (!name.empty() && actor.puppet)
                actor.puppet->play(name, {play_mode, one_shot != 0}, flag, time);
            hold_for_the_animation(actor, kept);
        });
}

node_ptr make_play_motion_for(implement_t* state, unit_t unit, std::int32_t motion, double length) {
    return std::make_shared<motion_for_t>(state, unit, motion, length);
}

}  // namespace tavrin::Interface
