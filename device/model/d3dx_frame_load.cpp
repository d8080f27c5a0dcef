// Loading a frame hierarchy and its animation sets from a .x file.

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/log.h"
#include "device/gfx/d3d_constants.h"
#include "device/model/d3dx_animation.h"
#include "device/model/d3dx_frame.h"
#include "device/model/d3dx_mesh_load.h"
#include "device/model/d3dx_skin_info.h"
#include "device/model/x_file.h"

namespace {

constexpr double kDefaultTicksPerSecond = 4800.0;
constexpr std::uint32_t kTracks = 2;
constexpr std::uint32_t kEvents = 30;

// A frame walk of the file may nest this deep (the reader bounds it too).
constexpr int kMaxFrameDepth = 128;

// Animation key types of AnimationKey.
constexpr std::uint32_t kKeyRotation = 0;
constexpr std::uint32_t kKeyScale = 1;
constexpr std::uint32_t kKeyPosition = 2;
constexpr std::uint32_t kKeyMatrix = 4;

// Builds one hierarchy and keeps hold of everything made until Load succeeds. An early return
// therefore needs no cleanup of frames or sets: the destructor does it. Functions that fail leave
// a reason in why_ where they have one.
class HierarchyLoader {
public:
    HierarchyLoader(std::uint32_t options, gfx::Device* device, ID3DXAllocateHierarchy* allocator,
                    ID3DXLoadUserData* user_data)
        : options_(options), device_(device), allocator_(allocator), user_data_(user_data) {}

    // Runs after success as well: root_ is null by then, so the frames survive, but the loader's
    // references to the sets are still released. A controller must therefore hold references of
    // its own.
    ~HierarchyLoader() {
        if (root_)
            D3DXFrameDestroy(root_, allocator_);
        for (D3DXKeyframedAnimationSet* s : sets_)
            s->Release();
    }

    HRESULT Load(const XFileDocument& doc, D3DXFRAME** root, D3DXAnimationController** controller) {
        // A separate pass, because the tick rate may stand after the animation sets that need it.
        // A value of 0 is ignored, since a set cannot be created with it; of several usable values
        // the last one counts.
        double ticks = kDefaultTicksPerSecond;
        for (const XFileData* object : doc.Objects()) {
            if (object->Type() == xguid::kAnimTicksPerSecond) {
                XDataReader r(object->Bytes());
                std::uint32_t t = 0;
                if (r.Dword(&t) && t > 0)
                    ticks = t;
            }
        }
        // Points at the link that the next top-level frame will fill: first root_ itself, then the
        // pFrameSibling of the last frame. Each frame is thereby part of the hierarchy as soon as
        // it is made.
        D3DXFRAME** next = &root_;
        for (const XFileData* object : doc.Objects()) {
            HRESULT hr = D3D_OK;
            const XGuid& type = object->Type();
            if (type == xguid::kFrame) {
                hr = LoadFrame(*object, next, 0);
            } else if (type == xguid::kMesh) {
                // A mesh needs a frame to hang from, so one is made without a name; having none,
                // it is not registered as an animation output.
                hr = allocator_->CreateFrame(nullptr, next);
                if (SUCCEEDED(hr)) {
                    InitFrame(*next);
                    hr = LoadMesh(*object, *next);
                }
            } else if (type == xguid::kAnimationSet) {
                hr = LoadAnimationSet(*object, ticks);
            } else if (type == xguid::kAnimTicksPerSecond || type == xguid::kMaterial ||
                       object->Template().name == "Header") {
                // Read above, or kept for references.
            } else if (user_data_) {
                // Without a user data receiver, objects of unknown types are passed over silently.
                hr = user_data_->LoadTopLevelData(object);
                if (FAILED(hr))
                    why_ = "the user data " + std::string(object->Template().name) + " was refused";
            }
            if (FAILED(hr))
                return hr;
            // Moves on only if the object produced a frame; after an animation set or a material
            // the link is still null and stays the place to fill.
            while (*next)
                next = &(*next)->pFrameSibling;
        }
        // A file holding nothing but animation sets ends here as a failure.
        if (!root_) {
            why_ = "the file has no frames or meshes";
            return D3DXFERR_NOTFOUND;
        }
        D3DXAnimationController* made = nullptr;
        if (!sets_.empty() && controller) {
            // The controller is given room for as many outputs as there are named frames, the same
            // frames D3DXFrameRegisterNamedMatrices registers below.
            HRESULT hr = D3DXAnimationController::Create(D3DXFrameNumNamedMatrices(root_),
                                                         static_cast<std::uint32_t>(sets_.size()),
                                                         kTracks, kEvents, &made);
            if (FAILED(hr))
                return hr;
            // From here each step runs only if the ones before it succeeded, so a failure falls
            // through to the single release below.
            for (D3DXKeyframedAnimationSet* s : sets_) {
                hr = made->RegisterAnimationSet(s);
                if (FAILED(hr))
                    break;
            }
            if (SUCCEEDED(hr))
                hr = D3DXFrameRegisterNamedMatrices(root_, made);
            // The first set in file order starts on track 0; the others are registered but not
            // assigned to a track.
            if (SUCCEEDED(hr))
                hr = made->SetTrackAnimationSet(0, sets_.front());
            if (SUCCEEDED(hr))
                hr = made->SetTrackEnable(0, 1);
            if (FAILED(hr)) {
                made->Release();
                return hr;
            }
        }
        *root = root_;
        // Ownership passes to the caller; clearing the member keeps the destructor from destroying
        // the frames.
        root_ = nullptr;
        // This stores null when the file has no animation sets.
        if (controller)
            *controller = made;
        return D3D_OK;
    }

    const std::string& why() const { return why_; }

private:
    // The link fields must be null before anything is attached, because the loops that append
    // frames and containers stop at null. The identity matrix remains for frames whose data gives
    // none.
    static void InitFrame(D3DXFRAME* f) {
        D3DXMatrixIdentity(&f->TransformationMatrix);
        f->pMeshContainer = nullptr;
        f->pFrameSibling = nullptr;
        f->pFrameFirstChild = nullptr;
    }

    // Makes the frame at *out (linked at once, so a failure below still
    // destroys it with the hierarchy), then its contents.
    HRESULT LoadFrame(const XFileData& data, D3DXFRAME** out, int depth) {
        // Checked before the frame is created, which bounds the recursion: top-level frames have
        // depth 0, so depth 127 is the deepest accepted.
        if (depth >= kMaxFrameDepth) {
            why_ = "frames nested too deep";
            return D3DXFERR_BADFILE;
        }
        HRESULT hr = allocator_->CreateFrame(data.Name(), out);
        if (FAILED(hr))
            return hr;
        D3DXFRAME* frame = *out;
        InitFrame(frame);
        // Works as `next` does in Load: it points at the first-child link, then at the sibling
        // link of the latest child, which keeps file order.
        D3DXFRAME** next_child = &frame->pFrameFirstChild;
        for (std::size_t i = 0; i < data.ChildCount(); ++i) {
            const XFileData& c = *data.Child(i);
            // References are skipped, so an object defined elsewhere is not loaded a second time
            // as part of this frame.
            if (c.IsReference())
                continue;
            if (c.Type() == xguid::kFrameTransformMatrix) {
                XDataReader r(c.Bytes());
                // The 16 values fill the matrix row by row: k = 6 goes to m[1][2].
                for (int k = 0; k < 16; ++k) {
                    if (!r.Float(&frame->TransformationMatrix.m[k / 4][k % 4])) {
                        why_ = "the matrix of frame " +
                               std::string(data.Name() ? data.Name() : "") + " is cut short";
                        return D3DXFERR_BADVALUE;
                    }
                }
            } else if (c.Type() == xguid::kFrame) {
                hr = LoadFrame(c, next_child, depth + 1);
                // The link can still be null if the child was refused for its depth; the failure
                // itself is returned by the shared check at the end of the loop body.
                if (*next_child)
                    next_child = &(*next_child)->pFrameSibling;
            } else if (c.Type() == xguid::kMesh) {
                hr = LoadMesh(c, frame);
            } else if (user_data_) {
                hr = user_data_->LoadFrameChildData(frame, &c);
                if (FAILED(hr))
                    why_ = "the frame data " + c.Template().name + " was refused";
            }
            if (FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }

    // Loads one mesh, has the allocator wrap it in a container and appends that to the frame's
    // list. LoadXMesh receives why_ directly and can set the reason itself.
    HRESULT LoadMesh(const XFileData& data, D3DXFRAME* frame) {
        XLoadedMesh loaded;
        HRESULT hr = LoadXMesh(data, options_, device_, &loaded, &why_);
        if (FAILED(hr))
            return hr;
        const D3DXMESHDATA mesh_data{D3DXMESHTYPE_MESH, loaded.mesh};
        D3DXMESHCONTAINER* container = nullptr;
        // The material and adjacency arrays belong to `loaded`, which ends with this function, so
        // the allocator has to copy what it keeps. No effect instances are passed.
        hr = allocator_->CreateMeshContainer(data.Name(), &mesh_data, loaded.materials.data(),
                                             nullptr,
                                             static_cast<std::uint32_t>(loaded.materials.size()),
                                             loaded.adjacency.data(), loaded.skin_info, &container);
        if (FAILED(hr)) {
            why_ = "mesh " + std::string(data.Name() ? data.Name() : "(unnamed)") +
                   " was refused by the allocator";
            return hr;
        }
        container->pNextMeshContainer = nullptr;
        // Appends at the end, so several meshes in a frame keep their file order.
        D3DXMESHCONTAINER** link = &frame->pMeshContainer;
        while (*link)
            link = &(*link)->pNextMeshContainer;
        *link = container;
        // The container is already linked, so if the receiver refuses some data it is destroyed
        // along with the hierarchy.
        if (user_data_) {
            for (const XFileData* c : loaded.other_children) {
                hr = user_data_->LoadMeshChildData(container, c);
                if (FAILED(hr)) {
                    why_ = "the mesh data " + c->Template().name + " was refused";
                    return hr;
                }
            }
        }
        return D3D_OK;
    }

    // Goes over the children twice: first to count the animations, since the set's capacity is
    // fixed at creation, then to load them. Both loops must apply the same test, or registration
    // could run out of room.
    HRESULT LoadAnimationSet(const XFileData& data, double ticks) {
        std::uint32_t animations = 0;
        for (std::size_t i = 0; i < data.ChildCount(); ++i) {
            if (!data.Child(i)->IsReference() && data.Child(i)->Type() == xguid::kAnimation)
                ++animations;
        }
        D3DXKeyframedAnimationSet* set = nullptr;
        // An unnamed set gets an empty name because Create refuses null.
        HRESULT hr = D3DXKeyframedAnimationSet::Create(data.Name() ? data.Name() : "", ticks,
                                                       D3DXPLAY_LOOP, animations, 0, nullptr, &set);
        if (FAILED(hr))
            return hr;
        // Stored before the animations are loaded, so the destructor releases the set if one of
        // them fails.
        sets_.push_back(set);
        for (std::size_t i = 0; i < data.ChildCount(); ++i) {
            const XFileData& a = *data.Child(i);
            if (a.IsReference() || a.Type() != xguid::kAnimation)
                continue;
            hr = LoadAnimation(a, set);
            if (FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }

    // Gathers the keys of all AnimationKey children into three lists and registers them under the
    // name of the referenced frame. That name ties the animation to the matrix registered for the
    // frame.
    HRESULT LoadAnimation(const XFileData& a, D3DXKeyframedAnimationSet* set) {
        const char* frame = nullptr;
        std::vector<D3DXKEY_VECTOR3> scales;
        std::vector<D3DXKEY_QUATERNION> rotations;
        std::vector<D3DXKEY_VECTOR3> translations;
        for (std::size_t i = 0; i < a.ChildCount(); ++i) {
            const XFileData& c = *a.Child(i);
            if (c.IsReference()) {
                // The first frame reference that has a name decides the target; later ones are
                // ignored.
                if (!frame && c.Type() == xguid::kFrame)
                    frame = c.Name();
                continue;
            }
            if (c.Type() != xguid::kAnimationKey)
                continue;
            XDataReader r(c.Bytes());
            std::uint32_t type = 0;
            std::uint32_t count = 0;
            // A key takes at least 8 bytes, its time and its value count, so with 100 bytes
            // remaining a count above 12 is refused before the loop starts.
            if (!r.Dword(&type) || !r.Dword(&count) || count > r.remaining() / 8) {
                why_ = "damaged animation keys";
                return D3DXFERR_BADVALUE;
            }
            for (std::uint32_t k = 0; k < count; ++k) {
                std::uint32_t time = 0;
                std::uint32_t n = 0;
                if (!r.Dword(&time) || !r.Dword(&n) || n > r.remaining() / 4) {
                    why_ = "damaged animation keys";
                    return D3DXFERR_BADVALUE;
                }
                float v[16] = {};
                // The number of values a key must have follows from its type; 0 marks an unknown
                // type and is refused along with a wrong count. An object with no keys never gets
                // here, whatever its type.
                const std::uint32_t expected = type == kKeyRotation                        ? 4
                                               : type == kKeyMatrix                        ? 16
                                               : type == kKeyScale || type == kKeyPosition ? 3
                                                                                           : 0;
                if (expected == 0 || n != expected) {
                    why_ = "animation key of type " + std::to_string(type) + " with " +
                           std::to_string(n) + " values";
                    return D3DXFERR_BADVALUE;
                }
                // The results need no check: n values are known to remain in the data, and n
                // equals `expected`, so it is at most 16, the size of v.
                for (std::uint32_t j = 0; j < n; ++j)
                    r.Float(&v[j]);
                const auto t = static_cast<float>(time);
                if (type == kKeyRotation) {
                    // Stored w, x, y, z.
                    rotations.push_back({t, D3DXQUATERNION(v[1], v[2], v[3], v[0])});
                } else if (type == kKeyScale) {
                    scales.push_back({t, D3DXVECTOR3(v[0], v[1], v[2])});
                } else if (type == kKeyPosition) {
                    translations.push_back({t, D3DXVECTOR3(v[0], v[1], v[2])});
                } else {
                    // A matrix key is split into one key for each list, all with the same time, so
                    // it is interpolated by the same path as separate keys.
                    const D3DXMATRIX m(v);
                    D3DXVECTOR3 s, tr;
                    D3DXQUATERNION q;
                    D3DXMatrixDecompose(&s, &q, &tr, &m);
                    scales.push_back({t, s});
                    rotations.push_back({t, q});
                    translations.push_back({t, tr});
                }
            }
        }
        // An animation that names no frame is dropped without an error, though its keys have been
        // checked by then. The set's capacity still counts it, so that number is an upper limit.
        if (!frame)
            return D3D_OK;
        // The set copies the keys, so the local lists may end here. Empty lists are passed with a
        // count of 0, which registration accepts.
        return set->RegisterAnimationSRTKeys(frame, static_cast<std::uint32_t>(scales.size()),
                                             static_cast<std::uint32_t>(rotations.size()),
                                             static_cast<std::uint32_t>(translations.size()),
                                             scales.data(), rotations.data(), translations.data(),
                                             nullptr);
    }

    std::uint32_t options_;
    gfx::Device* device_;
    ID3DXAllocateHierarchy* allocator_;
    ID3DXLoadUserData* user_data_;
    // Head of the list of top-level frames, owned by the loader until Load hands it over.
    D3DXFRAME* root_ = nullptr;
    // The loader holds one reference to each set, in file order.
    std::vector<D3DXKeyframedAnimationSet*> sets_;
    // Stays empty when a step fails without a reason, as when the allocator refuses a frame;
    // nothing is logged then.
    std::string why_;
};

// Made on first use and shared by later loads, so the standard templates are registered once. It
// is never deleted, which avoids any question of destruction order at exit.
XFile& StandardFile() {
    static XFile* file = [] {
        auto* f = new XFile();
        f->RegisterStandardTemplates();
        return f;
    }();
    return *file;
}

}  // namespace

HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* data, std::uint32_t size,
                                           std::uint32_t options, gfx::Device* device,
                                           ID3DXAllocateHierarchy* allocator,
                                           ID3DXLoadUserData* user_data, D3DXFRAME** root,
                                           D3DXAnimationController** controller) {
    if (!data || !allocator || !root)
        return D3DERR_INVALIDCALL;
    *root = nullptr;
    if (controller)
        *controller = nullptr;
    std::string why;
    HRESULT hr = D3D_OK;
    // The document and the loader live inside the try block, so running out of memory destroys the
    // partial hierarchy before the handler runs. Other exceptions pass through to the caller.
    try {
        std::unique_ptr<XFileDocument> doc;
        XFileError error;
        hr = StandardFile().Open(data, size, &doc, &error);
        if (FAILED(hr)) {
            why = error.text;
        } else {
            HierarchyLoader loader(options, device, allocator, user_data);
            hr = loader.Load(*doc, root, controller);
            // The reason is copied out here because the loader ends with this block.
            if (FAILED(hr))
                why = loader.why();
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
        why = "out of memory";
    }
    if (FAILED(hr) && !why.empty())
        LogPrintf("%s: %s", "D3DXLoadMeshHierarchyFromXInMemory", why.c_str());
    return hr;
}
