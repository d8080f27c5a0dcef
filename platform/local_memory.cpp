/*
 * Builds the local-memory calls on the C heap, so blocks must go back through LocalFree or `free`.
 */
#include "platform/local_memory.h"

#include <cstdlib>

#include "platform/win32_types.h"

void* LocalAlloc(std::uint32_t flags, std::size_t bytes) {
    if ((flags & ~LPTR) != 0) {
        platform::set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // `malloc(0)` may return null, which would look like failure.
    const std::size_t n = bytes == 0 ? 1 : bytes;
    void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
    if (!p)
        platform::set_last_error(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

void* LocalFree(void* block) {
    std::free(block);
    return nullptr;
}
