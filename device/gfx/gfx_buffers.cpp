/*
 * Keeps vertex and index buffers in ordinary memory. The two New functions check their arguments,
 * then build an object that holds the description and a byte array of the requested length. Lock
 * on either kind goes to BufferBytes, which checks the range, counts the lock and returns a
 * pointer straight into that array.
 */
#include "device/gfx/gfx_buffers.h"

#include "device/gfx/fvf.h"

namespace gfx {

HRESULT BufferBytes::Lock(std::uint32_t offset, std::uint32_t size, void** data) {
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    // The sum is taken in 64 bits because offset 16 plus size 0xFFFFFFF0 would wrap to 0 in 32
    // bits and pass the check. Size 0 makes the end equal the offset, so an offset equal to the
    // buffer's length is still accepted.
    const std::uint64_t end = std::uint64_t{offset} + (size == 0 ? 0 : size);
    if (offset > bytes_.size() || end > bytes_.size())
        return D3DERR_INVALIDCALL;
    ++locks_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferBytes::Unlock() {
    if (locks_ == 0)
        return D3DERR_INVALIDCALL;
    --locks_;
    return D3D_OK;
}

// The flags are ignored, so a lock leaves the existing bytes as they are whatever the caller
// passes.
HRESULT MemoryVertexBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                                 std::uint32_t) {
    return bytes_.Lock(offset, size, data);
}

HRESULT MemoryVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

HRESULT MemoryIndexBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                                std::uint32_t) {
    return bytes_.Lock(offset, size, data);
}

HRESULT MemoryIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

HRESULT NewMemoryVertexBuffer(const void* owner, std::uint32_t length, std::uint32_t usage,
                              std::uint32_t fvf, D3DPOOL pool, VertexBuffer** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if (fvf != 0) {
        // The buffer must hold at least one whole vertex: with a layout size of 16, length 12 is
        // refused and 16 is accepted. An fvf of 0 skips this check.
        const FvfLayout layout = DecodeFvf(fvf);
        if (!layout.valid || length < layout.size)
            return D3DERR_INVALIDCALL;
    }
    *out = new MemoryVertexBuffer(
        owner, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
    return D3D_OK;
}

HRESULT NewMemoryIndexBuffer(const void* owner, std::uint32_t length, std::uint32_t usage,
                             D3DFORMAT format, D3DPOOL pool, IndexBuffer** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *out = new MemoryIndexBuffer(owner, {format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
    return D3D_OK;
}

}  // namespace gfx
