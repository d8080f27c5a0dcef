#include "core/process_body.h"

#include <exception>
#include <string>
#include <vector>

#include "base/log.h"
#include "core/core.h"
#include "core/core_globals.h"

namespace tavrin::process {
namespace common {

process_t::body_t::body_t(process_t* owner_in, std::shared_ptr<core::core_t> core_in)
    : CProcess(owner_in->name), owner(owner_in), core(std::move(core_in)), core_ptr(core.get()) {}

process_t::body_t::~body_t() {
    if (owner && owner->body == this)
        owner->body = nullptr;
    core.reset();
}

int process_t::body_t::Update(double seconds) {
    core_ptr->step(this, frozen, seconds);
    return 1;
}

int process_t::body_t::Draw() {
    if (core_ptr->draw(this))
        return 1;
    // The immediate hand-back deletes this body. A body whose holder is
    // gone has nobody to hand back to.
    process_t* holder = owner;
    return holder != nullptr && holder->hand_back() ? 1 : 0;
}

int process_t::body_t::HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                     std::intptr_t) {
    return core_ptr->message(window, message, wparam, this) ? 1 : 0;
}

process_t::~process_t() {
    body_t* held = body;
    if (held != nullptr && held->ref_count > 1) {
        // Mended: a body that another holder keeps alive lets go of this
        // holder, so that its own end (and a draw before that) does not
        // reach back into a holder that no longer exists.
        held->owner = nullptr;
    }
    release_body();
}

void process_t::release_body() {
    body_t* b = body;
    if (b && --b->ref_count <= 0)
        delete b;
}

void process_t::bring_body_to_top() {
    if (body)
        CProcess::BringToTop(body);
}

}  // namespace common

namespace {

// The factory's core, or null with a log line when it threw or gave none.
template <class Ptr>
Ptr MakeCore(const char* name, const std::function<Ptr()>& factory) {
    Ptr core;
    try {
        if (factory)
            core = factory();
    } catch (const std::exception& e) {
        LogPrintfW(u"error: %S: the mode could not be made: %S", name, e.what());
        return nullptr;
    } catch (...) {
        LogPrintfW(u"error: %S: the mode could not be made", name);
        return nullptr;
    }
    if (!core)
        LogPrintfW(u"error: %S: the mode could not be made: no system object", name);
    return core;
}

}  // namespace

namespace immediate::detail {

int process_t::create(const std::function<core_handle_t()>& factory) {
    if (body)
        return -1;
    core_handle_t core = MakeCore(name, factory);
    if (!core)
        return 0;
    auto* made = new body_t(this, std::move(core));
    made->active = 1;
    made->visible = 1;
    made->mode = 1;
    made->frozen = false;
    body = made;
    return 1;
}

bool process_t::hand_back() {
    release_body();
    return false;
}

}  // namespace immediate::detail

namespace stepping::detail {

process_t::body_t::body_t(process_t* owner_in, core_handle_t core_in)
    : common::process_t::body_t(owner_in, core_in), stepping_core(core_in.get()) {}

int process_t::create(const std::function<core_handle_t()>& factory) {
    if (body)
        return -1;
    core_handle_t core = MakeCore(name, factory);
    if (!core)
        return 0;
    auto* made = new body_t(this, std::move(core));
    made->mode = 0;
    made->frozen = false;
    made->active = 0;
    made->visible = 0;
    body = made;
    hand_back();
    return 1;
}

bool process_t::hand_back() {
    auto* b = static_cast<body_t*>(body);
    if (!b)
        return true;
    CProcess::Stack& stack = CProcess::GetStack();
    if (!stack.empty() && stack.back() == b && stack.size() >= 2) {
        // The run of "Script" processes directly below the body, top first.
        std::vector<CProcess*> scripts;
        for (std::size_t i = stack.size() - 1; i-- > 0;) {
            CProcess* p = stack[i];
            if (!p)
                continue;
            if (!p->IsName("Script"))
                break;
            scripts.push_back(p);
        }
        for (auto it = scripts.rbegin(); it != scripts.rend(); ++it)
            CProcess::BringToTop(*it);
    }
    if (running) {
        running = false;
        b->mode = 0;
        b->frozen = false;
        b->active = 0;
        b->stepping_core->suspend();
    }
    return true;
}

}  // namespace stepping::detail

namespace {

// A holder releases its body, and with it the mode's core, when the program
// ends: the process-wide values that the core's destruction uses are made
// first so that they are destroyed after the holder.
void KeepWhatABodyNeeds() {
    CProcess::GetStack();
    core::globals();
}

}  // namespace

immediate::process_t& camp_process() {
    KeepWhatABodyNeeds();
    static immediate::process_t holder("Camp");
    return holder;
}

stepping::process_t& battle_process() {
    KeepWhatABodyNeeds();
    static stepping::process_t holder("Battle");
    return holder;
}

void release_mode_bodies() {
    camp_process().release_body();
    battle_process().release_body();
}

}  // namespace tavrin::process
