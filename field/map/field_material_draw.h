#pragma once

// The draw callbacks of field materials, which the preparation attaches to
// their subset records: the standard material draw, the clip draw (the
// subset alone, into the stencil mask), the see-through draw and its
// per-frame fade. Each answers 0 for now, so that the model layer draws the
// subset its default way.

#include "device/model/model_instance.h"

namespace tavrin::field {

int DrawFieldMaterial(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                      ModelRenderContext* context);
int DrawClipMaterial(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                     ModelRenderContext* context);
int DrawSeeThroughMaterial(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                           ModelRenderContext* context);
// The see-through fade's step by `seconds`.
void UpdateSeeThroughFade(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                          ModelRenderContext* context, double seconds);

}  // namespace tavrin::field
