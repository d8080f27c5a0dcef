#pragma once

// The "Sound" page (template 143, command 41012) and the "Voice" page
// (template 148, command 41015) of the settings sheet, with the voice
// page's per-character volume window (template 149).
//
// The Sound page edits the five volume channels (master, music, sound
// effects, voices, background voices: a percentage and a mute each) and
// "VoicePower"; every change takes effect at once (the effective levels,
// the music window, the playing buffers of the channel), and the values are
// written when the page closes (only values that differ from their default
// or are stored already). The Voice page switches the characters' voices
// and the male and female groups, sets each character's volume, and holds
// "VoiceSkip"; every change but "VoiceSkip" is stored at once.
//
// One SoundPages object keeps what outlives a page window: the volume
// objects, their samples, whether "backvoice.pak" exists (asked once) and
// the characters' display names while the Voice page is open.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/text/dialog_texts.h"
#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "shell/volume_model.h"

struct ShellSettings;
struct StartupVolumeLevels;

namespace shell {

class DialogShell;

// Control ids of the Sound page: per row the mute box, slider, number
// field and "%" label, and the row's heading.
inline constexpr volume_t::control_ids kMasterControls{1232, 1233, 1231, 1234};
inline constexpr volume_t::control_ids kMusicControls{1236, 1237, 1235, 1238};
inline constexpr volume_t::control_ids kSoundControls{1240, 1241, 1239, 1242};
inline constexpr volume_t::control_ids kVoiceControls{1244, 1245, 1243, 1246};
inline constexpr volume_t::control_ids kBackControls{1252, 1254, 1250, 1256};
inline constexpr std::int32_t kMusicHeading = 1385;
inline constexpr std::int32_t kSoundHeading = 1384;
inline constexpr std::int32_t kVoiceHeading = 1383;
inline constexpr std::int32_t kBackHeading = 1382;
inline constexpr std::int32_t kVolumeSeparator = 1386;
inline constexpr std::int32_t kIncreaseVolume = 1247;
inline constexpr std::int32_t kVolumeReset = 1248;

// Control ids of the Voice page: the rows' check boxes are the character
// table's ids (1191, 1030, 1014, 1192); row i's volume button is 1100 + i.
inline constexpr std::int32_t kVoiceButtonBase = 1100;
inline constexpr std::int32_t kVoiceMale = 1307;
inline constexpr std::int32_t kVoiceFemale = 1308;
inline constexpr std::int32_t kVoiceSkipBox = 1309;
inline constexpr std::int32_t kVoiceReset = 1310;
inline constexpr std::int32_t kVoiceSampleNote = 1350;
// The per-character volume window.
inline constexpr std::int32_t kPopupSlider = 1244;
inline constexpr std::int32_t kPopupField = 1245;
inline constexpr std::int32_t kPopupUnit = 1427;

// The settings sections of the pages.
inline constexpr char16_t kMainSection[] = u"main";
inline constexpr char16_t kVoiceSection[] = u"voice";

// The sample every voice slider plays when nothing better is known.
inline constexpr char16_t kVoiceSampleName[] = u"Ml00040";

// Where the pages meet the program.
struct SoundPageSources {
    // The values the pages edit (the shell's settings).
    ShellSettings* settings = nullptr;
    // The effective levels (sound effects, voices and background voices on
    // the 0..10000 volume scale, music linear 0..10000).
    StartupVolumeLevels* levels = nullptr;
    // The music level to the music window, when it exists (its set-volume
    // message).
    std::function<void(std::int32_t level)> music_volume;
    // Whether the background voices' archive "backvoice.pak" exists.
    std::function<bool()> back_voice_pack;
};
// The program's: Settings, VolumeLevels, the "MUSIC" window, FileExists of
// the plain file kind.
SoundPageSources ProgramSoundSources();

class SoundPages {
public:
    SoundPages(DialogShell& shell, SoundPageSources sources);
    ~SoundPages();
    SoundPages(const SoundPages&) = delete;
    SoundPages& operator=(const SoundPages&) = delete;

    // A procedure for a new Sound page window (template 143).
    platform::dialog::procedure_fn MakeVolumePage();
    // A procedure for a new Voice page window (template 148).
    platform::dialog::procedure_fn MakeVoicePage();
    // The per-character volume window's procedure (template 149); its
    // parameter is a CharacterVolumeRecord*.
    platform::dialog::procedure_fn MakeCharacterVolumePopup();

    // The volume objects: 0 music, 1 sound effects, 2 voice, 3 background
    // voice, 4 master.
    volume_t& Volume(std::size_t index) { return *volumes_[index]; }
    // The samples: 0 sound effects ("se076"), 1 voice ("Ml00040"), 2
    // background voice (no sample).
    VolumeSamplePlayer& Sample(std::size_t index) { return *samples_[index]; }
    // The effective levels recomputed from the settings, for every channel.
    void ComputeLevels();

    DialogShell& shell() { return shell_; }
    const SoundPageSources& sources() const { return sources_; }
    // Whether "backvoice.pak" exists, asked on the first call of the run.
    bool BackVoicePack();
    // The characters' display names of the language ("product" /
    // "voice_name"), while the Voice page is open.
    DialogTextInfo& VoiceNames() { return voice_names_; }

private:
    std::int32_t ChannelNotify(std::size_t channel, volume_t::notify_t what);
    std::int32_t MasterNotify(volume_t::notify_t what);
    void Recompute(std::size_t channel);

    DialogShell& shell_;
    SoundPageSources sources_;
    std::array<std::unique_ptr<VolumeSamplePlayer>, 3> samples_;
    std::array<std::unique_ptr<volume_t>, 5> volumes_;
    std::optional<bool> back_voice_pack_;
    DialogTextInfo voice_names_;
};

// The per-character volume window's parameter: the page, the row, and the
// row's on flag and volume (the window changes only the volume).
struct CharacterVolumeRecord {
    handle page = nullptr;
    std::int32_t row = 0;
    bool on = true;
    std::int32_t volume = 100;
};

// The templates.
platform::dialog::dialog_template VolumePageTemplate();
platform::dialog::dialog_template VoicePageTemplate();
platform::dialog::dialog_template CharacterVolumeTemplate();

}  // namespace shell
