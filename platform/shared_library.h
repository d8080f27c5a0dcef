#pragma once

// An owned handle of a shared library loaded from the system's library search
// path.

#include <string>

namespace platform {

class shared_library {
public:
    shared_library() = default;
    ~shared_library();
    shared_library(shared_library&& other) noexcept;
    shared_library& operator=(shared_library&& other) noexcept;
    shared_library(const shared_library&) = delete;
    shared_library& operator=(const shared_library&) = delete;

    // Loads `file_name` (UTF-8, a bare file name such as "libm.so.6") from
    // the system's library search path, resolving every symbol now. Empty on
    // failure, with the last error ERROR_MOD_NOT_FOUND.
    static shared_library open(const std::string& file_name);

    explicit operator bool() const { return handle_ != nullptr; }

    // The address of an exported symbol, or null (last error
    // ERROR_PROC_NOT_FOUND).
    void* symbol(const char* name) const;

    // Unloads the library now; the handle becomes empty.
    void reset();

private:
    explicit shared_library(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

}  // namespace platform
