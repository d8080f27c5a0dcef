#pragma once

// The byte layout of the value format `tdl`, shared by the reader and the
// writer.
//
// A document is an optional string table followed by one root value in
// pre-order. The table is present exactly when the first byte is 0x00: the
// marker, then entries of one length byte (1-255) and that many UTF-8 bytes,
// up to a length byte 0x00 (consumed) or the end of the document.
//
// Every value starts with a type byte:
//   bits 0-3  type code (type_t)
//   bits 4-6  size class: 0 = no field; 1-4 = a little-endian field of
//             1, 2, 4 or 8 bytes follows; 5-7 are never written and make the
//             value invalid, though stepping over it still advances by
//             16, 32 or 64 field bytes
//   bit 7     close: the innermost open container ends before this value
// Strings and binaries follow their length field with that many bytes.
// The lone byte 0x80 is a close without a value.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavrin::tdl {

enum class type_t : std::uint8_t {
    unknown = 0,  // never written
    null = 1,
    false_value = 2,
    true_value = 3,
    signed_int = 4,    // class 0 is the value 0
    unsigned_int = 5,  // class 0 is the value 0
    floating = 6,      // class 0 is 0.0; 3 binary32; 4 binary64; 1 and 2 invalid
    string = 7,        // class 0 is ""; else the field is the byte length
    array = 8,         // class 0; elements, then a close
    object = 9,        // class 0; key and value pairs, then a close
    binary = 10,       // class 0 is empty; else the field is the byte length
    table_ref = 11,    // class 0 is entry 0; 1-3 the index; 4 invalid
    // 12-15: unknown, never written
};

inline constexpr std::uint8_t close_bit = 0x80;
inline constexpr std::uint8_t lone_close = 0x80;
inline constexpr std::uint8_t table_marker = 0x00;

// Highest size class that is ever valid.
inline constexpr unsigned max_valid_class = 4;

inline constexpr type_t type_of(std::uint8_t type_byte) {
    return static_cast<type_t>(type_byte & 0x0F);
}
inline constexpr unsigned class_of(std::uint8_t type_byte) {
    return (type_byte >> 4) & 7;
}
inline constexpr bool has_close(std::uint8_t type_byte) {
    return (type_byte & close_bit) != 0;
}

// The type byte for a type and class, without the close bit.
inline constexpr std::uint8_t make_type_byte(type_t type, unsigned size_class) {
    return static_cast<std::uint8_t>(((size_class & 7) << 4) |
                                     (static_cast<unsigned>(type) & 0x0F));
}

// Bytes of the field that follows a type byte of this class: 0 for class 0,
// else 2 to the power (class - 1), which is 16 to 64 for the invalid classes.
inline constexpr std::size_t field_size(unsigned size_class) {
    return size_class == 0 ? 0 : std::size_t{1} << (size_class - 1);
}

// The unsigned little-endian field of 1, 2, 4 or 8 bytes at `p`; the caller
// has checked that the bytes are there.
inline std::uint64_t read_field(const std::uint8_t* p, std::size_t size) {
    if constexpr (std::endian::native == std::endian::little) {
        switch (size) {
            case 1:
                return p[0];
            case 2: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return v;
            }
            case 4: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                return v;
            }
            case 8: {
                std::uint64_t v;
                std::memcpy(&v, p, 8);
                return v;
            }
            default:
                break;
        }
    }
    std::uint64_t v = 0;
    for (std::size_t i = size; i-- > 0;) {
        v = (v << 8) | p[i];
    }
    return v;
}

}  // namespace tavrin::tdl
