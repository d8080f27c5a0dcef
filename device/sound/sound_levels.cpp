/*
 * Turns the user's percentages and mutes into 0..10000 levels and applies temporary lowering on
 * top of them. The settings and the lowering requests live in two function-local stores, each
 * behind its own mutex, and readers get copies. Adding or ending a request at most marks the table
 * dirty; the next GetVolumeLowering folds the live requests into one music and one sound factor,
 * which the ApplyMaster functions use. Music levels are linear while the others follow a
 * logarithmic curve, so the two kinds must not be mixed.
 */
#include "device/sound/sound_levels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

std::atomic<std::int32_t> EffectVolumeLevel{10000};
std::atomic<std::int32_t> VoiceVolumeLevel{10000};
std::atomic<std::int32_t> VoiceAmplification{0};
std::atomic<float> VoiceAmplificationFactor{2.0f};

namespace {

struct settings_store {
    std::mutex mutex;
    VolumeSettings settings;
};

settings_store& Settings() {
    static settings_store store;
    return store;
}

struct reduction_t {
    double factor = 1.0;
    bool lowers_music = false;
    bool lowers_sound = false;
};

// The lowering requests and the factors last computed from them.
struct reduction_table {
    std::mutex mutex;
    std::map<std::int32_t, reduction_t> requests;
    std::int32_t last_id = 0;
    // Set when a change to the requests may have made `lowering` stale; read and written under the
    // mutex.
    bool dirty = false;
    VolumeLowering lowering;
};

reduction_table& Reductions() {
    static reduction_table table;
    return table;
}

// The linear volume of a level: 0 at or below 0, 1 at or above 10000.
double LevelToLinear(std::int32_t level) {
    if (level - 10000 <= -10000) {
        return 0.0;
    }
    if (level >= 10000) {
        return 1.0;
    }
    // Inverse of LinearToVolume apart from its truncation: level 6680 gives 10^(-3320 / 3320) =
    // 0.1.
    return std::clamp(std::pow(10.0, (level - 10000) / 100.0 / 33.2), 0.0, 1.0);
}

std::int32_t ScaleChannel(double percent, std::int32_t VolumeSettings::*channel,
                          std::int32_t VolumeSettings::*mute) {
    // One copy serves the whole calculation, so a concurrent SetVolumeSettings cannot mix old
    // mutes with new percentages.
    const VolumeSettings s = GetVolumeSettings();
    if (s.master_mute != 0 || s.*mute != 0) {
        return LinearToVolume(0.0);
    }
    // Three percentages multiply here, hence the million: 95 x 100 x 100 / 1000000 = 0.95, which
    // becomes level 9927.
    const double x = static_cast<double>(s.*channel) * s.master * percent / 1000000.0;
    return LinearToVolume(std::clamp(x, 0.0, 1.0));
}

}  // namespace

VolumeSettings GetVolumeSettings() {
    std::lock_guard lock(Settings().mutex);
    return Settings().settings;
}

void SetVolumeSettings(const VolumeSettings& settings) {
    std::lock_guard lock(Settings().mutex);
    Settings().settings = settings;
}

std::int32_t LinearToVolume(double x) {
    // Written as a negation so that NaN also ends as silence instead of reaching the cast below.
    if (!(x > 0.0)) {
        return 0;
    }
    if (x >= 1.0) {
        return 10000;
    }
    const double a = std::trunc(std::log10(x) * 3320.0000000000005);
    // The clamp comes before the offset: x = 0.00001 gives about -16600, which is held at -10000
    // and so becomes level 0.
    return static_cast<std::int32_t>(std::clamp(a, -10000.0, 0.0)) + 10000;
}

std::int32_t ApplyMasterVolume(std::int32_t level) {
    const VolumeLowering lowering = GetVolumeLowering();
    // Returning early spares an unlowered level the trip through the curve, whose truncation could
    // shift it.
    if (!(lowering.sound < 1.0)) {
        return level;
    }
    return LinearToVolume(LevelToLinear(level) * lowering.sound);
}

std::int32_t ApplyMasterMusicVolume(std::int32_t music_level) {
    const VolumeLowering lowering = GetVolumeLowering();
    if (!(lowering.music < 1.0))
        return music_level;
    // Plain proportion without the curve: level 5000 with factor 0.5 gives 2500.
    const double x = std::clamp(music_level / 10000.0, 0.0, 1.0) * lowering.music * 10000.0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(x), 0.0, 10000.0));
}

std::int32_t ScaleSoundVolume(double percent) {
    return ScaleChannel(percent, &VolumeSettings::sound, &VolumeSettings::sound_mute);
}

std::int32_t ScaleVoiceVolume(double percent) {
    return ScaleChannel(percent, &VolumeSettings::voice, &VolumeSettings::voice_mute);
}

std::int32_t ScaleBackVolume(double percent) {
    return ScaleChannel(percent, &VolumeSettings::back, &VolumeSettings::back_mute);
}

std::int32_t ScaleMusicVolume(double percent) {
    const VolumeSettings s = GetVolumeSettings();
    if (s.master_mute != 0 || s.music_mute != 0)
        return 0;
    const double x = static_cast<double>(s.music) * s.master * percent / 1000000.0;
    const double level = std::trunc(x * 10000.0);
    if (!(level > 0.0))
        return 0;
    // Capping before the cast keeps a huge percent from overflowing the integer.
    return static_cast<std::int32_t>(std::min(level, 10000.0));
}

VolumeReductionHandle AddVolumeReduction(double factor, bool lowers_music, bool lowers_sound) {
    // std::clamp would pass NaN through, so it is turned away before a request exists.
    if (std::isnan(factor)) {
        return {};
    }
    reduction_table& table = Reductions();
    std::lock_guard lock(table.mutex);
    reduction_t request{std::clamp(factor, 0.0, 1.0), lowers_music, lowers_sound};
    // Ids run through the positive numbers and skip 0 and live ones.
    std::int32_t id = table.last_id;
    // After 0x7FFFFFFF the search restarts at 1; skipping live ids keeps emplace from failing and
    // two live requests from sharing a handle.
    do {
        id = id == 0x7FFFFFFF ? 1 : id + 1;
    } while (table.requests.contains(id));
    table.last_id = id;
    table.requests.emplace(id, request);
    // A factor of 1.0 cannot lower a minimum, so the cached result stays valid.
    if (request.factor < 1.0) {
        table.dirty = true;
    }
    return {id};
}

void EndVolumeReduction(VolumeReductionHandle& handle) {
    if (handle.id == 0) {
        return;
    }
    reduction_table& table = Reductions();
    std::lock_guard lock(table.mutex);
    if (table.requests.erase(handle.id) != 0) {
        table.dirty = true;
    }
    handle.id = 0;
}

VolumeLowering GetVolumeLowering() {
    reduction_table& table = Reductions();
    std::lock_guard lock(table.mutex);
    if (table.dirty) {
        // Starting from 1.0 restores full volume once no request is left. Factors do not multiply:
        // 0.5 and 0.3 on one channel give 0.3.
        VolumeLowering lowering;
        for (const auto& [id, request] : table.requests) {
            if (request.lowers_music) {
                lowering.music = std::min(lowering.music, request.factor);
            }
            if (request.lowers_sound) {
                lowering.sound = std::min(lowering.sound, request.factor);
            }
        }
        table.lowering = lowering;
        table.dirty = false;
    }
    return table.lowering;
}

void ResetSoundLevelsForTesting() {
    SetVolumeSettings(VolumeSettings{});
    EffectVolumeLevel = 10000;
    VoiceVolumeLevel = 10000;
    VoiceAmplification = 0;
    VoiceAmplificationFactor = 2.0f;
    reduction_table& table = Reductions();
    // last_id is left alone, so a handle kept across the reset does not match the next request.
    std::lock_guard lock(table.mutex);
    table.requests.clear();
    table.dirty = false;
    table.lowering = VolumeLowering{};
}
