// Indexed draws on both back ends: vertices named by 16- and 32-bit
// indices from buffers and from the caller's memory, base vertices, stream
// offsets and strides, and the refusal of indices that would read outside
// the vertices or the index buffer.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/backend.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"
#include "device/gfx/gl_backend.h"
#include "device/gfx/recording.h"
#include "device/gl_device_fixture.h"
#include "device/rhw_vertices.h"

namespace indexed_draw_test {

namespace {

using V = device_testing::RhwVertex;

// Sends indexed draws to an OpenGL device, whose pixels are read back, and to a recording device,
// whose calls keep the vertices that the indices resolved to. Bind fills and binds a vertex and an
// index buffer on one device, and has to run before DrawIndexedPrimitive; the draws from user
// memory take their arrays directly. The vertices hold two quads, one over the whole target and
// one over its left half, so colour and extent show which vertices were read. Refused draws are
// recognised by their return code and by a target that stays black.
constexpr std::uint32_t kSize = 8;
// Describes the 20 bytes of V: four floats of position and a colour. Both devices get it once in
// SetUp, and the vertex buffers are created with it.
constexpr std::uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Four corners of the whole target in `colour`, then four of its left half
// in `other`.
std::vector<V> Corners(D3DCOLOR colour, D3DCOLOR other) {
    // With kSize 8, e is 7.5 and h is 3.5, so the first quad covers columns 0 to 7 and the second
    // 0 to 3. Vertices 4 to 7 repeat the corner order of 0 to 3, which is why adding 4 to an index
    // list, or using a base of 4, picks the other quad.
    const float e = kSize - 0.5f, h = kSize / 2 - 0.5f;
    return {{-0.5f, -0.5f, 0, 1, colour}, {e, -0.5f, 0, 1, colour},    {-0.5f, e, 0, 1, colour},
            {e, e, 0, 1, colour},         {-0.5f, -0.5f, 0, 1, other}, {h, -0.5f, 0, 1, other},
            {-0.5f, e, 0, 1, other},      {h, e, 0, 1, other}};
}

class Indexed : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already chosen in the environment. The variable has
        // to be set before SDL starts its video system, so it comes before the first device.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(gfx::OpenGlEntryPoints().Create9Ex(D3D_SDK_VERSION, &gl_d3d_), D3D_OK);
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(kSize, kSize);
        ASSERT_EQ(gl_d3d_->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr, &gl_),
                  D3D_OK);
        ASSERT_EQ(recorder_.Create9Ex(D3D_SDK_VERSION, &rec_d3d_), D3D_OK);
        ASSERT_EQ(rec_d3d_->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr, &rec_),
                  D3D_OK);
        // Both devices get the same state. With depth and culling off, only the vertices that are
        // read decide what appears.
        for (gfx::Device* d : {gl_, rec_}) {
            d->SetRenderState(D3DRS_ZENABLE, 0);
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            d->SetFVF(kFvf);
        }
    }
    void TearDown() override {
        // Each device goes before the Direct3D object that created it. The pointers are still null
        // for whatever an early ASSERT in SetUp never reached.
        for (gfx::Unknown* u :
             {static_cast<gfx::Unknown*>(gl_), static_cast<gfx::Unknown*>(rec_),
              static_cast<gfx::Unknown*>(gl_d3d_), static_cast<gfx::Unknown*>(rec_d3d_)}) {
            if (u)
                u->Release();
        }
    }

    // Stream 0 on `d`: `vertices` after `offset` bytes of padding, each
    // vertex `stride` bytes apart; and the index buffer with `indices`.
    void Bind(gfx::Device* d, const std::vector<V>& vertices, std::uint32_t offset,
              std::uint32_t stride, const std::vector<std::uint32_t>& indices, D3DFORMAT format) {
        gfx::VertexBuffer* vb = nullptr;
        // For example, offset 12 and stride 32 with eight vertices make 12 + 8 * 32 = 268 bytes.
        const auto length = static_cast<std::uint32_t>(offset + vertices.size() * stride);
        ASSERT_EQ(d->CreateVertexBuffer(length, 0, kFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        auto* bytes = static_cast<std::uint8_t*>(data);
        // The padding before and between vertices is filled with a non-zero pattern, so a draw
        // that ignores the offset or the stride reads visibly wrong values.
        std::memset(bytes, 0xEE, length);
        for (std::size_t i = 0; i < vertices.size(); ++i)
            std::memcpy(bytes + offset + i * stride, &vertices[i], sizeof(V));
        vb->Unlock();
        ASSERT_EQ(d->SetStreamSource(0, vb, offset, stride), D3D_OK);
        // The device holds its own reference to a bound buffer, so the local one can go; the next
        // Bind or the end of the device frees it. The index buffer below is handled the same way.
        vb->Release();
        const std::uint32_t size = format == D3DFMT_INDEX32 ? 4 : 2;
        gfx::IndexBuffer* ib = nullptr;
        ASSERT_EQ(d->CreateIndexBuffer(static_cast<std::uint32_t>(indices.size() * size), 0, format,
                                       D3DPOOL_MANAGED, &ib),
                  D3D_OK);
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            if (size == 4) {
                std::memcpy(static_cast<std::uint8_t*>(data) + i * 4, &indices[i], 4);
            } else {
                // Narrowing loses nothing for the index lists used here, whose largest value is
                // 11.
                const auto narrow = static_cast<std::uint16_t>(indices[i]);
                std::memcpy(static_cast<std::uint8_t*>(data) + i * 2, &narrow, 2);
            }
        }
        ib->Unlock();
        ASSERT_EQ(d->SetIndices(ib), D3D_OK);
        ib->Release();
    }

    // Reads the OpenGL device only. EXPECT is used because ASSERT cannot return from a function
    // that has a result.
    gfx::Image Read() {
        gfx::Image image;
        EXPECT_EQ(gl_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    // As a member it outlives rec_d3d_ and rec_, which TearDown releases before the fixture's
    // members are destroyed.
    gfx::RecordingBackend recorder_;
    gfx::Direct3D* gl_d3d_ = nullptr;
    gfx::Direct3D* rec_d3d_ = nullptr;
    gfx::Device* gl_ = nullptr;
    gfx::Device* rec_ = nullptr;
};

TEST_F(Indexed, BufferDrawsReadTheVerticesTheirIndicesName) {
    const struct {
        const char* name;
        D3DFORMAT format;
        std::uint32_t offset, stride;
        // Added to each index after it is read, and may be negative: index 8 with base -4 names
        // vertex 4.
        std::int32_t base;
        // min and count limit the indices before the base is added. The case with base -4
        // therefore declares 8 to 11 although it reads vertices 4 to 7.
        std::uint32_t min, count, start;
        // In the start index case the three leading 9s lie outside both the declared range and the
        // eight vertices, so a draw that ignored start would not pass.
        std::vector<std::uint32_t> indices;
        bool left_half;  // the second quad, else the first
    } cases[] = {
        {"16-bit", D3DFMT_INDEX16, 0, sizeof(V), 0, 0, 4, 0, {0, 1, 2, 2, 1, 3}, false},
        {"32-bit", D3DFMT_INDEX32, 0, sizeof(V), 0, 0, 4, 0, {0, 1, 2, 2, 1, 3}, false},
        {"base vertex", D3DFMT_INDEX16, 0, sizeof(V), 4, 0, 4, 0, {0, 1, 2, 2, 1, 3}, true},
        {"min index", D3DFMT_INDEX32, 0, sizeof(V), 0, 4, 4, 0, {4, 5, 6, 6, 5, 7}, true},
        {"start index",
         D3DFMT_INDEX16,
         0,
         sizeof(V),
         0,
         0,
         8,
         3,
         {9, 9, 9, 4, 5, 6, 6, 5, 7},
         true},
        {"stream offset and a wider stride",
         D3DFMT_INDEX16,
         12,
         32,
         0,
         0,
         4,
         0,
         {0, 1, 2, 2, 1, 3},
         false},
        {"negative base vertex",
         D3DFMT_INDEX16,
         0,
         sizeof(V),
         -4,
         8,
         4,
         0,
         {8, 9, 10, 10, 9, 11},
         true},
    };
    const D3DCOLOR first = 0xFF00FF00, second = 0xFFFF0000;
    for (const auto& c : cases) {
        std::vector<V> vertices = Corners(first, second);
        for (gfx::Device* d : {gl_, rec_})
            Bind(d, vertices, c.offset, c.stride, c.indices, c.format);
        gl_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // Leaves the draw as the only DrawIndexedPrimitive call for this case, which the size
        // check below relies on.
        recorder_.ClearCalls();
        for (gfx::Device* d : {gl_, rec_}) {
            EXPECT_EQ(
                d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, c.min, c.count, c.start, 2),
                D3D_OK)
                << c.name;
        }
        const gfx::Image image = Read();
        // Column 1 lies in both quads and tells the colour; column 6 lies only in the full quad,
        // so it stays black when the left half was drawn.
        EXPECT_EQ(image.At(1, 4), c.left_half ? second : first) << c.name;
        EXPECT_EQ(image.At(6, 4), c.left_half ? 0xFF000000u : first) << c.name;
        const auto calls = recorder_.Calls("DrawIndexedPrimitive");
        ASSERT_EQ(calls.size(), 1u) << c.name;
        ASSERT_EQ(calls[0].VertexCount(), 6u) << c.name;
        for (std::uint32_t k = 0; k < 6; ++k) {
            // Resolves each index independently of the back end: start first, then the base.
            const std::uint32_t index = c.indices[c.start + k];
            // The index is cast to int before the addition, because a negative base would
            // otherwise be converted to unsigned.
            const V& v = vertices[static_cast<std::size_t>(c.base + static_cast<int>(index))];
            EXPECT_EQ(calls[0].Vertex(k).x, v.x) << c.name << " vertex " << k;
            EXPECT_EQ(calls[0].Vertex(k).diffuse, v.color) << c.name << " vertex " << k;
        }
    }
}

TEST_F(Indexed, UserMemoryDrawsTakeIndicesOfEitherSize) {
    const std::vector<V> vertices = Corners(0xFF0000FF, 0xFFFFFF00);
    const std::uint16_t narrow[] = {4, 5, 6, 6, 5, 7};
    const std::uint32_t wide[] = {0, 1, 2, 2, 1, 3};
    gl_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The full quad goes first in blue, and the yellow left half is then drawn over it. In the
    // opposite order the blue would hide the yellow.
    EXPECT_EQ(gl_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 2, wide, D3DFMT_INDEX32,
                                          vertices.data(), sizeof(V)),
              D3D_OK);
    // The vertex pointer is still the start of the array although min is 4: indices count from
    // vertex 0, not from min.
    EXPECT_EQ(gl_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 4, 2, narrow, D3DFMT_INDEX16,
                                          vertices.data(), sizeof(V)),
              D3D_OK);
    const gfx::Image image = Read();
    EXPECT_EQ(image.At(1, 1), 0xFFFFFF00u);
    EXPECT_EQ(image.At(6, 6), 0xFF0000FFu);

    EXPECT_EQ(rec_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 4, 2, narrow, D3DFMT_INDEX16,
                                           vertices.data(), sizeof(V)),
              D3D_OK);
    const auto calls = recorder_.Calls("DrawIndexedPrimitiveUP");
    ASSERT_EQ(calls.size(), 1u);
    // The arguments in call order: triangle list 4, min 4, four vertices, two primitives, 101 for
    // D3DFMT_INDEX16 and a stride of 20.
    EXPECT_EQ(calls[0].Text(), "DrawIndexedPrimitiveUP(4, 4, 4, 2, 101, 20)");
    ASSERT_EQ(calls[0].VertexCount(), 6u);
    // The list is stored unrolled in index order, so entry 2 is the vertex named by the third
    // index, 6.
    EXPECT_EQ(calls[0].Vertex(2).x, vertices[6].x);
}

TEST_F(Indexed, EveryPrimitiveTypeReadsItsIndexCount) {
    const std::vector<V> vertices = Corners(0xFFFFFFFF, 0xFFFFFFFF);
    const std::uint16_t indices[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // For n primitives the index count is n for points, 2n for a line list, n + 1 for a line
    // strip, 3n for a triangle list and n + 2 for a strip or fan. A fan of 3 reads 5. No case
    // needs more than the eight indices given.
    const struct {
        D3DPRIMITIVETYPE type;
        std::uint32_t primitives, vertices;
    } cases[] = {{D3DPT_POINTLIST, 5, 5},     {D3DPT_LINELIST, 3, 6},
                 {D3DPT_LINESTRIP, 4, 5},     {D3DPT_TRIANGLELIST, 2, 6},
                 {D3DPT_TRIANGLESTRIP, 4, 6}, {D3DPT_TRIANGLEFAN, 3, 5}};
    for (const auto& c : cases) {
        recorder_.ClearCalls();
        for (gfx::Device* d : {gl_, rec_}) {
            EXPECT_EQ(d->DrawIndexedPrimitiveUP(c.type, 0, 8, c.primitives, indices, D3DFMT_INDEX16,
                                                vertices.data(), sizeof(V)),
                      D3D_OK)
                << c.type;
        }
        ASSERT_EQ(recorder_.Calls("DrawIndexedPrimitiveUP").size(), 1u);
        EXPECT_EQ(recorder_.Calls("DrawIndexedPrimitiveUP")[0].VertexCount(), c.vertices) << c.type;
    }
}

// Indices outside the declared range or the vertices, counts past the index
// buffer and missing buffers are refused before anything is read or drawn.
TEST_F(Indexed, OutOfRangeIndicesAndCountsAreRefused) {
    // Both quads are green, so whichever vertices a wrongly accepted draw used, it could not pass
    // for the black of the clear.
    const std::vector<V> vertices = Corners(0xFF00FF00, 0xFF00FF00);
    const struct {
        const char* name;
        // The result has to stay within vertices 0 to 7: base 6 with index 3 gives 9, and base -1
        // with index 0 gives -1.
        std::int32_t base;
        // Min 0 and count 4 allow 0 to 3, so index 4 is refused although that vertex exists. A
        // count of 100 allows index 8, but the buffer ends at 7. Three triangles need nine indices
        // where six are bound, and a start of 5 plus three indices reaches 8.
        std::uint32_t min, count, start, primitives;
        std::vector<std::uint32_t> indices;
    } cases[] = {
        {"an index past min + count", 0, 0, 4, 0, 2, {0, 1, 2, 2, 1, 4}},
        {"an index below min", 0, 2, 4, 0, 2, {2, 3, 4, 4, 3, 1}},
        {"an index past the vertex buffer", 0, 0, 100, 0, 2, {0, 1, 2, 2, 1, 8}},
        {"a base vertex past the buffer", 6, 0, 4, 0, 2, {0, 1, 2, 2, 1, 3}},
        {"a base vertex before the buffer", -1, 0, 4, 0, 2, {0, 1, 2, 2, 1, 3}},
        {"more indices than the buffer holds", 0, 0, 4, 0, 3, {0, 1, 2, 2, 1, 3}},
        {"a start index past the end", 0, 0, 4, 5, 1, {0, 1, 2, 2, 1, 3}},
    };
    for (const auto& c : cases) {
        for (gfx::Device* d : {gl_, rec_})
            Bind(d, vertices, 0, sizeof(V), c.indices, D3DFMT_INDEX16);
        gl_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        for (gfx::Device* d : {gl_, rec_}) {
            EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, c.min, c.count, c.start,
                                              c.primitives),
                      D3DERR_INVALIDCALL)
                << c.name;
        }
        EXPECT_EQ(Read().At(4, 4), 0xFF000000u) << c.name << ": nothing drawn";
    }
    // A call from user memory passes no size for the vertex array, so the declared range is the
    // bound: min 0 and count 8 exclude 9.
    const std::uint16_t beyond[] = {0, 1, 9};
    const std::uint16_t fine[] = {0, 1, 2};
    for (gfx::Device* d : {gl_, rec_}) {
        EXPECT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 1, beyond, D3DFMT_INDEX16,
                                            vertices.data(), sizeof(V)),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 1, fine, D3DFMT_A8R8G8B8,
                                            vertices.data(), sizeof(V)),
                  D3DERR_INVALIDCALL)
            << "not an index format";
        EXPECT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 1, nullptr, D3DFMT_INDEX16,
                                            vertices.data(), sizeof(V)),
                  D3DERR_INVALIDCALL);
        // Removes the index buffer left by the last case. Stream 0 stays bound, so the missing
        // indices are what the next draw is refused for.
        EXPECT_EQ(d->SetIndices(nullptr), D3D_OK);
        EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL)
            << "no index buffer";
    }
}

}  // namespace

}  // namespace indexed_draw_test
