#pragma once

// Inside the recording back end: the vertex streams, index buffer and
// programs of a recording device, recorded call by call. The device forwards
// its stream and program calls here.
//
// What each call records:
//   CreateVertexBuffer(length, usage, fvf, pool)
//   CreateIndexBuffer(length, usage, format, pool)
//   SetStreamSource(stream, 1 for a buffer or 0, offset, stride)
//   GetStreamSource(stream)
//   SetIndices(1 for a buffer or 0), GetIndices()
//   DrawPrimitive(type, start vertex, primitive count), with the vertex
//     format in effect, the stride and the vertex bytes read
//   DrawIndexedPrimitive(type, base vertex, min index, vertex count, start
//     index, primitive count), with the vertices the indices name, in order
//   CreateProgram(): the program records its own calls:
//     SetProgramFloats("name", value bits...), SetProgramInts("name", values...)
//   SetProgram(1 for a program or 0), GetProgram()

#include <cstdint>
#include <mutex>
#include <string>

#include "device/gfx/recording_journal.h"
#include "device/gfx/stream_state.h"

namespace gfx {

class DeviceState;

class RecordingStreams {
public:
    RecordingStreams(JournalPtr journal, const void* owner)
        : journal_(std::move(journal)), owner_(owner) {}

    HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                               D3DPOOL pool, VertexBuffer** out);
    HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, IndexBuffer** out);
    HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                            std::uint32_t stride);
    HRESULT GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                            std::uint32_t* stride);
    HRESULT SetIndices(IndexBuffer* buffer);
    HRESULT GetIndices(IndexBuffer** out);
    // `device_state`: the device's states, for the vertex format and the
    // recorded vertices' shades.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t start_vertex,
                          std::uint32_t primitive_count, const DeviceState& device_state);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t base_vertex,
                                 std::uint32_t min_index, std::uint32_t vertex_count,
                                 std::uint32_t start_index, std::uint32_t primitive_count,
                                 const DeviceState& device_state);
    HRESULT CreateProgram(const char* vertex_source, const char* pixel_source, Program** out,
                          std::string* errors);
    HRESULT SetProgram(Program* program);
    HRESULT GetProgram(Program** out);

    // Unbinds everything (a device reset).
    void Reset();

private:
    JournalPtr journal_;
    const void* owner_;
    std::mutex mutex_;
    StreamState state_;
};

}  // namespace gfx
