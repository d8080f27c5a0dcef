/*
 * Levels, times, plays and ends a single sound through its mixer buffer. Volume changes go through
 * ApplyVolume, which hands on the lowest of the limits. Fades and self-ending playback share the
 * sound's one timer; its callbacks receive only the owner and a number and find the sound again
 * through FindByTimer. Sounds end in Destroy, which removes them from the list that holds them,
 * while Orphan moves a sound that is still held from the owner's list to `shells`. Both lists
 * change under DSSoundLock.
 */
#include "device/sound/ds_sound.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "base/hresult.h"
#include "base/log.h"
#include "device/sound/direct_sound.h"
#include "platform/audio_mixer.h"

namespace {

// Sounds orphaned by the device's shutdown while still held. Constant-
// initialised, so it outlives every holder built at run time; whatever is
// left when it goes (a holder that never released) is freed then.
struct SoundShells {
    std::vector<DSSound*> list;
    ~SoundShells() {
        std::vector<DSSound*> left;
        // Destroy erases each shell from `list`, which would upset a loop running over `list`
        // itself, so the loop runs over a separate vector.
        left.swap(list);
        for (DSSound* sound : left)
            sound->Destroy();
    }
};
constinit SoundShells shells;

// The first sound of the owner's list whose timer is `id`.
DSSound* FindByTimer(DirectSound* owner, std::uint32_t id) {
    // A sound with index 3 answers to 9003. One that has left the list is not found, and the
    // callbacks then kill the timer. The caller holds DSSoundLock.
    for (DSSound* sound : owner->sounds) {
        if (sound->TimerId() == id) {
            return sound;
        }
    }
    return nullptr;
}

}  // namespace

DSSound::DSSound() = default;
DSSound::~DSSound() = default;

HRESULT DSSound::SetName(const char16_t* text) {
    // The old name goes before `text` is read, so `text` must not point into this sound's own
    // name.
    name = std::u16string();
    if (text == nullptr) {
        return E_OUTOFMEMORY;
    }
    try {
        name = text;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT DSSound::ApplyVolume() {
    if (!buffer) {
        return DSERR_INVALIDCALL;
    }
    // The lower number is the quieter one: volume -500, ceiling -200 and master ceiling -1000 give
    // -1000. `volume` itself is not changed, so the wanted level survives a lower ceiling.
    std::int32_t attenuation = std::min(volume, ceiling);
    if (owner != nullptr) {
        attenuation = std::min(attenuation, owner->master_ceiling);
    }
    return buffer->set_volume(attenuation);
}

namespace {
std::int32_t g_fallback_cap = 0;
}  // namespace

void DSSound::SetAttenuationCap(std::int32_t attenuation) {
    const std::int32_t cap = std::clamp(attenuation, -10000, 0);
    if (g_DirectSound == nullptr) {
        g_fallback_cap = cap;
        return;
    }
    CCriticalSectionScope scope(DSSoundLock);
    // Stored before the loop because ApplyVolume reads it through the owner. A sound at volume
    // -300 falls silent under a cap of -10000 and returns to -300 when the cap is 0 again.
    g_DirectSound->master_ceiling = cap;
    for (DSSound* sound : g_DirectSound->sounds)
        if (sound->buffer)
            sound->ApplyVolume();
}

std::int32_t DSSound::AttenuationCap() {
    return g_DirectSound ? g_DirectSound->master_ceiling : g_fallback_cap;
}

HRESULT DSSound::SetVolume(std::int32_t attenuation) {
    // The comparison is with the wanted volume, not the capped one, so repeating a volume after
    // changing only `ceiling` hands nothing to the mixer.
    if (attenuation == volume) {
        return S_OK;
    }
    volume = attenuation;
    return ApplyVolume();
}

HRESULT DSSound::GetLength(double* seconds) {
    if (seconds == nullptr) {
        return E_POINTER;
    }
    *seconds = 0.0;
    if (!buffer) {
        return DSERR_INVALIDCALL;
    }
    const PCMWAVEFORMAT& format = buffer->format();
    // The zero test guards the division below. At 176,400 bytes per second, a buffer of 352,800
    // bytes lasts 2 seconds.
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nAvgBytesPerSec == 0) {
        return DSERR_BADFORMAT;
    }
    *seconds = static_cast<double>(buffer->bytes()) / format.nAvgBytesPerSec;
    return S_OK;
}

HRESULT DSSound::GetRemainingTime(double* seconds) {
    if (seconds == nullptr) {
        return E_POINTER;
    }
    std::uint32_t status = 0;
    // Without a buffer `status` stays 0, so GetLength reports the error and the code below can
    // rely on `buffer`. An unreadable status is treated as playing once.
    if (!buffer || SUCCEEDED(buffer->get_status(&status))) {
        if ((status & DSBSTATUS_PLAYING) == 0) {
            return GetLength(seconds);
        }
        if ((status & DSBSTATUS_LOOPING) != 0) {
            *seconds = std::numeric_limits<double>::infinity();
            return S_OK;
        }
    }
    // Called for its checks: past this point the byte rate is not zero. With 176,400 bytes, the
    // cursor at 44,100 and 176,400 bytes per second, 0.75 seconds are left.
    const HRESULT hr = GetLength(seconds);
    if (FAILED(hr)) {
        return hr;
    }
    std::uint32_t cursor = 0;
    GetCurrentPosition(&cursor);
    const double left = static_cast<double>(buffer->bytes()) - static_cast<double>(cursor);
    *seconds = std::max(0.0, left / buffer->format().nAvgBytesPerSec);
    return S_OK;
}

DSSound* DSSound::FindByName(const char16_t* text) {
    if (g_DirectSound == nullptr || text == nullptr) {
        return nullptr;
    }
    // The lock ends with this call, so a caller that needs the sound to stay alive holds
    // DSSoundLock around both the call and its use of the result.
    CCriticalSectionScope scope(DSSoundLock);
    const std::u16string_view wanted(text);
    for (DSSound* sound : g_DirectSound->sounds) {
        if (sound->name == wanted) {
            return sound;
        }
    }
    return nullptr;
}

HRESULT DSSound::GetCurrentPositionSeconds(double* seconds) {
    if (seconds == nullptr) {
        return E_POINTER;
    }
    *seconds = 0.0;
    if (!buffer || buffer->format().nAvgBytesPerSec == 0) {
        return DSERR_INVALIDCALL;
    }
    std::uint32_t cursor = 0;
    GetCurrentPosition(&cursor);
    *seconds = static_cast<double>(cursor) / buffer->format().nAvgBytesPerSec;
    return S_OK;
}

std::int32_t DSSound::GetCurrentPosition(std::uint32_t* bytes) {
    std::uint32_t play = 0;
    const HRESULT hr = buffer ? buffer->get_current_position(&play, nullptr) : DSERR_INVALIDCALL;
    if (FAILED(hr)) {
        LogPrintfW(u"%s: %s", u"DSSound::GetCurrentPosition", GetHResultText(hr));
        play = 0;
    }
    if (bytes != nullptr) {
        *bytes = play;
    }
    return 0;
}

std::uint32_t DSSound::GetStatus() {
    std::uint32_t status = 0;
    // An unreadable status counts as not playing, so a self-ending sound ends at its next tick.
    if (!buffer || FAILED(buffer->get_status(&status))) {
        return 0;
    }
    return status;
}

HRESULT DSSound::Play(bool looping) {
    return buffer ? buffer->play(looping ? DSBPLAY_LOOPING : 0) : DSERR_INVALIDCALL;
}

HRESULT DSSound::Stop() {
    return buffer ? buffer->stop() : DSERR_INVALIDCALL;
}

HRESULT DSSound::PlayAndDelete() {
    const HRESULT hr = buffer ? buffer->play(0) : DSERR_INVALIDCALL;
    if (FAILED(hr)) {
        // Destroy deletes this object, so only locals may be used after it.
        Destroy();
        LogPrintfW(u"%s: %s", u"DSSound::PlayAndDelete", GetHResultText(hr));
        return hr;
    }
    ending_ = Ending::kDelete;
    // `owner` needs no test: CreateBuffer sets it together with the buffer, and Orphan clears
    // both. A sound of 2.5 seconds is destroyed at about the third tick.
    owner->SetSoundTimer(TimerId(), 1000, &DSSound::OnPlayAndDeleteTimer);
    return hr;
}

HRESULT DSSound::PlayAndRelease() {
    const HRESULT hr = buffer ? buffer->play(0) : DSERR_INVALIDCALL;
    if (FAILED(hr)) {
        // A failed start uses up the caller's reference too, so the caller gives it up whatever
        // the result.
        Release();
        LogPrintfW(u"%s: %s", u"DSSound::PlayAndRelease", GetHResultText(hr));
        return hr;
    }
    ending_ = Ending::kRelease;
    owner->SetSoundTimer(TimerId(), 1000, &DSSound::OnPlayAndReleaseTimer);
    return hr;
}

void DSSound::FadeTo(std::int32_t target, std::uint32_t milliseconds) {
    CCriticalSectionScope scope(DSSoundLock);
    fade_steps = 100;
    fade_target = target;
    // The division drops the remainder: from 0 to -1050 the step is -10. A distance below 100
    // gives step 0, and the volume then changes only at the last tick.
    fade_step = (target - volume) / 100;
    if (owner == nullptr) {
        return;  // a shell: nothing plays
    }
    ending_ = Ending::kNone;
    owner->SetSoundTimer(TimerId(), milliseconds / 100, &DSSound::OnFadeTimer);
}

std::int32_t DSSound::Release() {
    const std::int32_t left = --reference_count;
    if (left == 0) {
        Destroy();
    }
    return left;
}

void DSSound::Destroy() {
    // The lock is a global, not a member, so it can still be released after `delete this`.
    CCriticalSectionScope scope(DSSoundLock);
    if (buffer) {
        buffer->stop();
        buffer.reset();
    }
    name = std::u16string();
    if (owner != nullptr) {
        owner->KillSoundTimer(TimerId());
        std::erase(owner->sounds, this);
    }
    if (orphaned_) {
        std::erase(shells.list, this);
    }
    delete this;
}

std::size_t DSSound::ShellCount() {
    CCriticalSectionScope scope(DSSoundLock);
    return shells.list.size();
}

void DSSound::Orphan() {
    CCriticalSectionScope scope(DSSoundLock);
    if (buffer) {
        buffer->stop();
        buffer.reset();
    }
    if (owner != nullptr) {
        owner->KillSoundTimer(TimerId());
        std::erase(owner->sounds, this);
        owner = nullptr;
    }
    ending_ = Ending::kNone;
    // The reference count is left alone, so the holder's last Release still frees the shell. The
    // flag keeps a second call from listing it twice.
    if (!orphaned_) {
        orphaned_ = true;
        shells.list.push_back(this);
    }
}

void DSSound::OnPlayAndDeleteTimer(DirectSound* owner, std::uint32_t id) {
    DSSound* sound = FindByTimer(owner, id);
    if (sound == nullptr) {
        owner->KillSoundTimer(id);
    } else if ((sound->GetStatus() & DSBSTATUS_PLAYING) == 0) {
        // A sound halted by Stop counts as finished here as well. Destroy kills the timer itself.
        sound->Destroy();
    }
}

void DSSound::OnPlayAndReleaseTimer(DirectSound* owner, std::uint32_t id) {
    DSSound* sound = FindByTimer(owner, id);
    if (sound == nullptr) {
        owner->KillSoundTimer(id);
    } else if ((sound->GetStatus() & DSBSTATUS_PLAYING) == 0) {
        // The timer ends before the release: a sound that other holders keep
        // alive must not lose a reference on every later tick.
        owner->KillSoundTimer(id);
        // Cleared first, because Release may delete the sound.
        sound->ending_ = Ending::kNone;
        sound->Release();
    }
}

void DSSound::OnFadeTimer(DirectSound* owner, std::uint32_t id) {
    DSSound* sound = FindByTimer(owner, id);
    if (sound == nullptr) {
        owner->KillSoundTimer(id);
        return;
    }
    // Of 100 ticks, 99 add the step and the last sets the target exactly: going from 0 to -1050,
    // the volume reaches -990 and then jumps to -1050.
    if (--sound->fade_steps <= 0) {
        owner->KillSoundTimer(id);
        if (sound->volume != sound->fade_target) {
            sound->volume = sound->fade_target;
            sound->ApplyVolume();
        }
        return;
    }
    sound->volume += sound->fade_step;
    if (sound->fade_step != 0) {
        sound->ApplyVolume();
    }
}
