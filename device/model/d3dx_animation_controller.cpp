// The animation controller: tracks, keyed track events, blended outputs and
// callback keys.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/gfx/d3d_constants.h"
#include "device/model/d3dx_animation.h"

namespace {

// Callback keys handed out per track and step at most: a step far longer
// than a set's period still ends.
constexpr std::size_t kMaxCallbacksPerStep = 4096;

// Maps linear progress in 0..1 to the share of the change made so far. Ease-in-ease-out is a
// smoothstep with zero slope at both ends: 0.25 gives 0.0625 x 2.5 = 0.15625, while 0, 0.5 and 1
// map to themselves.
double Shape(D3DXTRANSITION_TYPE transition, double progress) {
    if (transition == D3DXTRANSITION_EASEINEASEOUT)
        return progress * progress * (3.0 - 2.0 * progress);
    return progress;
}

}  // namespace

HRESULT D3DXAnimationController::Create(std::uint32_t max_outputs, std::uint32_t max_sets,
                                        std::uint32_t max_tracks, std::uint32_t max_events,
                                        D3DXAnimationController** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (max_tracks == 0)
        return D3DERR_INVALIDCALL;
    auto* c = new D3DXAnimationController();
    c->max_outputs_ = max_outputs;
    c->max_sets_ = max_sets;
    c->max_events_ = max_events;
    // The track count is fixed from here on, so a track number checked against it stays valid for
    // the controller's lifetime.
    c->tracks_.resize(max_tracks);
    *out = c;
    return D3D_OK;
}

D3DXAnimationController::~D3DXAnimationController() {
    // A set that is registered and also plays on a track holds a separate reference for each use,
    // so both lists are released.
    for (Track& t : tracks_) {
        if (t.set)
            t.set->Release();
    }
    for (D3DXAnimationSet* s : sets_)
        s->Release();
}

std::uint32_t D3DXAnimationController::Release() {
    // The count is kept in a local because the member is gone once the object deletes itself.
    const std::uint32_t left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT D3DXAnimationController::RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix) {
    if (!name || !matrix)
        return D3DERR_INVALIDCALL;
    // An existing name is looked for before the capacity check, so rebinding an output works even
    // when the outputs are full.
    for (Output& o : outputs_) {
        if (o.name == name) {
            o.matrix = matrix;
            return D3D_OK;
        }
    }
    if (outputs_.size() >= max_outputs_)
        return D3DERR_INVALIDCALL;
    outputs_.push_back({name, matrix});
    return D3D_OK;
}

HRESULT D3DXAnimationController::RegisterAnimationSet(D3DXAnimationSet* set) {
    if (!set || sets_.size() >= max_sets_ ||
        std::find(sets_.begin(), sets_.end(), set) != sets_.end())
        return D3DERR_INVALIDCALL;
    set->AddRef();
    sets_.push_back(set);
    return D3D_OK;
}

HRESULT D3DXAnimationController::UnregisterAnimationSet(D3DXAnimationSet* set) {
    const auto it = std::find(sets_.begin(), sets_.end(), set);
    if (!set || it == sets_.end())
        return D3DERR_NOTFOUND;
    sets_.erase(it);
    set->Release();
    return D3D_OK;
}

HRESULT D3DXAnimationController::GetAnimationSet(std::uint32_t index,
                                                 D3DXAnimationSet** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= sets_.size())
        return D3DERR_INVALIDCALL;
    sets_[index]->AddRef();
    *out = sets_[index];
    return D3D_OK;
}

HRESULT D3DXAnimationController::GetAnimationSetByName(const char* name,
                                                       D3DXAnimationSet** out) const {
    if (!out || !name)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Sets may share a name; the one registered first is returned.
    for (D3DXAnimationSet* s : sets_) {
        if (std::strcmp(s->GetName(), name) == 0) {
            s->AddRef();
            *out = s;
            return D3D_OK;
        }
    }
    return D3DERR_NOTFOUND;
}

HRESULT D3DXAnimationController::SetTrackAnimationSet(std::uint32_t track, D3DXAnimationSet* set) {
    if (track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped: giving a track the set it already
    // plays must not destroy that set in between. A null set empties the track.
    if (set)
        set->AddRef();
    if (tracks_[track].set)
        tracks_[track].set->Release();
    tracks_[track].set = set;
    return D3D_OK;
}

HRESULT D3DXAnimationController::GetTrackAnimationSet(std::uint32_t track,
                                                      D3DXAnimationSet** out) const {
    // A track without a set is not an error: the call succeeds and the output is null.
    if (!out || track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    *out = tracks_[track].set;
    if (*out)
        (*out)->AddRef();
    return D3D_OK;
}

HRESULT D3DXAnimationController::SetTrackPriority(std::uint32_t track, D3DXPRIORITY_TYPE p) {
    if (track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    tracks_[track].desc.Priority = p;
    return D3D_OK;
}

HRESULT D3DXAnimationController::SetTrackSpeed(std::uint32_t track, float speed) {
    if (track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    tracks_[track].desc.Speed = speed;
    return D3D_OK;
}

HRESULT D3DXAnimationController::SetTrackWeight(std::uint32_t track, float weight) {
    if (track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    tracks_[track].desc.Weight = weight;
    return D3D_OK;
}

HRESULT D3DXAnimationController::SetTrackPosition(std::uint32_t track, double position) {
    if (track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    tracks_[track].desc.Position = position;
    return D3D_OK;
}

HRESULT D3DXAnimationController::SetTrackEnable(std::uint32_t track, std::int32_t enable) {
    if (track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    // Any nonzero value is stored as 1, so GetTrackDesc reports only 0 or 1.
    tracks_[track].desc.Enable = enable ? 1 : 0;
    return D3D_OK;
}

HRESULT D3DXAnimationController::SetTrackDesc(std::uint32_t track, const D3DXTRACK_DESC* desc) {
    if (!desc || track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    tracks_[track].desc = *desc;
    tracks_[track].desc.Enable = desc->Enable ? 1 : 0;
    return D3D_OK;
}

HRESULT D3DXAnimationController::GetTrackDesc(std::uint32_t track, D3DXTRACK_DESC* desc) const {
    if (!desc || track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    *desc = tracks_[track].desc;
    return D3D_OK;
}

D3DXEVENTHANDLE D3DXAnimationController::AddEvent(Event e) {
    // Times must be finite: a NaN start would break the ordering that the sort in ApplyEvents
    // relies on, and an infinite duration would never finish.
    if (e.track >= tracks_.size() || events_.size() >= max_events_ || !std::isfinite(e.start) ||
        !std::isfinite(e.duration))
        return 0;
    // Handles count up from 1. When the counter wraps it skips 0, which callers read as failure.
    e.handle = next_handle_++;
    if (next_handle_ == 0)
        next_handle_ = 1;
    events_.push_back(e);
    return e.handle;
}

D3DXEVENTHANDLE D3DXAnimationController::KeyTrackSpeed(std::uint32_t track, float speed,
                                                       double start, double duration,
                                                       D3DXTRANSITION_TYPE transition) {
    // The leading 0 is a placeholder that AddEvent replaces with the real handle. A negative
    // duration becomes 0, which makes the change a jump; a NaN duration passes through std::max
    // and is then refused by AddEvent.
    return AddEvent(
        {0, track, EventKind::kSpeed, start, std::max(duration, 0.0), transition, speed});
}

D3DXEVENTHANDLE D3DXAnimationController::KeyTrackWeight(std::uint32_t track, float weight,
                                                        double start, double duration,
                                                        D3DXTRANSITION_TYPE transition) {
    return AddEvent(
        {0, track, EventKind::kWeight, start, std::max(duration, 0.0), transition, weight});
}

D3DXEVENTHANDLE D3DXAnimationController::KeyTrackPosition(std::uint32_t track, double position,
                                                          double start) {
    return AddEvent({0, track, EventKind::kPosition, start, 0.0, D3DXTRANSITION_LINEAR, position});
}

D3DXEVENTHANDLE D3DXAnimationController::KeyTrackEnable(std::uint32_t track, std::int32_t enable,
                                                        double start) {
    // The switch travels in the event's double target as 1.0 or 0.0, and ApplyEvents tests it
    // against 0.
    return AddEvent(
        {0, track, EventKind::kEnable, start, 0.0, D3DXTRANSITION_LINEAR, enable ? 1.0 : 0.0});
}

HRESULT D3DXAnimationController::UnkeyEvent(D3DXEVENTHANDLE event) {
    // Finished events have already left the list, so unkeying one of them fails like an unknown
    // handle.
    const auto it = std::find_if(events_.begin(), events_.end(),
                                 [&](const Event& e) { return e.handle == event; });
    if (it == events_.end())
        return D3DERR_INVALIDCALL;
    events_.erase(it);
    return D3D_OK;
}

HRESULT D3DXAnimationController::UnkeyAllTrackEvents(std::uint32_t track) {
    if (track >= tracks_.size())
        return D3DERR_INVALIDCALL;
    std::erase_if(events_, [&](const Event& e) { return e.track == track; });
    return D3D_OK;
}

HRESULT D3DXAnimationController::ResetTime() {
    // Events keep their global start times: one keyed for 5 seconds is due when the restarted
    // clock reaches 5 again.
    time_ = 0.0;
    return D3D_OK;
}

// Applies the events due by `now` in the order of their start times (keying
// order among equal ones); finished events leave the list.
void D3DXAnimationController::ApplyEvents(double now) {
    // The order matters when events touch the same setting: a later start is applied last and its
    // value stands.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.start < b.start; });
    std::vector<Event> left;
    for (Event& e : events_) {
        if (e.start > now) {
            left.push_back(e);
            continue;
        }
        D3DXTRACK_DESC& d = tracks_[e.track].desc;
        bool done = true;
        switch (e.kind) {
            case EventKind::kEnable:
                d.Enable = e.target != 0.0 ? 1 : 0;
                break;
            case EventKind::kPosition:
                d.Position = e.target;
                break;
            case EventKind::kSpeed:
            case EventKind::kWeight: {
                // Speed and weight share the same transition code through this reference into the
                // track's settings.
                float& value = e.kind == EventKind::kSpeed ? d.Speed : d.Weight;
                // The starting value is taken when the event first applies, not when it was keyed,
                // so the transition begins from whatever earlier events or setters have left.
                if (!e.started) {
                    e.started = true;
                    e.from = value;
                }
                // Example: start 2, duration 4 and now 3 give progress 0.25, so a linear move from
                // 1 to 3 stands at 1.5. A step beyond the end is clamped to 1 and lands on the
                // target; a duration of 0 skips the division.
                const double progress =
                    e.duration > 0.0 ? std::clamp((now - e.start) / e.duration, 0.0, 1.0) : 1.0;
                value = static_cast<float>(e.from +
                                           (e.target - e.from) * Shape(e.transition, progress));
                done = progress >= 1.0;
                break;
            }
        }
        // Unfinished transitions stay in the list with their starting value, so the next step
        // computes from the same base instead of accumulating.
        if (!done)
            left.push_back(e);
    }
    events_ = std::move(left);
}

// Blends each output over the enabled tracks whose set animates its name. Scale and translation
// are weighted sums divided by the total weight at the end; rotation is folded in track by track.
void D3DXAnimationController::WriteOutputs() {
    for (Output& o : outputs_) {
        float total = 0.0f;
        D3DXVECTOR3 scale(0.0f, 0.0f, 0.0f);
        D3DXVECTOR3 translation(0.0f, 0.0f, 0.0f);
        D3DXQUATERNION rotation(0.0f, 0.0f, 0.0f, 1.0f);
        for (const Track& t : tracks_) {
            // Written as a negated comparison so that a NaN weight is skipped along with zero and
            // negative ones.
            if (!t.desc.Enable || !t.set || !(t.desc.Weight > 0.0f))
                continue;
            std::uint32_t index = 0;
            // A set without this name adds nothing to the total either, so the remaining tracks
            // still blend at full strength.
            if (FAILED(t.set->GetAnimationIndexByName(o.name.c_str(), &index)))
                continue;
            D3DXVECTOR3 s, tr;
            D3DXQUATERNION q;
            t.set->GetSRT(t.set->GetPeriodicPosition(t.desc.Position), index, &s, &q, &tr);
            const float w = t.desc.Weight;
            total += w;
            scale += s * w;
            translation += tr * w;
            // The first contributing track sets the rotation outright. Each later one pulls the
            // result towards its own by its share of the weight so far: weights 1, 1 and 2 give
            // slerp factors 2nd 1/2 and 3rd 2/4.
            if (total == w)
                rotation = q;
            else
                D3DXQuaternionSlerp(&rotation, &rotation, &q, w / total);
        }
        // With no contributing track the matrix keeps its previous contents, and the division
        // below is avoided.
        if (!(total > 0.0f))
            continue;
        // Example: weights 1 and 3 with x translations 0 and 8 sum to 24, and 24 / 4 gives 6. The
        // weights therefore need not add up to 1.
        scale /= total;
        translation /= total;
        D3DXQuaternionNormalize(&rotation, &rotation);
        // With row vectors the product s * r * t scales first, then rotates, then translates;
        // another order would scale or rotate the translation.
        D3DXMATRIX s, r, t;
        D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
        D3DXMatrixRotationQuaternion(&r, &rotation);
        D3DXMatrixTranslation(&t, translation.x, translation.y, translation.z);
        *o.matrix = s * r * t;
    }
}

HRESULT D3DXAnimationController::AdvanceTime(double time, ID3DXAnimationCallbackHandler* handler) {
    // Refused before anything changes, since a NaN or infinite step would stay in the global time
    // and the track positions.
    if (!std::isfinite(time))
        return D3DERR_INVALIDCALL;
    // A handler may drop the last reference to the controller's owner.
    AddRef();
    const double now = time_ + time;
    // Events come before the movement, so the whole step uses the new settings. With a step of 1
    // and speed 1, a position event to 5 due halfway through leaves the track at 6.
    ApplyEvents(now);
    // Keys are gathered here first and handed out after the outputs are written, so no handler
    // runs while the tracks are still being moved.
    struct Passed {
        std::uint32_t track;
        D3DXAnimationSet* set;
        std::vector<std::pair<double, void*>> keys;
    };
    std::vector<Passed> passed;
    for (std::uint32_t i = 0; i < tracks_.size(); ++i) {
        Track& t = tracks_[i];
        if (!t.desc.Enable)
            continue;
        // Read after the events, so a jump made by a position event does not count as passing the
        // keys in between.
        const double from = t.desc.Position;
        t.desc.Position = from + time * t.desc.Speed;
        if (handler && t.set) {
            Passed p{i, t.set, {}};
            t.set->CollectCallbacks(from, t.desc.Position, &p.keys, kMaxCallbacksPerStep);
            if (!p.keys.empty())
                passed.push_back(std::move(p));
        }
    }
    // The time and the matrices are updated before the first callback, so a handler sees the state
    // at the end of the step.
    time_ = now;
    WriteOutputs();
    // A handler may switch or stop the track: the rest of its keys then go.
    for (Passed& p : passed) {
        p.set->AddRef();
        for (const auto& key : p.keys) {
            const Track& t = tracks_[p.track];
            if (!t.desc.Enable || t.set != p.set)
                break;
            // The result is ignored: a failing handler still receives the remaining keys.
            handler->HandleCallback(p.track, key.second);
        }
        p.set->Release();
    }
    // This may delete the controller, so no member may be used after it.
    Release();
    return D3D_OK;
}

HRESULT D3DXAnimationController::CloneAnimationController(std::uint32_t max_outputs,
                                                          std::uint32_t max_sets,
                                                          std::uint32_t max_tracks,
                                                          std::uint32_t max_events,
                                                          D3DXAnimationController** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // A smaller track count is accepted: tracks beyond it are left out of the copy, together with
    // their events below.
    if (max_outputs < outputs_.size() || max_sets < sets_.size() || max_events < events_.size() ||
        max_tracks == 0)
        return D3DERR_INVALIDCALL;
    D3DXAnimationController* copy = nullptr;
    const HRESULT hr = Create(max_outputs, max_sets, max_tracks, max_events, &copy);
    if (FAILED(hr))
        return hr;
    // The matrix pointers are copied, not the matrices, so both controllers write to the same
    // targets.
    copy->outputs_ = outputs_;
    for (D3DXAnimationSet* s : sets_) {
        s->AddRef();
        copy->sets_.push_back(s);
    }
    for (std::uint32_t i = 0; i < max_tracks && i < tracks_.size(); ++i) {
        copy->tracks_[i].desc = tracks_[i].desc;
        // Going through the setter gives the copy its own reference to the set; the fresh track
        // has none to release.
        copy->SetTrackAnimationSet(i, tracks_[i].set);
    }
    for (const Event& e : events_) {
        if (e.track < max_tracks)
            copy->events_.push_back(e);
    }
    // Copied events keep their handles, so the counter is carried over to keep newly keyed events
    // from reusing one of them.
    copy->next_handle_ = next_handle_;
    copy->time_ = time_;
    *out = copy;
    return D3D_OK;
}
