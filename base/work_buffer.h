#pragma once

// Work buffers: short-lived scratch memory for converted strings, formatted
// names and other results that the caller uses at once and never frees.
//
// A buffer handed out goes into the newest generation of the pool that
// `WorkStringBufferPhase` selects. `RefreshWorkStringBuffer`, called once per
// turn of the message loop, ages the pools; a buffer returns to the free store
// on the third aging of its pool after it was handed out, so a caller may use
// it until the next loop turn and must copy anything it keeps longer.
//
// Any thread may take work buffers; the store is shared under one leaf lock.
// When memory cannot be had, the buffer comes from the calling thread's
// fallback ring of 16 buffers of 73,728 bytes, reused after sixteen further
// fallbacks on that thread; callers always work within the size they receive.

#include <atomic>
#include <cstddef>
#include <cstdint>

// 0 while the message loop waits for and dispatches window messages, 1 while
// it refreshes the buffers and runs a frame; 1 at program start. Written only
// by the message loop; selects the pool that new buffers enter.
extern std::atomic<std::uint32_t> WorkStringBufferPhase;

// A raw work buffer: `size` bytes, a multiple of 64 unless it is a ring buffer.
struct WorkBuffer {
    void* buffer;
    std::size_t size;
};

// A wide work buffer; `capacity` counts characters.
struct WorkStringBuffer {
    char16_t* buffer;
    std::size_t capacity;
};

// A narrow or byte work buffer; `size` counts bytes.
struct WorkByteBuffer {
    char* buffer;
    std::size_t size;
};

// Size of each buffer of the per-thread fallback ring, and their number.
inline constexpr std::size_t kWorkBufferRingBytes = 73728;
inline constexpr std::size_t kWorkBufferRingCount = 16;

// A buffer of more than `request` bytes from the store (the smallest free one
// larger than the request, or a new one of the next multiple of 64 above it),
// or a ring buffer when memory cannot be had. Requests of 4,294,967,232 bytes
// or more always take a ring buffer. The contents are not cleared.
// Throws std::bad_alloc only when the thread's ring itself cannot be allocated.
WorkBuffer AllocateWorkBuffer(std::size_t request);

// A wide buffer for at least min(n, 2147483647) characters (less only when it
// comes from the ring); the first character is NUL.
WorkStringBuffer GetWorkStringBuffer(std::size_t n);

// A byte buffer of at least min(n, 2147483647) bytes (less only when it comes
// from the ring); the first byte is 0. The two entries behave the same.
WorkByteBuffer GetWorkStringBufferA(std::size_t n);
WorkByteBuffer GetWorkByteBuffer(std::size_t n);

// One recycling step: ages the due pools (the frame pool only while the phase
// is 1) and sheds one free buffer while the free store holds more than 64.
// Catches and logs every exception.
void RefreshWorkStringBuffer();

// A byte count in binary units ("byte", "KB", "MB", ... "EB") as narrow text in
// a work buffer: "1023byte", "1KB" (truncated), "1.50MB" (hundredths from
// "MB" on, truncated), with "-" first when `negative`.
const char* FormatByteSize(bool negative, std::uint64_t value);
const char* FormatByteSizeUnsigned(std::uint64_t value);
// A negative value is written as "-" and its magnitude.
const char* FormatByteSizeSigned(std::int64_t value);
