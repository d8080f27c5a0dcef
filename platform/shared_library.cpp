/*
 * Wraps dlopen, dlsym and dlclose in a move-only owner and reports failures through the
 * Win32-style last error.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

#include "platform/win32_types.h"

namespace platform {

shared_library::~shared_library() {
    reset();
}

shared_library::shared_library(shared_library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

// Closes the library held here before taking the other's handle; the source is left empty, so
// dlclose runs once per handle.
shared_library& shared_library::operator=(shared_library&& other) noexcept {
    if (this != &other) {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

shared_library shared_library::open(const std::string& file_name) {
    // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded later.
    void* handle = ::dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        set_last_error(ERROR_MOD_NOT_FOUND);
        return shared_library();
    }
    return shared_library(handle);
}

void* shared_library::symbol(const char* name) const {
    if (!handle_ || !name) {
        set_last_error(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // A symbol whose address really is null is reported as not found too.
    void* address = ::dlsym(handle_, name);
    if (!address)
        set_last_error(ERROR_PROC_NOT_FOUND);
    return address;
}

void shared_library::reset() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

}  // namespace platform
