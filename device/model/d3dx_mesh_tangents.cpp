// Mesh geometry: the per-vertex tangent frame from the texture coordinates,
// and the tangent frame the field's normal-mapped materials read.

#include <cmath>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "device/gfx/d3d_constants.h"
#include "device/model/d3dx_mesh.h"

namespace {

// The vertex indices of face `f` from locked index bytes.
void FaceCorners(const void* indices, bool wide, std::uint32_t f, std::uint32_t v[3]) {
    // Each face takes three consecutive indices, so corner 1 of face 2 is index 7, found at byte
    // 28 of a 32-bit buffer or byte 14 of a 16-bit one.
    for (std::uint32_t c = 0; c < 3; ++c) {
        const std::size_t i = std::size_t{f} * 3 + c;
        if (wide) {
            std::memcpy(&v[c], static_cast<const std::uint8_t*>(indices) + 4 * i, 4);
        } else {
            std::uint16_t s;
            std::memcpy(&s, static_cast<const std::uint8_t*>(indices) + 2 * i, 2);
            v[c] = s;
        }
    }
}

D3DXVECTOR3 ReadVector(const std::uint8_t* vertex, const D3DVERTEXELEMENT9& element) {
    float values[4];
    ReadElementFloats(vertex + element.Offset, element.Type, values);
    return D3DXVECTOR3(values[0], values[1], values[2]);
}

void WriteVector(std::uint8_t* vertex, const D3DVERTEXELEMENT9& element, const D3DXVECTOR3& v) {
    // The element is read before it is rewritten so that a fourth component, if its type has one,
    // goes back with the value it had; x, y and z are replaced.
    float values[4];
    ReadElementFloats(vertex + element.Offset, element.Type, values);
    values[0] = v.x;
    values[1] = v.y;
    values[2] = v.z;
    WriteElementFloats(vertex + element.Offset, element.Type, values);
}

// A unit vector at right angles to the unit vector `n`.
D3DXVECTOR3 AnyPerpendicular(const D3DXVECTOR3& n) {
    // The cross product shrinks to nothing as the axis lines up with `n`, so a normal close to x
    // is crossed with y instead: (1, 0, 0) gives (0, 0, 1).
    const D3DXVECTOR3 axis =
        std::fabs(n.x) < 0.9f ? D3DXVECTOR3(1.0f, 0.0f, 0.0f) : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 p;
    D3DXVec3Cross(&p, &n, &axis);
    D3DXVec3Normalize(&p, &p);
    return p;
}

constexpr float kTiny = 1e-12f;

}  // namespace

HRESULT D3DXComputeTangent(D3DXMesh* mesh, std::uint32_t texture_stage, std::uint32_t tangent_index,
                           std::uint32_t binormal_index, std::uint32_t, const std::uint32_t*) {
    if (!mesh || texture_stage > 7 || tangent_index > 255)
        return D3DERR_INVALIDCALL;
    const D3DVERTEXELEMENT9* declaration = mesh->Declaration();
    const D3DVERTEXELEMENT9* position = FindDeclElement(declaration, D3DDECLUSAGE_POSITION, 0);
    const D3DVERTEXELEMENT9* normal = FindDeclElement(declaration, D3DDECLUSAGE_NORMAL, 0);
    const D3DVERTEXELEMENT9* uv = FindDeclElement(declaration, D3DDECLUSAGE_TEXCOORD,
                                                  static_cast<std::uint8_t>(texture_stage));
    const D3DVERTEXELEMENT9* tangent = FindDeclElement(declaration, D3DDECLUSAGE_TANGENT,
                                                       static_cast<std::uint8_t>(tangent_index));
    const D3DVERTEXELEMENT9* binormal =
        binormal_index == kD3DXNoBinormal
            ? nullptr
            : FindDeclElement(declaration, D3DDECLUSAGE_BINORMAL,
                              static_cast<std::uint8_t>(binormal_index));
    if (!position || !normal || !uv || !tangent || (binormal_index != kD3DXNoBinormal && !binormal))
        return D3DERR_INVALIDCALL;
    void* vertices = nullptr;
    void* indices = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(0, &vertices);
    if (FAILED(hr))
        return hr;
    hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices);
    if (FAILED(hr)) {
        mesh->UnlockVertexBuffer();
        return hr;
    }
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    const std::uint32_t count = mesh->GetNumVertices();
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    auto* bytes = static_cast<std::uint8_t*>(vertices);
    auto vertex = [&](std::uint32_t v) { return bytes + std::size_t{v} * stride; };

    // Each face's directions of growing u and v in object space, summed at
    // its corners.
    std::vector<D3DXVECTOR3> u_sums(count);
    std::vector<D3DXVECTOR3> v_sums(count);
    for (std::uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
        std::uint32_t c[3];
        FaceCorners(indices, wide, f, c);
        // Corners index the sums and the vertex bytes directly, so a face pointing past the
        // vertices is left out whole.
        if (c[0] >= count || c[1] >= count || c[2] >= count)
            continue;
        const D3DXVECTOR3 p0 = ReadVector(vertex(c[0]), *position);
        const D3DXVECTOR3 e1 = ReadVector(vertex(c[1]), *position) - p0;
        const D3DXVECTOR3 e2 = ReadVector(vertex(c[2]), *position) - p0;
        float t0[4];
        float t1[4];
        float t2[4];
        ReadElementFloats(vertex(c[0]) + uv->Offset, uv->Type, t0);
        ReadElementFloats(vertex(c[1]) + uv->Offset, uv->Type, t1);
        ReadElementFloats(vertex(c[2]) + uv->Offset, uv->Type, t2);
        const float du1 = t1[0] - t0[0];
        const float dv1 = t1[1] - t0[1];
        const float du2 = t2[0] - t0[0];
        const float dv2 = t2[1] - t0[1];
        // Twice the signed area of the face in texture space. It is zero when the three texture
        // coordinates lie on a line, and then no direction of u or v can be solved for.
        const float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) < kTiny)
            continue;
        // Solves e1 = du1 * U + dv1 * V and e2 = du2 * U + dv2 * V for U and V. With texture
        // coordinates (0, 0), (2, 0) and (0, 2), det is 4, U is e1 / 2 and V is e2 / 2: the way
        // through object space for one unit of texture.
        const D3DXVECTOR3 along_u = (e1 * dv2 - e2 * dv1) / det;
        const D3DXVECTOR3 along_v = (e2 * du1 - e1 * du2) / det;
        for (const std::uint32_t corner : c) {
            u_sums[corner] += along_u;
            v_sums[corner] += along_v;
        }
    }
    // Made at right angles to the normal and to each other.
    for (std::uint32_t v = 0; v < count; ++v) {
        D3DXVECTOR3 n = ReadVector(vertex(v), *normal);
        if (D3DXVec3LengthSq(&n) < kTiny)
            n = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
        D3DXVec3Normalize(&n, &n);
        // Takes away the part along the normal: with n = (0, 1, 0) a sum of (3, 2, 0) leaves (3,
        // 0, 0). Nothing is left when the vertex got no usable face or its faces cancel out, hence
        // the fallback.
        D3DXVECTOR3 t = u_sums[v] - n * D3DXVec3Dot(&n, &u_sums[v]);
        if (D3DXVec3LengthSq(&t) < kTiny)
            t = AnyPerpendicular(n);
        D3DXVec3Normalize(&t, &t);
        WriteVector(vertex(v), *tangent, t);
        if (!binormal)
            continue;
        // Starting from the v sum rather than a cross product keeps the side v grows to, so
        // mirrored texture coordinates give a binormal of the opposite direction.
        D3DXVECTOR3 b =
            v_sums[v] - n * D3DXVec3Dot(&n, &v_sums[v]) - t * D3DXVec3Dot(&t, &v_sums[v]);
        if (D3DXVec3LengthSq(&b) < kTiny)
            D3DXVec3Cross(&b, &n, &t);
        D3DXVec3Normalize(&b, &b);
        WriteVector(vertex(v), *binormal, b);
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return D3D_OK;
}

// Needs texture coordinate, tangent and binormal elements of index 0; D3DXComputeTangent fails
// without them, which is why the lookups after it are not checked for null. The tangents are
// computed afresh first, so a second call on the same mesh starts from the same values rather than
// from swapped ones.
HRESULT RebuildMeshTangentFrame(D3DXMesh* mesh) {
    HRESULT hr = D3DXComputeTangent(mesh, 0, 0, 0, 0, nullptr);
    if (FAILED(hr)) {
        LogPrintf("D3DXComputeTangent: error.");
        return hr;
    }
    const D3DVERTEXELEMENT9* declaration = mesh->Declaration();
    const D3DVERTEXELEMENT9* normal = FindDeclElement(declaration, D3DDECLUSAGE_NORMAL, 0);
    const D3DVERTEXELEMENT9* tangent = FindDeclElement(declaration, D3DDECLUSAGE_TANGENT, 0);
    const D3DVERTEXELEMENT9* binormal = FindDeclElement(declaration, D3DDECLUSAGE_BINORMAL, 0);
    void* vertices = nullptr;
    hr = mesh->LockVertexBuffer(0, &vertices);
    if (FAILED(hr))
        return hr;
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    auto* bytes = static_cast<std::uint8_t*>(vertices);
    for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        std::uint8_t* at = bytes + std::size_t{v} * stride;
        const D3DXVECTOR3 n = ReadVector(at, *normal);
        const D3DXVECTOR3 t = ReadVector(at, *tangent);
        D3DXVECTOR3 b;
        // With n = (0, 1, 0) and t = (1, 0, 0) the product is (0, 0, -1), so b ends as (0, 0, 1).
        // It is taken from the tangent before the turn.
        D3DXVec3Cross(&b, &n, &t);
        b = -b;
        D3DXMATRIX turn;
        // The angle follows the normal's direction in the xz plane: a normal along x gives no
        // turn, one along z gives minus 90 degrees. Turning about the normal itself keeps the
        // result at right angles to it.
        D3DXMatrixRotationAxis(&turn, &n, std::atan2(-n.z, n.x));
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &t, &turn);
        // The two change places.
        WriteVector(at, *tangent, b);
        WriteVector(at, *binormal, turned);
    }
    mesh->UnlockVertexBuffer();
    return D3D_OK;
}
