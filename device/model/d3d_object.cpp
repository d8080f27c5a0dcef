// D3DObject: lifetime, the registries and the model map, names, frame walks
// and the frame matrices.

#include "device/model/d3d_object.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "base/log.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object_local.h"
#include "device/model/d3d_skinning.h"
#include "device/model/d3dx_skin_info.h"
#include "device/sound/ds_sound.h"
#include "device/texture/d3d_texture.h"

namespace {

// One lock guards both lists and the map. The entries are plain pointers without references, so
// objects and meshes must take themselves out before they are freed.
struct Registries {
    CCriticalSection lock{"D3D_ModelLock"};
    std::list<D3DObject*> objects;
    std::list<D3DMesh*> meshes;
    // Objects under each key in the order they registered.
    std::unordered_map<std::u16string, std::vector<D3DObject*>, Fnv1aHash> map;
};

Registries& Models() {
    // Created on first use and never deleted, so the registries and their lock still work for
    // objects destroyed during static destruction at exit.
    static Registries* r = new Registries();
    return *r;
}

constexpr std::uint32_t kFnvBasis = 0x811C9DC5u;
constexpr std::uint32_t kFnvPrime = 16777619u;

// The 32-bit FNV-1a hash: each byte is mixed in before the multiplication, which wraps modulo
// 2^32. Empty input gives the basis itself.
std::uint32_t Fnv1a(const void* data, std::size_t size) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    std::uint32_t h = kFnvBasis;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= b[i];
        h *= kFnvPrime;
    }
    return h;
}

// Leaves the model map, under the model lock.
void Unmap(D3DObject* object) {
    // An empty key marks an object that is not in the map.
    if (object->key.empty())
        return;
    auto& map = Models().map;
    const auto it = map.find(object->key);
    if (it != map.end()) {
        std::erase(it->second, object);
        // Keys without objects are removed, which lets FindByName take the front of a list without
        // checking that it has one.
        if (it->second.empty())
            map.erase(it);
    }
    object->key.clear();
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Every frame, depth first: the frame, its sibling's subtree, its child's
// subtree (an explicit stack: sibling chains can be long).
template <class Visit>
bool WalkFrames(D3DXFRAME* frame, Visit visit) {
    std::vector<D3DXFRAME*> stack;
    if (frame)
        stack.push_back(frame);
    while (!stack.empty()) {
        D3DXFRAME* f = stack.back();
        stack.pop_back();
        if (!visit(f))
            return false;
        // The child goes on first so that the sibling comes off first. Both links are read after
        // the visit, so a visitor must not free the frame it is given.
        if (f->pFrameFirstChild)
            stack.push_back(f->pFrameFirstChild);
        if (f->pFrameSibling)
            stack.push_back(f->pFrameSibling);
    }
    return true;
}

}  // namespace

std::size_t Fnv1aHash::operator()(const std::string& key) const {
    return Fnv1a(key.data(), key.size());
}

std::size_t Fnv1aHash::operator()(const std::u16string& key) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(key.size() * 2);
    // Each unit is split low byte first, so the hash does not depend on the byte order of the
    // machine: u"A" is hashed as 0x41, 0x00.
    for (char16_t c : key) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return Fnv1a(bytes.data(), bytes.size());
}

CCriticalSection& D3D_ModelLock() {
    return Models().lock;
}

// The list is copied under the lock, but the pointers carry no references; a caller that needs the
// objects to stay alive has to hold the model lock or references of its own.
std::vector<D3DObject*> D3D_LiveObjects() {
    CCriticalSectionScope lock(Models().lock);
    return {Models().objects.begin(), Models().objects.end()};
}

std::vector<D3DMesh*> D3D_LiveMeshes() {
    CCriticalSectionScope lock(Models().lock);
    return {Models().meshes.begin(), Models().meshes.end()};
}

void D3D_ListMesh(D3DMesh* mesh) {
    CCriticalSectionScope lock(Models().lock);
    Models().meshes.push_back(mesh);
    mesh->listed = true;
}

void D3D_UnlistMesh(D3DMesh* mesh) {
    CCriticalSectionScope lock(Models().lock);
    // Makes a second call harmless, as when a mesh already torn down is destroyed later.
    if (!mesh->listed)
        return;
    Models().meshes.remove(mesh);
    mesh->listed = false;
}

// The table owns one reference to each sound in its events and gives it back here.
D3DObjectEventTable::~D3DObjectEventTable() {
    for (D3DObjectEvent& e : events) {
        if (e.key.sound) {
            e.key.sound->Release();
            e.key.sound = nullptr;
        }
    }
}

// Passes the animation controller's callback keys on to the object.
HRESULT D3DObjectHandler::HandleCallback(std::uint32_t track, void* data) {
    object_->OnAnimationKey(track, data);
    return D3D_OK;
}

D3DObject::D3DObject() {
    // Identity matrices make the object usable before any placement is set; it becomes visible in
    // the list only after that.
    D3DXMatrixIdentity(&base);
    D3DXMatrixIdentity(&world);
    CCriticalSectionScope lock(Models().lock);
    Models().objects.push_back(this);
    listed = true;
}

D3DObject::~D3DObject() {
    ReleaseResources();
}

std::int32_t D3DObject::Release() {
    const std::int32_t left = --reference_count;
    if (left == 0)
        delete this;
    return left;
}

// Objects can share one hierarchy, counted in its root frame. With a count of 2, the first object
// only forgets its pointer and the second, reaching 0, frees the frames and containers.
void D3DObject::DestroyHierarchy() {
    if (!root)
        return;
    if (--root->share_count <= 0) {
        AllocateHierarchy allocator(this);
        D3DXFrameDestroy(root, &allocator);
    }
    root = nullptr;
}

// Frees what the object holds but not the object itself, and can run again: the destructor calls
// it after an explicit teardown too. Everything happens under the model lock, so lookups see the
// object either registered or gone.
void D3DObject::ReleaseResources() {
    CCriticalSectionScope lock(Models().lock);
    if (release_callback) {
        // Cleared before the call, so a callback that leads back here is not run twice. It runs
        // first, while the hierarchy and the controller are still there.
        const ReleaseCallback callback = release_callback;
        release_callback = nullptr;
        callback(this, release_user);
    }
    DestroyHierarchy();
    if (controller) {
        controller->Release();
        controller = nullptr;
    }
    animation_index.clear();
    event_tables.clear();
    retired_tables_.clear();
    handler.reset();
    extent.reset();
    if (listed) {
        Models().objects.remove(this);
        listed = false;
    }
    Unmap(this);
}

D3DObject* D3DObject::FindByName(const char16_t* find_name) {
    const std::u16string key = D3D_MakeTextureKey(find_name);
    CCriticalSectionScope lock(Models().lock);
    const auto it = Models().map.find(key);
    // Among objects with the same key the one registered first wins. The pointer is returned
    // without an added reference.
    return it == Models().map.end() ? nullptr : it->second.front();
}

// Moves the object from its old key to the new one; setting the same name again puts it behind the
// others under that key.
HRESULT D3DObject::SetName(const char16_t* new_name) {
    if (!new_name)
        return E_OUTOFMEMORY;
    name = std::u16string(new_name);
    CCriticalSectionScope lock(Models().lock);
    Unmap(this);
    std::u16string new_key = D3D_MakeTextureKey(new_name);
    // An object already torn down keeps the name but stays out of the map, since nothing would
    // take it out again before it is freed.
    if (!new_key.empty() && listed) {
        key = std::move(new_key);
        Models().map[key].push_back(this);
    }
    return D3D_OK;
}

// Returns 1 when the whole walk was completed and 0 when a visitor stopped it by returning 0. The
// siblings of the starting frame are walked too. The cast relies on the containers in the
// hierarchy being D3DMesh.
int D3DObject::VisitMeshContainers(D3DXFRAME* frame, MeshVisitor visitor, void* argument) {
    return WalkFrames(frame,
                      [&](D3DXFRAME* f) {
                          for (D3DXMESHCONTAINER* c = f->pMeshContainer; c;
                               c = c->pNextMeshContainer) {
                              if (visitor(static_cast<D3DMesh*>(c), argument) == 0)
                                  return false;
                          }
                          return true;
                      })
               ? 1
               : 0;
}

// Finds the first frame whose name ends in the suffix, ignoring ASCII case: "hand" is compared
// with "Bone_Hand" from index 9 - 4 = 5. A null or empty suffix matches the first frame walked.
D3DXFRAME* D3DObject::FindFrame(D3DXFRAME* frame, const char* suffix) {
    const std::size_t n = suffix ? std::strlen(suffix) : 0;
    D3DXFRAME* found = nullptr;
    WalkFrames(frame, [&](D3DXFRAME* f) {
        const char* name = f->Name ? f->Name : "";
        const std::size_t length = std::strlen(name);
        if (length >= n) {
            bool same = true;
            for (std::size_t i = 0; i < n && same; ++i)
                same = Upper(name[length - n + i]) == Upper(suffix[i]);
            if (same) {
                found = f;
                return false;
            }
        }
        return true;
    });
    return found;
}

// Points each skin's bones at the combined matrices of their frames. UpdateFrameMatrices rewrites
// those in place, so the binding stays current between frames, but it lasts only as long as the
// hierarchy does.
HRESULT D3DObject::BindBones() {
    // Frames by name, the first in D3DXFrameFind's order (the frame, its
    // children, then its siblings) winning: one walk for all bones.
    std::unordered_map<std::string, D3DFrame*> frames;
    D3DFrame* unnamed = nullptr;
    std::vector<D3DXFRAME*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        auto* f = static_cast<D3DFrame*>(stack.back());
        stack.pop_back();
        if (f->Name)
            frames.emplace(f->Name, f);
        else if (!unnamed)
            unnamed = f;
        // The sibling goes on first here, the reverse of WalkFrames, so that children are seen
        // before siblings. Swapping the two would change which of two frames with the same name
        // wins.
        if (f->pFrameSibling)
            stack.push_back(f->pFrameSibling);
        if (f->pFrameFirstChild)
            stack.push_back(f->pFrameFirstChild);
    }
    HRESULT result = D3D_OK;
    WalkFrames(root, [&](D3DXFRAME* f) {
        auto* mesh = static_cast<D3DMesh*>(f->pMeshContainer);
        if (!mesh || !mesh->pSkinInfo)
            return true;
        const std::uint32_t bones = mesh->pSkinInfo->GetNumBones();
        // Sized before the lookup, so after a failure the bones not reached are null. Later
        // containers are then not visited and keep what they had.
        mesh->bone_matrices.assign(bones, nullptr);
        for (std::uint32_t i = 0; i < bones; ++i) {
            const char* bone_name = mesh->pSkinInfo->GetBoneName(i);
            // A bone without a name takes the first frame without one; a named bone must match
            // exactly, including case.
            D3DFrame* bone = unnamed;
            if (bone_name) {
                const auto it = frames.find(bone_name);
                bone = it == frames.end() ? nullptr : it->second;
            }
            if (!bone) {
                // A skin that names a frame the hierarchy lacks cannot be
                // drawn; the line says which.
                LogPrintf("%s: bone frame \"%s\" not found", "D3DObject::BindBones",
                          bone_name ? bone_name : "");
                result = E_FAIL;
                return false;
            }
            mesh->bone_matrices[i] = &bone->combined;
        }
        return true;
    });
    return result;
}

// Each combined matrix is the frame's own matrix times its parent's, so a child moved by 2 under a
// parent at 10 ends up at 12. A frame is finished before its child is pushed, and the child reads
// it through a pointer into the frame. The root and its siblings start from the world matrix.
void D3DObject::UpdateFrameMatrices() {
    // (frame, parent's combined matrix)
    std::vector<std::pair<D3DFrame*, const D3DXMATRIX*>> stack;
    if (root)
        stack.emplace_back(root, &world);
    while (!stack.empty()) {
        const auto [f, parent] = stack.back();
        stack.pop_back();
        D3DXMatrixMultiply(&f->combined, &f->TransformationMatrix, parent);
        if (f->pFrameSibling)
            stack.emplace_back(static_cast<D3DFrame*>(f->pFrameSibling), parent);
        if (f->pFrameFirstChild)
            stack.emplace_back(static_cast<D3DFrame*>(f->pFrameFirstChild), &f->combined);
    }
}

// The three stages run in this order because the first two request the third: both new animation
// poses and a new world matrix require the frame matrices to be computed again. With no flag set
// and no step, nothing is done.
void D3DObject::Update(double step) {
    // The flag forces one advance even for a step of 0. Without a controller it stays set and
    // waits for one.
    if (controller && (step > 0.0 || (flags & kAdvanceAlways))) {
        AdvanceAnimation(step);
        flags &= ~kAdvanceAlways;
        flags |= kRecomputeFrames;
    }
    if (flags & kRebuildWorld) {
        D3DXMATRIX s, ry, rx, rz, t;
        D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
        D3DXMatrixRotationY(&ry, rotation.y);
        D3DXMatrixRotationX(&rx, rotation.x);
        D3DXMatrixRotationZ(&rz, rotation.z);
        D3DXMatrixTranslation(&t, position.x, position.y, position.z);
        // Row vectors are transformed left to right: base, scale, rotation about Y, X and Z, then
        // translation. With an identity base, no rotation, scale 2 and position x = 10, a point at
        // x = 1 lands at 2 + 10 = 12; translating earlier would scale the position as well.
        world = base * s * ry * rx * rz * t;
        flags &= ~kRebuildWorld;
        flags |= kRecomputeFrames;
    }
    if (flags & kRecomputeFrames) {
        UpdateFrameMatrices();
        flags &= ~kRecomputeFrames;
    }
}

// The workers are stopped first so that none is running while the meshes are freed.
void D3D_ShutdownModels() {
    D3D_StopSkinWorkers();
    D3D_ReleaseAllModels();
}

// Tears down every registered object and then the meshes still listed, leaving the shells to their
// holders. The lock is held throughout and is entered again by the calls inside.
void D3D_ReleaseAllModels() {
    Registries& r = Models();
    CCriticalSectionScope lock(r.lock);
    // With the keys emptied first, Unmap returns at once for each object below and does not touch
    // the cleared map.
    for (auto& [key, objects] : r.map) {
        for (D3DObject* object : objects)
            object->key.clear();
    }
    r.map.clear();
    // Each object frees its hierarchy (which releases its containers),
    // controller and sounds, and leaves the list; holders keep the shell.
    while (!r.objects.empty()) {
        // Held for the call: the release callback may drop a holder's
        // reference.
        D3DObject* object = r.objects.front();
        // ReleaseResources takes the object off the list, which is what ends this loop; the
        // Release afterwards may destroy it.
        object->AddRef();
        object->ReleaseResources();
        object->Release();
    }
    // What remains are containers the hierarchies did not destroy, such as those with other
    // holders. Each one unlists itself, so the front changes on every pass.
    while (!r.meshes.empty())
        r.meshes.front()->ReleaseResources();
}
