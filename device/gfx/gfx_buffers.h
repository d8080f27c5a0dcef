#pragma once

// Vertex and index buffers of the drawing device (device/gfx.h), with
// Direct3D's descriptions and lock rules. Both back ends keep the bytes in
// ordinary memory and hand them to the drawing code when a draw reads them,
// so every pool behaves alike: a buffer keeps its contents across a device
// reset.

#include <cstdint>
#include <vector>

#include "device/gfx/gfx.h"

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;      // D3DFMT_VERTEXDATA
    D3DRESOURCETYPE Type;  // D3DRTYPE_VERTEXBUFFER
    std::uint32_t Usage;
    D3DPOOL Pool;
    std::uint32_t Size;  // bytes
    std::uint32_t FVF;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;      // D3DFMT_INDEX16 or D3DFMT_INDEX32
    D3DRESOURCETYPE Type;  // D3DRTYPE_INDEXBUFFER
    std::uint32_t Usage;
    D3DPOOL Pool;
    std::uint32_t Size;  // bytes
};

namespace gfx {

// The bytes of a buffer and its lock count. Lock(offset, size): size 0 means
// "to the end"; a range past the end is D3DERR_INVALIDCALL. Locks nest; each
// Unlock ends one, and Unlock without a lock is D3DERR_INVALIDCALL.
class BufferBytes {
public:
    explicit BufferBytes(std::uint32_t size) : bytes_(size) {}

    HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data);
    HRESULT Unlock();
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    const std::uint8_t* data() const { return bytes_.data(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t locks_ = 0;
};

class VertexBuffer : public Unknown {
public:
    virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data,
                         std::uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IndexBuffer : public Unknown {
public:
    virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data,
                         std::uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

// The buffers of both back ends. `owner` is the device that made them; a
// device refuses buffers of another.
class MemoryVertexBuffer final : public VertexBuffer {
public:
    MemoryVertexBuffer(const void* owner, const D3DVERTEXBUFFER_DESC& desc)
        : owner_(owner), desc_(desc), bytes_(desc.Size) {}

    HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data,
                 std::uint32_t flags) override;
    HRESULT Unlock() override { return bytes_.Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const void* owner() const { return owner_; }
    const BufferBytes& bytes() const { return bytes_; }

private:
    const void* owner_;
    D3DVERTEXBUFFER_DESC desc_;
    BufferBytes bytes_;
};

class MemoryIndexBuffer final : public IndexBuffer {
public:
    MemoryIndexBuffer(const void* owner, const D3DINDEXBUFFER_DESC& desc)
        : owner_(owner), desc_(desc), bytes_(desc.Size) {}

    HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data,
                 std::uint32_t flags) override;
    HRESULT Unlock() override { return bytes_.Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const void* owner() const { return owner_; }
    const BufferBytes& bytes() const { return bytes_; }
    D3DFORMAT format() const { return desc_.Format; }

private:
    const void* owner_;
    D3DINDEXBUFFER_DESC desc_;
    BufferBytes bytes_;
};

// Largest buffer a device makes.
inline constexpr std::uint32_t kMaxBufferBytes = 1u << 28;

// Checks the arguments of CreateVertexBuffer / CreateIndexBuffer and makes
// the buffer; D3DERR_INVALIDCALL for a null out, a size of 0 or above
// kMaxBufferBytes, a vertex size below the FVF's vertex, or an index format
// other than INDEX16 and INDEX32.
HRESULT NewMemoryVertexBuffer(const void* owner, std::uint32_t length, std::uint32_t usage,
                              std::uint32_t fvf, D3DPOOL pool, VertexBuffer** out);
HRESULT NewMemoryIndexBuffer(const void* owner, std::uint32_t length, std::uint32_t usage,
                             D3DFORMAT format, D3DPOOL pool, IndexBuffer** out);

}  // namespace gfx
