#pragma once

// Fixed local-memory blocks: the buffers that whole-file reads, zipped blocks
// and decoded data hand to their callers, who free them with LocalFree.

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t LMEM_FIXED = 0x0000;
inline constexpr std::uint32_t LMEM_ZEROINIT = 0x0040;
inline constexpr std::uint32_t LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// A fixed block of `bytes` bytes (a zero-byte request still gives a distinct
// block), zero-filled with LMEM_ZEROINIT. Null on failure, with the last error
// set to ERROR_NOT_ENOUGH_MEMORY. Flags other than these two are refused with
// ERROR_INVALID_PARAMETER: movable blocks do not exist here.
void* LocalAlloc(std::uint32_t flags, std::size_t bytes);

// Frees a block from LocalAlloc; null is allowed. Returns null on success,
// which callers test for.
void* LocalFree(void* block);
