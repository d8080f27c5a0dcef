// Field models shown by effects, and their alpha.

#include "effect/runtime/effect_field_model.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "base/files/file_kinds.h"
#include "base/log.h"
#include "device/gfx/d3d_vertex_declaration.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3dx_mesh.h"
#include "device/model/frame_walk.h"
#include "device/model/model_instance.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The mesh flags of field models loaded for effects (system memory).
constexpr std::uint32_t kFieldModelMeshFlags = 0x110;

// Holds one loaded field model for an effect and writes transparency into its meshes, either as a
// single alpha or as a gradient between two faces of its bounding box. Load must succeed first,
// because it supplies both the model and the box that the gradient is measured against. The alpha
// setters store the wanted pair and a curve, then apply walks the meshes; an empty curve selects
// the single alpha. Gradients are computed from colours saved in the mesh, so repeated changes do
// not build up.
std::uint32_t alpha_byte(float level) {
    const float scaled = level * 255.0f;
    // Written as a negated comparison so that NaN also yields 0. Both bounds are handled before
    // the cast, since converting an out-of-range float to an integer is undefined.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

}  // namespace

EffectFieldModel::~EffectFieldModel() {
    drop();
}

// Clearing the pointer makes a second call harmless, which matters because both Load and the
// destructor come through here.
void EffectFieldModel::drop() {
    if (model != nullptr) {
        model->Release();
        model = nullptr;
    }
}

bool EffectFieldModel::Load(const char16_t* name, std::int32_t kind, bool unshared) {
    // The old model goes before anything can fail, so a failed load leaves the holder empty rather
    // than showing the previous model.
    drop();
    if (name == nullptr || runtime_->file_kinds == nullptr)
        return false;
    const std::u16string path = CreateFileName(*runtime_->file_kinds, kind, name);
    auto* const made = new CModel();
    // A load that succeeds without producing an object counts as a failure too, because everything
    // below and in apply needs the frame root.
    if (FAILED(made->Load(path.c_str(), nullptr, nullptr, unshared, kFieldModelMeshFlags)) ||
        made->object == nullptr) {
        made->Release();
        return false;
    }
    model = made;
    // The box starts inside out, so the first point measured replaces both corners.
    D3DXVECTOR3 low(FLT_MAX, FLT_MAX, FLT_MAX);
    D3DXVECTOR3 high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    ComputeBoundingBoxMesh(model->object->root, &low, &high);
    box_min[0] = low.x, box_min[1] = low.y, box_min[2] = low.z;
    box_max[0] = high.x, box_max[1] = high.y, box_max[2] = high.z;
    return true;
}

void EffectFieldModel::SetAlpha(float level) {
    if (alpha_from == level && alpha_to == level)
        return;
    alpha_from = level;
    alpha_to = level;
    // An empty curve is what tells apply to use one alpha and skip the per-vertex work.
    curve = curve_t{};
    apply();
}

void EffectFieldModel::SetAlphaGradient(float from, float to) {
    if (alpha_from == from && alpha_to == to)
        return;
    alpha_from = from;
    alpha_to = to;
    curve = curve_t(CurveLinear);
    axis = 1;
    apply();
}

void EffectFieldModel::apply() {
    if (model == nullptr || model->object == nullptr)
        return;
    // Keeps the index within the three-element box and position arrays.
    const auto a = static_cast<std::size_t>(std::clamp(axis, 0, 2));
    const float extent = box_max[a] - box_min[a];
    ForEachMesh(model->object->root, [&](D3DFrame*, D3DMesh* mesh) {
        if (!curve) {
            mesh->SetAlpha(static_cast<std::int32_t>(alpha_byte(alpha_from)));
            return true;
        }
        // source_mesh is preferred when there is one; RebuildModelTangents chooses its mesh the
        // same way.
        D3DXMesh* target = mesh->source_mesh != nullptr ? mesh->source_mesh : mesh->MeshData.pMesh;
        if (target == nullptr)
            return true;
        if (D3D_GetVertexElementOffset(target, D3DDECLUSAGE_COLOR, 0) < 0) {
            // Adds the colour element (white); the alpha is still whole.
            mesh->SetAlpha(255);
            // Adding the colour element can replace the mesh, so the pointer taken earlier may be
            // stale and is fetched again, as are the offsets below.
            target = mesh->source_mesh != nullptr ? mesh->source_mesh : mesh->MeshData.pMesh;
        }
        const int colour = D3D_GetVertexElementOffset(target, D3DDECLUSAGE_COLOR, 0);
        const int position = D3D_GetVertexElementOffset(target, D3DDECLUSAGE_POSITION, 0);
        if (colour < 0 || position < 0)
            return true;  // could not be cloned: the old colours stay
        void* data = nullptr;
        if (FAILED(target->LockVertexBuffer(0, &data)) || data == nullptr)
            return true;
        auto* const bytes = static_cast<std::uint8_t*>(data);
        const std::uint32_t count = target->GetNumVertices();
        const std::uint32_t stride = target->GetNumBytesPerVertex();
        // The original colours are copied once, before the first gradient overwrites them, and
        // again if the vertex count changes. Without the copy a second gradient would multiply the
        // already faded alphas.
        if (mesh->base_colors.size() != count) {
            mesh->base_colors.resize(count);
            for (std::uint32_t v = 0; v < count; ++v)
                std::memcpy(&mesh->base_colors[v], bytes + std::size_t{v} * stride + colour, 4);
        }
        for (std::uint32_t v = 0; v < count; ++v) {
            float at[3];
            // Elements sit at byte offsets within the vertex, so they are copied out rather than
            // read through a cast pointer.
            std::memcpy(at, bytes + std::size_t{v} * stride + position, sizeof at);
            // Mended: a box of no extent on the axis divided by zero; t is 0.
            const float t = extent != 0.0f ? (at[a] - box_min[a]) / extent : 0.0f;
            // For a box from y = 2 to y = 6, a vertex at y = 3 has t = 0.25; fading linearly from
            // 0 to 1 gives factor 0.25, and a saved alpha of 200 becomes 50.
            const float factor =
                std::clamp(curve(t) * (alpha_to - alpha_from) + alpha_from, 0.0f, 1.0f);
            const D3DCOLOR base = mesh->base_colors[v];
            const float scaled = static_cast<float>(base >> 24) * factor;
            const auto alpha = std::min(static_cast<std::uint32_t>(scaled), 255u);
            const D3DCOLOR out = alpha << 24 | (base & 0x00FFFFFFu);
            std::memcpy(bytes + std::size_t{v} * stride + colour, &out, 4);
        }
        target->UnlockVertexBuffer();
        // No one alpha holds now: the next whole alpha is written again.
        mesh->alpha = -1;
        return true;
    });
}

void SetEffectModelAnimation(CModel* model, float blend, std::int32_t animation) {
    if (model == nullptr || model->object == nullptr)
        return;
    // SetAnimation takes the animation first and the blend second, the reverse of this function's
    // parameters.
    model->object->SetAnimation(animation, blend);
}

void RebuildModelTangents(CModel* model) {
    if (model == nullptr || model->object == nullptr)
        return;
    ForEachMesh(model->object->root, [](D3DFrame*, D3DMesh* mesh) {
        D3DXMesh* const target =
            mesh->source_mesh != nullptr ? mesh->source_mesh : mesh->MeshData.pMesh;
        if (target == nullptr)
            return true;
        // The rebuild needs all three elements, so a mesh lacking any one of them is passed over.
        if (D3D_GetVertexElementOffset(target, D3DDECLUSAGE_NORMAL, 0) < 0 ||
            D3D_GetVertexElementOffset(target, D3DDECLUSAGE_TANGENT, 0) < 0 ||
            D3D_GetVertexElementOffset(target, D3DDECLUSAGE_BINORMAL, 0) < 0)
            return true;
        RebuildMeshTangentFrame(target);
        return true;
    });
}

bool LoadEffectFieldMap(EffectFieldModel& holder, const char16_t* name, std::int32_t kind,
                        bool unshared) {
    return holder.Load(name, kind, unshared);
}

void SetEffectFieldMapAlpha(EffectFieldModel& holder, float level) {
    holder.SetAlpha(level);
}

void SetEffectFieldMapAlphaGradient(EffectFieldModel& holder, float top, float bottom) {
    holder.SetAlphaGradient(bottom, top);
}

}  // namespace tavrin::effect
