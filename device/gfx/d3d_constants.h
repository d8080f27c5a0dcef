/*
 * Gives drawing code its compile-time vocabulary: enumerations, flag constants and small constexpr
 * helpers that pack colours, shader versions, format codes and vertex-format fields into 32-bit
 * integers. It holds no state. Enumerations list values of which one is chosen, while many of the
 * inline constants are bits to be combined; these are plain integers, so the compiler does not
 * notice a flag taken from the wrong group. D3DMakeFourCC has to stay above D3DFORMAT, whose
 * enumerators call it.
 */
#pragma once

// The numbers of the Direct3D 9 device interface that the game's drawing code
// passes around: state names and values, vertex-format bits, pixel formats,
// result codes. They keep Direct3D's names and documented values, because the
// drawing code, its tables and its tests are written in them.

#include <cstdint>

#include "platform/win32_types.h"

using D3DCOLOR = std::uint32_t;  // 0xAARRGGBB

// Each component is cut to its low byte, so 256 becomes 0 instead of spilling into its neighbour.
// For example (0x80, 0xFF, 0x40, 0) gives 0x80FF4000.
constexpr D3DCOLOR D3DCOLOR_ARGB(std::uint32_t a, std::uint32_t r, std::uint32_t g,
                                 std::uint32_t b) {
    return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr D3DCOLOR D3DCOLOR_XRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return D3DCOLOR_ARGB(0xFF, r, g, b);
}

// ---------------------------------------------------------------------------
// Result codes (facility 0x876).

inline constexpr HRESULT D3D_OK = 0;
// The leading 8 sets the top bit, which makes the signed result negative, so FAILED catches it.
// The low 16 bits hold the error number: 0x017C is 380.
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeHResult(0x8876017C);
inline constexpr HRESULT D3DERR_WASSTILLDRAWING = MakeHResult(0x8876021C);
inline constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeHResult(0x88760827);
inline constexpr HRESULT D3DERR_NOTFOUND = MakeHResult(0x88760866);
inline constexpr HRESULT D3DERR_MOREDATA = MakeHResult(0x88760867);
// This code and the next are two stages of one recovery: while the device is lost a reset cannot
// work yet, and DEVICENOTRESET tells that it now can.
inline constexpr HRESULT D3DERR_DEVICELOST = MakeHResult(0x88760868);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = MakeHResult(0x88760869);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = MakeHResult(0x8876086A);
inline constexpr HRESULT D3DERR_INVALIDDEVICE = MakeHResult(0x8876086B);
// D3DERR_INVALIDCALL is in platform/win32_types.h, shared with the math helpers.
inline constexpr HRESULT D3DERR_DEVICEREMOVED = MakeHResult(0x88760870);
inline constexpr HRESULT D3DERR_DEVICEHUNG = MakeHResult(0x88760874);
// These two lack the top bit, so SUCCEEDED accepts them. A caller that cares about a mode change
// or a covered window must compare with the code itself.
inline constexpr HRESULT S_PRESENT_MODE_CHANGED = MakeHResult(0x08760877);
inline constexpr HRESULT S_PRESENT_OCCLUDED = MakeHResult(0x08760878);

// The SDK version that the creation entry points are asked for.
inline constexpr std::uint32_t D3D_SDK_VERSION = 32;

// ---------------------------------------------------------------------------
// Adapters, devices and presentation.

enum D3DDEVTYPE : std::uint32_t {
    // No device type is 0, which lets the owner use a zero caps.DeviceType as the mark of a check
    // that has not succeeded.
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
};

// Behaviour flags of device creation.
inline constexpr std::uint32_t D3DCREATE_FPU_PRESERVE = 0x00000002;
inline constexpr std::uint32_t D3DCREATE_MULTITHREADED = 0x00000004;
inline constexpr std::uint32_t D3DCREATE_PUREDEVICE = 0x00000010;
// Software, hardware and mixed vertex processing exclude one another: device creation takes
// exactly one of them.
inline constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020;
inline constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040;
inline constexpr std::uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x00000080;

// D3DCAPS9 bits used by the device layer.
inline constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
inline constexpr std::uint32_t D3DPTEXTURECAPS_ALPHA = 0x00000004;
inline constexpr std::uint32_t D3DPTEXTURECAPS_MIPMAP = 0x00004000;
inline constexpr std::uint32_t D3DPTEXTURECAPS_CUBEMAP = 0x00000800;
inline constexpr std::uint32_t D3DPTEXTURECAPS_POW2 = 0x00000002;
inline constexpr std::uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
// Minification bits start at bit 8, mip bits at 16 and magnification bits at 24. For a filter
// value f from point to anisotropic, the minification bit is 1 << (f + 7): linear is 2 and gives
// 0x200.
inline constexpr std::uint32_t D3DPTFILTERCAPS_MINFPOINT = 0x00000100;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MINFANISOTROPIC = 0x00000400;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MIPFPOINT = 0x00010000;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x04000000;
inline constexpr std::uint32_t D3DCURSORCAPS_COLOR = 0x00000001;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0x00000000;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_ONE = 0x00000001;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

// The upper half tags the kind of shader and the lower half holds the major and minor bytes, so
// (3, 0) gives 0xFFFE0300. Neither argument is masked; both must fit in a byte.
constexpr std::uint32_t D3DVS_VERSION(std::uint32_t major, std::uint32_t minor) {
    return 0xFFFE0000u | (major << 8) | minor;
}
// Pixel shader versions carry a different tag and so lie above the vertex ones. Compare a
// capability only with a version of its own kind.
constexpr std::uint32_t D3DPS_VERSION(std::uint32_t major, std::uint32_t minor) {
    return 0xFFFF0000u | (major << 8) | minor;
}

enum D3DSWAPEFFECT : std::uint32_t {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_OVERLAY = 4,
    D3DSWAPEFFECT_FLIPEX = 5,
};

inline constexpr std::uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x00000001;
inline constexpr std::uint32_t D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x00000002;

enum D3DBACKBUFFER_TYPE : std::uint32_t {
    D3DBACKBUFFER_TYPE_MONO = 0,
    D3DBACKBUFFER_TYPE_LEFT = 1,
    D3DBACKBUFFER_TYPE_RIGHT = 2,
};

enum D3DMULTISAMPLE_TYPE : std::uint32_t {
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
};

// ---------------------------------------------------------------------------
// Formats, resources, pools and usage.

constexpr std::uint32_t D3DMakeFourCC(char a, char b, char c, char d) {
    // The first character goes into the lowest byte, so the code reads in order in little-endian
    // memory: DXT1 is 0x31545844. Going through unsigned char keeps a negative char from spreading
    // its sign over the other bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

enum D3DFORMAT : std::uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_G16R16 = 34,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_A16B16G16R16 = 36,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,
    D3DFMT_V8U8 = 60,
    D3DFMT_L6V5U5 = 61,
    D3DFMT_X8L8V8U8 = 62,
    D3DFMT_Q8W8V8U8 = 63,
    D3DFMT_V16U16 = 64,
    D3DFMT_A2W10V10U10 = 67,
    D3DFMT_UYVY = D3DMakeFourCC('U', 'Y', 'V', 'Y'),
    D3DFMT_R8G8_B8G8 = D3DMakeFourCC('R', 'G', 'B', 'G'),
    D3DFMT_YUY2 = D3DMakeFourCC('Y', 'U', 'Y', '2'),
    D3DFMT_G8R8_G8B8 = D3DMakeFourCC('G', 'R', 'G', 'B'),
    // The DXT formats store blocks of 4 x 4 texels, 8 bytes each for DXT1 and 16 for the others,
    // so sizes are counted in blocks: a 10 x 10 DXT1 image is 3 x 3 blocks, or 72 bytes.
    D3DFMT_DXT1 = D3DMakeFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = D3DMakeFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = D3DMakeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = D3DMakeFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = D3DMakeFourCC('D', 'X', 'T', '5'),
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    // A luminance format in the middle of the depth formats, so a range test from 70 to 83 would
    // mistake it for depth.
    D3DFMT_L16 = 81,
    D3DFMT_D32F_LOCKABLE = 82,
    D3DFMT_D24FS8 = 83,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_Q16W16V16U16 = 110,
    D3DFMT_MULTI2_ARGB8 = D3DMakeFourCC('M', 'E', 'T', '1'),
    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,
    D3DFMT_CxV8U8 = 117,
};

enum D3DRESOURCETYPE : std::uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DPOOL : std::uint32_t {
    // Objects in this pool must be given up before a device reset and made again after it; those
    // in the other pools survive.
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

// Render targets and depth surfaces have to be in D3DPOOL_DEFAULT, so a reset always costs them
// their contents.
inline constexpr std::uint32_t D3DUSAGE_RENDERTARGET = 0x00000001;
inline constexpr std::uint32_t D3DUSAGE_DEPTHSTENCIL = 0x00000002;
inline constexpr std::uint32_t D3DUSAGE_DYNAMIC = 0x00000200;

// Faces of a cube texture.
enum D3DCUBEMAP_FACES : std::uint32_t {
    // Faces come in pairs by axis: face / 2 is the axis and an odd number means the negative side,
    // so 3 is negative Y.
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// LockRect flags.
inline constexpr std::uint32_t D3DLOCK_READONLY = 0x00000010;
// Gives up the old contents, so everything still needed must be written again. Streaming code
// appends with NOOVERWRITE, promising to leave alone what earlier draws may read, and discards
// once the buffer is full.
inline constexpr std::uint32_t D3DLOCK_DISCARD = 0x00002000;
inline constexpr std::uint32_t D3DLOCK_NOOVERWRITE = 0x00001000;
inline constexpr std::uint32_t D3DLOCK_NOSYSLOCK = 0x00000800;
// A lock that would have to wait returns D3DERR_WASSTILLDRAWING instead, so the caller must be
// ready to try again.
inline constexpr std::uint32_t D3DLOCK_DONOTWAIT = 0x00004000;
inline constexpr std::uint32_t D3DLOCK_NO_DIRTY_UPDATE = 0x00008000;

// ---------------------------------------------------------------------------
// Drawing.

enum D3DPRIMITIVETYPE : std::uint32_t {
    // Draw calls count primitives, not vertices. For n primitives a line list needs 2n vertices, a
    // line strip n + 1, a triangle list 3n, and a triangle strip or fan n + 2.
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

inline constexpr std::uint32_t D3DCLEAR_TARGET = 0x00000001;
inline constexpr std::uint32_t D3DCLEAR_ZBUFFER = 0x00000002;
inline constexpr std::uint32_t D3DCLEAR_STENCIL = 0x00000004;

// Flexible vertex format bits. Fields lie in this order: position, blend
// weights, normal, point size, diffuse, specular, texture coordinate sets.
inline constexpr std::uint32_t D3DFVF_RESERVED0 = 0x001;
// The position is one code within this mask, not a set of separate bits. Compare the masked value
// as a whole: testing for the XYZ bit alone would also accept XYZB1, since 0x006 contains 0x002.
inline constexpr std::uint32_t D3DFVF_POSITION_MASK = 0x400E;
inline constexpr std::uint32_t D3DFVF_XYZ = 0x002;
inline constexpr std::uint32_t D3DFVF_XYZRHW = 0x004;
inline constexpr std::uint32_t D3DFVF_XYZB1 = 0x006;
inline constexpr std::uint32_t D3DFVF_XYZB2 = 0x008;
inline constexpr std::uint32_t D3DFVF_XYZB3 = 0x00A;
inline constexpr std::uint32_t D3DFVF_XYZB4 = 0x00C;
inline constexpr std::uint32_t D3DFVF_XYZB5 = 0x00E;
inline constexpr std::uint32_t D3DFVF_XYZW = 0x4002;
inline constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
inline constexpr std::uint32_t D3DFVF_PSIZE = 0x020;
inline constexpr std::uint32_t D3DFVF_DIFFUSE = 0x040;
inline constexpr std::uint32_t D3DFVF_SPECULAR = 0x080;
inline constexpr std::uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
// Shifting the masked bits down gives the number of sets: 0x142, which is XYZ, DIFFUSE and TEX1,
// gives 1.
inline constexpr std::uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
inline constexpr std::uint32_t D3DFVF_TEX0 = 0x000;
inline constexpr std::uint32_t D3DFVF_TEX1 = 0x100;
inline constexpr std::uint32_t D3DFVF_TEX2 = 0x200;
inline constexpr std::uint32_t D3DFVF_TEX3 = 0x300;
inline constexpr std::uint32_t D3DFVF_TEX4 = 0x400;
inline constexpr std::uint32_t D3DFVF_TEX5 = 0x500;
inline constexpr std::uint32_t D3DFVF_TEX6 = 0x600;
inline constexpr std::uint32_t D3DFVF_TEX7 = 0x700;
inline constexpr std::uint32_t D3DFVF_TEX8 = 0x800;
inline constexpr std::uint32_t D3DFVF_LASTBETA_UBYTE4 = 0x1000;
inline constexpr std::uint32_t D3DFVF_LASTBETA_D3DCOLOR = 0x8000;

// Size of texture coordinate set `index`: two floats unless these bits say
// otherwise.
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE1(std::uint32_t index) {
    // Each set has two bits from bit 16 up, coded 3 for one float, 0 for two, 1 for three and 2
    // for four. Set 1 here gives 3 << 18, or 0x000C0000. The index must be 0 to 7, because 8 would
    // shift by the full 32 bits.
    return 3u << (index * 2 + 16);
}
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE2(std::uint32_t) {
    // Two floats is code 0 for whichever set, so the argument does not matter and combining the
    // result changes nothing.
    return 0;
}
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE3(std::uint32_t index) {
    return 1u << (index * 2 + 16);
}
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE4(std::uint32_t index) {
    return 2u << (index * 2 + 16);
}

// ---------------------------------------------------------------------------
// Transforms.

enum D3DTRANSFORMSTATETYPE : std::uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
    D3DTS_WORLD1 = 257,
    D3DTS_WORLD2 = 258,
    D3DTS_WORLD3 = 259,
};

// Index 0 is D3DTS_WORLD itself. Results above 259 have no enumerator, but the enumeration's fixed
// underlying type still makes them valid values.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(std::uint32_t index) {
    return static_cast<D3DTRANSFORMSTATETYPE>(index + 256);
}

// ---------------------------------------------------------------------------
// Render states.

enum D3DRENDERSTATETYPE : std::uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Fog start, end and density are floats passed as their bit pattern in the 32-bit state value:
    // 1.0f goes in as 0x3F800000, not as 1. Point sizes, point scales and depth biases work the
    // same way.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    // The wrap states lie in two runs: coordinate set n is 128 + n up to 7, but 190 + n from 8 to
    // 15.
    D3DRS_WRAP0 = 128,
    D3DRS_WRAP1 = 129,
    D3DRS_WRAP2 = 130,
    D3DRS_WRAP3 = 131,
    D3DRS_WRAP4 = 132,
    D3DRS_WRAP5 = 133,
    D3DRS_WRAP6 = 134,
    D3DRS_WRAP7 = 135,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_PATCHEDGESTYLE = 163,
    D3DRS_DEBUGMONITORTOKEN = 165,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    D3DRS_POSITIONDEGREE = 172,
    D3DRS_NORMALDEGREE = 173,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    D3DRS_ANTIALIASEDLINEENABLE = 176,
    D3DRS_MINTESSELLATIONLEVEL = 178,
    D3DRS_MAXTESSELLATIONLEVEL = 179,
    D3DRS_ADAPTIVETESS_X = 180,
    D3DRS_ADAPTIVETESS_Y = 181,
    D3DRS_ADAPTIVETESS_Z = 182,
    D3DRS_ADAPTIVETESS_W = 183,
    D3DRS_ENABLEADAPTIVETESSELLATION = 184,
    // When on, the CCW states serve counter-clockwise faces and the plain ones clockwise faces;
    // culling must be off for both to be drawn. Reference and masks have no CCW twin and are
    // shared.
    D3DRS_TWOSIDEDSTENCILMODE = 185,
    D3DRS_CCW_STENCILFAIL = 186,
    D3DRS_CCW_STENCILZFAIL = 187,
    D3DRS_CCW_STENCILPASS = 188,
    D3DRS_CCW_STENCILFUNC = 189,
    D3DRS_COLORWRITEENABLE1 = 190,
    D3DRS_COLORWRITEENABLE2 = 191,
    D3DRS_COLORWRITEENABLE3 = 192,
    D3DRS_BLENDFACTOR = 193,
    D3DRS_SRGBWRITEENABLE = 194,
    D3DRS_DEPTHBIAS = 195,
    D3DRS_WRAP8 = 198,
    D3DRS_WRAP9 = 199,
    D3DRS_WRAP10 = 200,
    D3DRS_WRAP11 = 201,
    D3DRS_WRAP12 = 202,
    D3DRS_WRAP13 = 203,
    D3DRS_WRAP14 = 204,
    D3DRS_WRAP15 = 205,
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
};

enum D3DZBUFFERTYPE : std::uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE : std::uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : std::uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
// The name tells which winding is thrown away, so D3DCULL_CCW keeps the clockwise faces.
enum D3DCULL : std::uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

enum D3DCMPFUNC : std::uint32_t {
    // Each value is 1 plus a mask of less (1), equal (2) and greater (4): LESSEQUAL is 1 + 1 + 2 =
    // 4. The incoming value stands on the left of the comparison.
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DBLEND : std::uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
    D3DBLEND_BLENDFACTOR = 14,
    D3DBLEND_INVBLENDFACTOR = 15,
};

enum D3DBLENDOP : std::uint32_t {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

enum D3DFOGMODE : std::uint32_t {
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
};

// D3DCAPS9::RasterCaps: scissor rectangles work.
inline constexpr std::uint32_t D3DPRASTERCAPS_SCISSORTEST = 0x1000000;

enum D3DSTENCILOP : std::uint32_t {
    // INCRSAT and DECRSAT stop at the limits while INCR and DECR wrap: in 8 bits, 255 stays 255
    // with the first kind and becomes 0 with INCR.
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};

enum D3DMATERIALCOLORSOURCE : std::uint32_t {
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
};

// Bits to be combined, red lowest, unlike the order in D3DCOLOR. The value 7 writes colour and
// leaves the target's alpha alone.
inline constexpr std::uint32_t D3DCOLORWRITEENABLE_RED = 1;
inline constexpr std::uint32_t D3DCOLORWRITEENABLE_GREEN = 2;
inline constexpr std::uint32_t D3DCOLORWRITEENABLE_BLUE = 4;
inline constexpr std::uint32_t D3DCOLORWRITEENABLE_ALPHA = 8;

// ---------------------------------------------------------------------------
// Texture stages and samplers.

enum D3DTEXTURESTAGESTATETYPE : std::uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
    D3DTSS_CONSTANT = 32,
};

enum D3DTEXTUREOP : std::uint32_t {
    // As a colour operation this ends the chain: its stage and the later ones are switched off.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    // The product is doubled, so 0.5 leaves the other argument unchanged: 0.5 x 0.8 x 2 = 0.8.
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    // This operation and LERP take a third argument, read from COLORARG0 or ALPHAARG0.
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};

// Stage arguments: a selector in the low bits and modifier flags.
inline constexpr std::uint32_t D3DTA_SELECTMASK = 0x0000000F;
inline constexpr std::uint32_t D3DTA_DIFFUSE = 0x00000000;
inline constexpr std::uint32_t D3DTA_CURRENT = 0x00000001;
inline constexpr std::uint32_t D3DTA_TEXTURE = 0x00000002;
inline constexpr std::uint32_t D3DTA_TFACTOR = 0x00000003;
inline constexpr std::uint32_t D3DTA_SPECULAR = 0x00000004;
inline constexpr std::uint32_t D3DTA_TEMP = 0x00000005;
inline constexpr std::uint32_t D3DTA_CONSTANT = 0x00000006;
inline constexpr std::uint32_t D3DTA_COMPLEMENT = 0x00000010;
inline constexpr std::uint32_t D3DTA_ALPHAREPLICATE = 0x00000020;

enum D3DTEXTURETRANSFORMFLAGS : std::uint32_t {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    // Goes together with a count: COUNT3 with this flag is 259, and the first two coordinates are
    // divided by the third.
    D3DTTFF_PROJECTED = 256,
};

enum D3DSAMPLERSTATETYPE : std::uint32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_SRGBTEXTURE = 11,
    D3DSAMP_ELEMENTINDEX = 12,
    D3DSAMP_DMAPOFFSET = 13,
};

enum D3DTEXTUREADDRESS : std::uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    // Mirrors once around 0 and then clamps: -0.3 reads at 0.3, and 1.5 at 1.
    D3DTADDRESS_MIRRORONCE = 5,
};

enum D3DTEXTUREFILTERTYPE : std::uint32_t {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_PYRAMIDALQUAD = 6,
    D3DTEXF_GAUSSIANQUAD = 7,
};

// Sampler numbers beyond the sixteen pixel samplers.
inline constexpr std::uint32_t D3DDMAPSAMPLER = 256;
// Vertex sampler n is 257 + n for n from 0 to 3. A table indexed by the raw sampler number would
// need 261 entries.
inline constexpr std::uint32_t D3DVERTEXTEXTURESAMPLER0 = 257;
inline constexpr std::uint32_t D3DVERTEXTEXTURESAMPLER3 = 260;

// ---------------------------------------------------------------------------
// Lights.

enum D3DLIGHTTYPE : std::uint32_t {
    // No light type is 0, so a zero-filled light still needs a type before it can be used.
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};
