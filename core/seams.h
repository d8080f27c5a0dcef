#pragma once

// The parts of a mode that a core calls but that live elsewhere, as small
// interfaces: the 3D scene of a mode and the script calls inside a mode. A
// core without them (the camp passes no scene and no script calls) simply
// skips the calls.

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

// The script-call mixin (core/script_calls.h).
class has_adv_t;

}  // namespace tavrin::core

namespace tavrin::debugdraw {
class debug_t;
}  // namespace tavrin::debugdraw
