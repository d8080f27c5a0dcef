/*
 * Keeps the vertex streams, index buffer and program bound to a device. The setters run every
 * check before they touch a member, so a refused call leaves the earlier binding as it was. The
 * getters pass the stored pointer through HandOut, and Reset returns every slot to its empty
 * state.
 */
#include "device/gfx/stream_state.h"

#include "device/gfx/call_rules.h"
#include "device/gfx/gfx_buffers.h"
#include "device/gfx/gfx_program.h"

namespace gfx {
// Defaulted here rather than in the header, which only forward-declares the types its Refs point
// to.
StreamState::StreamState() = default;
StreamState::~StreamState() = default;

HRESULT StreamState::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer,
                                     std::uint32_t offset, std::uint32_t stride,
                                     const void* owner) {
    if (stream >= kStreamCount)
        return D3DERR_INVALIDCALL;
    if (buffer) {
        // A buffer of another class casts to null and is refused like a foreign one. `owner` is
        // only compared as an address.
        const auto* own = dynamic_cast<const MemoryVertexBuffer*>(buffer);
        if (!own || own->owner() != owner)
            return D3DERR_INVALIDCALL;
        D3DVERTEXBUFFER_DESC desc{};
        // With a 96-byte buffer, offset 95 passes and 96 is refused. The stride is not checked.
        if (FAILED(buffer->GetDesc(&desc)) || offset >= desc.Size)
            return D3DERR_INVALIDCALL;
    }
    Stream& s = streams_[stream];
    s.buffer = Ref<VertexBuffer>::share(buffer);
    // Unbinding drops whatever offset and stride came with the null buffer, so that
    // GetStreamSource reports zeros.
    s.offset = buffer ? offset : 0;
    s.stride = buffer ? stride : 0;
    return D3D_OK;
}

HRESULT StreamState::GetStreamSource(std::uint32_t stream, VertexBuffer** buffer,
                                     std::uint32_t* offset, std::uint32_t* stride) const {
    if (stream >= kStreamCount || !buffer || !offset || !stride)
        return D3DERR_INVALIDCALL;
    const Stream& s = streams_[stream];
    HandOut(s.buffer.get(), buffer);
    *offset = s.offset;
    *stride = s.stride;
    return D3D_OK;
}

HRESULT StreamState::SetIndices(IndexBuffer* buffer, const void* owner) {
    // Casting null gives null, so the test below asks for `buffer` first and lets null through to
    // unbind.
    const auto* own = dynamic_cast<const MemoryIndexBuffer*>(buffer);
    if (buffer && (!own || own->owner() != owner))
        return D3DERR_INVALIDCALL;
    indices_ = Ref<IndexBuffer>::share(buffer);
    return D3D_OK;
}

HRESULT StreamState::GetIndices(IndexBuffer** out) const {
    return HandOut(indices_.get(), out);
}

HRESULT StreamState::SetProgram(Program* program) {
    program_ = Ref<Program>::share(program);
    return D3D_OK;
}

HRESULT StreamState::GetProgram(Program** out) const {
    return HandOut(program_.get(), out);
}

void StreamState::Reset() {
    for (Stream& s : streams_)
        s = Stream{};
    indices_.reset();
    program_.reset();
}

}  // namespace gfx
