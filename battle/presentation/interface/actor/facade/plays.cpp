// Motions and named animations played on the actors' puppets: by motion id
// for as long as a completion handle lives, by name, and for a given
// length.

#include <utility>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/facade/facade.h"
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

// Plays its motion when it starts and ends after its length (at once for a
// length that is not above 0, NaN included), releasing the motion.
class motion_for_t : public sustained_command_t, public tavrin::advancer::node_t {
public:
    motion_for_t(implement_t* state, unit_t unit, std::int32_t motion, double length)
        : sustained_command_t(state), unit_(unit), motion_(motion), length_(length) {}

    void on_start() override {
        sustained_command_t::on_start();
        token_ = std::make_shared<int>(0);
        if (const std::shared_ptr<battle_actor_t> actor = find_battle_actor(state(), unit_))
            play_described(state(), *actor, motion_of(motion_), motion_, token_, false, nullptr);
        if (!(length_ > 0.0))
            finish();
    }

    void advance(const tavrin::advancer::state_t& step) override {
        if (stopped() || !step.running)
            return;
        elapsed_ += step.step_time;
        if (!(elapsed_ < length_))
            finish();
    }

private:
    void finish() {
        token_.reset();
        stop();
    }

    unit_t unit_;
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
