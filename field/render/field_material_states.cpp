// The pieces of a field material's draw: the subset with its depth,
// culling and blending states, the light-facing normals, the scrolling
// texture transforms and the animation frame.

#include <cmath>
#include <cstring>
#include <vector>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/d3d_vertex_declaration.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3dx_mesh.h"
#include "device/model/model_instance.h"
#include "field/map/material_extend.h"
#include "field/render/field_material_draw.h"

namespace tavrin::field {

namespace {

// Render states a draw changes, put back in reverse order when it ends.
class saved_states_t {
public:
    // The guard holds only a reference to the device, so the device must outlive it.
    explicit saved_states_t(gfx::Device& device) : device_(device) {}
    ~saved_states_t() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            device_.SetRenderState(it->first, it->second);
    }
    saved_states_t(const saved_states_t&) = delete;
    saved_states_t& operator=(const saved_states_t&) = delete;

    // Only the first value met for a state is remembered. A draw that sets the source blend twice
    // therefore still gets back the value in force before the draw, not the one in between.
    void set(D3DRENDERSTATETYPE state, std::uint32_t value) {
        bool known = false;
        for (const auto& [saved, old] : saved_)
            known = known || saved == state;
        std::uint32_t old = 0;
        if (!known && SUCCEEDED(device_.GetRenderState(state, &old)))
            saved_.emplace_back(state, old);
        device_.SetRenderState(state, value);
    }

private:
    gfx::Device& device_;
    std::vector<std::pair<D3DRENDERSTATETYPE, std::uint32_t>> saved_;
};

// The value minus its integer part toward zero.
double SignedFraction(double value) {
    // The sign is kept: 2.75 gives 0.75 and -2.75 gives -0.75, so a texture scrolling backwards
    // stays a backward offset.
    return value - std::trunc(value);
}

// The meshes whose vertices a material's draw changes: the source of a
// skinned container and its drawn mesh, or the drawn mesh alone.
std::vector<D3DXMesh*> VertexMeshes(D3DMesh& mesh) {
    // The pointers are borrowed from the container and null ones are left out, so the list may be
    // empty.
    std::vector<D3DXMesh*> meshes;
    if (mesh.source_mesh)
        meshes.push_back(mesh.source_mesh);
    if (mesh.MeshData.pMesh)
        meshes.push_back(mesh.MeshData.pMesh);
    return meshes;
}

}  // namespace

HRESULT DrawSubsetWithStates(gfx::Device& device, D3DMesh* mesh, const D3DSubsetRecord& record,
                             bool back_faces_first, bool mirrored) {
    D3DXMesh* drawn = mesh ? mesh->MeshData.pMesh : nullptr;
    // Leaves before any state is touched, so there is nothing to put back.
    if (!drawn)
        return E_FAIL;
    // A record with no data, or with data of another type, draws with the default settings.
    const auto* extend = dynamic_cast<const SFieldMaterialExtend*>(record.data.get());
    const SCommonMaterialExtend defaults;
    const SCommonMaterialExtend& settings = extend ? *extend : defaults;
    // b is 0 or 1, and adding 2 gives D3DCULL_CW (2) or D3DCULL_CCW (3). With back_faces_first set
    // and no mirroring, b is 1: cull mode 3 comes first, then 2. Mirroring as well makes b 0 and
    // swaps the two.
    const std::uint32_t b = (back_faces_first != mirrored) ? 1u : 0u;
    const std::uint32_t first_cull = b + 2;
    const std::uint32_t second_cull = (b ^ 1u) + 2;

    // Declared before the first change, so its destructor puts the states back after the last draw
    // on the way out.
    saved_states_t states(device);
    HRESULT result = D3D_OK;
    const auto draw = [&] {
        const HRESULT hr = drawn->DrawSubset(record.subset);
        // A failed pass does not stop the later ones; the first error is kept for the caller.
        if (SUCCEEDED(result) && FAILED(hr))
            result = hr;
    };

    if (settings.z_enable != kMaterialModeUnset)
        states.set(D3DRS_ZENABLE, static_cast<std::uint32_t>(settings.z_enable));
    if (settings.z_write != kMaterialModeUnset) {
        states.set(D3DRS_ZWRITEENABLE, settings.z_write != 0 ? 1u : 0u);
        if (settings.z_write == 2) {
            // Blending on, so that ZERO / ONE leaves the colour as it is.
            states.set(D3DRS_ALPHABLENDENABLE, 1);
            states.set(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            states.set(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
    }

    if (settings.cull == kMaterialModeUnset) {
        // With depth write "only" the blend is already ZERO / ONE, so the closing draw is itself
        // the depth pass and no extra one is needed.
        if (record.layer == BLEND_COPYA && settings.z_write != 2) {
            std::uint32_t source = D3DBLEND_SRCALPHA;
            std::uint32_t destination = D3DBLEND_INVSRCALPHA;
            // Read before the blend is changed, because the colour pass needs the factors in force
            // at this point. The initial values serve if the read fails.
            device.GetRenderState(D3DRS_SRCBLEND, &source);
            device.GetRenderState(D3DRS_DESTBLEND, &destination);
            states.set(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            states.set(D3DRS_DESTBLEND, D3DBLEND_ONE);
            draw();
            // A direct call is enough here: `states` already holds the original value from the set
            // above.
            device.SetRenderState(D3DRS_SRCBLEND, source);
            device.SetRenderState(D3DRS_DESTBLEND, destination);
        } else if (record.layer >= BLEND_ALPHA0 && record.layer <= BLEND_ALPHA3) {
            // This pass shows one side of the surfaces; the closing draw below adds the other side
            // over it, which matters when they are blended.
            states.set(D3DRS_CULLMODE, first_cull);
            draw();
            device.SetRenderState(D3DRS_CULLMODE, second_cull);
        }
    } else if (settings.cull == 12 || settings.cull == 13) {
        // With b = 0, mode 12 culls with 2 and then 3, and mode 13 with 3 and then 2.
        states.set(D3DRS_CULLMODE, settings.cull == 12 ? first_cull : second_cull);
        draw();
        device.SetRenderState(D3DRS_CULLMODE, settings.cull == 12 ? second_cull : first_cull);
    } else {
        std::uint32_t cull = static_cast<std::uint32_t>(settings.cull);
        // Mirroring reverses the winding of the triangles, so a one-sided mode has to be exchanged
        // to keep the same side visible. D3DCULL_NONE needs no exchange.
        if (mirrored && (cull == D3DCULL_CW || cull == D3DCULL_CCW))
            cull = cull == D3DCULL_CW ? D3DCULL_CCW : D3DCULL_CW;
        states.set(D3DRS_CULLMODE, cull);
    }
    // The last pass of the two-pass branches and the only pass of the others.
    draw();
    return result;
}

void SetSubsetNormals(D3DMesh* mesh, const std::vector<std::uint32_t>& indices,
                      const D3DXVECTOR3& normal) {
    if (!mesh)
        return;
    for (D3DXMesh* target : VertexMeshes(*mesh)) {
        const int offset = D3D_GetVertexElementOffset(target, D3DDECLUSAGE_NORMAL, 0);
        void* vertices = nullptr;
        // The offset is tested first, so a mesh without normals is never locked, and each lock
        // that succeeds reaches the unlock below.
        if (offset < 0 || FAILED(target->LockVertexBuffer(0, &vertices)))
            continue;
        const std::uint32_t stride = target->GetNumBytesPerVertex();
        const float value[3] = {normal.x, normal.y, normal.z};
        for (const std::uint32_t v : indices) {
            // Mended: the index list is the record's, not the mesh's; an
            // index past the vertices would write beyond the buffer.
            if (v >= target->GetNumVertices())
                continue;
            // The address is counted in bytes: vertex 10 with a stride of 32 and a normal at
            // offset 12 is written at byte 332.
            std::memcpy(static_cast<std::uint8_t*>(vertices) + std::size_t{v} * stride + offset,
                        value, sizeof value);
        }
        target->UnlockVertexBuffer();
    }
}

D3DXMATRIX MakeScrollMatrix(const float speeds[2], bool animated, double t, std::uint32_t stage) {
    // The product and its fraction are taken in double, so a long running time loses little
    // precision before narrowing. Speed 0.3 at time 10.5 gives 3.15, hence 0.15.
    const auto du = static_cast<float>(SignedFraction(static_cast<double>(speeds[0]) * t));
    const auto dv = static_cast<float>(SignedFraction(static_cast<double>(speeds[1]) * t));
    D3DXMATRIX m;
    if (stage == 0) {
        D3DXMatrixIdentity(&m);
    } else {
        D3DXMATRIX scale;
        D3DXMATRIX turn;
        D3DXMatrixScaling(&scale, animated ? 0.98f : 0.6f, animated ? 0.98f : 0.5f, 1.0f);
        D3DXMatrixRotationZ(&turn, 0.0628319f);
        // With row vectors the scale acts first and the turn second.
        m = scale * turn;
    }
    // The offset replaces the third row after the product, so it is neither scaled nor turned.
    // That row moves two-component texture coordinates.
    m._31 = du;
    m._32 = dv;
    return m;
}

// The returned time times the adjusted speed equals the original speed times the cosine, so the
// texture swings to and fro. With period 4, time 0 gives 1, and time 2 gives 1 with the speeds
// negated.
double ScrollTime(double model_time, float period, float speeds[2]) {
    if (period == 0.0f)
        return model_time;
    constexpr double kTwoPi = 6.283185307179586;
    const double cosine = std::cos(kTwoPi * std::fmod(model_time, period) / period);
    if (cosine < 0.0) {
        // This changes the caller's array; calling again with the same array would start from the
        // negated speeds.
        speeds[0] = -speeds[0];
        speeds[1] = -speeds[1];
    }
    return std::fabs(cosine);
}

std::size_t AnimationFrame(std::size_t frames, double model_time, float cycle) {
    // Mended: a cycle time of 0 (or NaN) divided by zero and converted an
    // undefined value to an integer; such a cycle shows the first frame.
    if (frames == 0 || !(cycle > 0.0f))
        return 0;
    // Eight frames with a cycle of 2 at time 2.5 give position 10, which wraps to frame 2.
    const double position =
        std::trunc(static_cast<double>(frames) * model_time / static_cast<double>(cycle));
    if (!std::isfinite(position))
        return 0;
    // The wrap is done in double, so a position too large for an integer type is reduced before
    // the conversion.
    double frame = std::fmod(position, static_cast<double>(frames));
    // The remainder keeps the sign of the time: position -3 of 8 frames becomes frame 5.
    if (frame < 0.0)
        frame += static_cast<double>(frames);
    return static_cast<std::size_t>(frame);
}

}  // namespace tavrin::field
