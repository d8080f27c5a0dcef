#pragma once

// The volume settings that the application shell keeps and every sound plays
// at: the user's channel percentages and mutes, the effective levels derived
// from them, the voice amplification, and the master volume lowering that
// other parts of the game request for a while (a battle cut-in, a dialog).
//
// Levels run from 0 to 10000 (10000 = full volume); the attenuation of a
// level, in hundredths of a decibel, is level - 10000. A level 0 or below is
// silence. The shell fills the settings at start-up and the volume page
// changes them; the sound code reads them on every play. Values are atomic,
// so any thread may read them.

#include <atomic>
#include <cstdint>

// The user's channel settings (percent 0..100, mute switches 0 or 1), with
// the defaults of a fresh installation.
struct VolumeSettings {
    std::int32_t master = 100;
    std::int32_t sound = 95;
    std::int32_t voice = 100;
    std::int32_t master_mute = 0;
    std::int32_t sound_mute = 0;
    std::int32_t voice_mute = 0;
    std::int32_t music = 35;
    std::int32_t back = 100;
    std::int32_t music_mute = 0;
    std::int32_t back_mute = 0;
};
VolumeSettings GetVolumeSettings();
void SetVolumeSettings(const VolumeSettings& settings);

// The effective sound-effect and voice levels (0..10000). Full volume until
// the shell computes them (ScaleSoundVolume(100.0), ScaleVoiceVolume(100.0)).
extern std::atomic<std::int32_t> EffectVolumeLevel;
extern std::atomic<std::int32_t> VoiceVolumeLevel;

// Voice amplification: while the switch is 1, voices decoded by name are
// multiplied by the factor.
extern std::atomic<std::int32_t> VoiceAmplification;
extern std::atomic<float> VoiceAmplificationFactor;  // 2.0 unless changed

// A linear volume as a level: 0 for x <= 0, 10000 for x >= 1, otherwise
// 10000 + 3320 x log10(x) truncated toward zero (0.5 gives 9001).
std::int32_t LinearToVolume(double x);

// The level with the master lowering of sound effects applied: unchanged
// while no request lowers them; otherwise the level's linear volume
// (10^((level - 10000) / 3320), 0 for level <= 0, at most 1) times the
// lowest sound factor of the requests, as a level.
std::int32_t ApplyMasterVolume(std::int32_t level);

// The music level (linear 0..10000) with the master lowering of music
// applied: unchanged while no request lowers music; otherwise
// level / 10000 kept within 0..1, times the lowest music factor, times 10000,
// truncated and kept within 0..10000.
std::int32_t ApplyMasterMusicVolume(std::int32_t music_level);

// The effect (voice) level for `percent` of the user's settings: 0 while the
// master or the channel is muted, else LinearToVolume of percent x channel
// percent x master percent / 1,000,000, kept within 0..1.
std::int32_t ScaleSoundVolume(double percent);
std::int32_t ScaleVoiceVolume(double percent);
// The same for the background voices.
std::int32_t ScaleBackVolume(double percent);
// The music level, linear 0..10000: 0 while the master or the music is
// muted, else percent x music percent x master percent / 100 truncated and
// kept within 0..10000.
std::int32_t ScaleMusicVolume(double percent);

// Master volume lowering requests: {factor 0..1, lowers music, lowers sound
// effects} under their own lock. A request lives from AddVolumeReduction to
// EndVolumeReduction; the lowest factor among the live requests of a channel
// applies to it.
struct VolumeReductionHandle {
    std::int32_t id = 0;  // 0: no request
};
// Registers a request (the factor clamped to 0..1); a NaN factor registers
// nothing and gives the handle 0.
VolumeReductionHandle AddVolumeReduction(double factor, bool lowers_music, bool lowers_sound);
// Ends the handle's request, when it holds one, and clears the handle. The
// lowered factors are recomputed before the next volume calculation.
void EndVolumeReduction(VolumeReductionHandle& handle);

// The lowered factors (1.0 when not lowered) after recomputing them when the
// requests changed.
struct VolumeLowering {
    double music = 1.0;
    double sound = 1.0;
};
VolumeLowering GetVolumeLowering();

// Restores the state of a fresh process: default settings, full effective
// levels, amplification off with factor 2.0, no lowering requests. For
// tests.
void ResetSoundLevelsForTesting();
