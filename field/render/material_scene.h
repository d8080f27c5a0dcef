#pragma once

// What a field material's callbacks draw with (field/render/field_material_
// draw.h): the field state of the context's map, its device owner and the
// device, and the material's extension. Local to the field renderer.

#include <optional>

#include "field/map/field_map.h"
#include "field/map/field_material.h"

class D3DApplication;
namespace gfx {
class Device;
}

namespace tavrin::field {

struct material_scene_t {
    field_state_t& state;
    D3DApplication& owner;
    gfx::Device& device;
    SFieldMaterialExtend& extend;
};

// The scene of a callback: none without a field context, a device owner
// with a device, or a record with an extension.
std::optional<material_scene_t> MaterialScene(ModelRenderContext* context, D3DSubsetRecord* record);

// The standard draw of a material whose scene is known (its steps in
// field/render/field_material_draw.h); answers 1 (drawn).
int DrawMaterial(const material_scene_t& scene, CModel* model, D3DMesh* mesh,
                 D3DSubsetRecord& record);

// The base texture of the record's material: the container's texture, or
// the animation frame shown at the model's time.
D3DTexture* BaseTexture(const SFieldMaterialExtend& extend, const CModel* model, D3DMesh& mesh,
                        std::uint32_t subset);

}  // namespace tavrin::field
