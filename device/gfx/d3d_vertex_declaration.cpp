/*
 * Measures, copies and searches vertex element lists, and converts them to and from FVF codes. The
 * functions that walk a list take its length from D3DXGetDeclLength, so they agree on where it
 * stops. D3DXFVFFromDeclarator does not undo the layout rules itself: it guesses a code, expands
 * it with D3DXDeclaratorFromFVF and accepts only an exact match. A change to the expansion
 * therefore also changes which lists convert back.
 */
#include "device/gfx/d3d_vertex_declaration.h"

#include <cstring>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/fvf.h"

namespace {

// Indexed by the number of floats, so the index must stay within 0 to 4.
constexpr std::uint8_t kFloatTypes[5] = {D3DDECLTYPE_UNUSED, D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2,
                                         D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4};

bool SameElement(const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b) {
    return a.Stream == b.Stream && a.Offset == b.Offset && a.Type == b.Type &&
           a.Method == b.Method && a.Usage == b.Usage && a.UsageIndex == b.UsageIndex;
}

}  // namespace

bool IsDeclEnd(const D3DVERTEXELEMENT9& e) {
    return e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED;
}

std::uint32_t D3DXGetDeclTypeSize(std::uint8_t type) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_D3DCOLOR:
        case D3DDECLTYPE_UBYTE4:
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_UBYTE4N:
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_UDEC3:
        case D3DDECLTYPE_DEC3N:
        case D3DDECLTYPE_FLOAT16_2:
            return 4;
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_SHORT4:
        case D3DDECLTYPE_SHORT4N:
        case D3DDECLTYPE_USHORT4N:
        case D3DDECLTYPE_FLOAT16_4:
            return 8;
        case D3DDECLTYPE_FLOAT3:
            return 12;
        case D3DDECLTYPE_FLOAT4:
            return 16;
        default:
            // Unknown types and D3DDECLTYPE_UNUSED count as no bytes, so they never move an offset
            // forward.
            return 0;
    }
}

// Counts the elements before the end marker. The cap stops the scan of a list without a marker and
// leaves room for one in a buffer of MAX_FVF_DECL_SIZE, which CopyDeclaration relies on.
std::uint32_t D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration) {
    std::uint32_t n = 0;
    while (n < MAX_FVF_DECL_SIZE - 1 && !IsDeclEnd(declaration[n]))
        ++n;
    return n;
}

std::uint32_t D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, std::uint32_t stream) {
    std::uint32_t size = 0;
    const std::uint32_t n = D3DXGetDeclLength(declaration);
    for (std::uint32_t i = 0; i < n; ++i) {
        const D3DVERTEXELEMENT9& e = declaration[i];
        if (e.Stream != stream)
            continue;
        // The size is the furthest end and not the sum, so gaps count and element order does not
        // matter. A FLOAT3 at offset 0 ends at 12 and a D3DCOLOR at 16 ends at 20, giving 20;
        // padding after the last element is not included.
        const std::uint32_t end = e.Offset + D3DXGetDeclTypeSize(e.Type);
        if (end > size)
            size = end;
    }
    return size;
}

void CopyDeclaration(D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE], const D3DVERTEXELEMENT9* in) {
    const std::uint32_t n = D3DXGetDeclLength(in);
    // The two buffers must not overlap, as memcpy requires.
    std::memcpy(out, in, n * sizeof(D3DVERTEXELEMENT9));
    out[n] = D3DDECL_END;
}

const D3DVERTEXELEMENT9* FindDeclElement(const D3DVERTEXELEMENT9* declaration, std::uint8_t usage,
                                         std::uint8_t index) {
    const std::uint32_t n = D3DXGetDeclLength(declaration);
    for (std::uint32_t i = 0; i < n; ++i) {
        const D3DVERTEXELEMENT9& e = declaration[i];
        // Elements in other streams are passed over even when usage and index match. The result
        // points into the caller's array and lives only as long as that does.
        if (e.Stream == 0 && e.Usage == usage && e.UsageIndex == index)
            return &e;
    }
    return nullptr;
}

HRESULT D3DXDeclaratorFromFVF(std::uint32_t fvf, D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE]) {
    const gfx::FvfLayout l = gfx::DecodeFvf(fvf);
    if (!l.valid)
        return D3DERR_INVALIDCALL;
    std::uint32_t n = 0;
    std::uint16_t offset = 0;
    // Appends an element in stream 0 right behind the previous one, so the order of the calls
    // below fixes the offsets. Position FLOAT3, normal and one FLOAT2 texture coordinate land at
    // 0, 12 and 24, for a vertex of 32 bytes.
    auto add = [&](std::uint8_t type, std::uint8_t usage, std::uint8_t index) {
        out[n++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
        offset = static_cast<std::uint16_t>(offset + D3DXGetDeclTypeSize(type));
    };
    if (l.position_floats == 4 && l.pretransformed)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    else if (l.position_floats == 4)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
    else if (l.position_floats == 3)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    if (l.blend_weights > 0) {
        // With a LASTBETA flag the last blend value holds the matrix indices instead of a weight.
        // Four values with D3DFVF_LASTBETA_UBYTE4 become a FLOAT3 of weights and a UBYTE4 of
        // indices; a single value leaves indices alone and no weight element.
        std::uint32_t weights = l.blend_weights;
        std::uint8_t indices = D3DDECLTYPE_UNUSED;
        if (fvf & D3DFVF_LASTBETA_UBYTE4)
            indices = D3DDECLTYPE_UBYTE4;
        else if (fvf & D3DFVF_LASTBETA_D3DCOLOR)
            indices = D3DDECLTYPE_D3DCOLOR;
        if (indices != D3DDECLTYPE_UNUSED)
            --weights;
        if (weights > 0)
            add(kFloatTypes[weights > 4 ? 4 : weights], D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (indices != D3DDECLTYPE_UNUSED)
            add(indices, D3DDECLUSAGE_BLENDINDICES, 0);
    }
    // The layout's members serve only as presence tests here, negative meaning absent; the offsets
    // come from add.
    if (l.normal >= 0)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (l.point_size >= 0)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (l.diffuse >= 0)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (l.specular >= 0)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    for (std::uint32_t i = 0; i < l.tex_count; ++i)
        add(kFloatTypes[l.tex_floats[i]], D3DDECLUSAGE_TEXCOORD, static_cast<std::uint8_t>(i));
    out[n] = D3DDECL_END;
    return D3D_OK;
}

HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, std::uint32_t* fvf) {
    *fvf = 0;
    const std::uint32_t n = D3DXGetDeclLength(declaration);
    // Try every FVF the elements could stand for and compare the lists.
    std::uint32_t candidate = 0;
    std::uint32_t tex = 0;
    std::uint32_t tex_sizes = 0;
    // Collects flags without looking at streams, offsets or methods, because the comparison at the
    // end rejects what does not fit. A repeated normal, for instance, sets one flag twice, so the
    // expansion comes out one element short.
    for (std::uint32_t i = 0; i < n; ++i) {
        const D3DVERTEXELEMENT9& e = declaration[i];
        switch (e.Usage) {
            case D3DDECLUSAGE_POSITION:
                candidate |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
                break;
            case D3DDECLUSAGE_POSITIONT:
                candidate |= D3DFVF_XYZRHW;
                break;
            case D3DDECLUSAGE_NORMAL:
                candidate |= D3DFVF_NORMAL;
                break;
            case D3DDECLUSAGE_PSIZE:
                candidate |= D3DFVF_PSIZE;
                break;
            case D3DDECLUSAGE_COLOR:
                // An index above 1 also lands on specular, but the expansion gives that color
                // index 1, so the comparison refuses it.
                candidate |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR;
                break;
            case D3DDECLUSAGE_TEXCOORD: {
                // Texture sizes: FLOAT2 is 0, FLOAT3 1, FLOAT4 2, FLOAT1 3.
                std::uint32_t code = 0;
                if (e.Type == D3DDECLTYPE_FLOAT3)
                    code = 1;
                else if (e.Type == D3DDECLTYPE_FLOAT4)
                    code = 2;
                else if (e.Type == D3DDECLTYPE_FLOAT1)
                    code = 3;
                // Each set has two bits from bit 16 up: a FLOAT3 in set 1 adds 1 << 18, and set 7
                // fills bits 30 and 31. An index of 8 would shift by 32, which is undefined for a
                // 32-bit value.
                if (e.UsageIndex < 8)
                    tex_sizes |= code << (16 + 2 * e.UsageIndex);
                ++tex;
                break;
            }
            default:
                return D3DERR_INVALIDCALL;
        }
    }
    // Keeps the count inside its own field; 16 sets, for example, would spill into the LASTBETA
    // flags.
    if (tex > 8)
        return D3DERR_INVALIDCALL;
    // A FLOAT3 position with one FLOAT2 texture coordinate gives 0x002 | (1 << 8) = 0x102.
    candidate |= (tex << D3DFVF_TEXCOUNT_SHIFT) | tex_sizes;
    D3DVERTEXELEMENT9 expected[MAX_FVF_DECL_SIZE];
    // The order of the tests matters: a refused code leaves `expected` unwritten, so its length
    // may only be taken after success.
    if (FAILED(D3DXDeclaratorFromFVF(candidate, expected)) || D3DXGetDeclLength(expected) != n)
        return D3DERR_INVALIDCALL;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!SameElement(expected[i], declaration[i]))
            return D3DERR_INVALIDCALL;
    }
    *fvf = candidate;
    return D3D_OK;
}
