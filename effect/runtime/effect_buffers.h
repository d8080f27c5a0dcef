#pragma once

// Thin owners of a device vertex or index buffer, as the procedural models
// keep theirs. Create makes a buffer of a new element count; when one
// existed, its content is copied over up to the smaller of the two sizes.
//
// User-interface thread only.

#include <cstdint>

#include "base/ref.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx_buffers.h"

namespace gfx {
class Device;
}

namespace tavrin::effect {

class CBuffer {
public:
    CBuffer() = default;
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    virtual ~CBuffer() = 0;
};

// The buffer interfaces' traits: how one is made on a device.
struct vertex_buffer_traits_t {
    using interface_t = gfx::VertexBuffer;
};
struct index_buffer_traits_t {
    using interface_t = gfx::IndexBuffer;
};

template <class Traits>
class CBasicBuffer final : public CBuffer {
public:
    using interface_t = typename Traits::interface_t;

    // `format` is the vertex format (vertex buffers) or the D3DFORMAT of
    // the indexes; `element_size` the stride or the index size.
    CBasicBuffer(std::uint32_t format, std::uint32_t element_size)
        : format(format), element_size(element_size) {}

    // A new managed buffer of `count` elements on `device`, the old
    // content kept up to the smaller size; null (the old buffer kept) when
    // the device refuses or `device` is null.
    interface_t* Create(gfx::Device* device, std::uint32_t count);

    Ref<interface_t> buffer;
    std::uint32_t count = 0;
    std::uint32_t format;        // FVF or D3DFORMAT
    std::uint32_t element_size;  // stride or index size
};

using CBasicVertexBuffer = CBasicBuffer<vertex_buffer_traits_t>;
using CBasicIndexBuffer = CBasicBuffer<index_buffer_traits_t>;

extern template class CBasicBuffer<vertex_buffer_traits_t>;
extern template class CBasicBuffer<index_buffer_traits_t>;

}  // namespace tavrin::effect
