#pragma once

// The bindings a device keeps besides device/device_state.h: the vertex
// streams, the index buffer and the program. Both back ends keep one; a
// device reset unbinds everything. Each binding holds one reference.

#include <array>
#include <cstdint>

#include "platform/win32_types.h"

namespace gfx {

class IndexBuffer;
class Program;
class VertexBuffer;

inline constexpr std::uint32_t kStreamCount = 16;

class StreamState {
public:
    struct Stream {
        VertexBuffer* buffer = nullptr;
        std::uint32_t offset = 0;
        std::uint32_t stride = 0;
    };

    StreamState() = default;
    ~StreamState() { Reset(); }
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;

    // D3DERR_INVALIDCALL for a stream number of kStreamCount or more, or a
    // buffer with an offset at or past its end.
    HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                            std::uint32_t stride);
    // Adds a reference for the caller; null, 0, 0 when nothing is bound.
    HRESULT GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                            std::uint32_t* stride) const;
    HRESULT SetIndices(IndexBuffer* buffer);
    HRESULT GetIndices(IndexBuffer** out) const;
    HRESULT SetProgram(Program* program);
    HRESULT GetProgram(Program** out) const;

    const Stream& stream(std::uint32_t index) const { return streams_[index]; }
    Program* program() const { return program_; }

    // Lets go of every binding.
    void Reset();

private:
    std::array<Stream, kStreamCount> streams_{};
    IndexBuffer* indices_ = nullptr;
    Program* program_ = nullptr;
};

}  // namespace gfx
