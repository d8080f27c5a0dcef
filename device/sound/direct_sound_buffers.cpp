// Creating sound buffers from PCM and from files, and playing a file once.

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "base/hresult.h"
#include "base/log.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "platform/audio_mixer.h"
#include "platform/local_memory.h"

HRESULT DirectSound::CreateBuffer(DSSound** out, std::int32_t flags, const PCMWAVEFORMAT* format,
                                  const void* data, std::uint32_t bytes) {
    CCriticalSectionScope scope(DSSoundLock);
    DirectSound* ds = g_DirectSound;
    // The device check comes before the test of `out`, so a null `out` without a device gives
    // E_FAIL. `out` is left untouched in that case.
    if (ds == nullptr || !ds->device) {
        return E_FAIL;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    // This code stands when `format` is null: the mixer is then not asked, and the failure is
    // logged below like a refusal.
    HRESULT hr = DSERR_INVALIDPARAM;
    std::unique_ptr<platform::sound_buffer> buffer;
    if (format != nullptr) {
        platform::sound_buffer_desc desc;
        desc.flags = static_cast<std::uint32_t>(flags) | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
        desc.bytes = bytes;
        desc.format = *format;
        hr = ds->device->create_buffer(desc, &buffer);
        if (FAILED(hr)) {
            desc.flags &= ~DSBCAPS_GLOBALFOCUS;
            hr = ds->device->create_buffer(desc, &buffer);
        }
    }
    if (FAILED(hr)) {
        LogPrintfW(u"%s: %s", u"DirectSound::CreateBuffer", GetHResultText(hr));
        return hr;
    }
    if (data != nullptr) {
        void* part1 = nullptr;
        void* part2 = nullptr;
        std::uint32_t bytes1 = 0;
        std::uint32_t bytes2 = 0;
        // A failed lock leaves the buffer silent.
        if (SUCCEEDED(buffer->lock(0, bytes, &part1, &bytes1, &part2, &bytes2, 0))) {
            // `data` must hold at least `bytes` bytes. If the lock splits 1000 bytes into 600 and
            // 400, the second copy continues at `data` + 600.
            std::memcpy(part1, data, bytes1);
            if (part2 != nullptr) {
                std::memcpy(part2, static_cast<const std::uint8_t*>(data) + bytes1, bytes2);
            }
            buffer->unlock(part1, bytes1, part2, bytes2);
        }
    }
    DSSound* sound = nullptr;
    // If the list cannot grow, `sound` is already set and is deleted; if the allocation itself
    // fails, it is still null and the delete does nothing. The mixer buffer is freed by its
    // unique_ptr either way.
    try {
        sound = new DSSound;
        ds->sounds.push_back(sound);
    } catch (const std::bad_alloc&) {
        delete sound;
        LogPrintfW(u"%s: %s", u"DirectSound::CreateBuffer", GetHResultText(E_OUTOFMEMORY));
        return E_OUTOFMEMORY;
    }
    sound->buffer = std::move(buffer);
    // Each new sound takes a fresh index, since TimerId builds 9000, 9001 and so on from it and
    // the timer callbacks find their sound by that number.
    sound->index = ds->next_index++;
    sound->owner = ds;
    sound->flags = flags;
    sound->buffer->set_volume(ds->master_ceiling);
    *out = sound;
    return S_OK;
}

HRESULT DirectSound::CreateWaveBuffer(const char16_t* path, DSSound** out, std::int32_t flags,
                                      std::uint32_t limit, float gain) {
    // A missing device is not logged.
    if (g_DirectSound == nullptr || !g_DirectSound->device) {
        return E_FAIL;
    }
    const std::u16string name = path != nullptr ? path : u"";
    PCMWAVEFORMAT format{};
    void* block = nullptr;
    const std::uint32_t n = DecodeFile(name.c_str(), &format, &block, limit, gain);
    HRESULT hr = E_FAIL;
    if (n > 0) {
        // With a limit of 1000 and 600 decoded bytes the block is 1000 bytes long, zero after the
        // sound, and the buffer takes all 1000.
        hr = CreateBuffer(out, flags, &format, block, std::max(limit, n));
    }
    if (FAILED(hr)) {
        LogPrintfW(u"%S: %S \"%s\"", "DirectSound::CreateWaveBuffer", GetHResultText(hr), name);
    }
    LocalFree(block);
    return hr;
}

HRESULT DirectSound::PlayFile(const char16_t* path, std::int32_t attenuation, std::int32_t flags,
                              float gain) {
    if (g_DirectSound == nullptr || !g_DirectSound->device) {
        return E_FAIL;
    }
    DSSound* sound = nullptr;
    const HRESULT hr = CreateWaveBuffer(path, &sound, flags, 0, gain);
    if (FAILED(hr)) {
        return hr;
    }
    // A new sound has volume 0 and already plays at the master ceiling, so an attenuation of 0
    // needs no further call.
    if (attenuation != sound->volume) {
        sound->volume = attenuation;
        sound->ApplyVolume();
    }
    // When the start fails, PlayAndDelete has already destroyed the sound, so `sound` must not be
    // used after this call.
    sound->PlayAndDelete();
    return hr;
}
