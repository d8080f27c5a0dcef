#pragma once

// Table records: fixed-size little-endian byte layouts used in place inside a
// table file's image.
//
// A record type is an array of bytes (alignment 1, no padding) whose fields
// are read and written through the accessors below, which copy the bytes in
// little-endian order whatever the host is. Pointers to records therefore
// point anywhere into a file image, and the layout is exactly the file's.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The little-endian unsigned 16-bit field at `p`.
inline std::uint16_t load_u16(const void* p) noexcept {
    unsigned char b[2];
    std::memcpy(b, p, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

// The length of the text in a fixed field of `capacity` bytes at `p`: up to
// its first NUL, or the whole field when it holds none (a text that fills its
// field has no terminator, and nothing past the field is read).
inline std::size_t bounded_text_length(const void* p, std::size_t capacity) noexcept {
    const void* nul = std::memchr(p, 0, capacity);
    return nul != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) -
                                                     static_cast<const unsigned char*>(p))
                          : capacity;
}

inline void store_u32(void* p, std::uint32_t value) noexcept {
    const unsigned char b[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    std::memcpy(p, b, 4);
}

inline void store_u16(void* p, std::uint16_t value) noexcept {
    const unsigned char b[2] = {static_cast<unsigned char>(value),
                                static_cast<unsigned char>(value >> 8)};
    std::memcpy(p, b, 2);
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
    std::uint16_t u16_at(std::size_t offset) const noexcept { return load_u16(bytes + offset); }
    std::int16_t i16_at(std::size_t offset) const noexcept {
        return static_cast<std::int16_t>(load_u16(bytes + offset));
    }
    std::uint8_t u8_at(std::size_t offset) const noexcept { return bytes[offset]; }
    std::int8_t i8_at(std::size_t offset) const noexcept {
        return static_cast<std::int8_t>(bytes[offset]);
    }
    float f32_at(std::size_t offset) const noexcept {
        return std::bit_cast<float>(load_u32(bytes + offset));
    }
    // The text of the fixed field of `capacity` bytes at `offset`, without
    // its NUL (bounded_text_length).
    std::string_view text_at(std::size_t offset, std::size_t capacity) const noexcept {
        return {reinterpret_cast<const char*>(bytes + offset),
                bounded_text_length(bytes + offset, capacity)};
    }
    void set_i32_at(std::size_t offset, std::int32_t value) noexcept {
        store_i32(bytes + offset, value);
    }
    void set_u32_at(std::size_t offset, std::uint32_t value) noexcept {
        store_u32(bytes + offset, value);
    }
    void set_u16_at(std::size_t offset, std::uint16_t value) noexcept {
        store_u16(bytes + offset, value);
    }
    void set_i16_at(std::size_t offset, std::int16_t value) noexcept {
        store_u16(bytes + offset, static_cast<std::uint16_t>(value));
    }
    void set_u8_at(std::size_t offset, std::uint8_t value) noexcept { bytes[offset] = value; }
    void set_f32_at(std::size_t offset, float value) noexcept {
        store_u32(bytes + offset, std::bit_cast<std::uint32_t>(value));
    }

    unsigned char bytes[Size];
};

}  // namespace tavrin::fld
