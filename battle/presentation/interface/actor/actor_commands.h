#pragma once

// The commands bound to units' actors: the base of the long-running actor
// commands (motions and the like) and the one-shot actor callbacks. Each
// finds its actor by unit id through the presentation's registry when it
// runs; a unit without an actor makes it do nothing, and it still
// completes, so a chain never waits on a missing actor.
//
// Frame thread only.

#include <functional>
#include <memory>
#include <vector>

#include "battle/presentation/interface/actor_binding.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class battle_actor_t;

// The unit's actor as the battle actors' own type; null without a state,
// for unit 0 or a unit without one.
std::shared_ptr<battle_actor_t> find_battle_actor(implement_t* state, unit_t unit);

// A command that works on its unit's actor over many steps. Its drive finds
// the actor; without one the node stops at once (its chain starts in the
// same pass). Otherwise it registers the parts it also is: its advancer part
// with the actor's puppet when `puppet_paced` is set and the puppet exists
// (the puppet then advances it together with its animation), else in the
// mode's advancer container; its draw and render parts in the mode's draw
// and render containers. Then on_begin tells the actor.
//
// A puppet advances a paced node for as long as the node lives, so the
// advance of a paced command returns at once once stopped().
class sustained_actor_command_t : public sustained_command_t, public has_actor_t {
public:
    sustained_actor_command_t(implement_t* presentation, unit_t unit, bool puppet_paced);
    ~sustained_actor_command_t() override;

    bool puppet_paced() const { return puppet_paced_; }
    // The actor found by the drive while it lives; null before the drive.
    std::shared_ptr<battle_actor_t> actor() const { return actor_.lock(); }

protected:
    // The drive (start) and the on-stop (finish).
    void on_start() final;
    void on_stop() final;
    // Told once the drive found the actor.
    virtual void on_begin(battle_actor_t& actor);
    // Told on the stop with the actor found by the drive (looked up by unit
    // when the node never started); null when there is none.
    virtual void on_finish(battle_actor_t* actor);

private:
    std::weak_ptr<battle_actor_t> actor_;
    bool puppet_paced_;
    bool started_ = false;
};

// A moment command on one unit's actor: its execute finds the actor and,
// when found, applies itself to it.
class moment_actor_command_t : public moment_command_t, public has_actor_t {
public:
    moment_actor_command_t(implement_t* presentation, unit_t unit)
        : moment_command_t(presentation), has_actor_t(unit) {}

protected:
    void execute() final;
    virtual void apply(battle_actor_t& actor) = 0;
};

using actor_function_t = std::function<void(battle_actor_t&)>;
using actor_block_function_t =
    std::function<void(const std::vector<std::shared_ptr<battle_actor_t>>&)>;

// Calls its function (when not empty) with the unit's actor.
class actor_callback_t : public moment_actor_command_t {
public:
    actor_callback_t(implement_t* presentation, unit_t unit, actor_function_t function)
        : moment_actor_command_t(presentation, unit), function_(std::move(function)) {}

protected:
    void apply(battle_actor_t& actor) override;

private:
    actor_function_t function_;
};

// Calls its function (when not empty) with the actor of every unit that
// has one, in ascending unit order.
class actors_callback_t : public moment_command_t, public has_actors_t {
public:
    actors_callback_t(implement_t* presentation, std::vector<unit_t> units,
                      actor_function_t function)
        : moment_command_t(presentation),
          has_actors_t(std::move(units)),
          function_(std::move(function)) {}

protected:
    void execute() override;

private:
    actor_function_t function_;
};

// Calls its function (when not empty) once with the actors of its units in
// ascending unit order, an empty pointer standing for a unit without one.
class actor_block_callback_t : public moment_command_t, public has_actors_t {
public:
    actor_block_callback_t(implement_t* presentation, std::vector<unit_t> units,
                           actor_block_function_t function)
        : moment_command_t(presentation),
          has_actors_t(std::move(units)),
          function_(std::move(function)) {}

protected:
    void execute() override;

private:
    actor_block_function_t function_;
};

node_ptr make_actor_callback(implement_t* state, unit_t unit, actor_function_t function);
node_ptr make_actors_callback(implement_t* state, std::vector<unit_t> units,
                              actor_function_t function);
node_ptr make_actor_block_callback(implement_t* state, std::vector<unit_t> units,
                                   actor_block_function_t function);

}  // namespace tavrin::Interface
