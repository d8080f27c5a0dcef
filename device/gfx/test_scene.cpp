/*
 * Renders a fixed scene, a fogged ground plane with a shiny sphere under two lights, and returns
 * the pixels as an Image. DrawLitTestScene draws into a render-target texture, stretches that onto
 * the back buffer and reads the back buffer. DrawObjects builds both meshes in memory and uploads
 * them through Fill and FillIndices before drawing. One HRESULT runs through the main steps: after
 * a failure the later ones are skipped, but the releases still happen. Results of the
 * state-setting calls are ignored, and the states stay set on the device afterwards.
 */
#include "device/gfx/test_scene.h"
#include "device/gfx/back_buffer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"

namespace gfx {
namespace {

// The member order must follow kLitFvf, position and then normal. Its 24 bytes are also the stride
// given to SetStreamSource.
struct LitVertex {  // D3DFVF_XYZ | D3DFVF_NORMAL
    float x, y, z;
    float nx, ny, nz;
};
constexpr std::uint32_t kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

constexpr float kPi = 3.14159265f;

// A unit sphere of `stacks` x `slices` quads, centred at the origin, as
// 16-bit triangle-list indices.
void MakeSphere(std::uint32_t stacks, std::uint32_t slices, std::vector<LitVertex>* vertices,
                std::vector<std::uint16_t>* indices) {
    // Both loops include their end value: the last column repeats the first one's positions, so
    // quads need no wrap-around. 16 stacks and 24 slices give 17 x 25 = 425 vertices.
    for (std::uint32_t i = 0; i <= stacks; ++i) {
        const float theta = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        for (std::uint32_t j = 0; j <= slices; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(slices);
            const float x = std::sin(theta) * std::cos(phi);
            const float y = std::cos(theta);
            const float z = std::sin(theta) * std::sin(phi);
            // On a unit sphere about the origin the position is also the unit normal.
            vertices->push_back({x, y, z, x, y, z});
        }
    }
    for (std::uint32_t i = 0; i < stacks; ++i) {
        for (std::uint32_t j = 0; j < slices; ++j) {
            // `a` is a quad's corner and `b` the same column one ring on. With 24 slices, i = 1
            // and j = 2 give a = 27 and b = 52, so the triangles are 27, 52, 28 and 28, 52, 53.
            // The casts need (stacks + 1) * (slices + 1) to stay within 65536.
            const auto a = static_cast<std::uint16_t>(i * (slices + 1) + j);
            const auto b = static_cast<std::uint16_t>(a + slices + 1);
            for (const std::uint16_t k :
                 {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), b,
                  static_cast<std::uint16_t>(b + 1)})
                indices->push_back(k);
        }
    }
}

// If Lock or Unlock fails, the new buffer stays in `*out` and the caller must still release it.
template <class T>
HRESULT Fill(Device* device, const std::vector<T>& data, VertexBuffer** out) {
    const auto length = static_cast<std::uint32_t>(data.size() * sizeof(T));
    HRESULT hr = device->CreateVertexBuffer(length, 0, kLitFvf, D3DPOOL_MANAGED, out);
    if (FAILED(hr))
        return hr;
    void* p = nullptr;
    // Offset and size 0 lock the whole buffer.
    hr = (*out)->Lock(0, 0, &p, 0);
    if (FAILED(hr))
        return hr;
    std::memcpy(p, data.data(), length);
    return (*out)->Unlock();
}

// Works as Fill does. T must have the width that `format` names, since nothing here compares them.
template <class T>
HRESULT FillIndices(Device* device, const std::vector<T>& data, D3DFORMAT format,
                    IndexBuffer** out) {
    const auto length = static_cast<std::uint32_t>(data.size() * sizeof(T));
    HRESULT hr = device->CreateIndexBuffer(length, 0, format, D3DPOOL_MANAGED, out);
    if (FAILED(hr))
        return hr;
    void* p = nullptr;
    hr = (*out)->Lock(0, 0, &p, 0);
    if (FAILED(hr))
        return hr;
    std::memcpy(p, data.data(), length);
    return (*out)->Unlock();
}

void SetLights(Device* device) {
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.9f, 0.85f, 0.8f, 1.0f};
    sun.Specular = {0.8f, 0.8f, 0.8f, 1.0f};
    sun.Ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    // The direction is the way the light travels, so the negative y shines down on the ground.
    sun.Direction = {0.6f, -0.7f, 0.5f};
    device->SetLight(0, &sun);
    device->LightEnable(0, 1);
    D3DLIGHT9 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {0.2f, 0.3f, 0.9f, 1.0f};
    lamp.Specular = {0.3f, 0.3f, 0.6f, 1.0f};
    lamp.Position = {-2.0f, 1.5f, -1.5f};
    lamp.Range = 10.0f;
    // Brightness falls as 1 / (0.5 + 0.2 d): 1.0 at distance 2.5 and 0.4 at the range limit of 10.
    lamp.Attenuation0 = 0.5f;
    lamp.Attenuation1 = 0.2f;
    device->SetLight(1, &lamp);
    device->LightEnable(1, 1);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    // DrawObjects scales the sphere by 0.9, which would otherwise leave its normals off unit
    // length and change its shading.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
}

void SetCamera(Device* device, std::uint32_t width, std::uint32_t height) {
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0.0f, 1.6f, -4.0f), at(0.0f, 0.6f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(
        &projection, 1.0f, static_cast<float>(width) / static_cast<float>(height), 0.1f, 100.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

void SetFog(Device* device) {
    const float start = 4.0f, end = 25.0f;
    std::uint32_t bits = 0;
    device->SetRenderState(D3DRS_FOGENABLE, 1);
    device->SetRenderState(D3DRS_FOGCOLOR, kTestSceneFog);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // Render states are 32-bit integers, so the float's bits are copied: 4.0f goes in as
    // 0x40800000. A plain conversion would pass the integer 4, which reads back as a float near
    // zero.
    std::memcpy(&bits, &start, 4);
    device->SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    device->SetRenderState(D3DRS_FOGEND, bits);
}

HRESULT DrawObjects(Device* device) {
    // The ground: a grid of 32-bit indexed quads, so that the vertex fog
    // has vertices to grade between.
    std::vector<LitVertex> ground;
    std::vector<std::uint32_t> ground_indices;
    constexpr std::uint32_t kCells = 12;
    for (std::uint32_t i = 0; i <= kCells; ++i) {
        for (std::uint32_t j = 0; j <= kCells; ++j) {
            // The 13 x 13 vertices span x from -30 to 30 in steps of 5, and z from -4 to 40.
            const float x = -30.0f + 60.0f * static_cast<float>(j) / kCells;
            const float z = -4.0f + 44.0f * static_cast<float>(i) / kCells;
            ground.push_back({x, 0.0f, z, 0.0f, 1.0f, 0.0f});
        }
    }
    for (std::uint32_t i = 0; i < kCells; ++i) {
        for (std::uint32_t j = 0; j < kCells; ++j) {
            const std::uint32_t a = i * (kCells + 1) + j, b = a + kCells + 1;
            for (const std::uint32_t k : {a, b, a + 1, a + 1, b, b + 1})
                ground_indices.push_back(k);
        }
    }
    std::vector<LitVertex> sphere;
    std::vector<std::uint16_t> sphere_indices;
    MakeSphere(16, 24, &sphere, &sphere_indices);

    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    D3DMATERIAL9 m{};
    D3DXMATRIX world;
    // The ground.
    HRESULT hr = Fill(device, ground, &vb);
    if (SUCCEEDED(hr))
        hr = FillIndices(device, ground_indices, D3DFMT_INDEX32, &ib);
    if (SUCCEEDED(hr)) {
        m.Diffuse = {0.35f, 0.6f, 0.3f, 1.0f};
        m.Ambient = m.Diffuse;
        device->SetMaterial(&m);
        D3DXMatrixIdentity(&world);
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetStreamSource(0, vb, 0, sizeof(LitVertex));
        device->SetIndices(ib);
        hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0,
                                          static_cast<std::uint32_t>(ground.size()), 0,
                                          static_cast<std::uint32_t>(ground_indices.size() / 3));
    }
    // The device's bindings hold their own references, so the ground's buffers outlive this
    // release until they are replaced or unbound.
    if (vb)
        vb->Release();
    if (ib)
        ib->Release();
    // Cleared so that the releases at the end do not free the ground's buffers again when the
    // sphere is skipped.
    vb = nullptr;
    ib = nullptr;
    // The sphere, 16-bit indexed.
    if (SUCCEEDED(hr))
        hr = Fill(device, sphere, &vb);
    if (SUCCEEDED(hr))
        hr = FillIndices(device, sphere_indices, D3DFMT_INDEX16, &ib);
    if (SUCCEEDED(hr)) {
        m.Diffuse = {0.9f, 0.25f, 0.2f, 1.0f};
        m.Ambient = m.Diffuse;
        // The ground was drawn with zero specular, so only the sphere shows highlights.
        m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
        m.Power = 24.0f;
        device->SetMaterial(&m);
        D3DXMATRIX scale, move;
        D3DXMatrixScaling(&scale, 0.9f, 0.9f, 0.9f);
        D3DXMatrixTranslation(&move, 0.0f, 0.9f, 0.0f);
        // With row vectors the left matrix applies first: the sphere shrinks to radius 0.9, then
        // rises by 0.9 and rests on the ground at y = 0.
        world = scale * move;
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetStreamSource(0, vb, 0, sizeof(LitVertex));
        device->SetIndices(ib);
        hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0,
                                          static_cast<std::uint32_t>(sphere.size()), 0,
                                          static_cast<std::uint32_t>(sphere_indices.size() / 3));
    }
    // Runs after a failure too, so the device does not keep either mesh alive.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    if (vb)
        vb->Release();
    if (ib)
        ib->Release();
    return hr;
}

}  // namespace

HRESULT DrawLitTestScene(Device* device, Image* out) {
    if (!device || !out)
        return D3DERR_INVALIDCALL;
    BackBuffer back;
    HRESULT hr = GrabBackBuffer(device, back);
    if (!back.surface)
        return hr;
    // A back buffer without a description draws a scene of no size.
    D3DSURFACE_DESC desc{};
    desc.Width = back.width;
    desc.Height = back.height;
    Texture* target = nullptr;
    Surface* level = nullptr;
    hr = device->CreateTexture(desc.Width, desc.Height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                               D3DPOOL_DEFAULT, &target);
    if (SUCCEEDED(hr))
        hr = target->GetSurfaceLevel(0, &level);
    if (SUCCEEDED(hr))
        hr = device->SetRenderTarget(0, level);
    if (SUCCEEDED(hr))
        hr = device->BeginScene();
    if (SUCCEEDED(hr)) {
        // Clearing to the fog colour lets the far ground fade into the background. The depth
        // buffer is the one already bound to the device, as none is made here.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTestSceneFog, 1.0f, 0);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // Without culling, the winding of the two meshes does not matter.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetFVF(kLitFvf);
        SetCamera(device, desc.Width, desc.Height);
        SetLights(device);
        SetFog(device);
        hr = DrawObjects(device);
        // Called even when drawing failed, to pair with BeginScene; the drawing error takes
        // precedence over this result.
        const HRESULT end = device->EndScene();
        if (SUCCEEDED(hr))
            hr = end;
    }
    // Takes the texture off target 0 before it becomes the source of the copy.
    if (SUCCEEDED(hr))
        hr = device->SetRenderTarget(0, back.surface.get());
    // Both surfaces have the same size, so point filtering copies pixel for pixel.
    if (SUCCEEDED(hr))
        hr = device->StretchRect(level, nullptr, back.surface.get(), nullptr, D3DTEXF_POINT);
    if (SUCCEEDED(hr))
        hr = device->ReadBackBuffer(out);
    if (level)
        level->Release();
    if (target)
        target->Release();
    return hr;
}

}  // namespace gfx
