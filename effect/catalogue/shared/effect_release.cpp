/*
 * Gives the destructors of effects small routines for letting go of what they hold. The
 * single-piece routines each deal with one kind of resource, and the camera routines chain them:
 * camera share first, then the fade back, then the mesh or holder. No state is kept here; the
 * runtime or the piece is passed in.
 */
#include "effect/catalogue/shared/effect_release.h"

#include "effect/runtime/effect_fade.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

void ReleaseHolder(CResourceHolder& holder) {
    holder.ReleaseAll();
    // Swapping with an empty temporary frees the storage, which clear() need not do. It drops bare
    // pointers only, so ReleaseAll has to give up the references first.
    std::vector<D3DTexture*>().swap(holder.textures);
    std::vector<D3DObject*>().swap(holder.meshes);
}

void ReleaseMeshReference(D3DObject*& mesh) {
    ReleaseEffectMesh(mesh);
}

void ReleaseDeviceObject(D3DObject*& object) {
    // D3DObject is 16-byte aligned: its last reference frees it as such.
    ReleaseEffectMesh(object);
}

void ReleaseTextureName(std::u16string& name) {
    std::u16string().swap(name);
}

void StartFieldFadeBack(runtime_t& runtime) {
    SpawnFieldFade(runtime, 1.0, 1.0f, 0.0);
}

void ReleaseCameraShare(runtime_t& runtime) {
    GetEffectCamera(runtime).RemoveUser();
}

void ReleaseCameraEffect(runtime_t& runtime, D3DObject*& mesh) {
    ReleaseCameraShare(runtime);
    StartFieldFadeBack(runtime);
    ReleaseMeshReference(mesh);
}

void ReleaseCameraEffect(runtime_t& runtime, CResourceHolder& holder) {
    ReleaseCameraShare(runtime);
    StartFieldFadeBack(runtime);
    ReleaseHolder(holder);
}

}  // namespace tavrin::effect
