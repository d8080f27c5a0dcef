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

// The 3D scene mixin of a system that shows a 3D world (core/scene.h).
class has_3d_t;

// The script-call mixin (core/script_calls.h).
class has_adv_t;

}  // namespace tavrin::core

namespace tavrin::debugdraw {
class debug_t;
}  // namespace tavrin::debugdraw
