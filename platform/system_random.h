#pragma once

// The operating system's cryptographic random source.

#include <cstddef>

namespace platform {

// Fills `size` bytes at `out` with random bytes from the kernel. Blocks only
// until the kernel's pool is initialised at boot. Returns false (last error
// set from errno) when the source fails.
bool system_random(void* out, std::size_t size);

}  // namespace platform
