#pragma once

// The sound device: one global DirectSound object that owns the output, the
// mixer and every sound buffer (DSSound, device/ds_sound.h) the program
// creates; decoding of sound files (Ogg Vorbis, MP3, PCM WAV) into PCM;
// one-shot playing of files. The output is the system's audio driver at
// 44,100 Hz, 16-bit stereo, mixed by platform/audio_mixer.h.
//
// The application shell writes the log section "[DirectSound]" and then
// calls DirectSound::Initialize, which logs the driver it found; it calls
// Shutdown at exit. Without a device (g_DirectSound null, or shut down)
// every creating operation fails with E_FAIL, unlogged.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/lock.h"
#include "platform/win32_types.h"

namespace platform {
class audio_mixer;
class audio_output;
class timer_queue;
}  // namespace platform
class DSSound;

// A record of the sound-driver list.
struct DSDriverInfo {
    std::u16string name;
    std::u16string hardware_id;
    std::uint32_t version_high = 0;  // major << 16 | minor
    std::uint32_t version_low = 0;   // build << 16 | revision
};

// The sound-driver list: emptied by DirectSound::Initialize, which appends
// the driver it opens (at most one record).
extern std::vector<DSDriverInfo> DSDriverList;

// Guards the owner's list of sounds, buffer creation and destruction and the
// sound timers. Re-entrant.
extern CCriticalSection DSSoundLock;

class DirectSound {
public:
    // (Re)creates the global object: shuts down and deletes an existing one,
    // empties the driver list, and opens the first output device of the
    // audio driver that opens (logging "Sound Driver Name: %s", "Hardware ID:
    // %s" and "Driver Version: %d.%02d.%02d.%04d" for it; the hardware id is
    // the audio driver's name, the version that of the audio library), else
    // the default device. Sound timers run on the main timer queue. When
    // nothing opens, logs "DirectSound::Initialize: <code>", leaves
    // g_DirectSound null and returns DSERR_NODRIVER.
    static HRESULT Initialize();

    // Like Initialize, without an output: sounds are mixed only by explicit
    // calls of device->mix (tests, the developer tool rendering to a file).
    // Sound timers run on `window`, which must outlive the object.
    static HRESULT InitializeOffline(platform::timer_queue& window);

    // Empties the sound list and closes the output and the mixer: sounds
    // playing themselves out are destroyed, sounds given to PlayAndRelease
    // lose that reference, and every sound still held becomes a silent shell
    // (no buffer, no owner) until its holder releases it. The object stays;
    // Initialize deletes it.
    void Shutdown();

    // A new sound buffer of `bytes` bytes in `format`, holding `data` (may be
    // null: silence), with one reference, at the master ceiling. The flags
    // (DSBCAPS_*) get DSBCAPS_GLOBALFOCUS and DSBCAPS_CTRLVOLUME; when the
    // mixer refuses them, they are tried once more without global focus.
    // E_FAIL without a device, E_POINTER for a null `out`; a refused buffer
    // logs "DirectSound::CreateBuffer: <code>".
    static HRESULT CreateBuffer(DSSound** out, std::int32_t flags, const PCMWAVEFORMAT* format,
                                const void* data, std::uint32_t bytes);

    // Decodes the file (DecodeFile with `limit` and `gain`) into a new buffer
    // of max(limit, decoded bytes). A failure logs the wide line
    // "DirectSound::CreateWaveBuffer: <code> "<path>"" (E_FAIL when the file
    // did not decode).
    static HRESULT CreateWaveBuffer(const char16_t* path, DSSound** out, std::int32_t flags,
                                    std::uint32_t limit, float gain);

    // Decodes and plays the file once at `attenuation` (capped by the
    // ceilings); the buffer destroys itself when it has finished. Each call
    // decodes the file again.
    static HRESULT PlayFile(const char16_t* path, std::int32_t attenuation, std::int32_t flags,
                            float gain);

    // Decodes a sound file (found with LoadLocalizedFile) into 16-byte-format
    // PCM. Returns the PCM bytes, 0 on failure (no block is left then).
    //  - block null: a size query; of a PCM WAV file only the first 44 bytes
    //    (limit + 44 with a limit) are read.
    //  - *block null: a zero-filled LocalAlloc block is made for the caller,
    //    who frees it with LocalFree.
    //  - *block not null: the caller's block, which must hold the result
    //    (the limit, when one is given).
    // With a limit (bytes, 0 = none) the block holds exactly `limit` bytes,
    // zero after the decoded sound, and the result is at most the limit.
    // A limited read also stops at limit + 44 bytes of a WAV file; Ogg and
    // MP3 files are always read whole. `gain` other than 1 scales every
    // sample (truncated, clamped).
    // `format` may be null.
    static std::uint32_t DecodeFile(const char16_t* path, PCMWAVEFORMAT* format, void** block,
                                    std::uint32_t limit, float gain);

    ~DirectSound();
    DirectSound(const DirectSound&) = delete;
    DirectSound& operator=(const DirectSound&) = delete;

    // The sound timers: window timers identified by number on `window`. A
    // timer set again under the same number replaces the earlier one. The
    // callback runs on the thread that pumps the queue, under DSSoundLock,
    // and only while this object lives.
    using TimerProc = void (*)(DirectSound* owner, std::uint32_t id);
    void SetSoundTimer(std::uint32_t id, std::uint32_t milliseconds, TimerProc proc);
    void KillSoundTimer(std::uint32_t id);

    std::unique_ptr<platform::audio_mixer> device;   // the mixer: null once shut down
    std::unique_ptr<platform::audio_output> output;  // null offline
    platform::timer_queue* window = nullptr;         // where the sound timers run
    std::string device_name;                         // the output opened; "" = default
    std::vector<DSSound*> sounds;                    // every live sound, in creation order
    std::int32_t next_index = 0;
    // 0 after creation; -10000 silences every buffer at its next volume
    // setting.
    std::int32_t master_ceiling = 0;

private:
    DirectSound();
    static DirectSound* Create(platform::timer_queue& window);

    std::map<std::uint32_t, std::uint32_t> timers_;  // sound timer id -> queue timer id
    // Expires with the object, so a timer callback already queued finds it
    // gone.
    std::shared_ptr<int> alive_;
};

// The global device object; null when no device could be opened.
extern DirectSound* g_DirectSound;
