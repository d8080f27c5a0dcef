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

// The little-endian unsigned 16-bit field at `p`.
inline std::uint16_t load_u16(const void* p) noexcept {
    unsigned char b[2];
    std::memcpy(b, p, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

inline void store_u16(void* p, std::uint16_t value) noexcept {
    const unsigned char b[2] = {static_cast<unsigned char>(value),
                                static_cast<unsigned char>(value >> 8)};
    std::memcpy(p, b, 2);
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

inline void store_i32(void* p, std::int32_t value) noexcept {
    store_u32(p, static_cast<std::uint32_t>(value));
}

// The storage of a record of `Size` bytes. Record types derive from it and
// name their fields with accessors at fixed byte offsets.
template <std::size_t Size>
struct record_bytes_t {
    static constexpr std::size_t size = Size;

    std::uint8_t u8_at(std::size_t offset) const noexcept { return bytes[offset]; }
    std::int8_t i8_at(std::size_t offset) const noexcept {
        return static_cast<std::int8_t>(bytes[offset]);
    }
    std::uint16_t u16_at(std::size_t offset) const noexcept { return load_u16(bytes + offset); }
    std::int16_t i16_at(std::size_t offset) const noexcept {
        return static_cast<std::int16_t>(load_u16(bytes + offset));
    }
    std::int32_t i32_at(std::size_t offset) const noexcept { return load_i32(bytes + offset); }
    std::uint32_t u32_at(std::size_t offset) const noexcept { return load_u32(bytes + offset); }
    std::uint64_t u64_at(std::size_t offset) const noexcept { return load_u64(bytes + offset); }
    // IEEE 754 binary32 and binary64, little-endian.
    float f32_at(std::size_t offset) const noexcept {
        return std::bit_cast<float>(load_u32(bytes + offset));
    }
    double f64_at(std::size_t offset) const noexcept {
        return std::bit_cast<double>(load_u64(bytes + offset));
    }
    // The text of the fixed field of `capacity` bytes at `offset`, without
    // its NUL (bounded_text_length).
    std::string_view text_at(std::size_t offset, std::size_t capacity) const noexcept {
        return {reinterpret_cast<const char*>(bytes + offset),
                bounded_text_length(bytes + offset, capacity)};
    }

    void set_u8_at(std::size_t offset, std::uint8_t value) noexcept { bytes[offset] = value; }
    void set_u16_at(std::size_t offset, std::uint16_t value) noexcept {
        store_u16(bytes + offset, value);
    }
    void set_i16_at(std::size_t offset, std::int16_t value) noexcept {
        store_u16(bytes + offset, static_cast<std::uint16_t>(value));
    }
    void set_i32_at(std::size_t offset, std::int32_t value) noexcept {
        store_i32(bytes + offset, value);
    }
    void set_u32_at(std::size_t offset, std::uint32_t value) noexcept {
        store_u32(bytes + offset, value);
    }
    void set_u64_at(std::size_t offset, std::uint64_t value) noexcept {
        store_u32(bytes + offset, static_cast<std::uint32_t>(value));
        store_u32(bytes + offset + 4, static_cast<std::uint32_t>(value >> 32));
    }
    void set_f32_at(std::size_t offset, float value) noexcept {
        store_u32(bytes + offset, std::bit_cast<std::uint32_t>(value));
    }
    void set_f64_at(std::size_t offset, double value) noexcept {
        set_u64_at(offset, std::bit_cast<std::uint64_t>(value));
    }

    unsigned char bytes[Size];
};

// A record whose first field is its id, ordered by the id read signed.
template <std::size_t Size>
struct signed_id_record_t : record_bytes_t<Size> {
    std::int32_t id() const noexcept { return this->i32_at(0); }

    struct fld_less {
        bool operator()(const signed_id_record_t& a, const signed_id_record_t& b) const noexcept {
            return a.id() < b.id();
        }
    };
};

// A record whose first field is its id, ordered by the id read unsigned.
template <std::size_t Size>
struct unsigned_id_record_t : record_bytes_t<Size> {
    std::uint32_t id() const noexcept { return this->u32_at(0); }

    struct fld_less {
        bool operator()(const unsigned_id_record_t& a,
                        const unsigned_id_record_t& b) const noexcept {
            return a.id() < b.id();
        }
    };
};

// The post-load hook that writes each record's position in the file, 0, 1,
// 2 ..., into its 32-bit order field at byte `Offset`, whatever the file held
// there. Runs before the sort, so the field keeps the authoring order
// afterwards.
template <std::size_t Offset>
struct file_position_numbering_t {
    template <class Record>
    void operator()(Record* first, Record* last) const noexcept {
        std::uint32_t position = 0;
        for (Record* record = first; record != last; ++record) {
            record->set_u32_at(Offset, position++);
        }
    }
};

}  // namespace tavrin::fld
