#pragma once

// FNV-1a over the four bytes of a 32-bit key, lowest byte first (offset
// basis 0x811C9DC5, prime 16777619): the hash of the tables keyed by ids
// and group numbers. The value is stable across builds, so an unordered
// table's order is the same on every run.

#include <cstddef>
#include <cstdint>

namespace tavrin {

struct int32_fnv1a_t {
    constexpr std::size_t operator()(std::int32_t key) const noexcept {
        auto bits = static_cast<std::uint32_t>(key);
        std::uint32_t hash = 0x811C9DC5u;
        for (int i = 0; i < 4; ++i) {
            hash ^= bits & 0xFFu;
            hash *= 16777619u;
            bits >>= 8;
        }
        return hash;
    }
};

}  // namespace tavrin
