#pragma once

// The parts of a mode that a core calls but that live elsewhere, as small
// interfaces: the 3D scene of a mode, the script calls inside a mode and the
// mouse cursor arbiter. A core without them (the camp passes no scene and no
// script calls; tests install no arbiter) simply skips the calls.

#include <cstdint>
#include <functional>
#include <memory>

class CProcess;

namespace tavrin::inputter {
struct state_t;
class node_t;
}  // namespace tavrin::inputter

namespace tavrin::draw {
class container_t;
}

namespace tavrin::core {

class core_t;
struct life_list_t;

// The 3D scene mixin of a system that shows a 3D world.
class has_3d_t {
public:
    virtual ~has_3d_t() = default;

    // Attaches the scene to `core` again (the core's activation).
    virtual void attach(core_t& core) = 0;
    // The scene's render pass, which draws the frame in place of the plain
    // 2D pass: it calls `before` once ahead of its layers and `layer` with
    // the 2D band (0 or 1) wherever the mode's draw nodes belong.
    virtual void render(const std::function<void()>& before,
                        const std::function<void(int band)>& layer) = 0;
};

// The script-call mixin of a system that hands the floor to the scenario
// for a while and continues afterwards.
class has_adv_t {
public:
    virtual ~has_adv_t() = default;

    virtual bool requests_pending() const = 0;
    // Held while requests are pending or a call is in progress; empty for
    // none.
    virtual std::shared_ptr<std::int32_t>& life_token() = 0;
    // The "after" callable of the request called last; empty for none.
    virtual std::function<void()>& after() = 0;
    // Runs requests until one calls a script label (true) or none is left.
    virtual bool run_pending() = 0;
    // Every sub-step's hook; true when a label was called and the frame step
    // must end.
    virtual bool step(CProcess* body, inputter::state_t& state, life_list_t& life) = 0;
    // Every draw's check of the life token.
    virtual void check_token(CProcess* body, life_list_t& life) = 0;
};

// The mouse cursor arbiter: a stack of the live cores, whose top gives the
// cursor position, and the cursor shape requests.
class cursor_arbiter_i {
public:
    virtual ~cursor_arbiter_i() = default;

    // Moves `core` to the top of the stack; false when it is not in it.
    virtual bool move_to_top(const core_t& core) = 0;
    virtual void push(std::weak_ptr<core_t> core) = 0;
    virtual void refresh() = 0;
    // Once per sub-step of every core.
    virtual void update(const inputter::state_t& state) = 0;
};

}  // namespace tavrin::core

namespace tavrin::debugdraw {
class debug_t;
}  // namespace tavrin::debugdraw
