#pragma once

// Sizes of the sprite file's header and records, in bytes, shared by the
// reader (sprite_file.cpp) and the writer (sprite_writer.cpp).

#include <cstddef>

namespace sprite_file_layout {

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kTextureRecord = 256;
inline constexpr std::size_t kTextureNameSize = 252;
inline constexpr std::size_t kPartRecord = 16;
inline constexpr std::size_t kAttributeRecord = 28;
inline constexpr std::size_t kAnimationRecord = 36;
inline constexpr std::size_t kAnimationNameSize = 32;

}  // namespace sprite_file_layout
