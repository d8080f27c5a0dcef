#pragma once

// Where the field meets the program's process-wide state.

#include "field/map/field_material.h"
#include "platform/win32_types.h"

class CModel;
class D3DMesh;
struct D3DFrame;
struct D3DSubsetRecord;
struct ModelRenderContext;

namespace tavrin::field {

struct owner_t;

// The program's field owner; made on first use with the game screen's
// aspect at that time and never destroyed.
owner_t& program_field();

// What the device owner offers the field's materials now: the shell's
// shader tests (which honour "ShaderEnable") and a depth buffer with a
// stencil.
field_device_caps_t program_device_caps();

// The model layer's preparation hook of the program: every subset of a
// newly loaded model is prepared as a field material for the device as it
// is now (program_device_caps).
HRESULT prepare_field_subset(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                             ModelRenderContext* context);

// The render context of the program field's first map (null while there
// is none): the model layer's context for an advance given none.
ModelRenderContext* first_map_context();

// Installs the field in the program: makes its owner at start-up, so that
// its environment record has the start-up screen's aspect; installs the
// field port (maps of the owner's field state, the environment's view and
// device states; the field's draw hook is the port's stage pair), the model
// layer's preparation hook and default context, and the field's shader
// effects ("NormalMap", "ShadowMap").
void install_field();

}  // namespace tavrin::field
