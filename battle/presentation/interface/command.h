#pragma once

// The command nodes of the battle presentation. Every facade operation
// returns one: a driver node that does nothing until it is pushed into one of
// the facade's root containers or behind another node. Its drive is the
// driver node's start (a push into a root container, or the stop of the node
// it waits behind); its on-stop runs when it leaves its container.
//
// A moment command does its work in its drive and stops in the same call, so
// the nodes behind it start at once. A sustained command registers its
// advancer, draw and render parts with the battle mode in its drive, works
// on every step, stops itself when done and unregisters on its stop.
//
// Frame thread only.

#include <functional>
#include <memory>

#include "base/driver/driver.h"

namespace tavrin::Interface {

class implement_t;

using node_ptr = std::shared_ptr<tavrin::driver::node_t>;

class command_t : public tavrin::driver::node_t {
public:
    // `state` may be null for nodes that reach nothing of the presentation.
    explicit command_t(implement_t* state) : state_(state) {}

    implement_t* state() const { return state_; }

private:
    implement_t* state_;
};

class moment_command_t : public command_t {
public:
    using command_t::command_t;

protected:
    // The drive: execute, then stop.
    void on_start() final;
    virtual void execute() = 0;
};

// Runs its action once, in its drive; an empty action does nothing.
class callback_t : public moment_command_t {
public:
    callback_t(implement_t* state, std::function<void()> action)
        : moment_command_t(state), action_(std::move(action)) {}

protected:
    void execute() override;

private:
    std::function<void()> action_;
};

class sustained_command_t : public command_t {
public:
    using command_t::command_t;

protected:
    // The drive: registers the parts this node also is (advancer node in
    // the mode's advancer container, draw node in its draw container, render
    // node in the 3D scene's render container). Without a state nothing is
    // registered.
    void on_start() override;
    // Removes the same parts from the same containers.
    void on_stop() override;
};

// A callback node over `action`.
std::shared_ptr<callback_t> make_callback(implement_t* state, std::function<void()> action);

// A callback that does nothing: what a missing table row or neighbour
// answers, so that callers can always queue the result.
std::shared_ptr<callback_t> make_noop_callback(implement_t* state);

// A node pushed behind `node` that finishes as soon as `node` has finished:
// the base of a second chain that starts where the first one ends.
node_ptr make_branch_node(const std::shared_ptr<tavrin::driver::has_push_t>& node);

}  // namespace tavrin::Interface
