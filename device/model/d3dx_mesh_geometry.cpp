// Mesh geometry: the adjacency of faces and the vertex normals.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx_buffers.h"
#include "device/model/d3dx_mesh.h"

namespace {

// Stands for an edge that no other face shares. Face numbers are below faces_, so none can equal
// it.
constexpr std::uint32_t kNoFace = 0xFFFFFFFFu;

}  // namespace

// Fills three entries per face: entry f*3+e is the face across the edge from corner e to corner
// (e+1)%3. Vertices are matched by position, so faces stay neighbours where a vertex was doubled
// for another normal. On failure nothing is written to adjacency.
HRESULT D3DXMesh::GenerateAdjacency(float epsilon, std::uint32_t* adjacency) {
    if (!adjacency)
        return D3DERR_INVALIDCALL;
    void* vertices = nullptr;
    void* indices = nullptr;
    HRESULT hr = vertex_buffer_->Lock(0, 0, &vertices, D3DLOCK_READONLY);
    if (FAILED(hr))
        return hr;
    hr = index_buffer_->Lock(0, 0, &indices, D3DLOCK_READONLY);
    if (FAILED(hr)) {
        vertex_buffer_->Unlock();
        return hr;
    }
    const std::uint32_t position = FindDeclElement(declaration_, D3DDECLUSAGE_POSITION, 0)->Offset;
    std::vector<D3DXVECTOR3> points(vertices_);
    for (std::uint32_t v = 0; v < vertices_; ++v) {
        std::memcpy(
            &points[v],
            static_cast<const std::uint8_t*>(vertices) + std::size_t{v} * stride_ + position, 12);
    }

    // Each vertex's representative: one vertex for every group of vertices
    // at the same point (within epsilon).
    std::vector<std::uint32_t> parent(vertices_);
    // Every vertex starts as a group of its own; unite then joins groups through these parent
    // links.
    for (std::uint32_t v = 0; v < vertices_; ++v)
        parent[v] = v;
    auto find = [&](std::uint32_t v) {
        while (parent[v] != v) {
            // Shortens the path while walking it, so repeated lookups stay cheap.
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    };
    auto unite = [&](std::uint32_t a, std::uint32_t b) {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    };
    // Written as a negation so that a NaN epsilon takes the exact comparison, as zero and negative
    // values do.
    if (!(epsilon > 0.0f)) {
        struct PointHash {
            std::size_t operator()(const std::array<std::uint32_t, 3>& k) const {
                // Collisions cost only time, because the map still compares the whole key.
                return (std::size_t{k[0]} * 73856093u) ^ (std::size_t{k[1]} * 19349663u) ^
                       (std::size_t{k[2]} * 83492791u);
            }
        };
        std::unordered_map<std::array<std::uint32_t, 3>, std::uint32_t, PointHash> first;
        for (std::uint32_t v = 0; v < vertices_; ++v) {
            // +0 and -0 are one point.
            const D3DXVECTOR3 p(points[v].x + 0.0f, points[v].y + 0.0f, points[v].z + 0.0f);
            std::array<std::uint32_t, 3> k;
            std::memcpy(k.data(), &p, 12);
            // The first vertex at a point stays in the map, and later ones at that point are
            // united with it.
            const auto [it, added] = first.emplace(k, v);
            if (!added)
                unite(it->second, v);
        }
    } else {
        std::vector<std::uint32_t> order(vertices_);
        for (std::uint32_t v = 0; v < vertices_; ++v)
            order[v] = v;
        // Sorting by x lets the scan below stop at the first point too far along x. The vertex
        // number breaks ties, so the order is the same on every run.
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return points[a].x != points[b].x ? points[a].x < points[b].x : a < b;
        });
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::uint32_t a = order[i];
            for (std::size_t j = i + 1; j < order.size(); ++j) {
                const std::uint32_t b = order[j];
                if (points[b].x - points[a].x > epsilon)
                    break;
                // Each axis is tested on its own, and matches chain. With epsilon 0.1, points at x
                // 0, 0.08 and 0.16 form one group although the outer two lie 0.16 apart.
                if (std::fabs(points[a].y - points[b].y) <= epsilon &&
                    std::fabs(points[a].z - points[b].z) <= epsilon)
                    unite(a, b);
            }
        }
    }
    std::vector<std::uint32_t> rep(vertices_);
    for (std::uint32_t v = 0; v < vertices_; ++v)
        rep[v] = find(v);

    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> edges;
    std::vector<std::uint32_t> corners(std::size_t{faces_} * 3);
    for (std::uint32_t f = 0; f < faces_ && SUCCEEDED(hr); ++f) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            const std::uint32_t index = IndexAt(indices, f, c);
            if (index >= vertices_) {
                // Leaves by break, with the outer loop ending on hr, so both buffers are unlocked
                // before the error is returned.
                hr = D3DERR_INVALIDCALL;
                break;
            }
            corners[std::size_t{f} * 3 + c] = rep[index];
        }
    }
    index_buffer_->Unlock();
    vertex_buffer_->Unlock();
    if (FAILED(hr))
        return hr;
    // Neighbours usually run along a shared edge in opposite directions, so the lower number goes
    // first: 7 to 3 and 3 to 7 both give (3,7).
    auto key = [](std::uint32_t a, std::uint32_t b) {
        return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    };
    for (std::uint32_t f = 0; f < faces_; ++f) {
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t a = corners[std::size_t{f} * 3 + e];
            const std::uint32_t b = corners[std::size_t{f} * 3 + (e + 1) % 3];
            // An edge whose ends fall on one point has no length and gets no neighbour.
            if (a != b)
                edges[key(a, b)].push_back(f);
        }
    }
    for (std::uint32_t f = 0; f < faces_; ++f) {
        for (std::uint32_t e = 0; e < 3; ++e) {
            std::uint32_t other = kNoFace;
            const std::uint32_t a = corners[std::size_t{f} * 3 + e];
            const std::uint32_t b = corners[std::size_t{f} * 3 + (e + 1) % 3];
            if (a != b) {
                // Takes the first other face in face order. If faces 0, 1 and 2 share an edge, 0
                // gets 1 while 1 and 2 both get 0, so the relation need not be mutual.
                for (std::uint32_t g : edges[key(a, b)]) {
                    if (g != f) {
                        other = g;
                        break;
                    }
                }
            }
            adjacency[std::size_t{f} * 3 + e] = other;
        }
    }
    return D3D_OK;
}

// Gives each vertex the sum of its triangles' normals, weighted by the angle at that corner. It
// works per vertex number, so doubled vertices at one position keep separate normals. The second
// argument is not read.
HRESULT D3DXComputeNormals(D3DXMesh* mesh, const std::uint32_t*) {
    if (!mesh)
        return D3DERR_INVALIDCALL;
    const D3DVERTEXELEMENT9* normal = FindDeclElement(mesh->Declaration(), D3DDECLUSAGE_NORMAL, 0);
    const D3DVERTEXELEMENT9* position =
        FindDeclElement(mesh->Declaration(), D3DDECLUSAGE_POSITION, 0);
    // Normals are written back as 12 raw bytes, so only a three-float element will do.
    if (!normal || normal->Type != D3DDECLTYPE_FLOAT3 || !position)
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
    auto point = [&](std::uint32_t v) {
        D3DXVECTOR3 p;
        std::memcpy(&p, bytes + std::size_t{v} * stride + position->Offset, 12);
        return p;
    };
    std::vector<D3DXVECTOR3> sums(count);
    for (std::uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
        std::uint32_t v[3];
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
        // A triangle with an index out of range is passed over, unlike in GenerateAdjacency, where
        // it fails the call.
        if (v[0] >= count || v[1] >= count || v[2] >= count)
            continue;
        const D3DXVECTOR3 p[3] = {point(v[0]), point(v[1]), point(v[2])};
        D3DXVECTOR3 e1 = p[1] - p[0];
        D3DXVECTOR3 e2 = p[2] - p[0];
        D3DXVECTOR3 n;
        // The winding sets the direction: corners (0,0,0), (1,0,0), (0,1,0) give +Z. Normalising
        // removes the triangle's area from the weight.
        D3DXVec3Cross(&n, &e1, &e2);
        D3DXVec3Normalize(&n, &n);
        for (int c = 0; c < 3; ++c) {
            D3DXVECTOR3 a = p[(c + 1) % 3] - p[c];
            D3DXVECTOR3 b = p[(c + 2) % 3] - p[c];
            D3DXVec3Normalize(&a, &a);
            D3DXVec3Normalize(&b, &b);
            // Rounding can push the dot product of two unit vectors just past 1, where acos would
            // give NaN.
            const float dot = std::clamp(D3DXVec3Dot(&a, &b), -1.0f, 1.0f);
            // Weighting by angle makes the result independent of how a flat face is cut: two 45
            // degree corners count as much as one of 90.
            sums[v[c]] += n * std::acos(dot);
        }
    }
    for (std::uint32_t v = 0; v < count; ++v) {
        // Runs over all vertices, so even those that no triangle uses have their old normal
        // overwritten.
        D3DXVec3Normalize(&sums[v], &sums[v]);
        std::memcpy(bytes + std::size_t{v} * stride + normal->Offset, &sums[v], 12);
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return D3D_OK;
}
