#pragma once

// Table records: fixed-size little-endian byte layouts used in place inside a
// table file's image.
//
// A record type is an array of bytes (alignment 1, no padding) whose fields
// are read and written through the accessors below, which copy the bytes in
// little-endian order whatever the host is. Pointers to records therefore
// point anywhere into a file image, and the layout is exactly the file's.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavrin::fld {

// The little-endian unsigned 32-bit field at `p`.
inline std::uint32_t load_u32(const void* p) noexcept {
    unsigned char b[4];
    std::memcpy(b, p, 4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The little-endian two's-complement 32-bit field at `p`.
inline std::int32_t load_i32(const void* p) noexcept {
    return static_cast<std::int32_t>(load_u32(p));
}

// The little-endian unsigned 64-bit field at `p`.
inline std::uint64_t load_u64(const void* p) noexcept {
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint64_t>(load_u32(b)) | static_cast<std::uint64_t>(load_u32(b + 4))
                                                         << 32;
}

inline void store_u32(void* p, std::uint32_t value) noexcept {
    const unsigned char b[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    std::memcpy(p, b, 4);
}

inline void store_i32(void* p, std::int32_t value) noexcept {
    store_u32(p, static_cast<std::uint32_t>(value));
}

// The storage of a record of `Size` bytes. Record types derive from it and
// name their fields with accessors at fixed byte offsets.
template <std::size_t Size>
struct record_bytes_t {
    static constexpr std::size_t size = Size;

    std::int32_t i32_at(std::size_t offset) const noexcept { return load_i32(bytes + offset); }
    std::uint32_t u32_at(std::size_t offset) const noexcept { return load_u32(bytes + offset); }
    std::uint64_t u64_at(std::size_t offset) const noexcept { return load_u64(bytes + offset); }
    void set_i32_at(std::size_t offset, std::int32_t value) noexcept {
        store_i32(bytes + offset, value);
    }
    void set_u32_at(std::size_t offset, std::uint32_t value) noexcept {
        store_u32(bytes + offset, value);
    }

    unsigned char bytes[Size];
};

}  // namespace tavrin::fld
