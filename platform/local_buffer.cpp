/*
 * Keeps one LocalAlloc block under a single owner. Blocks come in through `allocate` or `adopt`,
 * pass between buffers by move, and leave through `release` or are freed by `reset`.
 */
#include "platform/local_buffer.h"

#include <utility>

#include "platform/local_memory.h"

namespace platform {

local_buffer::~local_buffer() {
    reset();
}

// Emptying the source keeps its destructor from freeing the block a second time.
local_buffer::local_buffer(local_buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

local_buffer& local_buffer::operator=(local_buffer&& other) noexcept {
    // Without this test, a self-move would free the block it is meant to keep.
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

local_buffer local_buffer::allocate(std::size_t size) noexcept {
    auto* block = static_cast<std::byte*>(LocalAlloc(LPTR, size));
    return block ? local_buffer(block, size) : local_buffer();
}

local_buffer local_buffer::adopt(void* block, std::size_t size) noexcept {
    return block ? local_buffer(static_cast<std::byte*>(block), size) : local_buffer();
}

std::byte* local_buffer::release() noexcept {
    size_ = 0;
    return std::exchange(data_, nullptr);
}

void local_buffer::reset() noexcept {
    if (data_)
        LocalFree(data_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
