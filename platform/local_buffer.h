#pragma once

// An owning whole-file buffer: the stand-in for a fixed LocalAlloc block that
// file reads, zipped blocks and decoders hand to their callers. The block is
// freed when the buffer goes, or handed over with `release` to a caller that
// frees it with LocalFree (platform/local_memory.h).

#include <cstddef>

namespace platform {

class local_buffer {
public:
    local_buffer() = default;
    ~local_buffer();
    local_buffer(local_buffer&& other) noexcept;
    local_buffer& operator=(local_buffer&& other) noexcept;
    local_buffer(const local_buffer&) = delete;
    local_buffer& operator=(const local_buffer&) = delete;

    // A zero-filled block of `size` bytes; an empty buffer (null data) when
    // memory cannot be had. Never throws. A size of 0 gives a valid block of
    // no bytes, so that failure stays distinguishable.
    static local_buffer allocate(std::size_t size) noexcept;
    // Takes over a block from LocalAlloc (a whole-file read, for one) that
    // holds `size` bytes; the buffer frees it from then on. A null block
    // gives an empty buffer.
    static local_buffer adopt(void* block, std::size_t size) noexcept;

    std::byte* data() { return data_; }
    const std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }
    explicit operator bool() const { return data_ != nullptr; }

    // Gives up the block without freeing it; the caller frees it with
    // LocalFree. The buffer is empty afterwards.
    std::byte* release() noexcept;

private:
    local_buffer(std::byte* data, std::size_t size) : data_(data), size_(size) {}
    void reset() noexcept;

    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace platform
