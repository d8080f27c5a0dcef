/*
 * Copies an array of records from one stride to another, as one block when both sides are tightly
 * packed and record by record otherwise.
 */
#include "device/gfx/copy_strided.h"

#include <algorithm>
#include <cstring>

namespace tavrin::graphic {

void copy_strided(void* destination, const void* source, std::size_t count,
                  std::size_t destination_stride, std::size_t source_stride, std::size_t size) {
    if (destination == source || count == 0)
        return;
    if (destination_stride == size && source_stride == size) {
        std::memcpy(destination, source, count * size);
        return;
    }
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    const std::size_t copied = std::min({source_stride, destination_stride, size});
    // Cannot wrap below zero, since copied is no larger than either operand. With size 16, source
    // stride 12 and destination stride 16, 12 bytes are copied and 4 zeroed.
    const std::size_t zeroed = std::min(destination_stride, size) - copied;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(out, in, copied);
        std::memset(out + copied, 0, zeroed);
        out += destination_stride;
        in += source_stride;
    }
}

}  // namespace tavrin::graphic
