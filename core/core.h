#pragma once

// The system object of one game mode. A core owns the containers through
// which every presentation object of the mode is advanced, drawn and given
// input, the nodes it owns outright, the mode's input state, its debug
// overlay and a share of the frame clock that all cores have in common. The
// process body that hosts the mode on the process stack calls three of its
// operations: the frame step once per update, the draw once per draw and the
// message handler for each window message.
//
// A core keeps running while at least one weak reference in its life list
// is alive; the draw that finds them all expired returns false, and the
// body hands control back to the script.
//
// Cores are made by pre-shared creation (base/driver/pre_shared.h) inside their
// derived system's creation. Everything runs on the user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/driver/advancer.h"
#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"
#include "base/noncopyable.h"
#include "core/draw_node.h"
#include "core/frame_clock.h"
#include "core/input_step.h"
#include "core/seams.h"
#include "platform/win32_types.h"

class CProcess;

namespace tavrin::core {

class advance_booster_t;

// The weak references that keep a mode running.
struct life_list_t {
    // Above this many entries the next pruning removes every expired entry.
    std::uint32_t threshold = 8;
    std::vector<std::weak_ptr<void>> entries;

    void push_back(std::weak_ptr<void> token) { entries.push_back(std::move(token)); }
    // The end-of-draw pruning: past the threshold every expired entry goes
    // and the threshold becomes the live count plus 32; otherwise expired
    // entries go from the back only, up to the first live one. Returns
    // whether entries remain.
    bool prune();
    // Empty, threshold back to 8.
    void clear();
};

// An object kept alive for a span of frame time.
struct timed_hold_t {
    double remaining = 0.0;  // seconds; NaN once run out
    std::shared_ptr<void> held;
};

struct settings_listener_t {
    std::weak_ptr<std::int32_t> token;
    std::function<void()> call;
};

// Sub-steps of one frame step, the first included, are capped at this
// many: a node that asks for another sub-step every time would otherwise
// hold the program in one frame for ever.
inline constexpr std::int32_t kMaxSubSteps = 256;
// The time of the sub-steps that only re-run the nodes: the smallest
// positive normal double.
inline constexpr double kTinyStep = 2.2250738585072014e-308;
// How long the cursor reacts to an acknowledged click.
inline constexpr double kClickReactionSeconds = 0.25;

// The number of equal sub-steps of at most 1/59 s for `frame_time`: the
// ceiling of frame_time / (1/59), at least `minimum` (also for a NaN time)
// and at most kMaxSubSteps.
std::int32_t sub_step_count(double frame_time, std::int32_t minimum);

// The letterbox bars around `view` in a client area of `width` x `height`:
// left and right bars when the view has a left margin, else top and bottom
// bars when it has a top margin, else two empty rectangles. False when the
// view has neither margin and covers the client area's right and bottom
// (no bars are needed).
bool letterbox_bars(const RECT& view, std::int32_t width, std::int32_t height, RECT bars[2]);

class core_t : private tavrin::noncopyable, public pre_shared::enable_pre_shared_from_this<core_t> {
public:
    using state_maker_t = core::state_maker_t;
    using advance_booster_t = core::advance_booster_t;

    // `scene` and `script_calls` may be null (the camp has neither); both
    // must outlive the core. Registers the clock's system-menu listener and
    // hands the core to the cursor arbiter.
    core_t(std::weak_ptr<core_t> self, has_3d_t* scene, has_adv_t* script_calls);
    virtual ~core_t();

    // Re-attaches the 3D scene, then re-reads the keys (as released while
    // the shell is paused).
    virtual void activate();
    // Stops taking input for good.
    virtual void deactivate();
    // Told at every change of the fast-forward state.
    virtual void on_boost_changed(bool boosting);
    // The fast-forward factor while the skip key is held.
    virtual double boost_speed();

    // The frame step: `seconds` is the frame's time as the body got it.
    void step(CProcess* body, bool frozen, double seconds);
    // The frame's draw; false once the life list is empty.
    bool draw(CProcess* body);
    // Handles the main window's WM_ACTIVATE and the settings-changed
    // message; always true.
    bool message(void* window, std::uint32_t id, std::uintptr_t wparam, CProcess* body);

    // Registers `call` for settings changes while the caller keeps the
    // returned token (an empty callable registers nothing but still gets a
    // token). Expired listeners at the back are dropped first.
    std::shared_ptr<std::int32_t> add_settings_listener(std::function<void()> call);

    // Input off for 0.25 s, and for the rest of the frame step in progress.
    void interrupt_input();
    // A click was taken by a box or a wait: while the mouse cursor is shown,
    // starts the cursor's click reaction (kClickReactionSeconds, counted down
    // by the sub-steps' frame time) and clears the pointer-hover flag. Input
    // goes on as before.
    void acknowledge_click();
    // Short sub-steps for at least `seconds` of game time: extends the live
    // booster or makes a new one.
    void make_booster(double seconds);

    state_maker_t& clock() const { return *clock_; }
    const std::shared_ptr<state_maker_t>& clock_ptr() const { return clock_; }
    draw::container_t& draw_container() { return draws_; }
    advancer::container_t& advancers() { return advancers_; }
    inputter::container_t& inputters() { return input_.inputters; }
    input_info::input_inf_t& input_info() { return input_.info; }
    const std::shared_ptr<debugdraw::debug_t>& debug_overlay() const { return debug_; }
    const std::weak_ptr<advance_booster_t>& current_booster() const { return booster_; }
    CProcess* current_body() const { return body_; }
    double creation_time() const { return creation_time_; }
    bool immediate_presentation() const { return immediate_; }
    bool boosting() const { return boosting_; }
    bool release_pending() const { return release_pending_; }
    bool accepting() const { return accepting_; }
    has_3d_t* scene() const { return scene_; }
    has_adv_t* script_calls() const { return script_calls_; }

    // Drops every kept-alive pointer in list order; what the releases append
    // is released at the next release point.
    void release_kept_alive();

private:
    bool sub_step(inputter::state_t& state);
    void script_pre_step(inputter::state_t& state);
    void release_holds();
    void draw_2d();

    has_3d_t* scene_;
    has_adv_t* script_calls_;
    CProcess* body_ = nullptr;
    std::shared_ptr<state_maker_t> clock_;

public:
    // The modes and nodes reach these directly.
    life_list_t life;
    suicider::owner_list_t owned_nodes;

private:
    draw::container_t draws_;
    advancer::container_t advancers_;
    input_step_t input_;
    std::shared_ptr<debugdraw::debug_t> debug_;
    std::weak_ptr<advance_booster_t> booster_;
    double creation_time_ = 0.0;
    bool immediate_ = false;
    std::vector<settings_listener_t> settings_listeners_;
    bool boosting_ = false;
    bool release_pending_ = false;
    bool accepting_ = true;
    bool cap_logged_ = false;

public:
    // A node asked for another sub-step within this frame; every sub-step
    // clears it first.
    bool again = false;
    // Draw the next visible process below before this mode.
    bool draw_below = false;
    // Released at the next release point (the end of a draw, or a frame step
    // that follows another without a draw between).
    std::vector<std::shared_ptr<void>> kept_alive;
    // Released at the first frame step after their frame time ran out.
    std::vector<timed_hold_t> timed_holds;
    // Released when the core is destroyed.
    std::vector<std::shared_ptr<void>> lifetime_holds;
    // Seconds left of the cursor's click reaction; 0 when none runs.
    double click_reaction = 0.0;
    // The pointer rests on something that reacts to it.
    bool pointer_hover = false;
};

namespace stepping {

// The core of a mode that hands control back and is run again (the
// battle's): it adds the current step and the resume and suspend slots.
class core_t : public tavrin::core::core_t {
public:
    core_t(std::weak_ptr<tavrin::core::core_t> self, has_3d_t* scene, has_adv_t* script_calls)
        : tavrin::core::core_t(std::move(self), scene, script_calls) {}

    // Releases the current step, moves the core to the top of the cursor
    // arbiter's stack, re-reads the keys and drops the time of the next
    // frame.
    virtual void resume();
    // Called when the stepping process hands control back.
    virtual void suspend() {}

    std::shared_ptr<void> current_step;
};

}  // namespace stepping

// The node through which a mode asks its core to divide every frame into
// short sub-steps: alive and owned by the core for its remaining game time.
class advance_booster_t : public advancer::node_t,
                          public suicider::node_t,
                          public std::enable_shared_from_this<advance_booster_t> {
public:
    advance_booster_t(core_t* core, double seconds)
        : advancer::node_t(0), core_(core), remaining(seconds) {}

    // While running: counts the step time down; once it is used up, keeps
    // itself alive through the core's kept-alive list and leaves the owned
    // nodes.
    void advance(const advancer::state_t& state) override;

private:
    core_t* core_;

public:
    double remaining;  // seconds of game time
};

// The black bars around the game rectangle, cleared after everything else
// of the 2D pass.
class letterbox_t : public draw::node_t, public suicider::node_t {
public:
    static constexpr std::int32_t kPriority = 2147483646;

    explicit letterbox_t(const RECT bars[2]);
    void draw(const draw::context_t& context) override;

    RECT bars[2];
};

// Puts the identity back as the world transform early in the 2D pass.
class restore_t : public draw::node_t, public suicider::node_t {
public:
    static constexpr std::int32_t kPriority = 1;

    restore_t() : draw::node_t(kPriority, 1.0f) {}
    void draw(const draw::context_t& context) override;
};

}  // namespace tavrin::core
