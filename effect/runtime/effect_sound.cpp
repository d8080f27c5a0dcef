/*
 * Turns a sound key and a percentage into one file playback, at once or through an effect that
 * waits in the registry. Either way the key passes the repeat guard kept in the runtime, then the
 * current SE level is read and a shared routine works out the volume, tells the listener and plays
 * the file. A mode's own sound goes straight to that routine.
 */
#include "effect/runtime/effect_sound.h"

#include "effect/runtime/call_record.h"

#include <algorithm>

#include "base/files/file_kinds.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

constexpr double kRepeatGuardSeconds = 0.05;
// DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME.
constexpr std::int32_t kSoundBufferFlags = 0xC0;
// The kind "sound\%s" with ".ogg", falling back to ".wav".
constexpr std::int32_t kSoundKind = 8;

std::int32_t se_level(const runtime_t& runtime) {
    const sound_env_t& sound = runtime.sound();
    // Without a level source the sound runs at full level, which becomes attenuation 0.
    return sound.se_level ? sound.se_level() : 10000;
}

// level × (percent × effect percent / 100) / 100, truncating, within
// 0..10000.
std::int32_t play_level(std::int32_t level, std::int32_t percent, std::int32_t effect_percent) {
    // This division truncates before the level is applied: level 8000, percent 50 and effect
    // percent 75 give 37, then 2960. The 64-bit products leave room beyond 32 bits before the
    // clamp.
    const std::int64_t scaled = static_cast<std::int64_t>(percent) * effect_percent / 100;
    const std::int64_t result = static_cast<std::int64_t>(level) * scaled / 100;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, 0, 10000));
}

// Steps 3 and 4 of PlaySE.
bool play_now(runtime_t& runtime, std::u16string_view key, std::int32_t percent, double delay,
              std::int32_t level, std::int32_t effect_percent) {
    const std::int32_t played = play_level(level, percent, effect_percent);
    // The listener is called before the check for a player, so it hears the start even when
    // nothing can be played.
    if (runtime.se_listener)
        runtime.se_listener(se_start_t{key, percent, delay, played});
    const sound_env_t& sound = runtime.sound();
    if (!sound.play_file)
        return false;
    // A string view need not end in a null character; the copy supplies one for c_str().
    const std::u16string name(key);
    const char16_t* const path =
        sound.kinds != nullptr ? CreateFileName(*sound.kinds, kSoundKind, name.c_str()) : u"";
    const HRESULT result = sound.play_file(path, played - 10000, kSoundBufferFlags, 1.0f);
    return SUCCEEDED(result);
}

}  // namespace

bool PlaySE(runtime_t& runtime, std::u16string_view key, std::int32_t volumePercent, double delay) {
    const call_scope_t reported(runtime, "PlaySE", key, volumePercent, delay);
    if (delay > 0.0) {
        new CSoundEffect(runtime, key, volumePercent, delay);
        return true;
    }
    // The guard comes before the level test, so a key that is silent now is still entered and
    // blocks its repeats.
    if (!CheckSERepeat(runtime, key))
        return true;
    const std::int32_t level = se_level(runtime);
    if (level == 0 || runtime.se_percent == 0)
        return true;
    return play_now(runtime, key, volumePercent, 0.0, level, runtime.se_percent);
}

bool PlaySEFile(runtime_t& runtime, std::u16string_view key) {
    return play_now(runtime, key, 100, 0.0, se_level(runtime), 100);
}

bool CheckSERepeat(runtime_t& runtime, std::u16string_view key) {
    // A refusal leaves the remaining time as it is, so steady repeats cannot keep a key locked
    // out.
    if (runtime.se_repeat_guard.find(key) != runtime.se_repeat_guard.end())
        return false;
    runtime.se_repeat_guard.emplace(std::u16string(key), kRepeatGuardSeconds);
    return true;
}

void AgeSERepeatGuard(runtime_t& runtime, double dt) {
    for (auto it = runtime.se_repeat_guard.begin(); it != runtime.se_repeat_guard.end();) {
        it->second -= dt;
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        if (it->second <= 0.0)
            it = runtime.se_repeat_guard.erase(it);
        else
            ++it;
    }
}

CSoundEffect::CSoundEffect(runtime_t& runtime, std::u16string_view key, std::int32_t volumePercent,
                           double delay)
    : CEffect(runtime, 16, 1, 1, -delay, 1),
      key_(key),
      volume_percent_(volumePercent),
      delay_(delay) {
    const call_scope_t reported(runtime, this, "CSoundEffect", key, volumePercent, delay);
}

bool CSoundEffect::Update(double) {
    // The guard is asked when the delay is over, not when the sound was requested, so equal keys
    // falling due together play once.
    if (!CheckSERepeat(runtime(), key_))
        return false;
    const std::int32_t level = se_level(runtime());
    if (level != 0)
        play_now(runtime(), key_, volume_percent_, delay_, level, runtime().se_percent);
    return false;
}

}  // namespace tavrin::effect
