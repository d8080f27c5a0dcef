/*
 * Builds reference-counted triangle meshes on a device's vertex and index buffers, copies them
 * into other vertex layouts and draws them one subset at a time. Creation runs through a single
 * initialiser that checks the sizes and layout before it takes a device reference and makes the
 * buffers. Cloning and drawing both build a list of field copies between two layouts; fields whose
 * types differ pass through four floats on the way. Drawing gathers the subset's faces, reads
 * their vertices through the indices into a temporary array, unlocks both buffers and then submits
 * that array. Face attributes and the attribute table live in ordinary memory beside the buffers,
 * and a non-empty table takes precedence when drawing.
 */
#include "device/model/d3dx_mesh.h"

#include <algorithm>
#include <cstring>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"

namespace {

constexpr std::uint32_t kUsageWriteOnly = 0x8;  // D3DUSAGE_WRITEONLY

// The caller passes the option bits that belong to one buffer, so the same code serves both.
// D3DXMESH_SYSTEMMEM is 0x110, which holds 0x010 for the vertex buffer and 0x100 for the index
// buffer, so each test finds its own bit. System memory wins if both pool bits are set, and
// neither bit means the default pool.
D3DPOOL PoolOf(std::uint32_t options, std::uint32_t systemmem, std::uint32_t managed) {
    if (options & systemmem)
        return D3DPOOL_SYSTEMMEM;
    if (options & managed)
        return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

std::uint32_t UsageOf(std::uint32_t options, std::uint32_t writeonly, std::uint32_t dynamic) {
    std::uint32_t usage = 0;
    if (options & writeonly)
        usage |= kUsageWriteOnly;
    if (options & dynamic)
        usage |= D3DUSAGE_DYNAMIC;
    return usage;
}

// `i` counts 16-bit components, not bytes. The memcpy makes the read valid at any alignment, since
// a vertex field may start at any byte offset.
float Short(const std::uint8_t* at, int i) {
    std::int16_t v;
    std::memcpy(&v, at + 2 * i, 2);
    return static_cast<float>(v);
}
float UShort(const std::uint8_t* at, int i) {
    std::uint16_t v;
    std::memcpy(&v, at + 2 * i, 2);
    return static_cast<float>(v);
}

// Unsigned 0..255 of a float, rounded and saturated.
std::uint32_t ByteOf(float v) {
    // Written as a negated comparison so that a NaN also gives 0 instead of reaching the integer
    // cast, where its result would be undefined.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    // Adding a half before truncation rounds to nearest: a channel of 0.5 scaled to 127.5 becomes
    // 128.
    return static_cast<std::uint32_t>(v + 0.5f);
}

// One field of a vertex copied from the source layout to the drawn one.
struct FieldCopy {
    // Both offsets are in bytes from the start of a vertex. When the two types are equal the bytes
    // are copied as they are, which avoids any rounding.
    std::uint32_t from;
    std::uint8_t from_type;
    std::uint32_t to;
    std::uint8_t to_type;
};

}  // namespace

void ReadElementFloats(const std::uint8_t* at, std::uint8_t type, float out[4]) {
    // Defaults for components the type doesn't store: a FLOAT2 (5, 7) reads as (5, 7, 0, 1).
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_FLOAT4:
            std::memcpy(out, at, D3DXGetDeclTypeSize(type));
            break;
        case D3DDECLTYPE_D3DCOLOR: {
            std::uint32_t c;
            std::memcpy(&c, at, 4);
            // The packed value holds alpha in the top byte, then red, green and blue, while `out`
            // is in r, g, b, a order. 0xFF804020 gives 128/255, 64/255, 32/255 and 1.
            out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
            out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
            out[2] = static_cast<float>(c & 0xFF) / 255.0f;
            out[3] = static_cast<float>(c >> 24) / 255.0f;
            break;
        }
        case D3DDECLTYPE_UBYTE4:
            for (int i = 0; i < 4; ++i)
                out[i] = static_cast<float>(at[i]);
            break;
        case D3DDECLTYPE_UBYTE4N:
            for (int i = 0; i < 4; ++i)
                out[i] = static_cast<float>(at[i]) / 255.0f;
            break;
        case D3DDECLTYPE_SHORT2:
            out[0] = Short(at, 0);
            out[1] = Short(at, 1);
            break;
        case D3DDECLTYPE_SHORT4:
            for (int i = 0; i < 4; ++i)
                out[i] = Short(at, i);
            break;
        case D3DDECLTYPE_SHORT2N:
            out[0] = Short(at, 0) / 32767.0f;
            out[1] = Short(at, 1) / 32767.0f;
            break;
        case D3DDECLTYPE_SHORT4N:
            for (int i = 0; i < 4; ++i)
                out[i] = Short(at, i) / 32767.0f;
            break;
        case D3DDECLTYPE_USHORT2N:
            out[0] = UShort(at, 0) / 65535.0f;
            out[1] = UShort(at, 1) / 65535.0f;
            break;
        case D3DDECLTYPE_USHORT4N:
            for (int i = 0; i < 4; ++i)
                out[i] = UShort(at, i) / 65535.0f;
            break;
        default:
            // Clears the default w as well, so an unhandled type reads as four zeros.
            out[3] = 0.0f;
            break;
    }
}

void WriteElementFloats(std::uint8_t* at, std::uint8_t type, const float in[4]) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_FLOAT4:
            // Copies as many leading floats as the type holds, so writing to FLOAT2 drops z and w.
            std::memcpy(at, in, D3DXGetDeclTypeSize(type));
            break;
        case D3DDECLTYPE_D3DCOLOR: {
            // Reverses the D3DCOLOR read: `in` is r, g, b, a, and ByteOf clamps each channel, so
            // values outside 0..1 saturate and can't spill into a neighbouring byte.
            const std::uint32_t c = (ByteOf(in[3] * 255.0f) << 24) |
                                    (ByteOf(in[0] * 255.0f) << 16) | (ByteOf(in[1] * 255.0f) << 8) |
                                    ByteOf(in[2] * 255.0f);
            std::memcpy(at, &c, 4);
            break;
        }
        case D3DDECLTYPE_UBYTE4:
            for (int i = 0; i < 4; ++i)
                at[i] = static_cast<std::uint8_t>(ByteOf(in[i]));
            break;
        case D3DDECLTYPE_UBYTE4N:
            for (int i = 0; i < 4; ++i)
                at[i] = static_cast<std::uint8_t>(ByteOf(in[i] * 255.0f));
            break;
        default:
            break;
    }
}

std::uint32_t D3DXMesh::Release() {
    // The count is kept in a local because the object may be gone by the return. The decrement is
    // atomic, so just one caller sees it reach 0 and deletes.
    const std::uint32_t left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

// Each pointer is tested because Init can fail before the device or either buffer is set, and
// Create destroys such a mesh through Release. The device goes last, so this mesh's reference to
// it outlasts the buffers made from it.
D3DXMesh::~D3DXMesh() {
    if (vertex_buffer_)
        vertex_buffer_->Release();
    if (index_buffer_)
        index_buffer_->Release();
    if (device_)
        device_->Release();
}

HRESULT D3DXMesh::Create(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                         const D3DVERTEXELEMENT9* declaration, gfx::Device* device,
                         D3DXMesh** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!declaration)
        return D3DERR_INVALIDCALL;
    auto* mesh = new D3DXMesh();
    const HRESULT hr = mesh->Init(faces, vertices, options, declaration, device);
    if (FAILED(hr)) {
        // Drops the initial reference, which takes the count from 1 to 0 and frees whatever Init
        // had acquired. `*out` stays null.
        mesh->Release();
        return hr;
    }
    *out = mesh;
    return D3D_OK;
}

HRESULT D3DXMesh::CreateFVF(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                            std::uint32_t fvf, gfx::Device* device, D3DXMesh** out) {
    // Cleared here because a rejected FVF returns before Create gets the chance to do it.
    if (out)
        *out = nullptr;
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    const HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration);
    if (FAILED(hr))
        return hr;
    return Create(faces, vertices, options, declaration, device, out);
}

// Every argument check comes before the device reference is taken, so a refused mesh holds
// nothing. Afterwards each resource is stored in its member as soon as it exists, which lets the
// destructor clean up after a later failure.
HRESULT D3DXMesh::Init(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                       const D3DVERTEXELEMENT9* declaration, gfx::Device* device) {
    if (!device || faces == 0 || vertices == 0)
        return D3DERR_INVALIDCALL;
    if (!(options & D3DXMESH_32BIT) && vertices > 0xFFFF)
        return D3DERR_INVALIDCALL;
    CopyDeclaration(declaration_, declaration);
    const D3DVERTEXELEMENT9* position = FindDeclElement(declaration_, D3DDECLUSAGE_POSITION, 0);
    // DrawSubset relies on this check: it uses the position element without testing for null.
    if (!position || position->Type != D3DDECLTYPE_FLOAT3)
        return D3DERR_INVALIDCALL;
    stride_ = D3DXGetDeclVertexSize(declaration_, 0);
    // A layout that no FVF expresses isn't an error. It leaves `fvf_` at 0, which DrawSubset takes
    // as the signal to repack the vertices.
    D3DXFVFFromDeclarator(declaration_, &fvf_);
    const std::uint64_t index_size = (options & D3DXMESH_32BIT) ? 4 : 2;
    // The sizes are computed in 64 bits so that large counts can't wrap before the limit check.
    // 400,000,000 faces with 32-bit indices need 4,800,000,000 bytes, which in 32 bits would
    // appear as 505,032,704.
    const std::uint64_t vertex_bytes = std::uint64_t{vertices} * stride_;
    const std::uint64_t index_bytes = std::uint64_t{faces} * 3 * index_size;
    if (vertex_bytes > gfx::kMaxBufferBytes || index_bytes > gfx::kMaxBufferBytes)
        return D3DERR_INVALIDCALL;
    faces_ = faces;
    vertices_ = vertices;
    options_ = options;
    device_ = device;
    device_->AddRef();
    HRESULT hr = device_->CreateVertexBuffer(
        static_cast<std::uint32_t>(vertex_bytes),
        UsageOf(options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC), fvf_,
        PoolOf(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &vertex_buffer_);
    if (FAILED(hr))
        return hr;
    hr = device_->CreateIndexBuffer(static_cast<std::uint32_t>(index_bytes),
                                    UsageOf(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC),
                                    index_size == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                    PoolOf(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED),
                                    &index_buffer_);
    if (FAILED(hr))
        return hr;
    attributes_.assign(faces, 0);
    return D3D_OK;
}

HRESULT D3DXMesh::GetDeclaration(D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE]) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    CopyDeclaration(out, declaration_);
    return D3D_OK;
}

HRESULT D3DXMesh::GetDevice(gfx::Device** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    // The added reference belongs to the caller, who must release it.
    device_->AddRef();
    *out = device_;
    return D3D_OK;
}

HRESULT D3DXMesh::LockVertexBuffer(std::uint32_t flags, void** data) {
    // An offset and size of 0 lock the whole buffer.
    return vertex_buffer_->Lock(0, 0, data, flags);
}
HRESULT D3DXMesh::UnlockVertexBuffer() {
    return vertex_buffer_->Unlock();
}
HRESULT D3DXMesh::LockIndexBuffer(std::uint32_t flags, void** data) {
    return index_buffer_->Lock(0, 0, data, flags);
}
HRESULT D3DXMesh::UnlockIndexBuffer() {
    return index_buffer_->Unlock();
}
// Hands out the mesh's own array, so writes take effect at once, and the matching unlock has
// nothing to do. The flags are ignored. While an attribute table is set, DrawSubset doesn't
// consult these values.
HRESULT D3DXMesh::LockAttributeBuffer(std::uint32_t, std::uint32_t** data) {
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = attributes_.data();
    return D3D_OK;
}
HRESULT D3DXMesh::UnlockAttributeBuffer() {
    return D3D_OK;
}

HRESULT D3DXMesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, std::uint32_t* size) const {
    if (!size)
        return D3DERR_INVALIDCALL;
    const auto count = static_cast<std::uint32_t>(attribute_table_.size());
    if (!table) {
        *size = count;
        return D3D_OK;
    }
    // `*size` is the capacity on entry and the full count on return. With 5 ranges and a capacity
    // of 3, three are copied and `*size` becomes 5, so the caller can tell that the result was cut
    // short.
    const std::uint32_t n = std::min(*size, count);
    std::copy_n(attribute_table_.begin(), n, table);
    *size = count;
    return D3D_OK;
}

// All ranges are checked before any is stored, so a refusal leaves the old table in place. A size
// of 0 clears the table, after which DrawSubset goes back to the face attributes.
HRESULT D3DXMesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, std::uint32_t size) {
    if (size > 0 && !table)
        return D3DERR_INVALIDCALL;
    for (std::uint32_t i = 0; i < size; ++i) {
        const D3DXATTRIBUTERANGE& r = table[i];
        // The sums are 64-bit so that a huge start plus a count can't wrap to a small number and
        // pass. A range may end exactly at the face or vertex count.
        if (std::uint64_t{r.FaceStart} + r.FaceCount > faces_ ||
            std::uint64_t{r.VertexStart} + r.VertexCount > vertices_)
            return D3DERR_INVALIDCALL;
    }
    attribute_table_.assign(table, table + size);
    return D3D_OK;
}

std::uint32_t D3DXMesh::IndexAt(const void* indices, std::uint32_t face,
                                std::uint32_t corner) const {
    // Three consecutive entries form a face: face 2, corner 1 is entry 7, at byte 14 with 16-bit
    // indices or byte 28 with 32-bit ones.
    const std::size_t i = std::size_t{face} * 3 + corner;
    if (options_ & D3DXMESH_32BIT) {
        std::uint32_t v;
        std::memcpy(&v, static_cast<const std::uint8_t*>(indices) + 4 * i, 4);
        return v;
    }
    std::uint16_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(indices) + 2 * i, 2);
    return v;
}

HRESULT D3DXMesh::CloneMeshFVF(std::uint32_t options, std::uint32_t fvf, gfx::Device* device,
                               D3DXMesh** out) const {
    if (out)
        *out = nullptr;
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    const HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration);
    if (FAILED(hr))
        return hr;
    return CloneMesh(options, declaration, device, out);
}

// Creates the target mesh first, then fills its vertices, its indices and finally its attributes.
// The result is handed over only when all of that has succeeded; a failed lock releases the
// partial copy and leaves `*out` null.
HRESULT D3DXMesh::CloneMesh(std::uint32_t options, const D3DVERTEXELEMENT9* declaration,
                            gfx::Device* device, D3DXMesh** out) const {
    if (!out || !declaration)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    D3DXMesh* copy = nullptr;
    HRESULT hr = Create(faces_, vertices_, options, declaration, device, &copy);
    if (FAILED(hr))
        return hr;

    // The fields the two layouts share, by usage and usage index.
    std::vector<FieldCopy> fields;
    const std::uint32_t n = D3DXGetDeclLength(copy->declaration_);
    for (std::uint32_t i = 0; i < n; ++i) {
        const D3DVERTEXELEMENT9& e = copy->declaration_[i];
        // The stride counts stream 0 alone, so elements of other streams have no place in the
        // copy's vertex buffer.
        if (e.Stream != 0)
            continue;
        if (const D3DVERTEXELEMENT9* s = FindDeclElement(declaration_, e.Usage, e.UsageIndex))
            fields.push_back({s->Offset, s->Type, e.Offset, e.Type});
    }

    void* from = nullptr;
    void* to = nullptr;
    // The locks are nested, and each unlock sits inside the success branch of its own lock. If the
    // copy's lock fails, the source is still unlocked and `hr` carries the failure past the index
    // step.
    hr = vertex_buffer_->Lock(0, 0, &from, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        hr = copy->vertex_buffer_->Lock(0, 0, &to, 0);
        if (SUCCEEDED(hr)) {
            const auto* src = static_cast<const std::uint8_t*>(from);
            auto* dst = static_cast<std::uint8_t*>(to);
            for (std::uint32_t v = 0; v < vertices_; ++v) {
                const std::uint8_t* s = src + std::size_t{v} * stride_;
                std::uint8_t* d = dst + std::size_t{v} * copy->stride_;
                for (const FieldCopy& f : fields) {
                    if (f.from_type == f.to_type) {
                        std::memcpy(d + f.to, s + f.from, D3DXGetDeclTypeSize(f.to_type));
                    } else {
                        // Differing types meet in the four-float form, so a D3DCOLOR going to
                        // FLOAT4 becomes r, g, b, a in 0..1.
                        float value[4];
                        ReadElementFloats(s + f.from, f.from_type, value);
                        WriteElementFloats(d + f.to, f.to_type, value);
                    }
                }
            }
            copy->vertex_buffer_->Unlock();
        }
        vertex_buffer_->Unlock();
    }
    if (SUCCEEDED(hr)) {
        hr = index_buffer_->Lock(0, 0, &from, D3DLOCK_READONLY);
        if (SUCCEEDED(hr)) {
            hr = copy->index_buffer_->Lock(0, 0, &to, 0);
            if (SUCCEEDED(hr)) {
                const bool wide = (copy->options_ & D3DXMESH_32BIT) != 0;
                auto* dst = static_cast<std::uint8_t*>(to);
                for (std::uint32_t f = 0; f < faces_; ++f) {
                    for (std::uint32_t c = 0; c < 3; ++c) {
                        const std::uint32_t index = IndexAt(from, f, c);
                        const std::size_t i = std::size_t{f} * 3 + c;
                        if (wide) {
                            std::memcpy(dst + 4 * i, &index, 4);
                        } else {
                            // An index below the vertex count fits in 16 bits, because Create has
                            // already refused a 16-bit copy with more than 65,535 vertices.
                            const auto narrow = static_cast<std::uint16_t>(index);
                            std::memcpy(dst + 2 * i, &narrow, 2);
                        }
                    }
                }
                copy->index_buffer_->Unlock();
            }
            index_buffer_->Unlock();
        }
    }
    if (FAILED(hr)) {
        copy->Release();
        return hr;
    }
    // The copy has the same faces and vertices in the same order, so the attributes and table
    // ranges stay valid for it unchanged.
    copy->attributes_ = attributes_;
    copy->attribute_table_ = attribute_table_;
    *out = copy;
    return D3D_OK;
}

// Works in four stages: collect the subset's face numbers, settle the drawn layout, expand three
// vertices per face into memory, then draw. The vertices aren't shared in the expanded array, so
// no indices are needed for the draw.
HRESULT D3DXMesh::DrawSubset(std::uint32_t attribute) {
    std::vector<std::uint32_t> faces;
    if (!attribute_table_.empty()) {
        for (const D3DXATTRIBUTERANGE& r : attribute_table_) {
            // Several ranges may carry the same number and all of them are drawn. Their face
            // numbers are within the mesh because SetAttributeTable checked them. The vertex
            // ranges aren't used here.
            if (r.AttribId != attribute)
                continue;
            for (std::uint32_t f = 0; f < r.FaceCount; ++f)
                faces.push_back(r.FaceStart + f);
        }
    } else {
        for (std::uint32_t f = 0; f < faces_; ++f) {
            if (attributes_[f] == attribute)
                faces.push_back(f);
        }
    }
    if (faces.empty())
        return D3D_OK;

    // The drawn layout: the mesh's FVF, or the nearest FVF of its
    // declaration.
    std::uint32_t fvf = fvf_;
    std::uint32_t out_stride = stride_;
    std::vector<FieldCopy> fields;
    // Only a layout without an FVF fills `fields`. Otherwise the list stays empty, and the copy
    // loop below takes that as the sign to copy whole vertices.
    if (fvf == 0) {
        fvf = D3DFVF_XYZ;
        out_stride = 12;
        const D3DVERTEXELEMENT9* p = FindDeclElement(declaration_, D3DDECLUSAGE_POSITION, 0);
        fields.push_back({p->Offset, p->Type, 0, D3DDECLTYPE_FLOAT3});
        // Appends one element at the current end of the drawn vertex and sets its FVF bit; an
        // element the mesh lacks takes no space. The order of the calls matters, since an FVF
        // fixes the order as position, normal, diffuse, specular, then texture coordinates.
        // Position, normal and diffuse give offsets 0, 12 and 24 and a stride of 28.
        auto take = [&](std::uint8_t usage, std::uint8_t index, std::uint32_t bit,
                        std::uint8_t type) {
            const D3DVERTEXELEMENT9* e = FindDeclElement(declaration_, usage, index);
            if (!e)
                return false;
            fvf |= bit;
            fields.push_back({e->Offset, e->Type, out_stride, type});
            out_stride += D3DXGetDeclTypeSize(type);
            return true;
        };
        take(D3DDECLUSAGE_NORMAL, 0, D3DFVF_NORMAL, D3DDECLTYPE_FLOAT3);
        take(D3DDECLUSAGE_COLOR, 0, D3DFVF_DIFFUSE, D3DDECLTYPE_D3DCOLOR);
        take(D3DDECLUSAGE_COLOR, 1, D3DFVF_SPECULAR, D3DDECLTYPE_D3DCOLOR);
        std::uint32_t sets = 0;
        for (std::uint8_t i = 0; i < 8; ++i) {
            const D3DVERTEXELEMENT9* e = FindDeclElement(declaration_, D3DDECLUSAGE_TEXCOORD, i);
            // FVF texture sets are numbered without gaps from 0, so the first missing one ends the
            // search: with sets 0 and 2 present, only set 0 is drawn.
            if (!e)
                break;
            // One to four floats keep their size; any other type is converted to FLOAT2, whose
            // format code is 0.
            std::uint8_t type = e->Type;
            std::uint32_t code = 0;  // FLOAT2
            if (type == D3DDECLTYPE_FLOAT1)
                code = 3;
            else if (type == D3DDECLTYPE_FLOAT3)
                code = 1;
            else if (type == D3DDECLTYPE_FLOAT4)
                code = 2;
            else
                type = D3DDECLTYPE_FLOAT2;
            // Each set has a two-bit size code starting at bit 16. FLOAT3 in set 1 gives 1 << 18.
            fvf |= code << (16 + 2 * i);
            fields.push_back({e->Offset, e->Type, out_stride, type});
            out_stride += D3DXGetDeclTypeSize(type);
            ++sets;
        }
        fvf |= sets << D3DFVF_TEXCOUNT_SHIFT;
    }

    // Sized for all corners up front: 100 faces at 32 bytes per vertex take 9,600 bytes. `dst`
    // then advances by one drawn stride per corner.
    std::vector<std::uint8_t> expanded(faces.size() * 3 * std::size_t{out_stride});
    void* vertices = nullptr;
    void* indices = nullptr;
    HRESULT hr = vertex_buffer_->Lock(0, 0, &vertices, D3DLOCK_READONLY);
    if (FAILED(hr))
        return hr;
    hr = index_buffer_->Lock(0, 0, &indices, D3DLOCK_READONLY);
    if (FAILED(hr)) {
        // The vertex buffer is already locked at this point, so it must be unlocked before
        // leaving.
        vertex_buffer_->Unlock();
        return hr;
    }
    const auto* src = static_cast<const std::uint8_t*>(vertices);
    std::uint8_t* dst = expanded.data();
    for (std::uint32_t face : faces) {
        for (std::uint32_t c = 0; c < 3 && SUCCEEDED(hr); ++c) {
            const std::uint32_t index = IndexAt(indices, face, c);
            // Index values are whatever was written to the buffer, so each is checked before it is
            // used to read a vertex. The break leaves just this face; the `SUCCEEDED(hr)`
            // condition then keeps the remaining faces from being read, and nothing is drawn.
            if (index >= vertices_) {
                hr = D3DERR_INVALIDCALL;
                break;
            }
            const std::uint8_t* s = src + std::size_t{index} * stride_;
            if (fields.empty()) {
                std::memcpy(dst, s, stride_);
            } else {
                for (const FieldCopy& f : fields) {
                    if (f.from_type == f.to_type) {
                        std::memcpy(dst + f.to, s + f.from, D3DXGetDeclTypeSize(f.to_type));
                    } else {
                        float value[4];
                        ReadElementFloats(s + f.from, f.from_type, value);
                        WriteElementFloats(dst + f.to, f.to_type, value);
                    }
                }
            }
            dst += out_stride;
        }
    }
    // Reached on success and on a bad index alike, so both locks are always paired. The draw below
    // needs only the expanded copy.
    index_buffer_->Unlock();
    vertex_buffer_->Unlock();
    if (FAILED(hr))
        return hr;
    // The format must be set before the draw so that the device reads the expanded bytes
    // correctly. It remains set on the device afterwards.
    hr = device_->SetFVF(fvf);
    if (FAILED(hr))
        return hr;
    // The count is in triangles, not vertices, which is why it is the number of faces.
    return device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(faces.size()),
                                    expanded.data(), out_stride);
}
