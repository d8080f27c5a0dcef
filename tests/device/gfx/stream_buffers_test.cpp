// Vertex and index buffers and the stream bindings of both back ends: lock
// ranges, what DrawPrimitive may read, foreign buffers, resets, and a draw
// from a buffer on the OpenGL back end.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/backend.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"
#include "device/gfx/gfx_program.h"
#include "device/gfx/gl_backend.h"
#include "device/gfx/recording.h"
#include "device/gl_device_fixture.h"

namespace {

// Checks what the stream calls accept and what a draw then reads, with most rules run once on the
// recording back end and once on OpenGL. Each rule test builds a Backend, makes buffers through
// its device, binds them and compares the result codes. Two further tests follow data through a
// draw: one reads back the vertices the recorder stored, the other reads pixels. ColorVertex is
// the shared vertex: four floats and a colour, 20 bytes, and the buffer sizes and offsets below
// are built on that number.
struct ColorVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// Must describe exactly the fields of ColorVertex, in order: position with rhw, then the diffuse
// colour. With a different format the vertex size would no longer be 20 bytes and the limits
// tested below would shift.
constexpr std::uint32_t kColorFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// A device on `entry_points`, windowed 64 x 48.
class Backend {
public:
    explicit Backend(gfx::EntryPoints& entry_points) {
        // The final 0 keeps a driver already chosen in the environment. It has to be set before
        // Create9Ex, so that the choice is in place when the back end starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_EQ(entry_points.Create9Ex(D3D_SDK_VERSION, &d3d), D3D_OK);
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
        EXPECT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr, &device),
                  D3D_OK);
    }
    // Releases in the reverse order of creation. Both pointers start out null, so an object that
    // was not made is skipped.
    ~Backend() {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
    }
    // A copy would release the same two references a second time.
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    gfx::Direct3D* d3d = nullptr;
    gfx::Device* device = nullptr;
};

// The same rules on both back ends.
class StreamRules : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the back end: true gives the OpenGL one, false the fixture's own
    // recorder. GoogleTest builds a new fixture for each test, so recorded calls do not carry
    // over.
    gfx::EntryPoints& EntryPoints() {
        if (GetParam())
            return gfx::OpenGlEntryPoints();
        return recorder_;
    }

    gfx::RecordingBackend recorder_;
};

TEST_P(StreamRules, LocksStayInsideTheBuffer) {
    Backend b(EntryPoints());
    gfx::VertexBuffer* buffer = nullptr;
    ASSERT_EQ(b.device->CreateVertexBuffer(100, 0, kColorFvf, D3DPOOL_SYSTEMMEM, &buffer), D3D_OK);
    void* data = nullptr;
    // 90 + 20 = 110 runs past the 100 bytes. The refused lock leaves the pointer null and the
    // buffer unlocked, which is why the Unlock after it fails too.
    EXPECT_EQ(buffer->Lock(90, 20, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    ASSERT_EQ(buffer->Lock(40, 0, &data, 0), D3D_OK);  // 0: to the end
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 100u);
    EXPECT_EQ(desc.FVF, kColorFvf);
    EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);
    // Released here because the creations below pass the same variable again.
    buffer->Release();
    // Smaller than one vertex of its format, or empty.
    EXPECT_EQ(b.device->CreateVertexBuffer(10, 0, kColorFvf, D3DPOOL_SYSTEMMEM, &buffer),
              D3DERR_INVALIDCALL);
    // Format 0 sets no vertex size to compare with, so the length of zero is the only reason for
    // the refusal.
    EXPECT_EQ(b.device->CreateVertexBuffer(0, 0, 0, D3DPOOL_SYSTEMMEM, &buffer),
              D3DERR_INVALIDCALL);
    gfx::IndexBuffer* indices = nullptr;
    // 12 bytes would suit 16-bit and 32-bit indices alike, so the colour format is what gets
    // refused.
    EXPECT_EQ(b.device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &indices),
              D3DERR_INVALIDCALL);
}

// A strip of n triangles reads n + 2 vertices, and the buffer holds four. Two triangles from
// vertex 0 therefore fit exactly, and one more vertex or one more triangle is too many.
TEST_P(StreamRules, DrawsReadOnlyInsideTheBoundBuffer) {
    Backend b(EntryPoints());
    gfx::VertexBuffer* buffer = nullptr;
    ASSERT_EQ(b.device->CreateVertexBuffer(4 * sizeof(ColorVertex), 0, kColorFvf, D3DPOOL_SYSTEMMEM,
                                           &buffer),
              D3D_OK);
    b.device->SetFVF(kColorFvf);
    EXPECT_EQ(b.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);  // unbound
    ASSERT_EQ(b.device->SetStreamSource(0, buffer, 0, sizeof(ColorVertex)), D3D_OK);
    ASSERT_EQ(b.device->BeginScene(), D3D_OK);
    EXPECT_EQ(b.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // Vertices 1 to 4 would be read, and the last one in the buffer is 3.
    EXPECT_EQ(b.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
    // Three triangles need five vertices.
    EXPECT_EQ(b.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 3), D3DERR_INVALIDCALL);
    // In 32 bits 0xFFFFFFFF + 4 wraps round to 3, which would pass as inside the buffer. The range
    // check has to hold without that wrap.
    EXPECT_EQ(b.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0xFFFFFFFFu, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(b.device->EndScene(), D3D_OK);
    // Direct3D 9 has 16 streams, numbered 0 to 15.
    EXPECT_EQ(b.device->SetStreamSource(16, buffer, 0, 20), D3DERR_INVALIDCALL);
    // Offset 80 is the buffer's full size, 4 x 20, so no byte is left to read.
    EXPECT_EQ(b.device->SetStreamSource(0, buffer, 80, 20), D3DERR_INVALIDCALL);
    buffer->Release();  // the binding keeps it
    // GetStreamSource hands out a reference of its own, given back by the Release at the end.
    gfx::VertexBuffer* bound = nullptr;
    std::uint32_t offset = 0, stride = 0;
    ASSERT_EQ(b.device->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, buffer);
    EXPECT_EQ(stride, sizeof(ColorVertex));
    bound->Release();
}

TEST_P(StreamRules, AnotherDevicesBufferIsRefused) {
    Backend first(EntryPoints());
    Backend second(EntryPoints());
    gfx::VertexBuffer* buffer = nullptr;
    // Size, format and stride are acceptable in themselves, so the refusals below come from the
    // owner alone.
    ASSERT_EQ(first.device->CreateVertexBuffer(64, 0, 0, D3DPOOL_SYSTEMMEM, &buffer), D3D_OK);
    gfx::IndexBuffer* indices = nullptr;
    ASSERT_EQ(first.device->CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &indices),
              D3D_OK);
    EXPECT_EQ(second.device->SetStreamSource(0, buffer, 0, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(second.device->SetIndices(indices), D3DERR_INVALIDCALL);
    buffer->Release();
    indices->Release();
}

TEST_P(StreamRules, AResetUnbindsStreamsIndicesAndPrograms) {
    Backend b(EntryPoints());
    gfx::VertexBuffer* buffer = nullptr;
    gfx::IndexBuffer* indices = nullptr;
    gfx::Program* program = nullptr;
    ASSERT_EQ(b.device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    ASSERT_EQ(b.device->CreateIndexBuffer(8, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices), D3D_OK);
    ASSERT_EQ(
        b.device->CreateProgram("void main() { gl_Position = a_position; }",
                                "out vec4 c; void main() { c = vec4(1.0); }", &program, nullptr),
        D3D_OK);
    // From here the device holds a reference to each of the three besides the test's own.
    b.device->SetStreamSource(0, buffer, 0, 16);
    b.device->SetIndices(indices);
    b.device->SetProgram(program);
    D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(32, 32);
    ASSERT_EQ(b.device->ResetEx(&p, nullptr), D3D_OK);
    // These are the last references: the device let its own go.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
    EXPECT_EQ(program->Release(), 0u);
}

// The suffix replaces the bare parameter in the test names, so a failure tells which back end it
// came from.
INSTANTIATE_TEST_SUITE_P(Backends, StreamRules, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OpenGl" : "Recorder";
                         });

TEST(StreamRecording, DrawsRecordTheVerticesTheyRead) {
    gfx::RecordingBackend recorder;
    Backend b(recorder);
    gfx::VertexBuffer* buffer = nullptr;
    ASSERT_EQ(b.device->CreateVertexBuffer(5 * sizeof(ColorVertex), 0, kColorFvf, D3DPOOL_SYSTEMMEM,
                                           &buffer),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    for (int i = 0; i < 5; ++i) {
        // Position and colour both carry the index, so a recorded vertex shows which buffer
        // element it was read from.
        const ColorVertex v{static_cast<float>(i), 0, 0, 1, 0xFF000000u + i};
        std::memcpy(static_cast<ColorVertex*>(data) + i, &v, sizeof(v));
    }
    buffer->Unlock();
    b.device->SetFVF(kColorFvf);
    b.device->SetStreamSource(0, buffer, 0, sizeof(ColorVertex));
    // One list triangle from vertex 2 reads vertices 2, 3 and 4, the last three of the five.
    ASSERT_EQ(b.device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1), D3D_OK);
    const gfx::RecordedCall draw = recorder.Calls("DrawPrimitive")[0];
    // 4 is the value of D3DPT_TRIANGLELIST.
    EXPECT_EQ(draw.Text(), "DrawPrimitive(4, 2, 1)");
    ASSERT_EQ(draw.VertexCount(), 3u);
    // Recorded vertices count from the first one read: Vertex(0) is element 2 of the buffer and
    // Vertex(2) is element 4.
    EXPECT_EQ(draw.Vertex(0).x, 2.0f);
    EXPECT_EQ(draw.Vertex(2).diffuse, 0xFF000004u);
    buffer->Release();
}

using device_testing::GlDeviceTest;

TEST_F(GlDeviceTest, DrawFromABufferStartsAtItsOffsetAndStartVertex) {
    gfx::VertexBuffer* buffer = nullptr;
    const std::uint32_t bytes = 6 * sizeof(ColorVertex);
    ASSERT_EQ(device_->CreateVertexBuffer(bytes, 0, kColorFvf, D3DPOOL_SYSTEMMEM, &buffer), D3D_OK);
    // A red quad over the right half, after two vertices that are skipped.
    const ColorVertex vertices[6] = {
        {0, 0, 0, 1, 0xFF00FF00u},         {0, 0, 0, 1, 0xFF00FF00u},
        {31.5f, -0.5f, 0, 1, 0xFFFF0000u}, {63.5f, -0.5f, 0, 1, 0xFFFF0000u},
        {31.5f, 47.5f, 0, 1, 0xFFFF0000u}, {63.5f, 47.5f, 0, 1, 0xFFFF0000u},
    };
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, bytes);
    buffer->Unlock();
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetFVF(kColorFvf);
    // The offset skips one vertex (20 bytes) and the start vertex in the draw skips another, so
    // the strip begins at element 2. If either were ignored, a green vertex would enter the quad.
    ASSERT_EQ(device_->SetStreamSource(0, buffer, sizeof(ColorVertex), sizeof(ColorVertex)),
              D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    const gfx::Image image = Read();
    // Pixel centres lie on whole coordinates in Direct3D 9, so the edges at 31.5 and 63.5 cover
    // columns 32 to 63. Column 10 stays black and column 40 is red.
    EXPECT_EQ(image.At(10, 20), 0xFF000000u);
    EXPECT_EQ(image.At(40, 20), 0xFFFF0000u);
    buffer->Release();
}

}  // namespace
