#pragma once

// The options that start-up reads from the settings store, section "main"
// (then "voice"), each a process-wide value with its compiled-in default.
// Start-up reads the stored values over the defaults once, in table order
// (LoadStartupSettings); afterwards the option pages change them and write
// them back.
//
// Values shared with the device layer live there and are filled from here:
// "MipMap", "TextureFilterMin" and "TextureFilterMag" (device/shell_values.h),
// "EnableImageCache" (D3D_EnableImageCache) and the volume settings
// (device/sound_levels.h).

#include <cstdint>

// The message window's colour record: hue 0..359, saturation, value and
// alpha 0..255, as "WndColorHSV" stores it (16 bytes, little-endian).
struct WindowColorHsv {
    std::int32_t hue = 0;
    std::int32_t saturation = 0;
    std::int32_t value = 255;
    std::int32_t alpha = 0x99;
    friend bool operator==(const WindowColorHsv&, const WindowColorHsv&) = default;
};

struct ShellSettings {
    std::int32_t SafetyQuit = 0;
    std::int32_t SafetyPause = 0;
    std::int32_t D3D9On12 = 0;
    std::int32_t MsgSkipUnseen = 0;
    std::int32_t MsgSkipLowCancel = 0;
    std::int32_t TextSpeed = 8;
    std::int32_t MsgAutoInterval = 1000;
    std::int32_t MsgAutoUnit = 60;
    std::int32_t MsgAutoNoVoiceToSkip = 0;
    std::int32_t MsgUseRuby = 1;
    std::int32_t MsgAlreadyColor = 0;
    std::int32_t MsgBtnAutoHide = 0;
    std::int32_t VoiceSkip = 0;
    std::int32_t MasterVolume = 100;
    std::int32_t SoundVolume = 95;
    std::int32_t MusicVolume = 35;
    std::int32_t VoiceVolume = 100;
    std::int32_t BackVolume = 100;
    std::int32_t MasterMute = 0;
    std::int32_t SoundMute = 0;
    std::int32_t MusicMute = 0;
    std::int32_t VoiceMute = 0;
    std::int32_t BackMute = 0;
    std::int32_t VoicePower = 0;
    std::int32_t AdvEffectEnable = 1;
    std::int32_t EnableImageCache = 1;  // set from the machine's memory by DefaultShellSettings
    std::int32_t LimitDifferenceCG = 0;
    std::int32_t PauseInactive = 0;
    std::int32_t MipMap = 1;
    std::int32_t DwmComposition = 1;
    std::int32_t MovieSkip = 0;
    std::int32_t EvrMode2 = 0;
    std::int32_t HSceneSkip = 1;
    std::int32_t ShadowEnable = 1;
    std::int32_t GlareEnable = 1;
    std::int32_t BumpEnable = 1;
    std::int32_t ReflectLevel = 1;
    WindowColorHsv WndColorHSV;
    std::uint32_t WndColor = 0x99FFFFFF;
    std::int32_t BalloonEnable = 1;
    std::int32_t BalloonTime = 500;
    std::int32_t CursorAutoMove = 1;
    std::int32_t CursorSpeed = 4;
    std::int32_t CursorImage = 2;
    std::int32_t WindowDisguiseType = 2;
    std::int32_t FullScreenDisguiseType = 2;
    std::int32_t CaptureFormat = 3;
    std::int32_t BtlSkipEnable = 0;
    std::int32_t BtlTextVisible = 1;
    std::int32_t BtlReopen = 1;
    std::int32_t BtlExclamation = 1;
    std::int32_t BtlSortMode = 2;
    std::int32_t Language = 0;  // absent until chosen
    std::int32_t ConnectNetwork = 1;
    std::int32_t AutoUpdate = 1;
    std::int32_t PadEnable = 1;
    std::int32_t PadState = 0;
    std::int32_t TextureFilterMin = 1;
    std::int32_t TextureFilterMag = 1;
    // "HWCursor" of the display settings, read by start-up: colour hardware
    // cursors may be used.
    std::int32_t HWCursor = 1;
    // "CharReduce" and "FieldReduce", read by start-up beside "ShaderEnable":
    // the field objects' sprite textures, and their maps' and models'
    // textures, load at 1 / 2^value of their size.
    std::int32_t CharReduce = 0;
    std::int32_t FieldReduce = 0;
    // Section "voice": the group switches.
    std::int32_t VoiceMale = 1;
    std::int32_t VoiceFemale = 1;
};

// The process's settings.
extern ShellSettings Settings;

// The compiled-in defaults; "EnableImageCache" is 1 when the machine has at
// least 1 GiB of physical memory.
ShellSettings DefaultShellSettings();

// Start-up volume levels on the 0..10000 scale (music: linear 0..10000).
struct StartupVolumeLevels {
    std::int32_t music = 0;
    std::int32_t sound = 0;
    std::int32_t voice = 0;
    std::int32_t back_voice = 0;
};
extern StartupVolumeLevels VolumeLevels;

// The effective music level (VolumeLevels.music) lowered by the master
// lowering of music while a request lowers it (linear 0..10000).
std::int32_t GetMasteredMusicVolume();

// Reads "main" in table order over the current values (absent or unreadable
// values keep theirs), applies the start-up treatments (volume clamps, the
// colour record, "SafetyPause"), computes the start-up volume levels and
// hands the shared values to the device layer. `d3d9on12_available` false
// forces "D3D9On12" to 0.
void LoadStartupSettings(bool d3d9on12_available);
// Hands the channel percentages, mutes and "VoicePower" to the device
// layer (device/sound_levels.h), where the scaling functions read them.
void PublishVolumeSettings(const ShellSettings& s);
// Reads "TextureFilterMin" and "TextureFilterMag" again (start-up reads them
// once more after the device exists) into `s` and the device layer.
void LoadTextureFilterSettings(ShellSettings& s = Settings);
// Reads section "voice": the group switches "male" and "female".
void LoadVoiceSettings();

// The volume clamps of start-up: "SoundVolume" above 100 becomes 95,
// "MusicVolume" 35, "VoiceVolume" and "BackVolume" 100; "MasterVolume" is
// not clamped.
void ClampStartupVolumes(ShellSettings& s);
StartupVolumeLevels ComputeStartupVolumeLevels(const ShellSettings& s);

// The colour record of an ARGB colour.
WindowColorHsv ArgbToHsv(std::uint32_t argb);
// The ARGB colour of a colour record.
std::uint32_t HsvToArgb(const WindowColorHsv& hsv);

// The maximum anisotropy of a texture filter code: 1 for 0 (point) and 1
// (linear), 2^(n-1) for n >= 2 (capped at 2^30).
std::uint32_t TextureFilterAnisotropy(std::int32_t code);
// Sets the minifying and magnifying filters and the maximum anisotropy of
// sampler stages 0..last_stage from two filter codes.
void SetSamplerFilters(std::int32_t minifying, std::int32_t magnifying, std::uint32_t last_stage);
