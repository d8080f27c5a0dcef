#pragma once

// Process bodies: a mode core runs on the shell's process stack inside a
// body, a process whose update, draw and message slots forward to the
// core's frame step, draw and message handler. Each mode kind has one
// holder that owns at most one body at a time and decides what happens when
// the core's draw reports that the mode has nothing left to run (the
// hand-back).
//
// Two flavours: the immediate one ("Camp") puts its body on top of the
// process stack, active and visible, and ends it at the hand-back; the
// stepping one ("Battle") makes its body inactive and invisible below the
// running script, is started by the battle's run, and at the hand-back moves
// the script processes back above itself and suspends instead of ending.

#include <cstdint>
#include <functional>
#include <memory>

#include "app/process.h"
#include "base/noncopyable.h"

namespace tavrin::core {
class core_t;
namespace stepping {
class core_t;
}
}  // namespace tavrin::core

namespace tavrin::process::common {

// The holder of one mode kind.
class process_t : private tavrin::noncopyable {
public:
    class body_t : public CProcess {
    public:
        // Named after the holder; pushed on top of the process stack with a
        // reference count of 1.
        body_t(process_t* owner, std::shared_ptr<core::core_t> core);
        // Clears the holder's body when it is this one; releases the core.
        ~body_t() override;

        // The core's frame step; 1.
        int Update(double seconds) override;
        // The core's draw: 1 while the mode runs; otherwise the holder's
        // hand-back decides (1 for true, else 0). The body may be gone when
        // this returns.
        int Draw() override;
        // The core's message handler (the lparam is not passed on).
        int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam) override;
        void Idle() override {}

        process_t* owner;
        std::shared_ptr<core::core_t> core;
        std::int32_t mode = 0;  // 1 running, 0 stopped, -1 frozen
        bool frozen = false;    // passed to every frame step
        core::core_t* core_ptr;
    };

    explicit process_t(const char* name) : name(name) {}
    // Releases the body: one reference less, deleted at 0. A body that
    // lives on is left without a holder.
    virtual ~process_t();

    // Called by the body's draw once the core has nothing left to run.
    virtual bool hand_back() = 0;

    const char* const name;
    body_t* body = nullptr;

    // Drops one reference of the body and deletes it at 0 (the deleted body
    // clears `body`). Nothing without a body.
    void release_body();
    // Moves the body to the top of the process stack, the others keeping
    // their order. Nothing without a body or for a body not on the stack.
    void bring_body_to_top();
};

// Binds a flavour to its system type: `create` takes a factory of that
// type.
template <class System, class Flavour>
class process_ex : public Flavour {
public:
    using Flavour::Flavour;

    int create(const std::function<std::shared_ptr<System>()>& factory) {
        return Flavour::create([&factory]() ->
                               typename Flavour::core_handle_t { return factory(); });
    }
};

}  // namespace tavrin::process::common

namespace tavrin::process::immediate {
namespace detail {

class process_t : public common::process_t {
public:
    using core_handle_t = std::shared_ptr<core::core_t>;
    class body_t : public common::process_t::body_t {
    public:
        using common::process_t::body_t::body_t;
    };

    using common::process_t::process_t;

    // -1 when a body exists; 1 when a body was made (on top, active, visible,
    // running); 0 when the factory threw or gave no core (logged; no body
    // stays).
    int create(const std::function<core_handle_t()>& factory);
    // Ends the body (one reference less, deleted at 0); false.
    bool hand_back() override;
};

}  // namespace detail

using process_t = detail::process_t;

}  // namespace tavrin::process::immediate

namespace tavrin::process::stepping {
namespace detail {

class process_t : public common::process_t {
public:
    using core_handle_t = std::shared_ptr<core::stepping::core_t>;
    class body_t : public common::process_t::body_t {
    public:
        body_t(process_t* owner, core_handle_t core);
        core::stepping::core_t* stepping_core;
    };

    using common::process_t::process_t;

    // As the immediate creation, but the body is made stopped, inactive and
    // invisible, and the script processes that were below it are moved back
    // above it.
    int create(const std::function<core_handle_t()>& factory);
    // Moves the run of "Script" processes directly below the body (when the
    // body is on top) back above it in their order, and stops a running
    // body (mode 0, inactive, the core suspended); true.
    bool hand_back() override;

    bool running = false;  // set by the battle's run, cleared by the hand-back
};

}  // namespace detail

using process_t = detail::process_t;

}  // namespace tavrin::process::stepping

namespace tavrin::process {

// The holders of the two mode kinds, "Camp" and "Battle"; they live until
// the program ends.
immediate::process_t& camp_process();
stepping::process_t& battle_process();

// The first step of the reset of all game data: releases the camp's body,
// then the battle's (one reference each, deleted at 0).
void release_mode_bodies();

}  // namespace tavrin::process
