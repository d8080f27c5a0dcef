#pragma once

// What the destructors of the catalogue's effects release before the effect
// base leaves the registry (CEffect::~CEffect), one routine per kind of
// piece an effect may hold. A class calls its row's routine from its
// destructor, so the pieces go in the order below and the base teardown
// comes last:
//
//   holder      the resource holder (textures and meshes)
//   mesh        one mesh reference
//   child       one owned child object; children: a list of them
//   device      one device object (its 16-byte-aligned storage freed with it)
//   name        a texture name
//   special     owned child, a field fade back to full brightness, holder
//   camera      a camera share, the field fade, then the mesh or holder
//
// User-interface thread only.

#include <memory>
#include <string>
#include <vector>

class D3DObject;

namespace tavrin::effect {

class runtime_t;
class CResourceHolder;

// Every texture and mesh reference dropped (freed at zero), both lists
// emptied and their storage given back.
void ReleaseHolder(CResourceHolder& holder);

// One reference less on the mesh (destroyed at zero); the pointer becomes
// null. Nothing for null.
void ReleaseMeshReference(D3DObject*& mesh);

// The child deleted and the pointer cleared; a null child is skipped.
template <class T>
void ReleaseOwnedChild(std::unique_ptr<T>& child) {
    child.reset();
}

// Each entry deleted and cleared in order (null ones skipped), then the
// list emptied and its storage given back.
template <class T>
void ReleaseOwnedChildren(std::vector<std::unique_ptr<T>>& children) {
    for (std::unique_ptr<T>& child : children)
        child.reset();
    std::vector<std::unique_ptr<T>>().swap(children);
}

// One reference less on the device object (destroyed with its aligned
// storage at zero); the pointer becomes null. Nothing for null.
void ReleaseDeviceObject(D3DObject*& object);

// The name emptied and its storage given back.
void ReleaseTextureName(std::u16string& name);

// A field fade back to full brightness: 1 s to level 1.0, no delay.
void StartFieldFadeBack(runtime_t& runtime);

// The special fire's row: the child, the field fade back, the holder.
template <class T>
void ReleaseSpecialFire(runtime_t& runtime, std::unique_ptr<T>& child, CResourceHolder& holder) {
    ReleaseOwnedChild(child);
    StartFieldFadeBack(runtime);
    ReleaseHolder(holder);
}

// One user of the runtime's effect camera leaves: with users left the
// count goes down by one, and when it reaches 0 the camera's path is
// cleared (key list and second list emptied, key times emptied, path value
// 0). With no user left nothing changes.
void ReleaseCameraShare(runtime_t& runtime);

// The camera rows: the camera share, the field fade back, then the mesh
// reference or the holder.
void ReleaseCameraEffect(runtime_t& runtime, D3DObject*& mesh);
void ReleaseCameraEffect(runtime_t& runtime, CResourceHolder& holder);

}  // namespace tavrin::effect
