// Copying a model: frames, mesh containers, the animation controller and
// the event tables.

#include <vector>

#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_object_local.h"
#include "device/model/d3d_skinning.h"
#include "device/sound/ds_sound.h"

// Builds an independent copy of a model, with its own frames, containers, controller and event
// tables. CloneFrame walks the source with an explicit stack instead of recursion, each entry
// carrying the address of the pointer that will receive the copy. Duplicate then binds bones and
// controller outputs to the new frames, so the hierarchy has to exist first, and copies the
// playback state last. A failure at any step gives up the partial copy.
HRESULT D3DObject::CloneFrame(const D3DXFRAME* source, D3DFrame** out) {
    *out = nullptr;
    if (!source)
        return D3D_OK;
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    AllocateHierarchy allocator(nullptr);
    D3DFrame* copy_root = nullptr;
    // (source frame, where its copy is linked)
    std::vector<std::pair<const D3DXFRAME*, D3DXFRAME**>> stack;
    D3DXFRAME* top = nullptr;
    stack.emplace_back(source, &top);
    HRESULT hr = D3D_OK;
    while (!stack.empty() && SUCCEEDED(hr)) {
        const auto [from, link] = stack.back();
        stack.pop_back();
        D3DXFRAME* made = nullptr;
        hr = allocator.CreateFrame(from->Name, &made);
        if (FAILED(hr))
            break;
        *link = made;
        // The frame is already linked into the tree, so the cleanup after a failure reaches it and
        // its containers.
        auto* to = static_cast<D3DFrame*>(made);
        to->TransformationMatrix = from->TransformationMatrix;
        to->combined = static_cast<const D3DFrame*>(from)->combined;
        D3DXMESHCONTAINER** next = &to->pMeshContainer;
        for (const D3DXMESHCONTAINER* c = from->pMeshContainer; c && SUCCEEDED(hr);
             c = c->pNextMeshContainer) {
            D3DMesh* mesh = nullptr;
            hr = static_cast<const D3DMesh*>(c)->Clone(device, &mesh);
            if (SUCCEEDED(hr)) {
                *next = mesh;
                // Moving the link along keeps the containers in source order.
                next = &mesh->pNextMeshContainer;
            }
        }
        if (from->pFrameSibling)
            stack.emplace_back(from->pFrameSibling, &to->pFrameSibling);
        if (from->pFrameFirstChild)
            stack.emplace_back(from->pFrameFirstChild, &to->pFrameFirstChild);
    }
    copy_root = static_cast<D3DFrame*>(top);
    if (FAILED(hr)) {
        if (copy_root)
            D3DXFrameDestroy(copy_root, &allocator);
        return hr;
    }
    *out = copy_root;
    return D3D_OK;
}

D3DObject* D3DObject::Duplicate() {
    // Queued jobs skin this object's containers, so they must finish before those are cloned.
    if (D3D_SkinJobsPending())
        D3D_FlushSkinJobs();
    auto* copy = new D3DObject();
    copy->flags = flags;
    copy->path = path;
    HRESULT hr = name ? copy->SetName(name->c_str()) : D3D_OK;
    if (SUCCEEDED(hr))
        hr = CloneFrame(root, &copy->root);
    // Cloned containers need bones that point at the copy's frames, not at this object's.
    if (SUCCEEDED(hr))
        hr = copy->BindBones();
    if (SUCCEEDED(hr) && controller) {
        hr = controller->CloneAnimationController(
            controller->GetMaxNumAnimationOutputs(), controller->GetMaxNumAnimationSets(),
            controller->GetMaxNumTracks(), controller->GetMaxNumEvents(), &copy->controller);
        // Ties the controller's outputs to the copy's own frame matrices, matched by frame name.
        if (SUCCEEDED(hr))
            hr = D3DXFrameRegisterNamedMatrices(copy->root, copy->controller);
        if (SUCCEEDED(hr)) {
            // The cloned tracks would otherwise go on playing this object's animation.
            for (std::uint32_t i = 0; i < copy->controller->GetMaxNumTracks(); ++i)
                copy->controller->SetTrackEnable(i, 0);
        }
    }
    if (SUCCEEDED(hr)) {
        copy->elapsed = elapsed;
        copy->current_track = current_track;
        copy->position = position;
        copy->scale = scale;
        copy->rotation = rotation;
        copy->event_callback = event_callback;
        copy->event_user = event_user;
        copy->current_index = current_index;
        copy->period = period;
        copy->base = base;
        copy->world = world;
        for (const auto& [animation, table] : event_tables) {
            auto t = std::make_unique<D3DObjectEventTable>();
            t->playback = table->playback;
            t->events = table->events;
            // Copying the vector copies bare pointers, and each table's destructor releases its
            // sounds, so the copy needs references of its own.
            for (D3DObjectEvent& e : t->events) {
                if (e.key.sound)
                    e.key.sound->AddRef();
            }
            copy->event_tables[animation] = std::move(t);
        }
        // A handler is tied to one object; a new one makes keys reach the copy.
        if (handler)
            copy->handler = std::make_unique<D3DObjectHandler>(copy);
        // The shared sets' callback keys point into this object's tables;
        // the copy compiles its own, so it keeps working when this object
        // goes first.
        if (copy->controller && (flags & kEventsAssigned) && !copy->event_tables.empty()) {
            // Runs after the tables are filled, since the keys take addresses inside them. Without
            // tables the shared sets carry just the null end key, which points into no object.
            copy->RebuildAnimationSets();
            // The tracks may still refer to the replaced sets, whose keys point into this object's
            // tables.
            for (std::uint32_t i = 0; i < copy->controller->GetMaxNumTracks(); ++i)
                copy->controller->SetTrackAnimationSet(i, nullptr);
        }
    }
    if (FAILED(hr)) {
        LogPrintfW(u"%s: %S", u"D3DObject::Duplicate", GetHResultText(hr));
        // Drops the only reference, destroying whatever was built so far.
        copy->Release();
        return nullptr;
    }
    return copy;
}
