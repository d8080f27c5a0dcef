#pragma once

// One sound buffer of the DirectSound device (device/direct_sound.h): a
// mixer buffer with the game's volume ceilings, a name, a reference count
// kept by hand, and the one timer through which it fades or ends itself.
//
// Attenuations are hundredths of a decibel, -10000 (silent) to 0 (full).
// The attenuation handed to the mixer is always min(volume, ceiling, the
// owner's master ceiling), so no buffer is louder than either ceiling.
//
// Created by DirectSound::CreateBuffer with one reference; it lives until
// Destroy: the last Release or its self-ending playback. The device's
// Shutdown ends self-deleting sounds; a sound someone still holds loses its
// buffer, timer and owner there and lives on as a silent shell until its
// last Release (or, never released, until the process exits). Volume, play
// and status calls take no lock; creation, destruction and the timer
// callbacks run under DSSoundLock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32_types.h"

namespace platform {
class sound_buffer;
}
class DirectSound;

class DSSound {
public:
    // Frees the old name and keeps a copy of `text`. E_OUTOFMEMORY when the
    // text is null (the old name is gone all the same) or cannot be copied.
    HRESULT SetName(const char16_t* text);

    // Stores `attenuation` and hands min(volume, ceiling, master ceiling) to
    // the mixer; S_OK without any call when it equals the stored volume.
    HRESULT SetVolume(std::int32_t attenuation);

    // Buffer bytes / average bytes per second. DSERR_INVALIDCALL without a
    // buffer, DSERR_BADFORMAT when the format is not PCM; seconds 0 then.
    HRESULT GetLength(double* seconds);
    // Seconds left to play: the whole length when stopped, +infinity when
    // playing looped, else (bytes - play cursor) / bytes per second, at
    // least 0.
    HRESULT GetRemainingTime(double* seconds);
    // The play cursor in bytes (0 when it cannot be read: logged). Returns 0.
    std::int32_t GetCurrentPosition(std::uint32_t* bytes);
    // DSBSTATUS_* flags; 0 without a buffer.
    std::uint32_t GetStatus();

    HRESULT Play(bool looping);
    HRESULT Stop();

    // Play once from the current position, then end: PlayAndDelete destroys
    // the sound once it has stopped, PlayAndRelease releases one reference.
    // Checked every second by the sound's timer (9000 + index).
    HRESULT PlayAndDelete();
    HRESULT PlayAndRelease();

    // Moves the volume to `target` in 100 steps over `milliseconds` (one
    // step per milliseconds / 100, at least the shortest timer period). The
    // fade takes the sound's timer: it replaces a self-ending playback, and
    // a later PlayAndDelete or PlayAndRelease replaces the fade.
    void FadeTo(std::int32_t target, std::uint32_t milliseconds);

    // Adds one reference (a holder's Ref<DSSound>); returns the new count.
    std::int32_t AddRef() { return ++reference_count; }
    // Drops one reference; the last one destroys the sound. Returns the
    // count left.
    std::int32_t Release();
    // Under the sound lock: stops and frees the buffer, kills the sound's
    // timer, takes every entry of it out of the owner's list and deletes it.
    void Destroy();

    // The first sound of the device's list whose name equals `name`
    // (case-sensitive), without a reference added; null without a device or
    // for a null name. Takes the sound lock.
    static DSSound* FindByName(const char16_t* name);

    // Sets the sound cap (hundredths of a decibel, clamped to -10000..0):
    // with a device, its master ceiling becomes the value and every sound of
    // its list is handed its capped volume again under the sound lock;
    // without one, the value is only kept as the fallback cap (a device made
    // later starts at 0).
    static void SetAttenuationCap(std::int32_t attenuation);
    // The device's master ceiling, else the fallback cap.
    static std::int32_t AttenuationCap();

    // The play cursor in seconds (bytes / average bytes per second); 0 and
    // DSERR_INVALIDCALL without a buffer or a byte rate.
    HRESULT GetCurrentPositionSeconds(double* seconds);

    // The timer identifier of this sound on the owner's timer window.
    std::uint32_t TimerId() const { return 9000u + static_cast<std::uint32_t>(index); }

    std::atomic<std::int32_t> reference_count{1};
    std::u16string name;  // empty until SetName
    std::int32_t volume = 0;
    std::int32_t ceiling = 0;
    std::int32_t index = 0;
    std::int32_t flags = 0;  // as the creator asked
    // What the sound is, for the volume controls that re-level every sound
    // of one kind: 0 unset, 1 sound effect, 2 voice, 3 background voice.
    std::int32_t category = 0;
    // The sound's own loudness within its kind's level, percent 0..100.
    std::int32_t level_percent = 100;
    // Started by a scenario command (`_playsound`): the scenario stops
    // every such sound at once.
    bool scenario_sound = false;
    // Stopped while it looped because game time stands still; it loops
    // again when time runs (the main window's activation change).
    bool stopped_by_time_stop = false;
    DirectSound* owner = nullptr;
    std::unique_ptr<platform::sound_buffer> buffer;
    std::int32_t fade_steps = 0;
    std::int32_t fade_step = 0;
    std::int32_t fade_target = 0;

    // How many sounds live on as shells after the device's shutdown.
    static std::size_t ShellCount();

private:
    friend class DirectSound;
    // How a playback started by PlayAndDelete or PlayAndRelease ends.
    enum class Ending : std::uint8_t { kNone, kDelete, kRelease };

    DSSound();
    ~DSSound();
    // The device's shutdown of a held sound: the buffer stops and goes, the
    // timer is killed, the sound leaves the owner's list and the owner is
    // forgotten; the sound joins the process-wide shells.
    void Orphan();

    Ending ending_ = Ending::kNone;
    bool orphaned_ = false;  // among the shells
    // The capped attenuation, handed to the buffer.
    HRESULT ApplyVolume();

    // The sound timers' callbacks (owner, timer id), under DSSoundLock.
    static void OnPlayAndDeleteTimer(DirectSound* owner, std::uint32_t id);
    static void OnPlayAndReleaseTimer(DirectSound* owner, std::uint32_t id);
    static void OnFadeTimer(DirectSound* owner, std::uint32_t id);
};

namespace smart_ptr {

// The deleter for holding a DSSound (or any object released by hand) in a
// shared pointer: releases one reference.
template <class T>
struct t_releaser_t {
    void operator()(T* p) const {
        if (p != nullptr) {
            p->Release();
        }
    }
};

}  // namespace smart_ptr
