// The sound cache and playing decoded sounds by name.

#include "device/sound/sound_by_name.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "base/clock.h"
#include "base/files/file_kinds.h"
#include "base/lock.h"
#include "base/log.h"
#include "device/sound/character_voice.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_levels.h"
#include "device/sound/sound_volume.h"
#include "gamedata/tables/voice_lines.h"
#include "platform/audio_mixer.h"

namespace tavrin::sound {

namespace {

// Turns a sound name into decoded PCM, keeps the PCM in a bounded cache that drops the least
// recently used entry, and plays it through newly created device buffers. play and speak_name
// fetch through get_buffer, which decodes on a miss, and then call buffer_t::play, which derives a
// gain from the volume settings and starts the device sounds. The cache is guarded by
// cache_lock(), while the shared pointers handed out keep the PCM valid after its entry is
// dropped.
struct cache_entry {
    double last_use = 0.0;
    buffer_ptr buffer;  // empty after a failed decode
};

using cache_map = std::unordered_map<basic_string_t<char16_t>, cache_entry>;

// Built on first use, so it does not depend on the order in which static objects are constructed.
// Callers hold cache_lock().
cache_map& Cache() {
    static cache_map cache;
    return cache;
}

// The read kind of a kind index; 0 for none.
std::int32_t ReadKindOf(std::int32_t kind) {
    switch (kind) {
        case kind_sound:
            return 8;
        case kind_voice:
            return 10;
        default:
            return 0;
    }
}

// Silences the log for its lifetime: a missing sound is an ordinary event.
class log_silence {
public:
    // The exchange saves the old setting and silences the log in one step; nested scopes restore
    // in reverse order.
    log_silence() : saved_(LogEnabled.exchange(0)) {}
    ~log_silence() { LogEnabled = saved_; }
    log_silence(const log_silence&) = delete;
    log_silence& operator=(const log_silence&) = delete;

private:
    std::int32_t saved_;
};

// Decodes `name` of `kind` into `buffer`; false when it cannot be had.
bool Decode(buffer_t& buffer, std::int32_t kind, const basic_string_t<char16_t>& name) {
    const std::int32_t read_kind = ReadKindOf(kind);
    if (read_kind == 0) {
        return false;
    }
    // The amplification goes into the samples themselves, so a cached voice keeps the factor it
    // was decoded with.
    const float gain =
        kind == kind_voice && VoiceAmplification != 0 ? VoiceAmplificationFactor.load() : 1.0f;
    log_silence silence;
    const char16_t* path = CreateFileName(GetReadKindTable(), read_kind, name.c_str());
    if (path == nullptr || path[0] == u'\0') {
        return false;
    }
    PCMWAVEFORMAT format{};
    void* block = nullptr;
    const std::uint32_t length = DirectSound::DecodeFile(path, &format, &block, 0, gain);
    if (length == 0 || block == nullptr) {
        return false;
    }
    buffer.data = platform::local_buffer::adopt(block, length);
    buffer.length = length;
    buffer.format = format;
    // Seconds: 176400 bytes at 88200 bytes per second last 2.0. A rate of 0 gives the smallest
    // normal positive double, which avoids the division and keeps the duration above zero.
    buffer.duration = format.nAvgBytesPerSec == 0
                          ? std::numeric_limits<double>::min()
                          : static_cast<double>(length) / format.nAvgBytesPerSec;
    return true;
}

// Drops the least recently used entry while the cache holds too many.
void Trim(cache_map& cache) {
    while (cache.size() > cache_capacity) {
        auto oldest = cache.begin();
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->second.last_use < oldest->second.last_use) {
                oldest = it;
            }
        }
        cache.erase(oldest);
    }
}

// The level's attenuation scaled by a linear gain.
std::int32_t ScaledAttenuation(std::int32_t attenuation, float gain) {
    // Unity gain skips the conversion to linear and back, which could round the value.
    if (gain == 1.0f) {
        return attenuation;
    }
    return LinearToDSVolume(DSVolumeToLinear(attenuation) * gain);
}

// A pan value truncated toward zero and kept within lo..hi.
std::int32_t TruncatePan(double value, std::int32_t lo, std::int32_t hi) {
    // NaN passes through clamp unchanged and has no defined conversion to an integer.
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<std::int32_t>(
        std::trunc(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi))));
}

bool Audible(std::int32_t level) {
    return ApplyMasterVolume(level) > 0;
}

}  // namespace

namespace detail {

CCriticalSection& cache_lock() {
    static CCriticalSection lock("tavrin::sound::detail::cache_lock");
    return lock;
}

// Takes no lock itself; the caller must hold cache_lock(), as reset_cache does. Buffers still held
// elsewhere stay valid.
void clear_cache() {
    Cache().clear();
}

}  // namespace detail

namespace {

// The cache's half of the new-game reset (gamedata/tables/voice_lines.h): installed
// while the program starts wherever the cache is linked in.
class CacheReset final : public sound_cache_port_t {
public:
    void reset_cache() override {
        CCriticalSectionScope scope(detail::cache_lock());
        detail::clear_cache();
    }
};

CacheReset g_cache_reset;
// The flag exists only to run the installation during static initialisation; the comma expression
// makes it true. g_cache_reset is defined above it and so is constructed first.
[[maybe_unused]] const bool g_cache_reset_installed =
    (InstallResidentPort<sound_cache_port_t>(&g_cache_reset), true);

}  // namespace

std::size_t cache_size() {
    CCriticalSectionScope scope(detail::cache_lock());
    return Cache().size();
}

buffer_ptr get_buffer(std::int32_t kind, const char16_t* name, std::uint8_t remember) {
    if (name == nullptr || name[0] == u'\0') {
        return {};
    }
    // The key holds neither kind nor remember flag, so a hit returns the buffer with those of the
    // request that decoded it.
    basic_string_t<char16_t> key(name);
    key.make_upper();
    // Held through the decode, so two threads asking for the same name do not both decode it;
    // requests for other names wait as well.
    CCriticalSectionScope scope(detail::cache_lock());
    cache_map& cache = Cache();
    // Inserts an empty entry on a miss. An entry left by a failed decode is found here without a
    // buffer and is tried again.
    cache_entry& entry = cache[key];
    if (entry.buffer) {
        entry.last_use = GetHighResolutionTime();
        return entry.buffer;
    }
    auto buffer = std::make_shared<buffer_t>();
    // Kept apart from `entry`, because Trim may erase that very entry and leave the reference
    // dangling.
    buffer_ptr result;
    if (Decode(*buffer, kind, key)) {
        buffer->name = key;
        buffer->remember = remember;
        buffer->kind = kind;
        entry.last_use = GetHighResolutionTime();
        entry.buffer = buffer;
        result = buffer;
    }
    // A failed entry stays (and counts) until it is the oldest; its last use
    // is never set, so it goes first.
    Trim(cache);
    return result;
}

// Stores 0 for whatever should stay silent, including a NaN volume, which the negated comparison
// catches. A voice is also scaled by its speaker's percentage: speaker 80 at volume 0.5 gives 0.4.
bool buffer_t::update_gain(float volume) {
    requested_volume = volume;
    effective_gain = 0.0f;
    if (!(volume > 0.0f) || name.empty()) {
        return false;
    }
    if (kind == kind_sound) {
        if (Audible(EffectVolumeLevel)) {
            effective_gain = volume;
        }
    } else if (kind == kind_voice) {
        if (Audible(VoiceVolumeLevel)) {
            const std::int32_t speaker = GetCharacterVoiceVolume(name.c_str(), remember != 0);
            if (speaker > 0) {
                effective_gain = static_cast<float>(speaker) * volume / 100.0f;
            }
        }
    }
    return effective_gain > 0.0f;
}

bool buffer_t::play(std::int32_t level, std::vector<DSSound*>* list, float volume, float pan) {
    if (!data || length == 0) {
        return false;
    }
    // NaN marks a gain that has to be worked out. Plays at an unchanged volume reuse the stored
    // gain, so a new speaker volume counts only once update_gain runs again.
    if (volume != requested_volume) {
        effective_gain = std::numeric_limits<float>::quiet_NaN();
    }
    if (std::isnan(effective_gain)) {
        update_gain(volume);
    }
    if (!(effective_gain > 0.0f)) {
        return false;
    }
    // DirectSound accepts a pan only on buffers created with the pan control flag, so it is
    // requested just when needed.
    const std::int32_t flags =
        static_cast<std::int32_t>(DSBCAPS_CTRLVOLUME | (pan != 0.0f ? DSBCAPS_CTRLPAN : 0u));
    // Level 10000 becomes 0, which is full volume, and level 8000 becomes -2000.
    const std::int32_t attenuation = level - 10000;
    // A device buffer can attenuate but not amplify, so a gain above 1 is split over two buffers
    // that sound together: 1.5 becomes two at 0.75.
    const int count = effective_gain <= 1.0f ? 1 : 2;
    const float gain = count == 1 ? effective_gain : effective_gain / 2.0f;
    bool started = false;
    for (int i = 0; i < count; ++i) {
        DSSound* sound = nullptr;
        if (FAILED(DirectSound::CreateBuffer(&sound, flags, &format, data.data(), length))) {
            // The other buffer may still start; one that plays is enough for success.
            continue;
        }
        if (pan != 0.0f) {
            sound->buffer->set_pan(pan_to_device(pan));
        }
        sound->SetVolume(ScaledAttenuation(attenuation, gain));
        // With a list, the caller receives the reference to each started sound, two of them for a
        // split gain, and has to release it. Without one, PlayAndRelease takes care of the
        // reference.
        if (list != nullptr) {
            if (SUCCEEDED(sound->Play(false))) {
                list->push_back(sound);
                started = true;
            } else {
                sound->Release();
            }
        } else if (SUCCEEDED(sound->PlayAndRelease())) {
            started = true;
        }
    }
    return started;
}

buffer_ptr play(const char16_t* name, float volume, float pan, std::vector<DSSound*>* list) {
    std::int32_t kind = kind_sound;
    if (name != nullptr && name[0] == u'*') {
        ++name;
        kind = kind_voice;
    }
    // Tested before get_buffer so that a muted call decodes nothing. The effect level applies to
    // '*' names too; for those update_gain checks the voice level as well.
    if (!(volume > 0.0f) || !Audible(EffectVolumeLevel) || name == nullptr || name[0] == u'\0') {
        return {};
    }
    buffer_ptr buffer = get_buffer(kind, name, 0);
    if (buffer && buffer->play(ApplyMasterVolume(EffectVolumeLevel), list, volume, pan)) {
        return buffer;
    }
    return {};
}

// Unlike play, this decodes and caches even when the voice level is muted; update_gain then keeps
// it silent. The caller gets no handle to the device sounds.
buffer_ptr speak_name(std::int32_t kind, const char16_t* name, std::uint8_t remember, float volume,
                      float pan) {
    buffer_ptr buffer = get_buffer(kind, name, remember);
    if (buffer && buffer->play(ApplyMasterVolume(VoiceVolumeLevel), nullptr, volume, pan)) {
        return buffer;
    }
    return {};
}

// Bypasses the cache. MusicThread passes a null block when it needs just the length.
std::uint32_t decode(const char16_t* path, PCMWAVEFORMAT* format, void** block, float gain) {
    return DirectSound::DecodeFile(path, format, block, 0, gain);
}

std::int32_t pan_to_device(float pan) {
    if (pan < 0.0f) {
        // Beyond -1 the logarithm would be NaN, which TruncatePan turns into the centre instead of
        // the far side.
        if (pan <= -1.0f) {
            return -10000;
        }
        return TruncatePan(3320.0000000000005 * std::log10(pan + 1.0), -10000, 0);
    }
    if (pan > 0.0f) {
        if (pan >= 1.0f) {
            return 10000;
        }
        // The curve is logarithmic and mirrors the left side: 0.5 gives 999 and -0.5 gives -999.
        return TruncatePan(-3320.0000000000005 * std::log10(1.0 - pan), 0, 10000);
    }
    return 0;
}

// Both levels are saved before either changes. A factor of 0 or less mutes, one between 0 and 1 is
// passed on as a percentage (0.5 as 50), and 1 or more changes nothing.
volume_scope_t::volume_scope_t(float factor)
    : effect_(EffectVolumeLevel.load()), voice_(VoiceVolumeLevel.load()) {
    if (factor <= 0.0f) {
        EffectVolumeLevel = 0;
        VoiceVolumeLevel = 0;
    } else if (factor < 1.0f) {
        EffectVolumeLevel = ScaleSoundVolume(factor * 100.0);
        VoiceVolumeLevel = ScaleVoiceVolume(factor * 100.0);
    }
}

// Puts back the saved levels, so a level set by other code during the scope is lost.
volume_scope_t::~volume_scope_t() {
    EffectVolumeLevel = effect_;
    VoiceVolumeLevel = voice_;
}

}  // namespace tavrin::sound
