#pragma once

// The plain records of the Direct3D 9 device interface: presentation
// parameters, capabilities, adapter identity, display modes, surface
// descriptions, lights and materials. Field names and orders follow Direct3D
// so that the drawing code reads and fills them as it always has; window
// handles are the window layer's native window pointers.

#include <cstddef>
#include <cstdint>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_constants.h"

struct D3DPRESENT_PARAMETERS {
    std::uint32_t BackBufferWidth;   // 0 in a window: the window's client width
    std::uint32_t BackBufferHeight;  // 0 in a window: the window's client height
    D3DFORMAT BackBufferFormat;      // D3DFMT_UNKNOWN in a window: the desktop format
    std::uint32_t BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    std::uint32_t MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    void* hDeviceWindow;  // native window, or null for the focus window
    std::int32_t Windowed;
    std::int32_t EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    std::uint32_t Flags;
    std::uint32_t FullScreen_RefreshRateInHz;
    std::uint32_t PresentationInterval;
};

struct D3DDISPLAYMODE {
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint32_t RefreshRate;  // Hz; 0 when the display does not say
    D3DFORMAT Format;
};

struct D3DDISPLAYMODEEX {
    std::uint32_t Size;  // 24
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint32_t RefreshRate;
    D3DFORMAT Format;
    std::uint32_t ScanLineOrdering;
};

struct D3DVSHADERCAPS2_0 {
    std::uint32_t Caps;
    std::int32_t DynamicFlowControlDepth;
    std::int32_t NumTemps;
    std::int32_t StaticFlowControlDepth;
};

struct D3DPSHADERCAPS2_0 {
    std::uint32_t Caps;
    std::int32_t DynamicFlowControlDepth;
    std::int32_t NumTemps;
    std::int32_t StaticFlowControlDepth;
    std::int32_t NumInstructionSlots;
};

struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;  // 0 until a check has filled the record
    std::uint32_t AdapterOrdinal;
    std::uint32_t Caps;
    std::uint32_t Caps2;
    std::uint32_t Caps3;
    std::uint32_t PresentationIntervals;
    std::uint32_t CursorCaps;
    std::uint32_t DevCaps;
    std::uint32_t PrimitiveMiscCaps;
    std::uint32_t RasterCaps;
    std::uint32_t ZCmpCaps;
    std::uint32_t SrcBlendCaps;
    std::uint32_t DestBlendCaps;
    std::uint32_t AlphaCmpCaps;
    std::uint32_t ShadeCaps;
    std::uint32_t TextureCaps;
    std::uint32_t TextureFilterCaps;
    std::uint32_t CubeTextureFilterCaps;
    std::uint32_t VolumeTextureFilterCaps;
    std::uint32_t TextureAddressCaps;
    std::uint32_t VolumeTextureAddressCaps;
    std::uint32_t LineCaps;
    std::uint32_t MaxTextureWidth;
    std::uint32_t MaxTextureHeight;
    std::uint32_t MaxVolumeExtent;
    std::uint32_t MaxTextureRepeat;
    std::uint32_t MaxTextureAspectRatio;
    std::uint32_t MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    std::uint32_t StencilCaps;
    std::uint32_t FVFCaps;
    std::uint32_t TextureOpCaps;
    std::uint32_t MaxTextureBlendStages;
    std::uint32_t MaxSimultaneousTextures;
    std::uint32_t VertexProcessingCaps;
    std::uint32_t MaxActiveLights;
    std::uint32_t MaxUserClipPlanes;
    std::uint32_t MaxVertexBlendMatrices;
    std::uint32_t MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    std::uint32_t MaxPrimitiveCount;
    std::uint32_t MaxVertexIndex;
    std::uint32_t MaxStreams;
    std::uint32_t MaxStreamStride;
    std::uint32_t VertexShaderVersion;  // D3DVS_VERSION(major, minor)
    std::uint32_t MaxVertexShaderConst;
    std::uint32_t PixelShaderVersion;  // D3DPS_VERSION(major, minor)
    float PixelShader1xMaxValue;
    std::uint32_t DevCaps2;
    float MaxNpatchTessellationLevel;
    std::uint32_t Reserved5;
    std::uint32_t MasterAdapterOrdinal;
    std::uint32_t AdapterOrdinalInGroup;
    std::uint32_t NumberOfAdaptersInGroup;
    std::uint32_t DeclTypes;
    std::uint32_t NumSimultaneousRTs;
    std::uint32_t StretchRectFilterCaps;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
    std::uint32_t VertexTextureFilterCaps;
    std::uint32_t MaxVShaderInstructionsExecuted;
    std::uint32_t MaxPShaderInstructionsExecuted;
    std::uint32_t MaxVertexShader30InstructionSlots;
    std::uint32_t MaxPixelShader30InstructionSlots;
};

inline constexpr std::size_t MAX_DEVICE_IDENTIFIER_STRING = 512;

struct D3DADAPTER_IDENTIFIER9 {
    char Driver[MAX_DEVICE_IDENTIFIER_STRING];       // NUL-terminated
    char Description[MAX_DEVICE_IDENTIFIER_STRING];  // NUL-terminated
    char DeviceName[32];                             // NUL-terminated
    // Four 16-bit parts, most significant first: product, version,
    // sub-version, build.
    std::int64_t DriverVersion;
    std::uint32_t VendorId;
    std::uint32_t DeviceId;
    std::uint32_t SubSysId;
    std::uint32_t Revision;
    std::uint8_t DeviceIdentifier[16];
    std::uint32_t WHQLLevel;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    std::uint32_t Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    std::uint32_t MultiSampleQuality;
    std::uint32_t Width;
    std::uint32_t Height;
};

// A locked rectangle: the address of its first row and the bytes from one
// row to the next (rows of 4x4 blocks for block-compressed formats).
struct D3DLOCKED_RECT {
    std::int32_t Pitch;
    void* pBits;
};

// A point in pixels (the destination of UpdateSurface).
struct POINT {
    std::int32_t x;
    std::int32_t y;
};

// A rectangle of Clear: exclusive right and bottom edges.
struct D3DRECT {
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t x2;
    std::int32_t y2;
};

struct D3DLIGHT9 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};
