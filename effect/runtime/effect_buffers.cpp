// Vertex and index buffer owners.

#include "effect/runtime/effect_buffers.h"

#include <algorithm>
#include <cstring>

#include "device/gfx/gfx.h"

namespace tavrin::effect {
namespace {

// The two overloads differ in the type of `out`, which is how the shared template reaches the
// right device call.
HRESULT create(gfx::Device& device, std::uint32_t bytes, std::uint32_t format,
               gfx::VertexBuffer** out) {
    return device.CreateVertexBuffer(bytes, 0, format, D3DPOOL_MANAGED, out);
}

HRESULT create(gfx::Device& device, std::uint32_t bytes, std::uint32_t format,
               gfx::IndexBuffer** out) {
    return device.CreateIndexBuffer(bytes, 0, static_cast<D3DFORMAT>(format), D3DPOOL_MANAGED, out);
}

}  // namespace

// A pure virtual destructor still needs a body, because destroying a derived buffer calls it.
CBuffer::~CBuffer() = default;

template <class Traits>
typename CBasicBuffer<Traits>::interface_t* CBasicBuffer<Traits>::Create(gfx::Device* device,
                                                                         std::uint32_t n) {
    if (device == nullptr)
        return nullptr;
    // Multiplied in 64 bits so an oversized request is refused instead of wrapping: 0x10000000
    // elements of 32 bytes would come out as 0 in 32 bits.
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * element_size;
    if (bytes == 0 || bytes > 0xFFFFFFFFu)
        return nullptr;
    interface_t* made = nullptr;
    if (FAILED(create(*device, static_cast<std::uint32_t>(bytes), format, &made)) ||
        made == nullptr)
        return nullptr;
    Ref<interface_t> fresh = Ref<interface_t>::adopt(made);
    if (buffer) {
        // Shrinking from 10 elements to 4 at 20 bytes each copies 80 bytes.
        const std::uint32_t keep = std::min(count, n) * element_size;
        void* from = nullptr;
        void* to = nullptr;
        if (keep != 0 && SUCCEEDED(buffer->Lock(0, keep, &from, 0))) {
            if (SUCCEEDED(fresh->Lock(0, keep, &to, 0))) {
                std::memcpy(to, from, keep);
                fresh->Unlock();
            }
            buffer->Unlock();
        }
    }
    // Replaced only after the copy, since the old buffer is its source.
    buffer = std::move(fresh);
    count = n;
    return buffer.get();
}

// The template's body is visible only here, so both kinds are instantiated for the other users of
// the header.
template class CBasicBuffer<vertex_buffer_traits_t>;
template class CBasicBuffer<index_buffer_traits_t>;

}  // namespace tavrin::effect
