/*
 * Converts the archive's three fixed records between bytes and structures, one field at a time.
 * Load and Store do the little-endian work, and each Read function mirrors its Write function
 * offset for offset, so a change to one must be made in the other and in the layout in the header.
 * Nothing is validated here and no lengths are passed: the caller must supply a whole record's
 * bytes.
 */
#include "base/files/pak_format.h"

#include <cstring>

namespace {

// Builds the value from the highest byte down, whatever the machine's byte order. The bytes 34 12
// (hex) give 0x12 first, then 0x1200 | 0x34 = 0x1234.
template <class T>
T Load(const std::uint8_t* p) {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, p, sizeof b);
    T v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        v = static_cast<T>(v << 8 | b[i]);
    return v;
}

// The inverse of Load: byte i receives bits 8*i and up, so the lowest byte comes first.
template <class T>
void Store(std::uint8_t* p, T v) {
    std::uint8_t b[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    std::memcpy(p, b, sizeof b);
}

}  // namespace

bool PakHeader::HasMagic() const {
    return magic[0] == 'P' && magic[1] == 'A' && magic[2] == 'K' && magic[3] == 0;
}

PakHeader ReadPakHeader(const std::uint8_t* p) {
    PakHeader h;
    std::memcpy(h.magic.data(), p, h.magic.size());
    h.header_size = Load<std::uint16_t>(p + 4);
    h.reserved = Load<std::uint16_t>(p + 6);
    h.names_flag = Load<std::uint16_t>(p + 8);
    h.must_be_zero = Load<std::uint16_t>(p + 10);
    h.reserved2 = Load<std::uint32_t>(p + 12);
    return h;
}

void WritePakHeader(const PakHeader& h, std::uint8_t* p) {
    std::memcpy(p, h.magic.data(), h.magic.size());
    Store(p + 4, h.header_size);
    Store(p + 6, h.reserved);
    Store(p + 8, h.names_flag);
    Store(p + 10, h.must_be_zero);
    Store(p + 12, h.reserved2);
}

PakBlock ReadPakBlock(const std::uint8_t* p) {
    PakBlock b;
    b.index_offset = Load<std::uint32_t>(p);
    b.reserved = Load<std::uint32_t>(p + 4);
    b.root_count = Load<std::uint32_t>(p + 8);
    b.unpacked_index_size = Load<std::uint32_t>(p + 12);
    b.packed_index_size = Load<std::uint32_t>(p + 16);
    b.reserved2 = Load<std::uint32_t>(p + 20);
    return b;
}

void WritePakBlock(const PakBlock& b, std::uint8_t* p) {
    Store(p, b.index_offset);
    Store(p + 4, b.reserved);
    Store(p + 8, b.root_count);
    Store(p + 12, b.unpacked_index_size);
    Store(p + 16, b.packed_index_size);
    Store(p + 20, b.reserved2);
}

PakEntry ReadPakEntryRecord(const std::uint8_t* p) {
    PakEntry e;
    e.data_offset = Load<std::uint64_t>(p);
    e.size = Load<std::uint64_t>(p + 8);
    e.packed_size = Load<std::uint32_t>(p + 16);
    e.reserved = Load<std::uint32_t>(p + 20);
    e.attributes = Load<std::uint32_t>(p + 24);
    std::memcpy(e.reserved2.data(), p + 28, e.reserved2.size());
    // Offset 44 is not a multiple of 8, so a plain structure laid over the bytes would usually be
    // padded and misread this field; the byte copy in Load needs no alignment.
    e.last_write_time = Load<std::uint64_t>(p + 44);
    return e;
}

void WritePakEntryRecord(const PakEntry& e, std::uint8_t* p) {
    Store(p, e.data_offset);
    Store(p + 8, e.size);
    Store(p + 16, e.packed_size);
    Store(p + 20, e.reserved);
    Store(p + 24, e.attributes);
    std::memcpy(p + 28, e.reserved2.data(), e.reserved2.size());
    Store(p + 44, e.last_write_time);
}
