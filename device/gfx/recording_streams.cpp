/*
 * Keeps the stream, index and program state of a recorded device in memory and writes calls on it
 * to the shared journal. A call is packed into a RecordedCall and handed to Journal::Run, which
 * either returns a planned failure or runs the lambda that does the work on state_, under mutex_.
 * Draws differ: they are checked and their vertices captured before Run, so the journal entry
 * already holds the data. Programs made here share the journal and carry the owner pointer that
 * SetProgram later compares.
 */
#include "device/gfx/recording_streams.h"

#include "device/gfx/device_state.h"

#include <bit>

#include "device/gfx/call_rules.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gfx_buffers.h"
#include "device/gfx/gfx_program.h"

namespace gfx {
namespace {

// A program with no compiled code: it journals each constant upload and then stores it in values_.
// mutex_ guards values_ alone, apart from the lock of the streams object.
class RecordingProgram final : public Program {
public:
    RecordingProgram(JournalPtr journal, const void* owner)
        : journal_(std::move(journal)), owner_(owner) {}

    // Floats are journalled as raw bits, so 1.0f appears as 0x3F800000 and can be compared
    // exactly.
    HRESULT SetFloats(const char* name, const float* values, std::uint32_t count) override {
        RecordedCall call = MakeCall("SetProgramFloats");
        call.label = name ? name : "";
        // Null values record no arguments, and at most 4096 are copied, which bounds the entry for
        // a huge count. values_ still receives the full count and decides the result.
        for (std::uint32_t i = 0; values && i < count && i < 4096; ++i)
            call.args.push_back(std::bit_cast<std::uint32_t>(values[i]));
        return journal_->Run(std::move(call), [&](RecordedCall&) {
            std::lock_guard<std::mutex> lock(mutex_);
            return values_.SetFloats(name, values, count);
        });
    }

    HRESULT SetInts(const char* name, const std::int32_t* values, std::uint32_t count) override {
        RecordedCall call = MakeCall("SetProgramInts");
        call.label = name ? name : "";
        for (std::uint32_t i = 0; values && i < count && i < 4096; ++i)
            call.args.push_back(static_cast<std::uint32_t>(values[i]));
        return journal_->Run(std::move(call), [&](RecordedCall&) {
            std::lock_guard<std::mutex> lock(mutex_);
            return values_.SetInts(name, values, count);
        });
    }

    // Identity only: the pointer is compared in SetProgram, never dereferenced here.
    const void* owner() const { return owner_; }

private:
    JournalPtr journal_;
    const void* owner_;
    std::mutex mutex_;
    ProgramValues values_;
};

}  // namespace

HRESULT RecordingStreams::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                             std::uint32_t fvf, D3DPOOL pool, VertexBuffer** out) {
    // Cleared before Run, because a planned failure skips the lambda and would otherwise leave the
    // caller's old pointer in place.
    if (out)
        *out = nullptr;
    return journal_->Run(MakeCall("CreateVertexBuffer", {length, usage, fvf, pool}),
                         [&](RecordedCall&) {
                             return NewMemoryVertexBuffer(owner_, length, usage, fvf, pool, out);
                         });
}

HRESULT RecordingStreams::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage,
                                            D3DFORMAT format, D3DPOOL pool, IndexBuffer** out) {
    if (out)
        *out = nullptr;
    return journal_->Run(MakeCall("CreateIndexBuffer", {length, usage, format, pool}),
                         [&](RecordedCall&) {
                             return NewMemoryIndexBuffer(owner_, length, usage, format, pool, out);
                         });
}

HRESULT RecordingStreams::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer,
                                          std::uint32_t offset, std::uint32_t stride) {
    // The journal notes only whether a buffer was bound, as 1 or 0, since a pointer value would
    // differ between runs.
    return journal_->Run(MakeCall("SetStreamSource", {stream, buffer ? 1u : 0u, offset, stride}),
                         [&](RecordedCall&) {
                             std::lock_guard<std::mutex> lock(mutex_);
                             return state_.SetStreamSource(stream, buffer, offset, stride, owner_);
                         });
}

HRESULT RecordingStreams::GetStreamSource(std::uint32_t stream, VertexBuffer** buffer,
                                          std::uint32_t* offset, std::uint32_t* stride) {
    if (buffer)
        *buffer = nullptr;
    return journal_->Run(MakeCall("GetStreamSource", {stream}), [&](RecordedCall&) {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_.GetStreamSource(stream, buffer, offset, stride);
    });
}

HRESULT RecordingStreams::SetIndices(IndexBuffer* buffer) {
    return journal_->Run(MakeCall("SetIndices", {buffer ? 1u : 0u}), [&](RecordedCall&) {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_.SetIndices(buffer, owner_);
    });
}

HRESULT RecordingStreams::GetIndices(IndexBuffer** out) {
    if (out)
        *out = nullptr;
    return journal_->Run(MakeCall("GetIndices"), [&](RecordedCall&) {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_.GetIndices(out);
    });
}

// The rule check runs ahead of Run, so a planned failure can override its result while the entry
// keeps the vertices of a draw that passed.
HRESULT RecordingStreams::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t start_vertex,
                                        std::uint32_t primitive_count,
                                        const DeviceState& device_state) {
    RecordedCall call = MakeCall("DrawPrimitive", {type, start_vertex, primitive_count});
    const std::uint32_t fvf = device_state.fvf();
    call.fvf = fvf;
    HRESULT rule = D3D_OK;
    {
        // Held across check and copy, so that another thread cannot rebind the stream while
        // `first` is in use.
        std::lock_guard<std::mutex> lock(mutex_);
        DrawShape shape;
        const std::uint8_t* first = nullptr;
        rule = CheckStreamDraw(state_, type, start_vertex, primitive_count, fvf, &shape, &first);
        call.stride = state_.stream(0).stride;
        if (SUCCEEDED(rule)) {
            // Copies whole vertices as bytes: 3 vertices at stride 20 give 60 bytes starting at
            // `first`.
            call.vertices.assign(first, first + shape.vertex_count * call.stride);
            ShadeRecordedDraw(device_state, &call);
        }
    }
    return journal_->Run(std::move(call), [&](RecordedCall&) { return rule; });
}

HRESULT RecordingStreams::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t base_vertex,
                                               std::uint32_t min_index, std::uint32_t vertex_count,
                                               std::uint32_t start_index,
                                               std::uint32_t primitive_count,
                                               const DeviceState& device_state) {
    // The signed base vertex is stored modulo 2^32, so -1 is journalled as 4294967295.
    RecordedCall call =
        MakeCall("DrawIndexedPrimitive", {type, static_cast<std::uint32_t>(base_vertex), min_index,
                                          vertex_count, start_index, primitive_count});
    call.fvf = device_state.fvf();
    HRESULT rule = D3D_OK;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DrawShape shape;
        // The check writes the vertices straight into the call, which is why the failure branch
        // below has to clear them.
        rule =
            CheckIndexedStreamDraw(state_, type, base_vertex, min_index, vertex_count, start_index,
                                   primitive_count, call.fvf, &shape, &call.vertices);
        call.stride = state_.stream(0).stride;
        if (SUCCEEDED(rule))
            ShadeRecordedDraw(device_state, &call);
        else
            call.vertices.clear();
    }
    return journal_->Run(std::move(call), [&](RecordedCall&) { return rule; });
}

HRESULT RecordingStreams::CreateProgram(const char* vertex_source, const char* pixel_source,
                                        Program** out, std::string* errors) {
    if (out)
        *out = nullptr;
    if (errors)
        errors->clear();
    // The lambda itself returns only D3DERR_INVALIDCALL or D3D_OK, so E_FAIL below can come only
    // from a plan. Other planned codes leave `errors` empty.
    const HRESULT hr = journal_->Run(MakeCall("CreateProgram"), [&](RecordedCall&) {
        if (!out || !vertex_source || !pixel_source)
            return D3DERR_INVALIDCALL;
        *out = new RecordingProgram(journal_, owner_);
        return D3D_OK;
    });
    // A planned failure stands for a program that does not build.
    if (hr == E_FAIL && errors)
        *errors = "the recorder refused the program";
    return hr;
}

HRESULT RecordingStreams::SetProgram(Program* program) {
    return journal_->Run(MakeCall("SetProgram", {program ? 1u : 0u}), [&](RecordedCall&) {
        // The cast yields null for a program of another class, which is refused, as is one with a
        // different owner. A null program skips the test and is passed on to state_.
        auto* own = dynamic_cast<RecordingProgram*>(program);
        if (program && (!own || own->owner() != owner_))
            return D3DERR_INVALIDCALL;
        std::lock_guard<std::mutex> lock(mutex_);
        return state_.SetProgram(program);
    });
}

HRESULT RecordingStreams::GetProgram(Program** out) {
    if (out)
        *out = nullptr;
    return journal_->Run(MakeCall("GetProgram"), [&](RecordedCall&) {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_.GetProgram(out);
    });
}

// Goes around the journal: no entry is added and no planned failure applies.
void RecordingStreams::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.Reset();
}

}  // namespace gfx
