#pragma once

// Skeletal animation: animation sets (per-frame scale, rotation and
// translation keys plus callback keys) and the animation controller that
// plays sets on blended tracks, changes track settings at keyed times, writes
// the animated frames' matrices and calls a handler when a track passes a
// callback key. All objects are reference-counted (created with one
// reference, deleted by the last Release).
//
// Times: key times are in the set's source ticks (ticks per second per set);
// periods, track positions and the global time are in seconds. A set's
// period is its last key's time. A track plays its set from the track
// position, wrapped by the set's playback type (loop, once: held at the end,
// ping-pong).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/math/d3dx_math.h"
#include "platform/win32_types.h"

// A block of bytes (compressed animation data).
class D3DXBuffer {
public:
    static HRESULT Create(std::uint32_t size, D3DXBuffer** out);
    D3DXBuffer(const D3DXBuffer&) = delete;
    D3DXBuffer& operator=(const D3DXBuffer&) = delete;

    std::uint32_t AddRef() { return ++refs_; }
    std::uint32_t Release();
    void* GetBufferPointer() { return bytes_.data(); }
    const void* GetBufferPointer() const { return bytes_.data(); }
    std::uint32_t GetBufferSize() const { return static_cast<std::uint32_t>(bytes_.size()); }

private:
    D3DXBuffer() = default;
    ~D3DXBuffer() = default;
    std::atomic<std::uint32_t> refs_{1};
    std::vector<std::uint8_t> bytes_;
};

enum D3DXPLAYBACK_TYPE : std::uint32_t {
    D3DXPLAY_LOOP = 0,
    D3DXPLAY_ONCE = 1,
    D3DXPLAY_PINGPONG = 2,
};

enum D3DXTRANSITION_TYPE : std::uint32_t {
    D3DXTRANSITION_LINEAR = 0,
    D3DXTRANSITION_EASEINEASEOUT = 1,
};

enum D3DXPRIORITY_TYPE : std::uint32_t {
    D3DXPRIORITY_LOW = 0,
    D3DXPRIORITY_HIGH = 1,
};

struct D3DXTRACK_DESC {
    D3DXPRIORITY_TYPE Priority;
    float Weight;
    float Speed;
    double Position;
    std::int32_t Enable;
};

struct D3DXKEY_VECTOR3 {
    float Time;  // source ticks
    D3DXVECTOR3 Value;
};

struct D3DXKEY_QUATERNION {
    float Time;
    D3DXQUATERNION Value;
};

struct D3DXKEY_CALLBACK {
    float Time;
    void* pCallbackData;
};

// Identifies a keyed track event; 0 is no event.
using D3DXEVENTHANDLE = std::uint32_t;

// Receives the callback keys a track passes.
class ID3DXAnimationCallbackHandler {
public:
    virtual HRESULT HandleCallback(std::uint32_t track, void* data) = 0;

protected:
    ~ID3DXAnimationCallbackHandler() = default;
};

class D3DXKeyframedAnimationSet;
class D3DXCompressedAnimationSet;

class D3DXAnimationSet {
public:
    D3DXAnimationSet(const D3DXAnimationSet&) = delete;
    D3DXAnimationSet& operator=(const D3DXAnimationSet&) = delete;

    std::uint32_t AddRef() { return ++refs_; }
    std::uint32_t Release();

    const char* GetName() const { return name_.c_str(); }
    double GetPeriod() const { return period_; }
    // The position within one period for a track position (see the top).
    double GetPeriodicPosition(double position) const;
    std::uint32_t GetNumAnimations() const {
        return static_cast<std::uint32_t>(animations_.size());
    }
    HRESULT GetAnimationNameByIndex(std::uint32_t index, const char** name) const;
    // D3DERR_NOTFOUND when no animation has the name.
    HRESULT GetAnimationIndexByName(const char* name, std::uint32_t* index) const;
    // Scale, rotation and translation of animation `index` at a periodic
    // position, interpolated between keys (held before the first and after
    // the last). An animation without keys of a kind gives scale 1, no
    // rotation, translation 0 for it. Null outputs are skipped.
    HRESULT GetSRT(double periodic_position, std::uint32_t index, D3DXVECTOR3* scale,
                   D3DXQUATERNION* rotation, D3DXVECTOR3* translation) const;
    D3DXPLAYBACK_TYPE GetPlaybackType() const { return playback_; }
    double GetSourceTicksPerSecond() const { return ticks_per_second_; }
    std::uint32_t GetNumCallbackKeys() const {
        return static_cast<std::uint32_t>(callbacks_.size());
    }
    HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) const;

    // The callback keys a track passes when its position moves from `from`
    // (excluded) to `to` (included), with their track positions, in order;
    // at most `limit` of them.
    void CollectCallbacks(double from, double to, std::vector<std::pair<double, void*>>* out,
                          std::size_t limit) const;

    virtual D3DXKeyframedAnimationSet* AsKeyframed() { return nullptr; }
    virtual D3DXCompressedAnimationSet* AsCompressed() { return nullptr; }

protected:
    struct Animation {
        std::string name;
        std::vector<D3DXKEY_VECTOR3> scales;
        std::vector<D3DXKEY_QUATERNION> rotations;
        std::vector<D3DXKEY_VECTOR3> translations;
    };

    D3DXAnimationSet(const char* name, double ticks_per_second, D3DXPLAYBACK_TYPE playback,
                     std::uint32_t callback_count, const D3DXKEY_CALLBACK* callbacks);
    virtual ~D3DXAnimationSet() = default;
    // Adds an animation (keys sorted by time) and updates the period.
    void AddAnimation(Animation animation);

    std::atomic<std::uint32_t> refs_{1};
    std::string name_;
    double ticks_per_second_;
    D3DXPLAYBACK_TYPE playback_;
    std::vector<Animation> animations_;
    std::unordered_map<std::string, std::uint32_t> index_;
    std::vector<D3DXKEY_CALLBACK> callbacks_;  // sorted by time
    double period_ = 0.0;
};

class D3DXKeyframedAnimationSet final : public D3DXAnimationSet {
public:
    // A set with room for `animations` animations. D3DERR_INVALIDCALL for a
    // null name or ticks per second not above 0.
    static HRESULT Create(const char* name, double ticks_per_second, D3DXPLAYBACK_TYPE playback,
                          std::uint32_t animations, std::uint32_t callback_count,
                          const D3DXKEY_CALLBACK* callbacks, D3DXKeyframedAnimationSet** out);

    // Adds the keys of the frame `name`. D3DERR_INVALIDCALL when the set is
    // full or a count has no keys.
    HRESULT RegisterAnimationSRTKeys(const char* name, std::uint32_t scale_count,
                                     std::uint32_t rotation_count, std::uint32_t translation_count,
                                     const D3DXKEY_VECTOR3* scales,
                                     const D3DXKEY_QUATERNION* rotations,
                                     const D3DXKEY_VECTOR3* translations, std::uint32_t* index);
    // The set's keys as compressed data (lossless whatever the arguments).
    HRESULT Compress(std::uint32_t flags, float lossiness, const void* hierarchy,
                     D3DXBuffer** out) const;

    D3DXKeyframedAnimationSet* AsKeyframed() override { return this; }

private:
    using D3DXAnimationSet::D3DXAnimationSet;
    std::uint32_t capacity_ = 0;
};

class D3DXCompressedAnimationSet final : public D3DXAnimationSet {
public:
    // A set from compressed data. D3DXERR_INVALIDDATA for data that is not
    // compressed animation data (checked whole before use).
    static HRESULT Create(const char* name, double ticks_per_second, D3DXPLAYBACK_TYPE playback,
                          D3DXBuffer* data, std::uint32_t callback_count,
                          const D3DXKEY_CALLBACK* callbacks, D3DXCompressedAnimationSet** out);

    // The data it was made from, with a reference.
    HRESULT GetCompressedData(D3DXBuffer** out) const;

    D3DXCompressedAnimationSet* AsCompressed() override { return this; }

private:
    using D3DXAnimationSet::D3DXAnimationSet;
    ~D3DXCompressedAnimationSet() override;
    D3DXBuffer* data_ = nullptr;
};

class D3DXAnimationController {
public:
    // D3DERR_INVALIDCALL for a maximum of 0 tracks.
    static HRESULT Create(std::uint32_t max_outputs, std::uint32_t max_sets,
                          std::uint32_t max_tracks, std::uint32_t max_events,
                          D3DXAnimationController** out);

    D3DXAnimationController(const D3DXAnimationController&) = delete;
    D3DXAnimationController& operator=(const D3DXAnimationController&) = delete;

    std::uint32_t AddRef() { return ++refs_; }
    std::uint32_t Release();

    // Names a matrix the sets' animations of that name drive (a name given
    // again takes the new pointers). D3DERR_INVALIDCALL for a null name or
    // matrix, or when the outputs are full.
    HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix);
    // D3DERR_INVALIDCALL when full or already registered.
    HRESULT RegisterAnimationSet(D3DXAnimationSet* set);
    // Removes the set from the registered ones; a track that plays it keeps
    // it (and its reference) until given another. D3DERR_NOTFOUND when it
    // is not registered.
    HRESULT UnregisterAnimationSet(D3DXAnimationSet* set);
    std::uint32_t GetNumAnimationSets() const { return static_cast<std::uint32_t>(sets_.size()); }
    // With a reference for the caller.
    HRESULT GetAnimationSet(std::uint32_t index, D3DXAnimationSet** out) const;
    HRESULT GetAnimationSetByName(const char* name, D3DXAnimationSet** out) const;

    // Moves the global time and every enabled track on by `time` seconds
    // (each track by time x its speed), applies the track events due by the
    // new time, writes the outputs from the enabled tracks (weighted) and
    // then hands the callback keys each track passed to `handler` (may be
    // null) in track order.
    HRESULT AdvanceTime(double time, ID3DXAnimationCallbackHandler* handler);
    // The global time becomes 0; tracks and events stay as they are.
    HRESULT ResetTime();
    double GetTime() const { return time_; }

    HRESULT SetTrackAnimationSet(std::uint32_t track, D3DXAnimationSet* set);
    HRESULT GetTrackAnimationSet(std::uint32_t track, D3DXAnimationSet** out) const;
    HRESULT SetTrackPriority(std::uint32_t track, D3DXPRIORITY_TYPE priority);
    HRESULT SetTrackSpeed(std::uint32_t track, float speed);
    HRESULT SetTrackWeight(std::uint32_t track, float weight);
    HRESULT SetTrackPosition(std::uint32_t track, double position);
    HRESULT SetTrackEnable(std::uint32_t track, std::int32_t enable);
    HRESULT SetTrackDesc(std::uint32_t track, const D3DXTRACK_DESC* desc);
    HRESULT GetTrackDesc(std::uint32_t track, D3DXTRACK_DESC* desc) const;

    // Track events at global time `start`: speed and weight move to the
    // value over `duration`; position and enable change at once. 0 when the
    // track number is out of range or the events are full.
    D3DXEVENTHANDLE KeyTrackSpeed(std::uint32_t track, float speed, double start, double duration,
                                  D3DXTRANSITION_TYPE transition);
    D3DXEVENTHANDLE KeyTrackWeight(std::uint32_t track, float weight, double start, double duration,
                                   D3DXTRANSITION_TYPE transition);
    D3DXEVENTHANDLE KeyTrackPosition(std::uint32_t track, double position, double start);
    D3DXEVENTHANDLE KeyTrackEnable(std::uint32_t track, std::int32_t enable, double start);
    HRESULT UnkeyEvent(D3DXEVENTHANDLE event);
    HRESULT UnkeyAllTrackEvents(std::uint32_t track);
    // Events keyed and not finished.
    std::uint32_t GetNumPendingEvents() const { return static_cast<std::uint32_t>(events_.size()); }

    std::uint32_t GetMaxNumAnimationOutputs() const { return max_outputs_; }
    std::uint32_t GetMaxNumAnimationSets() const { return max_sets_; }
    std::uint32_t GetMaxNumTracks() const { return static_cast<std::uint32_t>(tracks_.size()); }
    std::uint32_t GetMaxNumEvents() const { return max_events_; }

    // A copy with its own tracks, events, time and outputs (the same
    // matrices) that shares the animation sets. D3DERR_INVALIDCALL when a
    // maximum is below what is in use.
    HRESULT CloneAnimationController(std::uint32_t max_outputs, std::uint32_t max_sets,
                                     std::uint32_t max_tracks, std::uint32_t max_events,
                                     D3DXAnimationController** out) const;

private:
    struct Track {
        D3DXAnimationSet* set = nullptr;  // with a reference
        D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, 0};
    };
    enum class EventKind { kSpeed, kWeight, kPosition, kEnable };
    struct Event {
        D3DXEVENTHANDLE handle;
        std::uint32_t track;
        EventKind kind;
        double start;
        double duration;
        D3DXTRANSITION_TYPE transition;
        double target;
        bool started = false;
        double from = 0.0;
    };
    struct Output {
        std::string name;
        D3DXMATRIX* matrix;
    };

    D3DXAnimationController() = default;
    ~D3DXAnimationController();
    D3DXEVENTHANDLE AddEvent(Event e);
    void ApplyEvents(double now);
    void WriteOutputs();

    std::atomic<std::uint32_t> refs_{1};
    std::uint32_t max_outputs_ = 0;
    std::uint32_t max_sets_ = 0;
    std::uint32_t max_events_ = 0;
    std::vector<Output> outputs_;
    std::vector<D3DXAnimationSet*> sets_;  // with a reference each
    std::vector<Track> tracks_;
    std::vector<Event> events_;
    D3DXEVENTHANDLE next_handle_ = 1;
    double time_ = 0.0;
};
