// The animation side of D3DObject: stepping the controller, switching sets
// with a cross-fade, finding sets by name, and the program's event tables
// compiled into callback keys.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/files/file_kinds.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_constants.h"
#include "device/model/d3d_object.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"

namespace {

// Plays one animation set at a time on two controller tracks that take turns: the next set goes
// onto the track that is not current, which then becomes current. AddEventTable stores raw tables,
// AssignEvent compiles them into callback keys holding the addresses of the stored events, and
// stepping the controller fires those keys, which OnAnimationKey answers. A table added later
// needs another AssignEvent, and a table must outlive the keys compiled from it. The shared
// track_events array decides which track may raise events.
constexpr double kAnimationStep = 1.0 / 30.0;
// Whole steps of one advance at most (about nine hours of animation): a
// clock that jumps far ahead still ends.
constexpr double kMaxAnimationSteps = 1 << 20;
// Read kind of sound effects ("sound\name.ogg", else ".wav").
constexpr std::int32_t kSoundFileKind = 8;
// DSBCAPS_LOCSOFTWARE: the flags of event sounds.
constexpr std::int32_t kEventSoundFlags = 0x80;

// The number of whole steps in `value` (already whole), within 0..limit.
std::int64_t WholeSteps(double value) {
    // Negated so that NaN, like zero and negative values, gives 0.
    if (!(value > 0.0))
        return 0;
    // Checked before the cast, because converting a double beyond the integer's range is
    // undefined.
    if (value > kMaxAnimationSteps)
        return static_cast<std::int64_t>(kMaxAnimationSteps);
    // Rounds to nearest: a quotient of 2.9999999 counts as 3 steps, where plain truncation would
    // lose one.
    return static_cast<std::int64_t>(value + 0.5);
}

// Null becomes an empty string. The index and the lookup both use this function, so their keys
// agree.
std::string UpperAscii(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return s;
}

void LogAnimationFailure(const char16_t* operation, HRESULT hr) {
    LogPrintfW(u"%s: %S", operation, GetHResultText(hr));
}

}  // namespace

// Splits the step into whole 1/30 s steps and a remainder: 0.08 s gives n = 2 and r of about
// 0.0133, so the controller advances three times. A step that is not finite is dropped before it
// can spoil elapsed.
void D3DObject::AdvanceAnimation(double step) {
    if (!controller || !std::isfinite(step))
        return;
    elapsed += step;
    const double r = std::fmod(step, kAnimationStep);
    const std::int64_t n = WholeSteps((step - r) / kAnimationStep);
    for (std::int64_t i = 0; i < n; ++i)
        controller->AdvanceTime(kAnimationStep, handler.get());
    controller->AdvanceTime(r, handler.get());
}

// Prepares the new set on the other track while the current one is cut or faded out. The members
// describing the current animation change only on success, so after a failure current_index,
// period and current_track keep their former values.
HRESULT D3DObject::SetAnimation(std::int32_t index, double blend) {
    const std::uint32_t c = current_track & 1;
    const std::uint32_t t = c ^ 1;
    HRESULT hr = E_FAIL;
    D3DXAnimationSet* set = nullptr;
    const char* set_name = nullptr;
    double set_period = 0.0;
    if (controller) {
        const double now = controller->GetTime();
        // A negative index, such as the -1 of a failed FindAnimation, is refused before the cast
        // to unsigned.
        hr = index < 0 ? D3DERR_INVALIDCALL
                       : controller->GetAnimationSet(static_cast<std::uint32_t>(index), &set);
        if (SUCCEEDED(hr)) {
            set_name = set->GetName();
            hr = controller->SetTrackAnimationSet(t, set);
        }
        if (SUCCEEDED(hr)) {
            set_period = set->GetPeriod();
            // With a blend of 0.5 and a set of 0.2 s the fade lasts 0.2 s, so it is over by the
            // time the new set ends.
            double fade = std::min(blend, set_period);
            if (current_index < 0)
                fade = 0.0;
            // Events left from an unfinished fade would still fire: the disable keyed for the old
            // outgoing track would switch off the track that is now to play.
            controller->UnkeyAllTrackEvents(c);
            controller->UnkeyAllTrackEvents(t);
            // Negated so that a NaN blend also cuts instead of being keyed.
            if (!(fade > 0.0)) {
                controller->SetTrackEnable(c, 0);
                controller->SetTrackSpeed(c, 0.0f);
                controller->SetTrackWeight(c, 0.0f);
                controller->SetTrackEnable(t, 1);
                controller->SetTrackPosition(t, 0.0);
                controller->SetTrackSpeed(t, 1.0f);
                controller->SetTrackWeight(t, 1.0f);
            } else {
                D3DXTRACK_DESC desc{};
                controller->GetTrackDesc(c, &desc);
                // A track that ran to its end would wrap to the start pose:
                // hold it just short of the end instead.
                if (desc.Position >= period) {
                    // Here period still belongs to the outgoing set; it is replaced only after the
                    // fade is set up. For 2.0 this gives the largest double below 2.0.
                    const double below =
                        std::nextafter(period, -std::numeric_limits<double>::infinity());
                    // For a period of 0 the value below is negative, hence the lower bound.
                    controller->SetTrackPosition(c, std::max(below, 0.0));
                }
                // ResetAnimation leaves the track disabled, and a disabled track would add nothing
                // to the blend.
                if (!desc.Enable)
                    controller->SetTrackEnable(c, 1);
                // Freezes the outgoing pose, so that only its weight changes during the fade.
                controller->SetTrackSpeed(c, 0.0f);
                // Track events are keyed in the controller's global time, hence now + fade: the
                // track goes off just as its weight reaches 0. A returned handle of 0 means the
                // event was not keyed.
                if (controller->KeyTrackEnable(c, 0, now + fade) == 0 ||
                    controller->KeyTrackWeight(c, 0.0f, now, fade, D3DXTRANSITION_LINEAR) == 0) {
                    hr = E_FAIL;
                } else {
                    controller->SetTrackEnable(t, 1);
                    controller->SetTrackPosition(t, 0.0);
                    controller->SetTrackSpeed(t, 1.0f);
                    // The weight rises from whatever the track still has, which is 0 after a cut
                    // or a finished fade.
                    if (controller->KeyTrackWeight(t, 1.0f, now, fade, D3DXTRANSITION_LINEAR) == 0)
                        hr = E_FAIL;
                }
            }
        }
    }
    if (SUCCEEDED(hr)) {
        current_index = index;
        period = set_period;
        elapsed = 0.0;
        // The outgoing track is muted and the new one armed; OnAnimationKey ignores a track whose
        // entry is 0.
        track_events[c] = 0;
        track_events[t] = 1;
        flags |= kAdvanceAlways;
        current_track = t;
    } else {
        LogPrintfW(u"%S: %S \"%s:%d:%S\"", "D3DObject::SetAnimation", GetHResultText(hr),
                   name ? name->c_str() : u"(no name)", index, set_name ? set_name : "(no anime)");
    }
    // Released after the log line, which still uses the name obtained from the set.
    if (set)
        set->Release();
    return hr;
}

// Leaves current_index and period alone, so a later SetAnimation can still fade out of the held
// pose.
HRESULT D3DObject::ResetAnimation() {
    const HRESULT hr = controller ? controller->SetTrackEnable(current_track, 0) : E_FAIL;
    if (FAILED(hr)) {
        LogAnimationFailure(u"D3DObject::ResetAnimation", hr);
        return hr;
    }
    track_events[current_track & 1] = 0;
    return hr;
}

void D3DObject::BuildAnimationIndex() {
    if (!controller)
        return;
    const std::uint32_t n = controller->GetNumAnimationSets();
    for (std::uint32_t i = 0; i < n; ++i) {
        D3DXAnimationSet* set = nullptr;
        if (FAILED(controller->GetAnimationSet(i, &set)))
            continue;
        // emplace keeps an existing entry, so among names differing only in case the lowest index
        // wins.
        animation_index.emplace(UpperAscii(set->GetName()), static_cast<std::int32_t>(i));
        set->Release();
    }
}

std::int32_t D3DObject::FindAnimation(const char* animation) {
    // Built on first use, and again after RebuildAnimationSets has cleared it.
    if (animation_index.empty())
        BuildAnimationIndex();
    const auto it = animation_index.find(UpperAscii(animation));
    return it == animation_index.end() ? -1 : it->second;
}

double D3DObject::GetAnimationPeriod(std::int32_t index) {
    if (index < 0)
        return period;
    D3DXAnimationSet* set = nullptr;
    if (!controller || FAILED(controller->GetAnimationSet(static_cast<std::uint32_t>(index), &set)))
        return -1.0;
    const double p = set->GetPeriod();
    set->Release();
    return p;
}

// Copies the events out of the caller's buffer. Null arguments or a size below the 8-byte header
// leave the object unchanged.
void D3DObject::AddEventTable(const char* animation, const void* data, std::size_t size) {
    if (!animation || !data || size < 8)
        return;
    const auto* b = static_cast<const std::uint8_t*>(data);
    auto table = std::make_unique<D3DObjectEventTable>();
    std::uint32_t count = 0;
    // memcpy because the buffer need not be aligned for 32-bit reads.
    std::memcpy(&table->playback, b, 4);
    std::memcpy(&count, b + 4, 4);
    // A size of 32 with a count of 5 gives (32 - 8) / 12 = 2 events.
    const std::size_t fits = (size - 8) / 12;
    table->events.resize(std::min<std::size_t>(count, fits));
    for (std::size_t i = 0; i < table->events.size(); ++i) {
        D3DObjectEvent& e = table->events[i];
        const std::uint8_t* at = b + 8 + 12 * i;
        std::memcpy(&e.time, at, 4);
        std::memcpy(&e.key.kind, at + 4, 4);
        std::memcpy(&e.key.value, at + 8, 4);
        if (e.key.kind == 0 && g_DirectSound) {
            char number[24];
            // Three digits are a minimum: 7 gives "se007" and 1234 gives "se1234".
            std::snprintf(number, sizeof(number), "se%03u", e.key.value);
            const std::u16string sound_name(number, number + std::strlen(number));
            const char16_t* file =
                CreateFileName(GetReadKindTable(), kSoundFileKind, sound_name.c_str());
            DSSound* sound = nullptr;
            // On failure the sound stays null, and the key later goes to event_callback instead.
            if (SUCCEEDED(DirectSound::CreateWaveBuffer(file, &sound, kEventSoundFlags, 0, 1.0f)))
                e.key.sound = sound;
        }
    }
    // Names match exactly here, case included, unlike in FindAnimation.
    auto& slot = event_tables[animation];
    if (slot)
        retired_tables_.push_back(std::move(slot));
    slot = std::move(table);
}

// Works in passes: take a reference to every set, build the replacements, then swap. Swapping
// inside the first loop would shift the indices still to be read. If one set cannot be read, none
// is replaced. The caller must have checked controller.
void D3DObject::RebuildAnimationSets() {
    const std::uint32_t n = controller->GetNumAnimationSets();
    std::vector<D3DXAnimationSet*> old_sets(n, nullptr);
    std::vector<D3DXAnimationSet*> new_sets(n, nullptr);
    bool readable = true;
    for (std::uint32_t i = 0; i < n && readable; ++i)
        readable = SUCCEEDED(controller->GetAnimationSet(i, &old_sets[i]));
    for (std::uint32_t i = 0; i < n && readable; ++i) {
        D3DXAnimationSet* set = old_sets[i];
        const double tps = set->GetSourceTicksPerSecond();
        std::vector<D3DXKEY_CALLBACK> keys;
        D3DXPLAYBACK_TYPE playback = set->GetPlaybackType();
        const auto it = event_tables.find(set->GetName());
        if (it != event_tables.end()) {
            // The key stores an address inside the table's vector, so that vector must not be
            // resized afterwards.
            for (D3DObjectEvent& e : it->second->events)
                keys.push_back({static_cast<float>(e.time), &e.key.kind});
            playback = static_cast<D3DXPLAYBACK_TYPE>(it->second->playback);
        }
        // The end-of-pass key has null data and lies one step before the end: at 4800 ticks per
        // second and a period of 2 s, at about tick 9440.
        keys.push_back({static_cast<float>(tps * (set->GetPeriod() - kAnimationStep)), nullptr});
        D3DXBuffer* data = nullptr;
        // The first compilation compresses keyframed sets; later ones, including a copy's, find
        // compressed sets and reuse their data. A set of the other kind yields no data and stays
        // registered as it is.
        if (!(flags & kEventsAssigned)) {
            if (D3DXKeyframedAnimationSet* keyframed = set->AsKeyframed())
                keyframed->Compress(0, 0.0f, nullptr, &data);
        } else if (D3DXCompressedAnimationSet* compressed = set->AsCompressed()) {
            compressed->GetCompressedData(&data);
        }
        if (!data)
            continue;
        D3DXCompressedAnimationSet* replacement = nullptr;
        if (SUCCEEDED(D3DXCompressedAnimationSet::Create(set->GetName(), tps, playback, data,
                                                         static_cast<std::uint32_t>(keys.size()),
                                                         keys.data(), &replacement)))
            new_sets[i] = replacement;
        data->Release();
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (readable && new_sets[i]) {
            controller->UnregisterAnimationSet(old_sets[i]);
            controller->RegisterAnimationSet(new_sets[i]);
        }
        if (new_sets[i])
            new_sets[i]->Release();
        if (old_sets[i])
            old_sets[i]->Release();
    }
    // Registering the sets anew can change their indices, so cached ones are void.
    animation_index.clear();
}

HRESULT D3DObject::AssignEvent() {
    if (!controller) {
        LogAnimationFailure(u"D3DObject::AssignEvent", E_FAIL);
        return E_FAIL;
    }
    // Must precede setting kEventsAssigned, which selects how the sets' data is read.
    RebuildAnimationSets();
    flags |= kEventsAssigned | kAdvanceAlways;
    elapsed = 0.0;
    controller->ResetTime();
    if (!handler)
        handler = std::make_unique<D3DObjectHandler>(this);
    return D3D_OK;
}

void D3DObject::OnAnimationKey(std::uint32_t track, void* data) {
    // The range check also protects the two-entry track_events array.
    if (track > 1 || track_events[track] == 0 || !controller)
        return;
    D3DXAnimationSet* set = nullptr;
    controller->GetTrackAnimationSet(track, &set);
    const std::string set_name = set ? set->GetName() : "";
    if (set)
        set->Release();
    if (!data) {
        bool hold = false;
        // Once the object has any table, a set without its own never holds; the end-mode bits
        // count only when there are no tables.
        if (!event_tables.empty()) {
            const auto it = event_tables.find(set_name);
            hold = it != event_tables.end() && it->second->playback == D3DXPLAY_ONCE;
        } else {
            hold = (flags >> kEndModeShift) == 1;
        }
        // Puts the track exactly at its end and then disables it there. ResetAnimation also mutes
        // it, so no further end key is handled until SetAnimation arms a track.
        if (hold) {
            controller->SetTrackEnable(current_track, 1);
            controller->SetTrackPosition(current_track, period);
            controller->SetTrackSpeed(current_track, 1.0f);
            controller->SetTrackWeight(current_track, 1.0f);
            ResetAnimation();
        }
        if (end_callback)
            end_callback(this, 0, end_user);
    }
    // Compared after end_callback, which may have switched animations.
    if (track != current_track)
        track_events[track] = 0;
    const auto* key = static_cast<const D3DObjectEventKey*>(data);
    // Null and the value 1 are not addresses of an event and must not be dereferenced. They go to
    // event_callback, as do keys of other kinds and sound keys without a sound.
    if (data && data != reinterpret_cast<void*>(1) && key->kind == 0 && key->sound) {
        key->sound->Play(false);
    } else if (event_callback) {
        event_callback(this, set_name.c_str(), data, event_user);
    }
}
