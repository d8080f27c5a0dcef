#pragma once

// A walk over the mesh containers of a frame tree, without recursion, so a
// deep or long chain of frames from a file cannot exhaust the stack.

#include <vector>

#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3dx_frame.h"

// Calls `visit(frame, mesh)` for every mesh container of the frame, then of
// the next sibling's tree, then of the first child's; stops when it returns
// false. False when a visit stopped the walk.
template <class Visit>
bool ForEachMesh(D3DXFRAME* start, Visit visit) {
    std::vector<D3DXFRAME*> stack;
    if (start)
        stack.push_back(start);
    while (!stack.empty()) {
        auto* frame = static_cast<D3DFrame*>(stack.back());
        stack.pop_back();
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            if (!visit(frame, static_cast<D3DMesh*>(c)))
                return false;
        }
        if (frame->pFrameFirstChild)
            stack.push_back(frame->pFrameFirstChild);
        if (frame->pFrameSibling)
            stack.push_back(frame->pFrameSibling);
    }
    return true;
}
