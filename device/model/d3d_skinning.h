#pragma once

// Software skinning of the skinned mesh containers of models: the bone
// matrices from the bone frames' combined matrices, then the skin
// information writes the deformed vertices of the source mesh into the
// container's output mesh.
//
// While the instance layer advances its models (a batch, opened and closed
// with D3D_BeginSkinBatch / D3D_EndSkinBatch), each container to skin
// becomes a job for a pool of two to eight worker threads; outside a batch a
// container is skinned at once on the calling thread. Every reader of
// skinned meshes waits for the pool first (D3D_FlushSkinJobs when
// D3D_SkinJobsPending), and the end of the outermost batch always waits, so
// no draw sees a half-skinned mesh.
//
// The pool is made by the first job queued inside a batch and stopped by
// D3D_ShutdownModels; a job queued after a stop makes a new pool.
//
// Threads: the user-interface thread queues, flushes and stops; the workers
// only skin, each on a container no other worker holds. Lock order: the
// model lock may be taken while the skinning lock is held (a worker that
// drops an object's last reference destroys it under the skinning lock),
// never the other way round.

#include <cstdint>
#include <vector>

#include "base/lock.h"
#include "base/math/d3dx_math.h"
#include "platform/win32_types.h"

class D3DMesh;

// The skinning lock: guards the job queue and the worker arrays.
CCriticalSection& D3D_SkinningLock();

// True while queued jobs may be pending (the pool has not been waited for
// since the last job was queued).
bool D3D_SkinJobsPending();

// Starts every worker and waits until all are idle: then no job is queued or
// running. Clears the pending flag. Returns the result of the wait (0 at
// once when there are no workers).
int D3D_FlushSkinJobs();

// Waits, without a time-out, until every worker is idle: 0 when they are
// (and when there are no workers), -1 when the wait failed.
int D3D_WaitSkinWorkersIdle();

// Stops and joins the workers and frees their events (the first step of the
// model teardown); clears the pending flag. Nothing to do without workers.
void D3D_StopSkinWorkers();

// The model batch: jobs are queued to the workers only while the depth is 1
// or more. Leaving the outermost batch waits for the pool when jobs are
// pending.
void D3D_BeginSkinBatch();
void D3D_EndSkinBatch();
std::int32_t D3D_SkinBatchDepth();

// The number of workers for a machine of `physical_cores` cores: one core
// is left to the user-interface thread, at least 2 and at most 8.
std::uint32_t D3D_SkinWorkerCount(std::uint32_t physical_cores);
// The number of workers running now (0 without a pool).
std::uint32_t D3D_SkinWorkersRunning();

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
