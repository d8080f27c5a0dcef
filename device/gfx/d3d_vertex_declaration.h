#pragma once

// Vertex declarations: the element lists that describe a vertex field by
// field (stream, byte offset, data type, usage and usage index), ended by
// D3DDECL_END. Meshes and skin information describe their vertices with
// them; a flexible vertex format (FVF) converts to the equivalent list and
// back when the list has the FVF's canonical order.

#include <cstdint>

#include "platform/win32_types.h"

struct D3DVERTEXELEMENT9 {
    std::uint16_t Stream;  // 0xFF in the end marker
    std::uint16_t Offset;  // bytes from the start of the vertex
    std::uint8_t Type;     // D3DDECLTYPE
    std::uint8_t Method;   // D3DDECLMETHOD
    std::uint8_t Usage;    // D3DDECLUSAGE
    std::uint8_t UsageIndex;
};

enum D3DDECLTYPE : std::uint8_t {
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_SHORT2N = 9,
    D3DDECLTYPE_SHORT4N = 10,
    D3DDECLTYPE_USHORT2N = 11,
    D3DDECLTYPE_USHORT4N = 12,
    D3DDECLTYPE_UDEC3 = 13,
    D3DDECLTYPE_DEC3N = 14,
    D3DDECLTYPE_FLOAT16_2 = 15,
    D3DDECLTYPE_FLOAT16_4 = 16,
    D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLMETHOD : std::uint8_t {
    D3DDECLMETHOD_DEFAULT = 0,
};

enum D3DDECLUSAGE : std::uint8_t {
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8,
    D3DDECLUSAGE_POSITIONT = 9,
    D3DDECLUSAGE_COLOR = 10,
    D3DDECLUSAGE_FOG = 11,
    D3DDECLUSAGE_DEPTH = 12,
    D3DDECLUSAGE_SAMPLE = 13,
};

inline constexpr D3DVERTEXELEMENT9 D3DDECL_END = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
// Elements of the longest declaration, the end marker included.
inline constexpr std::uint32_t MAX_FVF_DECL_SIZE = 65;

// Bytes of one value of `type`; 0 for D3DDECLTYPE_UNUSED and unknown types.
std::uint32_t D3DXGetDeclTypeSize(std::uint8_t type);
// Elements before the end marker (at most MAX_FVF_DECL_SIZE - 1 are looked
// at; a list without a marker in that range counts as that many).
std::uint32_t D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration);
// The vertex size of `stream`: the end of its furthest element.
std::uint32_t D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, std::uint32_t stream);
bool IsDeclEnd(const D3DVERTEXELEMENT9& element);

// The declaration of an FVF (positions, blend weights, normal, point size,
// diffuse, specular, texture coordinates, in that order). D3DERR_INVALIDCALL
// for an FVF that DecodeFvf rejects.
HRESULT D3DXDeclaratorFromFVF(std::uint32_t fvf, D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE]);
// The FVF of a declaration in the FVF's own order and offsets, on stream 0;
// D3DERR_INVALIDCALL (and *fvf 0) for any other declaration.
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, std::uint32_t* fvf);

// Copies a declaration with its end marker (at most MAX_FVF_DECL_SIZE).
void CopyDeclaration(D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE], const D3DVERTEXELEMENT9* in);
// The element of `usage` and `index` on stream 0; null when absent.
const D3DVERTEXELEMENT9* FindDeclElement(const D3DVERTEXELEMENT9* declaration, std::uint8_t usage,
                                         std::uint8_t index);
