#pragma once

// Loaded .x models (`D3DObject`): a frame hierarchy whose frames carry mesh
// containers (device/d3d_mesh.h), an animation controller whose sets are
// switched with a cross-fade over two tracks, and per-animation event tables
// that play sounds or call the owner back at given times. The program keeps
// data of its own in its .x files: a placement matrix, event tables and
// material names.
//
// Objects are reference-counted (created with 1, destroyed by the release
// that brings the count to 0), listed while alive, and registered in one
// process-wide model map under their upper-cased name, so that a model
// already in memory can be found and copied. D3D_ShutdownModels tears them
// all down with the device owner.
//
// Threads: everything runs on the user-interface thread except the skinning
// of device/d3d_skinning.h; the model lock guards the object and mesh lists
// and the model map (a lookup holds it only for the search).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/lock.h"
#include "base/math/d3dx_math.h"
#include "device/model/d3dx_animation.h"
#include "device/model/d3dx_frame.h"

class D3DMesh;
class D3DObject;
class DSSound;
// The extent record of the instance layer, owned by the object.
struct D3DModelExtent;

// A frame of a model: the D3DX frame, the share count of the hierarchy (the
// root's count decides when the hierarchy goes) and the combined matrix.
struct alignas(16) D3DFrame : D3DXFRAME {
    std::int32_t share_count = 1;
    alignas(16) D3DXMATRIX combined;
};

// One event of an animation: when it fires (in the set's source ticks) and
// what it does. The callback data of its key is the address of `kind`, so a
// receiver reads the kind and the value behind it.
struct D3DObjectEventKey {
    std::uint32_t kind = 0;    // 0: sound
    std::uint32_t value = 0;   // for a sound the file number ("se%03d")
    DSSound* sound = nullptr;  // a sound event's sound, one reference; may be null
};

struct D3DObjectEvent {
    std::uint32_t time = 0;
    D3DObjectEventKey key;
};

struct D3DObjectEventTable {
    std::uint32_t playback = 0;  // D3DXPLAYBACK_TYPE
    std::vector<D3DObjectEvent> events;

    D3DObjectEventTable() = default;
    D3DObjectEventTable(const D3DObjectEventTable&) = delete;
    D3DObjectEventTable& operator=(const D3DObjectEventTable&) = delete;
    // Releases the reference each sound event holds.
    ~D3DObjectEventTable();
};

// The animation callback handler of an object.
class D3DObjectHandler : public ID3DXAnimationCallbackHandler {
public:
    explicit D3DObjectHandler(D3DObject* object) : object_(object) {}
    HRESULT HandleCallback(std::uint32_t track, void* data) override;

private:
    D3DObject* object_;
};

// Hashes narrow or wide keys with 32-bit FNV-1a over their bytes (UTF-16
// little-endian for wide keys).
struct Fnv1aHash {
    std::size_t operator()(const std::string& key) const;
    std::size_t operator()(const std::u16string& key) const;
};

class alignas(16) D3DObject {
public:
    // Flag word bits.
    static constexpr std::uint32_t kRebuildWorld = 0x1;
    static constexpr std::uint32_t kAdvanceAlways = 0x2;
    static constexpr std::uint32_t kRecomputeFrames = 0x4;
    static constexpr std::uint32_t kEventsAssigned = 0x1000000;
    static constexpr std::uint32_t kEndModeShift = 28;  // bits 28-31; 1 holds the last pose

    using EventCallback = void (*)(D3DObject* object, const char* animation, void* data,
                                   std::uint32_t user);
    using ReleaseCallback = void (*)(D3DObject* object, void* user);
    using MeshVisitor = int (*)(D3DMesh* mesh, void* argument);
    // Told of the end of every pass of the current animation with kind 0.
    using EndCallback = void (*)(D3DObject* object, std::int32_t kind, void* user);

    // Count 1, flags 6, identity base and world matrices, scale 1, no
    // animation; joins the object list.
    D3DObject();
    D3DObject(const D3DObject&) = delete;
    D3DObject& operator=(const D3DObject&) = delete;

    std::int32_t AddRef() { return ++reference_count; }
    std::int32_t Release();

    // Reads the file (language folders and archives, base/file_access.h)
    // and loads its hierarchy, animation and program data; names the object
    // after the file name when it has no name yet. Logs and returns the
    // failure.
    HRESULT LoadFromMemory(const char16_t* path, std::uint32_t mesh_options);
    // The first object registered under the upper-cased name, or null. No
    // reference is added.
    static D3DObject* FindByName(const char16_t* name);
    // Stores the name and registers the object under its upper-cased form
    // (not at all for an empty one). E_OUTOFMEMORY for a null name.
    HRESULT SetName(const char16_t* name);
    // A deep copy (frames, meshes, controller, event tables) registered under
    // the same name, showing no animation until SetAnimation; null (logged)
    // on failure.
    D3DObject* Duplicate();

    // Advances the animation (a positive step, or any step while flag bit 1
    // is set), rebuilds the world matrix when bit 0 asks and the combined
    // matrices when bit 2 does.
    void Update(double step);
    // Draws every mesh container, skinning on this thread first.
    HRESULT Render();
    // Skins `mesh` (a container of this object): at once outside a model
    // batch, else as a job for the skinning workers that holds a reference
    // on this object until it is done (device/d3d_skinning.h). A missing
    // container or one without skin information is left alone (0).
    HRESULT QueueSkinJob(D3DMesh* mesh);
    // Sets the device's world transform for `mesh` of `frame` (identity for
    // a skinned container, whose vertices are skinned in model space, else
    // the frame's combined matrix) and stores it as the owner's world.
    static void SetFrameTransform(D3DMesh* mesh, D3DFrame* frame);
    // Recomputes every frame's combined matrix from the world matrix.
    void UpdateFrameMatrices();

    // --- Animation and events ---
    // Advances the controller by `step` seconds in steps of at most 1/30 s,
    // so callback keys fire with at most 1/30 s of animation between calls.
    void AdvanceAnimation(double step);
    // Switches to set `index`, cross-fading over `blend` seconds (cut to the
    // set's period; none for the first switch).
    HRESULT SetAnimation(std::int32_t index, double blend);
    // Stops the current track, keeping its pose.
    HRESULT ResetAnimation();
    // The set of that name (compared upper-cased), or -1.
    std::int32_t FindAnimation(const char* name);
    // Seconds; a negative index gives the current set's period; -1.0 when
    // the set cannot be read.
    double GetAnimationPeriod(std::int32_t index);
    // Stores an event table: `table` holds the playback type, the event
    // count and the events (12 bytes each: time, kind, value), `size` bytes
    // in all; events beyond the size are not read. Sound events get their
    // sound ("se%03d", file kind 8) when DirectSound runs.
    void AddEventTable(const char* animation, const void* table, std::size_t size);
    // Compiles the event tables into callback keys of the animation sets.
    HRESULT AssignEvent();
    // A callback key reached on `track`.
    void OnAnimationKey(std::uint32_t track, void* data);

    // Calls `visitor` for every mesh container of the frame (and its chain),
    // then of the next sibling's subtree, then of the first child's; stops
    // with 0 as soon as a visitor returns 0, else returns 1.
    static int VisitMeshContainers(D3DXFRAME* frame, MeshVisitor visitor, void* argument);
    // The first frame (the frame, then its sibling's subtree, then its
    // child's) whose name ends with `suffix` without regard to case; an
    // absent name counts as empty.
    static D3DXFRAME* FindFrame(D3DXFRAME* frame, const char* suffix);

    // Points every skinned container's bones at their frames' combined
    // matrices. E_FAIL when a bone's frame is missing.
    HRESULT BindBones();
    // Frees the hierarchy, controller, event tables and handler now and
    // leaves the registries; the object itself lives on for its holders
    // (the teardown of models, D3D_ShutdownModels).
    void ReleaseResources();

    std::atomic<std::int32_t> reference_count{1};
    std::uint32_t flags = 6;
    std::optional<std::u16string> name;
    std::u16string key;  // the model-map key; empty while not registered
    std::optional<std::u16string> path;
    D3DXAnimationController* controller = nullptr;
    double elapsed = 0.0;
    std::uint32_t current_track = 0;
    std::unordered_map<std::string, std::int32_t, Fnv1aHash> animation_index;
    std::uint32_t track_events[2] = {0, 0};
    D3DXVECTOR3 position;
    D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 rotation;
    std::map<std::string, std::unique_ptr<D3DObjectEventTable>> event_tables;
    std::unique_ptr<D3DObjectHandler> handler;
    EventCallback event_callback = nullptr;
    std::uint32_t event_user = 0;
    // The owner's end callback and its context; a copy starts without.
    EndCallback end_callback = nullptr;
    void* end_user = nullptr;
    std::int32_t current_index = -1;
    double period = 0.0;
    D3DFrame* root = nullptr;
    D3DXMATRIX base;
    D3DXMATRIX world;
    std::shared_ptr<D3DModelExtent> extent;
    ReleaseCallback release_callback = nullptr;
    void* release_user = nullptr;
    bool listed = false;  // in the object list

private:
    ~D3DObject();
    void RenderFrame(D3DXFRAME* frame, HRESULT* result);
    void BuildAnimationIndex();
    void RebuildAnimationSets();
    static HRESULT CloneFrame(const D3DXFRAME* source, D3DFrame** out);
    void DestroyHierarchy();

    // Tables replaced by a later table of the same name: compiled keys may
    // still point into them.
    std::vector<std::unique_ptr<D3DObjectEventTable>> retired_tables_;
};

// Creates an object, loads `path` into it and assigns its events when it
// has animation; on failure logs, releases it and stores null.
// E_OUTOFMEMORY when no object can be made.
HRESULT D3D_LoadObject(const char16_t* path, D3DObject** out, std::uint32_t mesh_options);

// The device owner's teardown: stops the skinning workers, empties the model
// map and frees every listed object's and container's resources. Objects and
// containers that holders still reference stay as empty shells until their
// last release.
void D3D_ShutdownModels();
// The same without stopping the workers, for a caller that stopped them
// before it took the model lock (see D3DDeviceLocks).
void D3D_ReleaseAllModels();

// The model lock and the registries it guards; the lists are copies taken
// under the lock.
CCriticalSection& D3D_ModelLock();
std::vector<D3DObject*> D3D_LiveObjects();
std::vector<D3DMesh*> D3D_LiveMeshes();
// A container joins the mesh list when made and leaves it when destroyed
// or torn down.
void D3D_ListMesh(D3DMesh* mesh);
void D3D_UnlistMesh(D3DMesh* mesh);
