// Walks over frame hierarchies: find, destroy, register the named matrices.
// Each walk keeps its own stack, so deep or long hierarchies need no deep
// recursion.

#include "device/model/d3dx_frame.h"

#include <cstring>
#include <vector>

#include "device/gfx/d3d_constants.h"
#include "device/model/d3dx_animation.h"

namespace {

bool SameName(const char* a, const char* b) {
    // strcmp must not be given null, so nulls are settled first: two nulls match, while null and
    // an empty string do not.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Every frame reachable from `root`: the frame, its children, then its
// siblings, depth first.
template <class Visit>
void ForEachFrame(D3DXFRAME* root, Visit visit) {
    std::vector<D3DXFRAME*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        D3DXFRAME* f = stack.back();
        stack.pop_back();
        if (!visit(f))
            return;
        // The sibling is pushed first so that the child is popped first: A with child B and
        // sibling C is visited as A, B, C. The links are read after the visit, so a visitor must
        // not free its frame.
        if (f->pFrameSibling)
            stack.push_back(f->pFrameSibling);
        if (f->pFrameFirstChild)
            stack.push_back(f->pFrameFirstChild);
    }
}

}  // namespace

D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name) {
    D3DXFRAME* found = nullptr;
    // The cast only lets the shared walk take a const root; this visitor writes nothing to the
    // frames.
    ForEachFrame(const_cast<D3DXFRAME*>(root), [&](D3DXFRAME* f) {
        if (SameName(f->Name, name)) {
            found = f;
            return false;
        }
        return true;
    });
    return found;
}

HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* allocator) {
    if (!allocator)
        return D3DERR_INVALIDCALL;
    // The frames are gathered before any is destroyed, because the walk needs their links.
    std::vector<D3DXFRAME*> frames;
    ForEachFrame(root, [&](D3DXFRAME* f) {
        frames.push_back(f);
        return true;
    });
    HRESULT result = D3D_OK;
    for (D3DXFRAME* f : frames) {
        D3DXMESHCONTAINER* c = f->pMeshContainer;
        while (c) {
            // The link must be read before the container holding it is destroyed.
            D3DXMESHCONTAINER* next = c->pNextMeshContainer;
            const HRESULT hr = allocator->DestroyMeshContainer(c);
            // The first failure is the one returned, but the remaining containers and frames are
            // still destroyed.
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
            c = next;
        }
        // Keeps DestroyFrame from seeing a pointer to containers already destroyed.
        f->pMeshContainer = nullptr;
    }
    for (D3DXFRAME* f : frames) {
        const HRESULT hr = allocator->DestroyFrame(f);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, D3DXAnimationController* controller) {
    if (!controller)
        return D3DERR_INVALIDCALL;
    HRESULT result = D3D_OK;
    ForEachFrame(root, [&](D3DXFRAME* f) {
        if (f->Name) {
            // Hands over the address of the matrix inside the frame. The first failure ends the
            // walk, and frames registered before it are not undone here.
            result = controller->RegisterAnimationOutput(f->Name, &f->TransformationMatrix);
            if (FAILED(result))
                return false;
        }
        return true;
    });
    return result;
}

std::uint32_t D3DXFrameNumNamedMatrices(const D3DXFRAME* root) {
    // Frames sharing a name are counted separately.
    std::uint32_t n = 0;
    ForEachFrame(const_cast<D3DXFRAME*>(root), [&](D3DXFRAME* f) {
        if (f->Name)
            ++n;
        return true;
    });
    return n;
}
