// Image files made into device textures (device/d3d_texture.h,
// device/d3dx_texture.h) on the recording back end's device: the loader's
// in-memory entry with the file's format or a chosen one, and the D3DX
// entries with resizing, mip chains, colour keys and cube maps. Input: one
// byte choosing the format and filter, then the file.

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_texture.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/recording_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz_support::OpenRecordingDevice(false) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::uint8_t pick = input.Byte();
    const std::span<const std::uint8_t> file = input.Rest();
    const auto bytes = static_cast<std::uint32_t>(file.size());
    static const D3DFORMAT kFormats[] = {D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,
                                         D3DFMT_DXT1};
    const D3DFORMAT format = kFormats[pick & 3];

    D3DTexture* texture = nullptr;
    if (SUCCEEDED(D3D_CreateTextureFromMemory(file.data(), bytes, &texture, format)) && texture)
        texture->Release();

    gfx::Device* device = g_D3DApplication->device;
    static const std::uint32_t kFilters[] = {D3DX_FILTER_NONE, D3DX_FILTER_POINT,
                                             D3DX_FILTER_LINEAR, D3DX_FILTER_BOX};
    const std::uint32_t filter = kFilters[(pick >> 2) & 3];
    const std::uint32_t edge = (pick & 0x10) ? 16 : D3DX_DEFAULT;
    const D3DCOLOR key = (pick & 0x20) ? 0xFF000000u : 0;
    D3DXIMAGE_INFO info{};
    gfx::Texture* made = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), bytes, edge, edge,
                                                      D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED,
                                                      filter, D3DX_DEFAULT, key, &info, &made)) &&
        made)
        made->Release();
    gfx::CubeTexture* cube = nullptr;
    if (SUCCEEDED(D3DXCreateCubeTextureFromFileInMemoryEx(
            device, file.data(), bytes, edge, D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED, filter,
            D3DX_DEFAULT, key, &info, &cube)) &&
        cube)
        cube->Release();
    fuzz_support::Recorder().ClearCalls();
    return 0;
}
