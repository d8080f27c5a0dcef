/*
 * Holds the shared settings and the volume levels derived from them, loads them from the store and
 * passes them to the device layer. LoadStartupSettings reads into Settings, corrects the volumes,
 * computes VolumeLevels and then publishes, in that order because each step uses the result of the
 * one before. Reads go through ReadRaw or a checked colour record, so a missing value leaves its
 * default in place. The colour conversions keep the two forms of the window colour in step, and
 * SetSamplerFilters turns filter codes into sampler states on the device.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstring>

#include "base/store/registry.h"
#include "base/system/memory_status.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/sound/sound_levels.h"
#include "device/texture/d3d_texture.h"

// Initialised by a function call, so the memory query in DefaultShellSettings runs during static
// initialisation, not when the stored values are loaded.
ShellSettings Settings = DefaultShellSettings();
StartupVolumeLevels VolumeLevels;

namespace {

constexpr const char16_t* kMain = u"main";
constexpr std::uint64_t kOneGiB = 1ull << 30;

// Reads a value's raw bytes over `target` when the store holds it with at
// most `size` bytes; otherwise `target` keeps its value. The byte count read,
// 0 when nothing was read.
std::uint32_t ReadRaw(const char16_t* section, const char16_t* name, void* target,
                      std::uint32_t size) {
    std::uint8_t buffer[16] = {};
    std::uint32_t got = 0;
    // A `size` above the 16-byte buffer is refused before the store is asked. Reading into the
    // buffer first means a failed read cannot leave `target` half written.
    if (size > sizeof(buffer) || !RegReadValue(section, name, buffer, size, &got) || got == 0)
        return 0;
    // Only the bytes read are replaced. A stored single byte 5 over the value 256 gives 261 on a
    // little-endian machine, because the upper bytes stay.
    std::memcpy(target, buffer, got);
    return got;
}

void ReadDword(const char16_t* name, std::int32_t& value) {
    ReadRaw(kMain, name, &value, sizeof(value));
}

// The values of "main" read plainly, in table order, from "MsgSkipUnseen" to
// "MipMap" (the colour values, "Language" and the network values have rules
// of their own and follow separately).
struct PlainValue {
    const char16_t* name;
    std::int32_t ShellSettings::*field;
};
constexpr PlainValue kBeforeColor[] = {
    {u"MsgSkipUnseen", &ShellSettings::MsgSkipUnseen},
    {u"MsgSkipLowCancel", &ShellSettings::MsgSkipLowCancel},
    {u"TextSpeed", &ShellSettings::TextSpeed},
    {u"MsgAutoInterval", &ShellSettings::MsgAutoInterval},
    {u"MsgAutoUnit", &ShellSettings::MsgAutoUnit},
    {u"MsgAutoNoVoiceToSkip", &ShellSettings::MsgAutoNoVoiceToSkip},
    {u"MsgUseRuby", &ShellSettings::MsgUseRuby},
    {u"MsgAlreadyColor", &ShellSettings::MsgAlreadyColor},
    {u"MsgBtnAutoHide", &ShellSettings::MsgBtnAutoHide},
    {u"VoiceSkip", &ShellSettings::VoiceSkip},
    {u"MasterVolume", &ShellSettings::MasterVolume},
    {u"SoundVolume", &ShellSettings::SoundVolume},
    {u"MusicVolume", &ShellSettings::MusicVolume},
    {u"VoiceVolume", &ShellSettings::VoiceVolume},
    {u"BackVolume", &ShellSettings::BackVolume},
    {u"MasterMute", &ShellSettings::MasterMute},
    {u"SoundMute", &ShellSettings::SoundMute},
    {u"MusicMute", &ShellSettings::MusicMute},
    {u"VoiceMute", &ShellSettings::VoiceMute},
    {u"BackMute", &ShellSettings::BackMute},
    {u"VoicePower", &ShellSettings::VoicePower},
    {u"AdvEffectEnable", &ShellSettings::AdvEffectEnable},
    {u"EnableImageCache", &ShellSettings::EnableImageCache},
    {u"LimitDifferenceCG", &ShellSettings::LimitDifferenceCG},
    {u"PauseInactive", &ShellSettings::PauseInactive},
    {u"MipMap", &ShellSettings::MipMap},
    {u"DwmComposition", &ShellSettings::DwmComposition},
    {u"MovieSkip", &ShellSettings::MovieSkip},
    {u"EvrMode2", &ShellSettings::EvrMode2},
    {u"HSceneSkip", &ShellSettings::HSceneSkip},
    {u"ShadowEnable", &ShellSettings::ShadowEnable},
    {u"GlareEnable", &ShellSettings::GlareEnable},
    {u"BumpEnable", &ShellSettings::BumpEnable},
    {u"ReflectLevel", &ShellSettings::ReflectLevel},
};
constexpr PlainValue kAfterColor[] = {
    {u"BalloonEnable", &ShellSettings::BalloonEnable},
    {u"BalloonTime", &ShellSettings::BalloonTime},
    {u"CursorAutoMove", &ShellSettings::CursorAutoMove},
    {u"CursorSpeed", &ShellSettings::CursorSpeed},
    {u"CursorImage", &ShellSettings::CursorImage},
    {u"WindowDisguiseType", &ShellSettings::WindowDisguiseType},
    {u"FullScreenDisguiseType", &ShellSettings::FullScreenDisguiseType},
    {u"CaptureFormat", &ShellSettings::CaptureFormat},
    {u"BtlSkipEnable", &ShellSettings::BtlSkipEnable},
    {u"BtlTextVisible", &ShellSettings::BtlTextVisible},
    {u"BtlReopen", &ShellSettings::BtlReopen},
    {u"BtlExclamation", &ShellSettings::BtlExclamation},
    {u"BtlSortMode", &ShellSettings::BtlSortMode},
    {u"Language", &ShellSettings::Language},
    {u"ConnectNetwork", &ShellSettings::ConnectNetwork},
    {u"AutoUpdate", &ShellSettings::AutoUpdate},
    {u"PadEnable", &ShellSettings::PadEnable},
    {u"PadState", &ShellSettings::PadState},
    {u"TextureFilterMin", &ShellSettings::TextureFilterMin},
    {u"TextureFilterMag", &ShellSettings::TextureFilterMag},
};

// Values are taken as stored, with no range check; volumes above 100 are dealt with later by
// ClampStartupVolumes.
void ReadPlain(const PlainValue* begin, const PlainValue* end, ShellSettings& s) {
    for (const PlainValue* v = begin; v != end; ++v)
        ReadDword(v->name, s.*(v->field));
}

// The record from its 16 stored bytes (four little-endian 32-bit integers).
WindowColorHsv HsvFromBytes(const std::uint8_t bytes[16]) {
    std::int32_t f[4];
    for (int i = 0; i < 4; ++i) {
        // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does
        // not run into the sign bit of an int. Bytes 68 01 00 00 give 0x168 = 360.
        const std::uint32_t u = std::uint32_t{bytes[i * 4]} | std::uint32_t{bytes[i * 4 + 1]} << 8 |
                                std::uint32_t{bytes[i * 4 + 2]} << 16 |
                                std::uint32_t{bytes[i * 4 + 3]} << 24;
        f[i] = static_cast<std::int32_t>(u);
    }
    return WindowColorHsv{f[0], f[1], f[2], f[3]};
}

// "WndColorHSV" when exactly 16 bytes are stored, else "WndColor".
void ReadWindowColor(ShellSettings& s) {
    std::uint8_t bytes[16] = {};
    std::uint32_t got = 0;
    // Whichever form is stored, the other is computed from it, so WndColor and WndColorHSV
    // describe the same colour. If neither is stored, the HSV record is derived from the default
    // WndColor.
    if (RegReadValue(kMain, u"WndColorHSV", bytes, sizeof(bytes), &got) && got == sizeof(bytes)) {
        s.WndColorHSV = HsvFromBytes(bytes);
        s.WndColor = HsvToArgb(s.WndColorHSV);
        return;
    }
    ReadRaw(kMain, u"WndColor", &s.WndColor, sizeof(s.WndColor));
    s.WndColorHSV = ArgbToHsv(s.WndColor);
}

std::int32_t ChannelLevel(std::int32_t channel, std::int32_t master, bool muted) {
    if (muted)
        return LinearToVolume(0.0);
    // Both factors are percentages, hence the 10000: channel 50 with master 80 gives 0.4. The
    // product is formed in double, so large stored values cannot overflow, and the clamp catches
    // negative or excessive results.
    const double x = std::clamp(static_cast<double>(channel) * master / 10000.0, 0.0, 1.0);
    return LinearToVolume(x);
}

// The device layer's copies of the shared values.
void PublishToDevice(const ShellSettings& s) {
    MipMap = s.MipMap;
    TextureFilterMin = s.TextureFilterMin;
    TextureFilterMag = s.TextureFilterMag;
    D3D_EnableImageCache = s.EnableImageCache != 0;
    PublishVolumeSettings(s);
    // These two come from the global VolumeLevels and not from `s`, so the levels must be computed
    // before this function runs.
    EffectVolumeLevel = VolumeLevels.sound;
    VoiceVolumeLevel = VolumeLevels.voice;
}

}  // namespace

// Hands over the raw percentages and mute flags in one SetVolumeSettings call. VolumeLevels is
// neither read nor recomputed here.
void PublishVolumeSettings(const ShellSettings& s) {
    VolumeSettings v;
    v.master = s.MasterVolume;
    v.sound = s.SoundVolume;
    v.voice = s.VoiceVolume;
    v.master_mute = s.MasterMute;
    v.sound_mute = s.SoundMute;
    v.voice_mute = s.VoiceMute;
    v.music = s.MusicVolume;
    v.back = s.BackVolume;
    v.music_mute = s.MusicMute;
    v.back_mute = s.BackMute;
    SetVolumeSettings(v);
    VoiceAmplification = s.VoicePower;
}

std::int32_t GetMasteredMusicVolume() {
    return ApplyMasterMusicVolume(VolumeLevels.music);
}

ShellSettings DefaultShellSettings() {
    ShellSettings s;
    // The image cache is on by default only when GetMemoryStatus reports at least 1 GiB; a stored
    // "EnableImageCache" replaces this at load.
    s.EnableImageCache = GetMemoryStatus() >= kOneGiB ? 1 : 0;
    return s;
}

// A volume above 100 is replaced by a fixed value for its channel, not simply cut to 100: 150
// becomes 95 for sound and 35 for music. MasterVolume and negative values pass unchanged, and the
// clamps in the level computation bound their products.
void ClampStartupVolumes(ShellSettings& s) {
    if (s.SoundVolume > 100)
        s.SoundVolume = 95;
    if (s.MusicVolume > 100)
        s.MusicVolume = 35;
    if (s.VoiceVolume > 100)
        s.VoiceVolume = 100;
    if (s.BackVolume > 100)
        s.BackVolume = 100;
}

StartupVolumeLevels ComputeStartupVolumeLevels(const ShellSettings& s) {
    StartupVolumeLevels l;
    const bool master_mute = s.MasterMute != 0;
    if (!master_mute && s.MusicMute == 0) {
        // Music keeps a linear 0..10000 level instead of going through LinearToVolume: volume 35
        // with master 80 gives 2800. The 64-bit product matters because MasterVolume has no upper
        // limit here. When muted, `l.music` keeps its initial value.
        const std::int64_t music = std::int64_t{s.MusicVolume} * s.MasterVolume;
        l.music = static_cast<std::int32_t>(std::clamp<std::int64_t>(music, 0, 10000));
    }
    l.sound = ChannelLevel(s.SoundVolume, s.MasterVolume, master_mute || s.SoundMute != 0);
    l.voice = ChannelLevel(s.VoiceVolume, s.MasterVolume, master_mute || s.VoiceMute != 0);
    l.back_voice = ChannelLevel(s.BackVolume, s.MasterVolume, master_mute || s.BackMute != 0);
    return l;
}

void LoadStartupSettings(bool d3d9on12_available) {
    ShellSettings& s = Settings;
    ReadDword(u"SafetyQuit", s.SafetyQuit);
    // "SafetyPause" is read only while SafetyQuit is non-zero; otherwise its default stays.
    if (s.SafetyQuit != 0)
        ReadDword(u"SafetyPause", s.SafetyPause);
    ReadDword(u"D3D9On12", s.D3D9On12);
    // Done after the read, so a stored value cannot turn the option on where it is unavailable.
    if (!d3d9on12_available)
        s.D3D9On12 = 0;
    ReadPlain(std::begin(kBeforeColor), std::end(kBeforeColor), s);
    ReadWindowColor(s);
    ReadPlain(std::begin(kAfterColor), std::end(kAfterColor), s);
    // Must precede the level computation: with master 100, a stored sound volume of 150 is then
    // worked out from 95 instead of reaching full level.
    ClampStartupVolumes(s);
    VolumeLevels = ComputeStartupVolumeLevels(s);
    PublishToDevice(s);
}

// Updates both the given settings and the device layer's copies, but sets no sampler states
// itself.
void LoadTextureFilterSettings(ShellSettings& s) {
    ReadDword(u"TextureFilterMin", s.TextureFilterMin);
    ReadDword(u"TextureFilterMag", s.TextureFilterMag);
    TextureFilterMin = s.TextureFilterMin;
    TextureFilterMag = s.TextureFilterMag;
}

void LoadVoiceSettings() {
    ReadRaw(u"voice", u"male", &Settings.VoiceMale, sizeof(std::int32_t));
    ReadRaw(u"voice", u"female", &Settings.VoiceFemale, sizeof(std::int32_t));
}

// Works in integers, with hue 0..359 and the other parts 0..255. 0xFF4080C0 has maximum 192 and
// minimum 64, so d = 128, saturation = 255 * 128 / 192 = 170 and hue = 60 * (64 - 128) / 128 + 240
// = 210.
WindowColorHsv ArgbToHsv(std::uint32_t argb) {
    const std::int32_t a = static_cast<std::int32_t>(argb >> 24);
    const std::int32_t r = static_cast<std::int32_t>((argb >> 16) & 0xFF);
    const std::int32_t g = static_cast<std::int32_t>((argb >> 8) & 0xFF);
    const std::int32_t b = static_cast<std::int32_t>(argb & 0xFF);
    const std::int32_t max = std::max({r, g, b});
    const std::int32_t min = std::min({r, g, b});
    WindowColorHsv hsv{0, 0, max, a};
    // A grey has no hue, and returning here avoids dividing by d = 0. Past this point max is above
    // 0 too, so the saturation division is defined.
    if (max == min)
        return hsv;
    const std::int32_t d = max - min;
    hsv.saturation = 255 * d / max;
    if (r == max) {
        hsv.hue = 60 * (g - b) / d;
    } else if (g == max) {
        hsv.hue = 60 * (b - r) / d + 120;
    } else {
        hsv.hue = 60 * (r - g) / d + 240;
    }
    // Reached for reds leaning to blue: 0xFFFF0080 gives 60 * (0 - 128) / 255 = -30, which becomes
    // 330.
    if (hsv.hue < 0)
        hsv.hue += 360;
    return hsv;
}

std::uint32_t HsvToArgb(const WindowColorHsv& hsv) {
    const std::uint32_t a = static_cast<std::uint32_t>(hsv.alpha) & 0xFF;
    const std::int64_t s = hsv.saturation;
    const std::int64_t v = hsv.value;
    // Without saturation the hue is irrelevant, and the multiplication repeats the value in all
    // three channels: 0x80 becomes 0x808080.
    if (s == 0)
        return a << 24 | (static_cast<std::uint32_t>(v) * 0x010101u);
    // The record comes from the settings store: a negative hue must not pick
    // a sector outside the six.
    const std::int64_t h = hsv.hue;
    // C++ remainders take the sign of the dividend, hence the added 60 and 6. Hue -30 gives f = 30
    // and (-30 - 30) / 60 = -1, which wraps to sector 5, the same as hue 330. Taking f off first
    // makes the division exact.
    const std::int64_t f = ((h % 60) + 60) % 60;
    const std::int64_t sector = (((h - f) / 60) % 6 + 6) % 6;
    const auto low_byte = [](std::int64_t x) { return static_cast<std::uint32_t>(x) & 0xFF; };
    // 15300 is 60 * 255, the range of f times that of s, so the blend stays in integers. Hue 210,
    // saturation 170, value 192 give f = 30 in sector 3: fall = (15300 - 5100) * 192 / 15300 =
    // 128, low = 85 * 192 / 255 = 64 and full = 192, which is 0x4080C0 again.
    const std::uint32_t rise = low_byte(((f - 60) * s + 15300) * v / 15300);
    const std::uint32_t low = low_byte((255 - s) * v / 255);
    const std::uint32_t fall = low_byte((15300 - f * s) * v / 15300);
    const std::uint32_t full = low_byte(v);
    std::uint32_t r = 0;
    std::uint32_t g = 0;
    std::uint32_t b = 0;
    // In each sector one channel is full, one is low and the third moves between them. The default
    // is sector 5, the only value left after the wrap to 0..5.
    switch (sector) {
        case 0:
            r = full, g = rise, b = low;
            break;
        case 1:
            r = fall, g = full, b = low;
            break;
        case 2:
            r = low, g = full, b = rise;
            break;
        case 3:
            r = low, g = fall, b = full;
            break;
        case 4:
            r = rise, g = low, b = full;
            break;
        default:
            r = full, g = low, b = fall;
            break;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// Codes from 2 up double the degree each time: 2 gives 2, 3 gives 4, 5 gives 16. The cap at 30
// keeps the shift within 32 bits, since a larger shift would be undefined.
std::uint32_t TextureFilterAnisotropy(std::int32_t code) {
    if (code < 2)
        return 1;
    return std::uint32_t{1} << std::min(code - 1, 30);
}

namespace {
std::uint32_t FilterOfCode(std::int32_t code) {
    if (code <= 0)
        return D3DTEXF_POINT;
    return code == 1 ? D3DTEXF_LINEAR : D3DTEXF_ANISOTROPIC;
}
}  // namespace

void SetSamplerFilters(std::int32_t minifying, std::int32_t magnifying, std::uint32_t last_stage) {
    D3DApplication* app = g_D3DApplication;
    if (!app || !app->device)
        return;
    // A stage has a single anisotropy limit for both filters, so the larger demand wins: codes 4
    // and 2 ask for 8 and 2, and 8 is set.
    const std::uint32_t anisotropy =
        std::max(TextureFilterAnisotropy(minifying), TextureFilterAnisotropy(magnifying));
    // `last_stage` is included, so 0 still sets up stage 0.
    for (std::uint32_t stage = 0; stage <= last_stage; ++stage) {
        app->device->SetSamplerState(stage, D3DSAMP_MINFILTER, FilterOfCode(minifying));
        app->device->SetSamplerState(stage, D3DSAMP_MAGFILTER, FilterOfCode(magnifying));
        app->device->SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, anisotropy);
    }
}
