// Mesh objects of .x files: positions, polygons, normals, texture
// coordinates, vertex colours, materials and skin weights made into a mesh.

#include "device/model/d3dx_mesh_load.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/fvf.h"
#include "device/model/d3dx_skin_info.h"
#include "device/model/x_file.h"

namespace {

// Marks a vertex that has no normal yet, and serves as the starting value when the lowest vertex
// of a range is sought.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The polygon number is kept because materials are listed per polygon, and one polygon may become
// several triangles.
struct Triangle {
    std::uint32_t corner[3];  // output vertices
    std::uint32_t face;       // the polygon it came from
};

// Serves both face lists: for the mesh's faces the numbers are positions, for the normals' faces
// they index the normals.
struct Polygon {
    std::vector<std::uint32_t> positions;
};

// Reads "count; then count polygons" (MeshFace arrays).
bool ReadPolygons(XDataReader& r, std::uint32_t count, std::uint32_t limit,
                  std::vector<Polygon>* out) {
    // Each polygon takes at least the 4 bytes of its own count, so a damaged count is refused
    // before it can cause a huge allocation.
    if (count > r.remaining() / 4)
        return false;
    out->resize(count);
    for (Polygon& p : *out) {
        std::uint32_t n = 0;
        if (!r.Dword(&n) || n > r.remaining() / 4)
            return false;
        p.positions.resize(n);
        for (std::uint32_t& index : p.positions) {
            // Every index is checked against limit here, so later code can use it as a subscript
            // directly.
            if (!r.Dword(&index) || index >= limit)
                return false;
        }
    }
    return true;
}

bool ReadVectors(XDataReader& r, std::uint32_t count, std::vector<D3DXVECTOR3>* out) {
    // A vector is three floats, 12 bytes; the count is tested against the data left before
    // anything is allocated.
    if (count > r.remaining() / 12)
        return false;
    out->resize(count);
    for (D3DXVECTOR3& v : *out) {
        if (!r.Float(&v.x) || !r.Float(&v.y) || !r.Float(&v.z))
            return false;
    }
    return true;
}

std::uint32_t ByteOfUnit(float v) {
    // The negated test sends NaN to 0 along with zero and negative values, keeping it out of the
    // integer cast below. In between, values round to nearest: 0.5 becomes 128.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<std::uint32_t>(v * 255.0f + 0.5f);
}

// Reads the fields in file order: diffuse with alpha, power, then specular and emissive without
// alpha. Those two alphas are set to 1 and ambient stays zero. The first texture name found is the
// one used, and false means the data ended early.
bool ReadMaterial(const XFileData& m, D3DXMATERIAL* out, std::string* texture, bool* has_texture) {
    XDataReader r(m.Bytes());
    D3DMATERIAL9& d = out->MatD3D;
    d = D3DMATERIAL9{};
    if (!r.Float(&d.Diffuse.r) || !r.Float(&d.Diffuse.g) || !r.Float(&d.Diffuse.b) ||
        !r.Float(&d.Diffuse.a) || !r.Float(&d.Power) || !r.Float(&d.Specular.r) ||
        !r.Float(&d.Specular.g) || !r.Float(&d.Specular.b) || !r.Float(&d.Emissive.r) ||
        !r.Float(&d.Emissive.g) || !r.Float(&d.Emissive.b))
        return false;
    d.Specular.a = 1.0f;
    d.Emissive.a = 1.0f;
    *has_texture = false;
    for (std::size_t i = 0; i < m.ChildCount(); ++i) {
        const XFileData& c = *m.Child(i);
        if (c.Type() == xguid::kTextureFilename) {
            XDataReader t(c.Bytes());
            if (!t.String(texture))
                return false;
            *has_texture = true;
            break;
        }
    }
    return true;
}

// Opaque white without highlights, for meshes with no material list and for list entries that have
// no material object.
D3DXMATERIAL DefaultMaterial() {
    D3DXMATERIAL m{};
    m.MatD3D.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m.MatD3D.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    m.MatD3D.Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

}  // namespace

// Gives up the references held here, so whoever wants to keep the mesh or skin info needs a
// reference of their own. It also cleans up after LoadXMesh returns early with a half-filled
// result.
XLoadedMesh::~XLoadedMesh() {
    if (mesh)
        mesh->Release();
    if (skin_info)
        skin_info->Release();
}

// Reads everything into arrays first, then splits vertices, cuts polygons into triangles, sorts
// these by material and fills the buffers; skin weights come last because they need the final
// vertex numbers. Pass a fresh out, since other_children is appended to. Damaged data sets why,
// but some device failures return only their code.
HRESULT LoadXMesh(const XFileData& data, std::uint32_t options, gfx::Device* device,
                  XLoadedMesh* out, std::string* why) {
    auto invalid = [&](const std::string& text) {
        *why = "mesh " + std::string(data.Name() ? data.Name() : "(unnamed)") + ": " + text;
        return D3DXFERR_BADVALUE;
    };

    XDataReader r(data.Bytes());
    std::uint32_t position_count = 0;
    std::vector<D3DXVECTOR3> positions;
    std::uint32_t polygon_count = 0;
    std::vector<Polygon> polygons;
    if (!r.Dword(&position_count) || !ReadVectors(r, position_count, &positions) ||
        !r.Dword(&polygon_count) || !ReadPolygons(r, polygon_count, position_count, &polygons))
        return invalid("damaged vertices or faces");
    if (position_count == 0)
        return invalid("no vertices");

    // The optional parts, in any order.
    std::vector<D3DXVECTOR3> normals;
    std::vector<Polygon> normal_polygons;
    bool has_normals = false;
    std::vector<float> texcoords;
    bool has_texcoords = false;
    std::vector<D3DCOLOR> colors;
    bool has_colors = false;
    std::vector<std::uint32_t> polygon_materials;
    std::vector<const XFileData*> material_objects;
    std::uint32_t material_count = 0;
    bool has_material_list = false;
    std::vector<const XFileData*> skin_weights;
    for (std::size_t i = 0; i < data.ChildCount(); ++i) {
        const XFileData& c = *data.Child(i);
        XDataReader cr(c.Bytes());
        // References to objects defined elsewhere are neither read nor passed on in
        // other_children.
        if (c.IsReference()) {
            continue;
        } else if (c.Type() == xguid::kMeshNormals) {
            std::uint32_t n = 0;
            std::uint32_t faces = 0;
            if (!cr.Dword(&n) || !ReadVectors(cr, n, &normals) || !cr.Dword(&faces) ||
                !ReadPolygons(cr, faces, n, &normal_polygons))
                return invalid("damaged normals");
            if (faces != polygon_count)
                return invalid("normals for " + std::to_string(faces) + " faces, not " +
                               std::to_string(polygon_count));
            for (std::uint32_t f = 0; f < faces; ++f) {
                // Equal corner counts let the splitting loop below use one corner number for both
                // lists without a further check.
                if (normal_polygons[f].positions.size() != polygons[f].positions.size())
                    return invalid("the normals of face " + std::to_string(f) +
                                   " do not match its corners");
            }
            has_normals = true;
        } else if (c.Type() == xguid::kMeshTextureCoords) {
            std::uint32_t n = 0;
            // There must be exactly one pair for each position, each being two floats of 8 bytes.
            if (!cr.Dword(&n) || n != position_count || n > cr.remaining() / 8)
                return invalid("texture coordinates do not match the vertices");
            texcoords.resize(std::size_t{n} * 2);
            for (float& f : texcoords) {
                if (!cr.Float(&f))
                    return invalid("damaged texture coordinates");
            }
            has_texcoords = true;
        } else if (c.Type() == xguid::kMeshVertexColors) {
            std::uint32_t n = 0;
            if (!cr.Dword(&n) || n > cr.remaining() / 20)
                return invalid("damaged vertex colours");
            // The list may colour only some positions, so all start as opaque white. If an index
            // appears twice, the later colour wins.
            colors.assign(position_count, 0xFFFFFFFFu);
            for (std::uint32_t k = 0; k < n; ++k) {
                std::uint32_t index = 0;
                float rgba[4];
                if (!cr.Dword(&index) || !cr.Float(&rgba[0]) || !cr.Float(&rgba[1]) ||
                    !cr.Float(&rgba[2]) || !cr.Float(&rgba[3]))
                    return invalid("damaged vertex colours");
                if (index >= position_count)
                    return invalid("a vertex colour for vertex " + std::to_string(index));
                // The file has red, green, blue, alpha, while D3DCOLOR keeps alpha on top: (1,
                // 0.5, 0, 1) becomes 0xFFFF8000.
                colors[index] = (ByteOfUnit(rgba[3]) << 24) | (ByteOfUnit(rgba[0]) << 16) |
                                (ByteOfUnit(rgba[1]) << 8) | ByteOfUnit(rgba[2]);
            }
            has_colors = true;
        } else if (c.Type() == xguid::kMeshMaterialList) {
            std::uint32_t n = 0;
            if (!cr.Dword(&material_count) || !cr.Dword(&n) || n > cr.remaining() / 4)
                return invalid("damaged material list");
            polygon_materials.resize(n);
            for (std::uint32_t& m : polygon_materials) {
                if (!cr.Dword(&m) || m >= material_count)
                    return invalid("a face of a material the list does not have");
            }
            for (std::size_t k = 0; k < c.ChildCount(); ++k) {
                if (c.Child(k)->Type() == xguid::kMaterial)
                    material_objects.push_back(c.Child(k));
            }
            // Materials beyond those given get the default one, but a list
            // can only use as many as it has face entries: a larger count is
            // damage, not a reason to allocate billions of defaults.
            if (material_count > std::max<std::size_t>(material_objects.size(), n))
                return invalid("a material list naming more materials than it holds");
            has_material_list = true;
        } else if (c.Type() == xguid::kSkinWeights) {
            // Only noted for now, because the vertices these weights must reach do not exist until
            // the splitting below is done.
            skin_weights.push_back(&c);
        } else if (c.Type() == xguid::kXSkinMeshHeader) {
            // Counts the loader works out itself.
        } else {
            // Left for the caller to interpret. The pointers lead into data, so they are good only
            // as long as it lives.
            out->other_children.push_back(&c);
        }
    }

    // Output vertices: position i keeps number i with the normal of its
    // first use; other normals of the same position get new vertices.
    std::vector<std::uint32_t> source(position_count);
    std::vector<std::uint32_t> vertex_normal(position_count, kNone);
    for (std::uint32_t i = 0; i < position_count; ++i)
        source[i] = i;
    // Maps a position and normal to the extra vertex made for them, so each pair is split off
    // once. With 8 positions, using position 4 with normals 0, 1 and 1 keeps vertex 4, adds vertex
    // 8 and then reuses 8.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> split;
    std::vector<Triangle> triangles;
    for (std::uint32_t f = 0; f < polygon_count; ++f) {
        const std::vector<std::uint32_t>& p = polygons[f].positions;
        // Points and lines yield no triangle, but they still count in f, so the material numbers
        // of later polygons stay aligned.
        if (p.size() < 3)
            continue;
        std::vector<std::uint32_t> corners(p.size());
        for (std::size_t k = 0; k < p.size(); ++k) {
            std::uint32_t v = p[k];
            if (has_normals) {
                const std::uint32_t n = normal_polygons[f].positions[k];
                if (vertex_normal[v] == kNone) {
                    vertex_normal[v] = n;
                } else if (vertex_normal[v] != n) {
                    // The number offered is the next free one. It takes effect only if the pair is
                    // new, and the two pushes below then make that vertex real.
                    const auto [it, added] = split.emplace(
                        std::make_pair(v, n), static_cast<std::uint32_t>(source.size()));
                    if (added) {
                        source.push_back(v);
                        vertex_normal.push_back(n);
                    }
                    v = it->second;
                }
            }
            corners[k] = v;
        }
        // Cuts the polygon into a fan around its first corner: corners 0, 1, 2, 3 give (0,1,2) and
        // (0,2,3).
        for (std::size_t k = 1; k + 1 < corners.size(); ++k)
            triangles.push_back({{corners[0], corners[k], corners[k + 1]}, f});
    }
    if (triangles.empty())
        return invalid("no faces");
    const auto vertex_count = static_cast<std::uint32_t>(source.size());

    // Materials and each triangle's subset.
    if (has_material_list) {
        out->materials.resize(material_count, DefaultMaterial());
        out->texture_names.resize(material_count);
        out->has_texture.resize(material_count, false);
        for (std::uint32_t m = 0; m < material_count && m < material_objects.size(); ++m) {
            bool has_texture = false;
            if (!ReadMaterial(*material_objects[m], &out->materials[m], &out->texture_names[m],
                              &has_texture))
                return invalid("damaged material " + std::to_string(m));
            out->has_texture[m] = has_texture;
        }
    } else {
        out->materials.assign(1, DefaultMaterial());
        out->texture_names.resize(1);
        out->has_texture.assign(1, false);
    }
    for (std::size_t m = 0; m < out->materials.size(); ++m) {
        // Set only once texture_names has its final size, since resizing it could move the
        // strings. It must not grow afterwards while these pointers are in use.
        out->materials[m].pTextureFilename =
            out->has_texture[m] ? out->texture_names[m].data() : nullptr;
    }
    std::vector<std::uint32_t> attribute(triangles.size(), 0);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const std::uint32_t f = triangles[t].face;
        // If the list is shorter than the faces, its last entry covers the rest: entries 2, 0 over
        // four polygons give 2, 0, 0, 0.
        if (!polygon_materials.empty())
            attribute[t] =
                polygon_materials[std::min<std::size_t>(f, polygon_materials.size() - 1)];
    }
    std::vector<std::uint32_t> order(triangles.size());
    for (std::size_t t = 0; t < order.size(); ++t)
        order[t] = static_cast<std::uint32_t>(t);
    // Brings the triangles of one material together so that each material is one range, keeping
    // file order within it. Attributes 1, 0, 1 give the order 1, 0, 2; order[k] is the triangle
    // that becomes face k.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return attribute[a] < attribute[b]; });

    // The mesh.
    std::uint32_t fvf = D3DFVF_XYZ;
    if (has_normals)
        fvf |= D3DFVF_NORMAL;
    if (has_colors)
        fvf |= D3DFVF_DIFFUSE;
    if (has_texcoords)
        fvf |= D3DFVF_TEX1;
    const std::uint32_t mesh_options = options | (vertex_count > 0xFFFF ? D3DXMESH_32BIT : 0);
    const auto face_count = static_cast<std::uint32_t>(triangles.size());
    HRESULT hr =
        D3DXMesh::CreateFVF(face_count, vertex_count, mesh_options, fvf, device, &out->mesh);
    if (FAILED(hr)) {
        *why = "mesh " + std::string(data.Name() ? data.Name() : "(unnamed)") +
               ": the device refused its buffers";
        return hr;
    }
    const gfx::FvfLayout layout = gfx::DecodeFvf(fvf);
    void* vertices = nullptr;
    hr = out->mesh->LockVertexBuffer(0, &vertices);
    if (FAILED(hr))
        return hr;
    auto* vb = static_cast<std::uint8_t*>(vertices);
    for (std::uint32_t v = 0; v < vertex_count; ++v) {
        std::uint8_t* at = vb + std::size_t{v} * layout.size;
        const std::uint32_t p = source[v];
        std::memcpy(at, &positions[p], 12);
        if (has_normals) {
            // A position that no triangle uses never got a normal, so it takes a default vector
            // instead of indexing with kNone.
            const D3DXVECTOR3 n =
                vertex_normal[v] == kNone ? D3DXVECTOR3() : normals[vertex_normal[v]];
            std::memcpy(at + layout.normal, &n, 12);
        }
        // Colours and texture coordinates belong to the position, so vertices split from one
        // position share them.
        if (has_colors)
            std::memcpy(at + layout.diffuse, &colors[p], 4);
        if (has_texcoords)
            std::memcpy(at + layout.tex[0], &texcoords[std::size_t{p} * 2], 8);
    }
    out->mesh->UnlockVertexBuffer();

    void* indices = nullptr;
    hr = out->mesh->LockIndexBuffer(0, &indices);
    if (FAILED(hr))
        return hr;
    const bool wide = (mesh_options & D3DXMESH_32BIT) != 0;
    for (std::uint32_t k = 0; k < face_count; ++k) {
        const Triangle& t = triangles[order[k]];
        for (std::uint32_t c = 0; c < 3; ++c) {
            const std::size_t i = std::size_t{k} * 3 + c;
            if (wide) {
                std::memcpy(static_cast<std::uint8_t*>(indices) + 4 * i, &t.corner[c], 4);
            } else {
                // Nothing is lost here: without the 32-bit flag there are at most 65535 vertices.
                const auto narrow = static_cast<std::uint16_t>(t.corner[c]);
                std::memcpy(static_cast<std::uint8_t*>(indices) + 2 * i, &narrow, 2);
            }
        }
    }
    out->mesh->UnlockIndexBuffer();

    std::uint32_t* attributes = nullptr;
    out->mesh->LockAttributeBuffer(0, &attributes);
    std::vector<D3DXATTRIBUTERANGE> table;
    std::uint32_t low = kNone;
    std::uint32_t high = 0;
    for (std::uint32_t k = 0; k < face_count; ++k) {
        const std::uint32_t id = attribute[order[k]];
        attributes[k] = id;
        // Faces are already sorted by material, so a change of id starts a new range and no id
        // comes back later.
        if (table.empty() || table.back().AttribId != id) {
            table.push_back({id, k, 0, 0, 0});
            low = kNone;
            high = 0;
        }
        D3DXATTRIBUTERANGE& range = table.back();
        ++range.FaceCount;
        for (std::uint32_t corner : triangles[order[k]].corner) {
            low = std::min(low, corner);
            high = std::max(high, corner);
        }
        range.VertexStart = low;
        // The span runs from the lowest to the highest vertex used, including any between that
        // this range does not touch: corners 3, 4 and 9 give start 3 and count 7.
        range.VertexCount = high - low + 1;
    }
    out->mesh->UnlockAttributeBuffer();
    hr = out->mesh->SetAttributeTable(table.data(), static_cast<std::uint32_t>(table.size()));
    if (FAILED(hr))
        return hr;
    out->adjacency.resize(std::size_t{face_count} * 3);
    // Done after the index buffer is unlocked, as this call locks it again. The faces are in their
    // sorted order by now, so the result matches the finished mesh.
    hr = out->mesh->GenerateAdjacency(0.0f, out->adjacency.data());
    if (FAILED(hr))
        return hr;

    // Skin weights: the file's vertex numbers are positions; every vertex
    // made from a position moves with it.
    if (!skin_weights.empty()) {
        // The inverse of source: for each position, all vertices made from it.
        std::vector<std::vector<std::uint32_t>> made_from(position_count);
        for (std::uint32_t v = 0; v < vertex_count; ++v)
            made_from[source[v]].push_back(v);
        hr = D3DXSkinInfo::CreateFVF(
            vertex_count, fvf, static_cast<std::uint32_t>(skin_weights.size()), &out->skin_info);
        if (FAILED(hr))
            return hr;
        for (std::uint32_t b = 0; b < skin_weights.size(); ++b) {
            XDataReader sr(skin_weights[b]->Bytes());
            std::string bone;
            std::uint32_t n = 0;
            // Each influence takes 8 bytes, but all vertex numbers come first, then all weights,
            // then the bone's offset matrix. The reads below must keep that order.
            if (!sr.String(&bone) || !sr.Dword(&n) || n > sr.remaining() / 8)
                return invalid("damaged skin weights");
            std::vector<std::uint32_t> bone_vertices(n);
            std::vector<float> weights(n);
            for (std::uint32_t& v : bone_vertices) {
                if (!sr.Dword(&v) || v >= position_count)
                    return invalid("skin weights of bone " + bone + " for a vertex it lacks");
            }
            for (float& w : weights) {
                if (!sr.Float(&w))
                    return invalid("damaged skin weights");
            }
            D3DXMATRIX offset;
            for (int k = 0; k < 16; ++k) {
                // The sixteen floats are stored row by row, so k = 13 lands in m[3][1].
                if (!sr.Float(&offset.m[k / 4][k % 4]))
                    return invalid("the offset matrix of bone " + bone + " is cut short");
            }
            std::vector<std::uint32_t> expanded_vertices;
            std::vector<float> expanded_weights;
            for (std::uint32_t k = 0; k < n; ++k) {
                // Every copy of a position gets the full weight, or the surface would tear along
                // split edges. If position 4 became vertices 4 and 8, a weight of 0.5 is written
                // for both.
                for (std::uint32_t v : made_from[bone_vertices[k]]) {
                    expanded_vertices.push_back(v);
                    expanded_weights.push_back(weights[k]);
                }
            }
            out->skin_info->SetBoneName(b, bone.c_str());
            out->skin_info->SetBoneOffsetMatrix(b, &offset);
            // The counts passed are those after expansion, which can exceed the n read from the
            // file.
            hr = out->skin_info->SetBoneInfluence(
                b, static_cast<std::uint32_t>(expanded_vertices.size()), expanded_vertices.data(),
                expanded_weights.data());
            if (FAILED(hr))
                return hr;
        }
    }
    return D3D_OK;
}
