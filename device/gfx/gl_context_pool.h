#pragma once

// The OpenGL contexts of the back end's devices. Making a context (and
// compiling its programs) costs far more than a device's other work, and
// devices come and go (tests, the tools, a device made again), so a context
// whose device is gone waits here for the next device instead of being
// destroyed, with its hidden window and its compiled fixed-function
// programs.
//
// A context comes back with every OpenGL state that a device sets returned
// to OpenGL's defaults, no object of the old device left in it and no error
// pending; only the program cache stays. A new device therefore starts as
// on a new context.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/gfx/gl_program_cache.h"

namespace gfx {

// An OpenGL 3.3 core context made on a hidden window of its own.
struct GlContext {
    void* window = nullptr;   // SDL_Window*
    void* context = nullptr;  // SDL_GLContext
    GlProgramCache programs{kFixedFunctionProgramCap, BuildFixedFunctionProgram, DestroyProgram};
};

class GlContextPool {
public:
    // Contexts kept waiting at most; more are destroyed when they come back.
    static constexpr std::size_t kIdleCap = 2;

    GlContextPool() = default;
    GlContextPool(const GlContextPool&) = delete;
    GlContextPool& operator=(const GlContextPool&) = delete;

    // A context, current on this thread with its own window: a waiting one,
    // else a new one. Null with the reason in `error` when none can be made.
    std::unique_ptr<GlContext> Acquire(std::string* error);
    // Takes a context back from a device that is gone. It must be current on
    // this thread with every object of the device deleted; it leaves this
    // thread's current context unset.
    void Release(std::unique_ptr<GlContext> context);
    // Destroys a context that cannot be taken back (its programs too when it
    // can still be made current).
    static void Destroy(std::unique_ptr<GlContext> context);

    // Contexts made by this pool so far.
    std::uint32_t contexts_made() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<GlContext>> idle_;
    std::uint32_t made_ = 0;
};

}  // namespace gfx
