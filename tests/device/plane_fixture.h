#pragma once

// Planes on the recording back end: an owner with a device, planes that the
// fixture releases, and the vertices a plane's buffer holds.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/gfx_buffers.h"
#include "device/texture/d3d_plane.h"
#include "owner_fixture.h"

namespace plane_testing {

// One vertex of either plane format; u2, v2 are 0 for the first.
struct PlaneVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    D3DCOLOR color = 0xFFFFFFFFu;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

// The 28-byte vertices of a 10 x 20 quad in strip order, each vertex with
// its own colour and texture coordinates.
inline std::vector<std::uint8_t> TenByTwentyQuad() {
    const float corners[4][2] = {{0, 0}, {10, 0}, {0, 20}, {10, 20}};
    const D3DCOLOR colors[4] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
    std::vector<std::uint8_t> bytes(4 * 28);
    for (int i = 0; i < 4; ++i) {
        const float fields[4] = {corners[i][0], corners[i][1], 0.0f, 1.0f};
        const float uv[2] = {corners[i][0] / 10.0f, corners[i][1] / 20.0f};
        std::memcpy(&bytes[i * 28], fields, 16);
        std::memcpy(&bytes[i * 28 + 16], &colors[i], 4);
        std::memcpy(&bytes[i * 28 + 20], uv, 8);
    }
    return bytes;
}

// What the plane's vertex buffer holds now.
inline std::vector<PlaneVertex> BufferVertices(D3DPlane& plane) {
    std::vector<PlaneVertex> out;
    void* data = nullptr;
    if (!plane.vertex_buffer || FAILED(plane.vertex_buffer->Lock(0, 0, &data, 0)))
        return out;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::uint32_t i = 0; i < plane.vertex_count; ++i) {
        const std::uint8_t* p = bytes + std::size_t{i} * plane.vertex_stride;
        PlaneVertex v;
        std::memcpy(&v.x, p, 16);
        std::memcpy(&v.color, p + 16, 4);
        std::memcpy(&v.u, p + 20, 8);
        if (plane.vertex_stride == 36)
            std::memcpy(&v.u2, p + 28, 8);
        out.push_back(v);
    }
    plane.vertex_buffer->Unlock();
    return out;
}

class PlaneTest : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
    void TearDown() override {
        for (D3DPlane* plane : planes_) {
            while (plane->Release() > 0) {
            }
        }
        planes_.clear();
        OwnerTest::TearDown();
    }

    // A plane that the fixture releases at the end.
    D3DPlane* NewPlane() {
        planes_.push_back(new D3DPlane());
        return planes_.back();
    }
    // Takes over a plane made elsewhere.
    D3DPlane* Keep(D3DPlane* plane) {
        if (plane)
            planes_.push_back(plane);
        return plane;
    }
    // A plane holding the 10 x 20 quad; calls and log cleared.
    D3DPlane* QuadPlane() {
        D3DPlane* plane = NewPlane();
        const std::vector<std::uint8_t> quad = TenByTwentyQuad();
        EXPECT_EQ(plane->CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvfTex1, quad.data(), 4, 0,
                                  D3DPOOL_SYSTEMMEM),
                  D3D_OK);
        recorder_.ClearCalls();
        std::filesystem::remove(log_path_);
        return plane;
    }

    std::vector<D3DPlane*> planes_;
};

}  // namespace plane_testing
