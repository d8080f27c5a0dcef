#pragma once

// Software skinning of the skinned mesh containers of models: the bone
// matrices from the bone frames' combined matrices, then the skin
// information writes the deformed vertices of the source mesh into the
// container's output mesh.
//
// This file holds the skinning done on the calling thread and the waiting
// points every reader of skinned meshes goes through. The worker pool that
// skins queued containers during a model batch joins here: it sets the
// jobs-pending flag when it queues, and D3D_FlushSkinJobs and
// D3D_StopSkinWorkers wait for and stop it. Until a pool exists both return
// at once.

#include <vector>

#include "base/d3dx_math.h"
#include "base/lock.h"
#include "platform/win32_types.h"

class D3DMesh;

// The skinning lock: guards the job queue and the worker arrays.
CCriticalSection& D3D_SkinningLock();

// True while queued jobs may be pending (the pool has not been waited for
// since the last job was queued).
bool D3D_SkinJobsPending();

// Waits until no job is queued or running; clears the pending flag. Returns
// the result of the wait (0 at once when there are no workers).
int D3D_FlushSkinJobs();

// Stops the workers (the first step of the model teardown); clears the
// pending flag. Nothing to do without workers.
void D3D_StopSkinWorkers();

// Skins `mesh` with `scratch` as the bone matrix array (grown to the bone
// count plus 64 when too small): each bone's offset matrix times the
// combined matrix its bone pointer points to, then the source mesh's
// vertices through the skin information into the output mesh (locked with
// the discard flag when the output is dynamic). D3DERR_INVALIDCALL when the
// container has no skin information, no source or output mesh, fewer bone
// pointers than bones, or meshes whose vertices do not match the skin
// information's.
HRESULT D3D_SkinMesh(D3DMesh* mesh, std::vector<D3DXMATRIX>& scratch);

// Waits for pending jobs, then skins `mesh` on the calling thread under the
// immediate-skinning lock. A container without skin information is left
// alone (0).
HRESULT D3D_SkinMeshNow(D3DMesh* mesh);
