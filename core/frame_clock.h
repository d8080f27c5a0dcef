#pragma once

// The frame clock that every mode core takes its time from, the skip key
// with its binding stack, the fast-forward blockers and the skip test.
//
// Once per frame step the clock turns the frame's seconds into the step
// state of the mode: it drops the time of the first frame after a start or
// a resume, fast-forwards while the skip key is held (by the core's boost
// speed, unless a blocker lives), applies the game-speed factor, and holds
// input back for 0.25 s of frame time after the main window is activated,
// after a system-menu window closes and after an input interruption.

#include <cstdint>
#include <deque>
#include <memory>

#include "base/noncopyable.h"
#include "core/core_globals.h"

class CProcess;

namespace tavrin::input_info {
class input_inf_t;
}
namespace tavrin::inputter {
class container_t;
struct state_t;
}  // namespace tavrin::inputter

namespace tavrin::core {

class core_t;

// Input stays off this long after an activation, a closed system-menu
// window or an input interruption.
inline constexpr double kInputPauseSeconds = 0.25;

class state_maker_t : private tavrin::noncopyable {
public:
    // The live clock, or a new one with the first values below (foreground
    // from the foreground window now) that the global reference then names.
    static std::shared_ptr<state_maker_t> acquire();

    // Builds the step state of one frame step for `core` hosted by `body`
    // and leaves the final frame time in `seconds`.
    void frame_time(inputter::state_t& state, CProcess* body, bool frozen, core_t& core,
                    double& seconds, inputter::container_t* inputters,
                    input_info::input_inf_t* info);

    // While `blocker` lives, fast-forward is refused; an empty or expired
    // reference is ignored.
    void add_blocker(std::weak_ptr<void> blocker);
    bool blocked();

    // The main window's WM_ACTIVATE with its wparam.
    void activate(std::uintptr_t wparam);
    // A system-menu window opened (true) or closed (false).
    void system_menu(bool opened);
    // The system-menu listener that every core registers with itself as
    // user data.
    static void system_menu_listener(void* core, bool opened);
    // Input off for 0.25 s (while the main window is the foreground
    // window), and off for the rest of the frame step in progress.
    void interrupt_input();

    double speed = 1.0;            // game-speed factor of the top mode
    bool skip_next = true;         // the next positive frame time becomes 0
    bool interrupted = false;      // read once and cleared by the next frame step
    bool foreground = false;       // follows the main window's activation
    bool boosting = false;         // fast-forward state of the previous frame step
    double countdown = 0.0;        // while positive, input is off
    std::uint32_t poll_stamp = 0;  // DIApplication's poll counter at the last frame step
    std::weak_ptr<void> freezer;   // while it lives, every core stands still
    std::deque<std::weak_ptr<void>> blockers;
    inputter::state_t* current = nullptr;  // the frame step in progress
};

// The fast-forward key is held: the binding on top of the stack, else
// either Ctrl key or pad button byte 1 (while no pad trigger is pressed).
bool skip_key_down();
// The skip test of the battle's presentation: either Ctrl key, pad button
// byte 1 (no trigger pressed), or the scenario's skip mode while a "Script"
// process is on top. Ignores the binding stack.
bool is_skipping();

// Appends a binding numbered one above the last (1 for an empty stack) and
// returns the number; `binding` must stay valid while it is registered.
std::int32_t push_skip_key_binding(const skip_key_binding_t* binding);
// Erases the entry with `number`; false when there is none.
bool erase_skip_key_binding(std::int32_t number);

}  // namespace tavrin::core
