#pragma once

// The block a decoder writes into (device/sound_decode.h): the caller's, or
// a new zero-filled LocalAlloc block that goes to the caller only when the
// decoder succeeds.

#include <cstdint>

namespace dslib {

class output_block {
public:
    explicit output_block(void** slot) : slot_(slot) {}
    ~output_block();
    output_block(const output_block&) = delete;
    output_block& operator=(const output_block&) = delete;

    // `bytes` bytes to write into: the caller's block as it is, or a new
    // zero-filled one; null when it cannot be allocated.
    std::uint8_t* get(std::uint32_t bytes);
    // Hands a new block to the caller.
    void commit();

private:
    void** slot_;
    void* made_ = nullptr;
};

}  // namespace dslib
