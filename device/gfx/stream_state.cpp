#include "device/gfx/stream_state.h"

#include "device/gfx/gfx_buffers.h"
#include "device/gfx/gfx_program.h"

namespace gfx {
namespace {

// Stores `next` in `slot`, keeping one reference to it and dropping the one
// to the old object.
template <class T>
void Rebind(T*& slot, T* next) {
    if (next)
        next->AddRef();
    if (slot)
        slot->Release();
    slot = next;
}

template <class T>
void HandOut(T* object, T** out) {
    if (object)
        object->AddRef();
    *out = object;
}

}  // namespace

HRESULT StreamState::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer,
                                     std::uint32_t offset, std::uint32_t stride) {
    if (stream >= kStreamCount)
        return D3DERR_INVALIDCALL;
    if (buffer) {
        D3DVERTEXBUFFER_DESC desc{};
        if (FAILED(buffer->GetDesc(&desc)) || offset >= desc.Size)
            return D3DERR_INVALIDCALL;
    }
    Stream& s = streams_[stream];
    Rebind(s.buffer, buffer);
    s.offset = buffer ? offset : 0;
    s.stride = buffer ? stride : 0;
    return D3D_OK;
}

HRESULT StreamState::GetStreamSource(std::uint32_t stream, VertexBuffer** buffer,
                                     std::uint32_t* offset, std::uint32_t* stride) const {
    if (stream >= kStreamCount || !buffer || !offset || !stride)
        return D3DERR_INVALIDCALL;
    const Stream& s = streams_[stream];
    HandOut(s.buffer, buffer);
    *offset = s.offset;
    *stride = s.stride;
    return D3D_OK;
}

HRESULT StreamState::SetIndices(IndexBuffer* buffer) {
    Rebind(indices_, buffer);
    return D3D_OK;
}

HRESULT StreamState::GetIndices(IndexBuffer** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    HandOut(indices_, out);
    return D3D_OK;
}

HRESULT StreamState::SetProgram(Program* program) {
    Rebind(program_, program);
    return D3D_OK;
}

HRESULT StreamState::GetProgram(Program** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    HandOut(program_, out);
    return D3D_OK;
}

void StreamState::Reset() {
    for (Stream& s : streams_) {
        Rebind(s.buffer, static_cast<VertexBuffer*>(nullptr));
        s.offset = 0;
        s.stride = 0;
    }
    Rebind(indices_, static_cast<IndexBuffer*>(nullptr));
    Rebind(program_, static_cast<Program*>(nullptr));
}

}  // namespace gfx
