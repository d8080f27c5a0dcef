#pragma once

// The bindings a device keeps besides device/device_state.h: the vertex
// streams, the index buffer and the program. Both back ends keep one; a
// device reset unbinds everything. Each binding holds one reference.

#include <array>
#include <cstdint>

#include "base/ref.h"
#include "platform/win32_types.h"

namespace gfx {

class IndexBuffer;
class Program;
class VertexBuffer;

inline constexpr std::uint32_t kStreamCount = 16;

class StreamState {
public:
    struct Stream {
        Ref<VertexBuffer> buffer;
        std::uint32_t offset = 0;
        std::uint32_t stride = 0;
    };

    StreamState();
    ~StreamState();
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;

    // D3DERR_INVALIDCALL for a stream number of kStreamCount or more, a
    // buffer that the device `owner` did not make, or a buffer with an offset
    // at or past its end.
    HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                            std::uint32_t stride, const void* owner);
    // Adds a reference for the caller; null, 0, 0 when nothing is bound.
    HRESULT GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                            std::uint32_t* stride) const;
    // D3DERR_INVALIDCALL for a buffer that the device `owner` did not make.
    HRESULT SetIndices(IndexBuffer* buffer, const void* owner);
    HRESULT GetIndices(IndexBuffer** out) const;
    HRESULT SetProgram(Program* program);
    HRESULT GetProgram(Program** out) const;

    const Stream& stream(std::uint32_t index) const { return streams_[index]; }
    Program* program() const { return program_.get(); }
    IndexBuffer* indices() const { return indices_.get(); }

    // Lets go of every binding.
    void Reset();

private:
    std::array<Stream, kStreamCount> streams_;
    Ref<IndexBuffer> indices_;
    Ref<Program> program_;
};

}  // namespace gfx
