// The draw callbacks of field materials. The material draw itself comes
// with the field's draw passes; until then each callback leaves the subset
// to the model layer's default draw.

#include "field/map/field_material_draw.h"

namespace tavrin::field {

int DrawFieldMaterial(CModel*, D3DFrame*, D3DMesh*, D3DSubsetRecord*, ModelRenderContext*) {
    return 0;
}

int DrawClipMaterial(CModel*, D3DFrame*, D3DMesh*, D3DSubsetRecord*, ModelRenderContext*) {
    return 0;
}

int DrawSeeThroughMaterial(CModel*, D3DFrame*, D3DMesh*, D3DSubsetRecord*, ModelRenderContext*) {
    return 0;
}

void UpdateSeeThroughFade(CModel*, D3DFrame*, D3DMesh*, D3DSubsetRecord*, ModelRenderContext*,
                          double) {}

}  // namespace tavrin::field
