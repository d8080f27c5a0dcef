#pragma once

// Sound effects and voices played by name ("se001", "Ml00040").
//
// A name is looked up in the sound folder (kind 1: "sound\NAME.ogg", else
// ".wav") or the voice folder (kind 2: "voice\NAME.ogg", else ".wav"),
// decoded once into a shared buffer_t and kept in a cache of the 128 most
// recently used sounds, keyed by the upper-cased name (the kind is not part
// of the key). Every play makes fresh device buffers (device/ds_sound.h) from
// the shared samples, at a volume built from the caller's volume, the
// effective effect or voice level (device/sound_levels.h) and, for voices,
// the speaker's own volume (device/character_voice.h).
//
// Volumes are linear 0..1 (a voice amplified by its speaker may exceed 1);
// pan runs from -1 (left) to 1 (right).
//
// The cache and its lock serve every thread; a miss decodes the file inside
// the lock, so other requests wait for it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/string.h"
#include "platform/local_buffer.h"
#include "platform/win32_types.h"

class CCriticalSection;
class DSSound;

namespace tavrin::sound {

inline constexpr std::int32_t kind_sound = 1;  // the sound folder
inline constexpr std::int32_t kind_voice = 2;  // the voice folder
inline constexpr std::size_t cache_capacity = 128;

// One decoded sound, shared by the cache and every caller that received it.
struct buffer_t {
    basic_string_t<char16_t> name;  // upper-cased, as requested
    std::uint8_t remember = 0;      // for GetCharacterVoiceVolume
    std::int32_t kind = 0;          // kind_sound or kind_voice, as decoded
    platform::local_buffer data;    // the PCM
    std::uint32_t length = 0;       // bytes of PCM
    PCMWAVEFORMAT format{};
    // length / average bytes per second; the smallest normal double when the
    // format has no byte rate.
    double duration = 0.0;
    // The linear gain last computed for `requested_volume`; NaN until then.
    float effective_gain = std::numeric_limits<float>::quiet_NaN();
    float requested_volume = 1.0f;

    // Plays the sound at `level` (0..10000) x the effective gain for
    // `volume`, panned by `pan`. A gain above 1 plays two buffers of half
    // the gain together. With `list`, each started buffer is appended to it
    // and the list holds its reference (the caller releases the entries);
    // without one, each buffer releases itself when it has played. True when
    // at least one buffer started; false without data or with no gain.
    bool play(std::int32_t level, std::vector<DSSound*>* list, float volume, float pan);

    // Stores `volume` as the requested volume and computes the effective
    // gain: sounds play at `volume`, voices at `volume` x the speaker's
    // volume / 100, and both at 0 when the volume, the mastered level of
    // their channel or the name gives nothing. True when the gain is above 0.
    bool update_gain(float volume);
};

using buffer_ptr = std::shared_ptr<buffer_t>;

// The cached sound of `name` in the folder of `kind`, decoded on a miss (the
// voice amplification applied to voices). Empty for an empty or null name,
// and when the file is missing or does not decode (nothing is logged; the
// next request tries again).
buffer_ptr get_buffer(std::int32_t kind, const char16_t* name, std::uint8_t remember);

// Plays a sound effect: from the sound folder, or from the voice folder when
// the name begins with '*' (which is dropped), at the effective effect
// level. Empty unless the volume is above 0, the mastered effect level is
// above 0, the name is not empty and a buffer started.
buffer_ptr play(const char16_t* name, float volume, float pan,
                std::vector<DSSound*>* list = nullptr);

// Plays `name` from the folder of `kind` at the effective voice level, with
// no checks of its own.
buffer_ptr speak_name(std::int32_t kind, const char16_t* name, std::uint8_t remember, float volume,
                      float pan);

// DirectSound::DecodeFile without a limit.
std::uint32_t decode(const char16_t* path, PCMWAVEFORMAT* format, void** block, float gain);

// A linear pan as the device's pan: 0 stays 0; -1 and below give -10000, 1
// and above 10000; otherwise 3320 x log10(1 - |pan|) truncated toward zero,
// with the sign of the pan (-0.5 gives -999, 0.5 gives 999).
std::int32_t pan_to_device(float pan);

// Lowers the effect and voice levels for its lifetime: a factor of 0 or less
// silences both, 0 < factor < 1 sets them to ScaleSoundVolume(factor x 100)
// and ScaleVoiceVolume(factor x 100), 1 or more leaves them. The saved
// levels are written back when the scope ends.
class volume_scope_t {
public:
    explicit volume_scope_t(float factor);
    ~volume_scope_t();
    volume_scope_t(const volume_scope_t&) = delete;
    volume_scope_t& operator=(const volume_scope_t&) = delete;

private:
    std::int32_t effect_;
    std::int32_t voice_;
};

// The number of cache entries, those of failed decodes included.
std::size_t cache_size();

namespace detail {
// The sound cache lock; the new-game reset (gamedata/tables/voice_lines.h) takes it.
CCriticalSection& cache_lock();
// Empties the cache; the caller holds the cache lock.
void clear_cache();
}  // namespace detail

}  // namespace tavrin::sound
