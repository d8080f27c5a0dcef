#pragma once

// Copies records between arrays laid out with different strides.

#include <cstddef>

namespace tavrin::graphic {

// Copies `count` records of `size` bytes from `source` (one every
// `source_stride` bytes) to `destination` (one every `destination_stride`
// bytes). Of each record, the bytes both strides hold are copied and the
// rest of the destination record, up to `size`, is zeroed. Nothing when
// destination equals source or count is 0.
void copy_strided(void* destination, const void* source, std::size_t count,
                  std::size_t destination_stride, std::size_t source_stride, std::size_t size);

}  // namespace tavrin::graphic
