// The "Sound" page (template 143) and the volume objects it edits.

#include <memory>

#include "app/settings.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/store/registry.h"
#include "base/text/dialog_texts.h"
#include "device/sound/direct_sound.h"
#include "device/sound/music_player.h"
#include "device/sound/sound_levels.h"
#include "platform/window.h"
#include "shell/dialog_framework.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_templates.h"
#include "shell/dialog_utilities.h"
#include "shell/options_sheet.h"
#include "shell/sound_pages.h"

namespace shell {

namespace {

using platform::dialog::control_kind;
using platform::dialog::control_template;
using platform::dialog::dialog_system;
using platform::dialog::units;
namespace style = platform::dialog::style;

// Runs the "Sound" page and keeps the sound levels in step with what is edited there. VolumePage
// receives the window messages and offers scrolls and commands to the five volume objects, which
// write straight into the ShellSettings values they point to. Each object then notifies
// SoundPages, where ChannelNotify or MasterNotify leads to Recompute, which publishes the settings
// and stores the new effective level. The volume objects belong to SoundPages and carry on between
// page windows, so the page has to attach them in Init and detach them in Destroy. Values go to
// the registry when the page is destroyed, not while they are being edited.
constexpr std::int32_t kPlainKind = 0;

// The numbers index kChannelValues, volumes_ and the ids array in the constructor, so their order
// has to match. Loops from kMusic to kBack rely on kMaster being last: they cover the four real
// channels and leave out the master.
enum Channel : std::size_t { kMusic = 0, kSound = 1, kVoice = 2, kBack = 3, kMaster = 4 };

// The eleven values of the page with their defaults.
struct StoredValue {
    const char16_t* name;
    std::int32_t ShellSettings::*value;
    std::int32_t default_value;
};
// Destroy compares against these defaults when saving, while a reset takes its values from
// kChannelValues and MasterNotify. A default has to be changed in each of those places: with 35
// here and 40 there, a freshly reset music volume would no longer count as the default.
constexpr StoredValue kStoredValues[] = {
    {u"MasterVolume", &ShellSettings::MasterVolume, 100},
    {u"SoundVolume", &ShellSettings::SoundVolume, 95},
    {u"MusicVolume", &ShellSettings::MusicVolume, 35},
    {u"VoiceVolume", &ShellSettings::VoiceVolume, 100},
    {u"BackVolume", &ShellSettings::BackVolume, 100},
    {u"MasterMute", &ShellSettings::MasterMute, 0},
    {u"SoundMute", &ShellSettings::SoundMute, 0},
    {u"MusicMute", &ShellSettings::MusicMute, 0},
    {u"VoiceMute", &ShellSettings::VoiceMute, 0},
    {u"BackMute", &ShellSettings::BackMute, 0},
    {u"VoicePower", &ShellSettings::VoicePower, 0},
};

// The channels' percentages, mutes and default percentages.
struct ChannelValues {
    std::int32_t ShellSettings::*percent;
    std::int32_t ShellSettings::*mute;
    std::int32_t default_percent;
};
// Indexed by Channel, so the entries stand in the order of the enum and not in that of
// kStoredValues.
constexpr ChannelValues kChannelValues[] = {
    {&ShellSettings::MusicVolume, &ShellSettings::MusicMute, 35},
    {&ShellSettings::SoundVolume, &ShellSettings::SoundMute, 95},
    {&ShellSettings::VoiceVolume, &ShellSettings::VoiceMute, 100},
    {&ShellSettings::BackVolume, &ShellSettings::BackMute, 100},
    {&ShellSettings::MasterVolume, &ShellSettings::MasterMute, 100},
};

// The rows that move down when the background-voice row is hidden, by how
// many pixels.
struct MovedRow {
    int dy;
    std::int32_t heading;
    volume_t::control_ids ids;
};

// The page's procedure, a small copyable object. It refers to SoundPages, which therefore has to
// outlive the page window.
class VolumePage {
public:
    explicit VolumePage(SoundPages& pages) : pages_(pages), state_(std::make_shared<State>()) {}

    std::intptr_t operator()(handle page, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
        dialog_system* system = pages_.shell().system();
        if (!system)
            return 0;
        switch (message) {
            case WM_INITDIALOG:
                Init(*system, page);
                return 1;
            case WM_HSCROLL: {
                const auto slider = reinterpret_cast<handle>(lparam);
                const auto code = static_cast<std::uint16_t>(wparam & 0xFFFF);
                // Each volume object answers false for a slider that is not its own, so the search
                // ends at the one that owns the handle.
                for (std::size_t i = 0; i < 5; ++i) {
                    if (pages_.Volume(i).on_scroll(slider, code))
                        return 1;
                }
                return 0;
            }
            case WM_COMMAND:
                return Command(*system, page, static_cast<std::int32_t>(wparam & 0xFFFF),
                               static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF));
            case WM_DESTROY:
                Destroy();
                return 1;
            default:
                if (message == kPageDpiChanged) {
                    // The font exists from Init on; a size message that comes before it is
                    // answered without doing anything.
                    if (state_->font)
                        state_->font->apply_size(wparam, true, lparam != 0);
                    return 1;
                }
                return 0;
        }
    }

private:
    // What has to be common to the copies of the procedure. A font holder kept directly in
    // VolumePage could not be copied, and Destroy must reach the same holder that Init filled.
    struct State {
        std::unique_ptr<DialogFontHolder> font;
    };

    ShellSettings& Values() { return *pages_.sources().settings; }

    void Init(dialog_system& system, handle page) {
        DialogShell& shell = pages_.shell();
        AttachPageToSheet(shell, page);
        DialogTarget target(system, page);
        const FontSpec description = ApplyDialogText(&target, "143");
        state_->font = std::make_unique<DialogFontHolder>(system);
        state_->font->apply(page, description, false, true);
        // Attaching also shows each channel's value and mute. The background-voice channel is
        // attached even when its row is hidden below, so a reset and the master's notifications
        // still reach it.
        for (std::size_t i = 0; i < 5; ++i)
            pages_.Volume(i).attach(system, page);
        system.check_button(page, kIncreaseVolume,
                            Values().VoicePower != 0 ? BST_CHECKED : BST_UNCHECKED);
        if (!pages_.BackVoicePack()) {
            // Without background voices their row goes and the others
            // spread into its room.
            MoveDialogControl(shell, page, kVolumeSeparator, 8);
            // The room of the hidden row is shared out evenly: the separator moves 8 and each row
            // 16 more than the one above it (16, 32, 48), so the gaps between the rows grow by the
            // same amount.
            const MovedRow rows[] = {{16, kMusicHeading, kMusicControls},
                                     {32, kSoundHeading, kSoundControls},
                                     {48, kVoiceHeading, kVoiceControls}};
            for (const MovedRow& row : rows) {
                for (std::int32_t id :
                     {row.heading, row.ids.mute, row.ids.slider, row.ids.field, row.ids.label}) {
                    MoveDialogControl(shell, page, id, row.dy);
                }
            }
            for (std::int32_t id : {kBackHeading, kBackControls.mute, kBackControls.slider,
                                    kBackControls.field, kBackControls.label}) {
                system.show(system.item(page, id), false);
            }
        }
        // Pairs of a control and the number of its explanation. A slider and its number field
        // share one number, the mute boxes have their own, and the end pair closes the list.
        AttachExplanations(
            shell, page,
            shell.Explanations(143, {{kMasterControls.slider, 184},
                                     {kMasterControls.field, 184},
                                     {kMusicControls.slider, 42},
                                     {kMusicControls.field, 42},
                                     {kSoundControls.slider, 43},
                                     {kSoundControls.field, 43},
                                     {kVoiceControls.slider, 44},
                                     {kVoiceControls.field, 44},
                                     {kBackControls.slider, 234},
                                     {kBackControls.field, 234},
                                     {kMasterControls.mute, 185},
                                     {kMusicControls.mute, 186},
                                     {kSoundControls.mute, 187},
                                     {kVoiceControls.mute, 188},
                                     {kBackControls.mute, 189},
                                     {kIncreaseVolume, 49},
                                     {kVolumeReset, 198},
                                     {kExplanationEndControl, kExplanationEndText}}));
        // Posted rather than sent, so it is handled after WM_INITDIALOG has returned, when the
        // font and the moved controls are in place. It reaches apply_size with a size argument of
        // 0 and false as the last one.
        system.post_message(page, kPageDpiChanged, 0, 0);
    }

    std::intptr_t Command(dialog_system& system, handle page, std::int32_t id, std::uint16_t code) {
        // The volume objects come first; a command that none of them claims falls through to the
        // page's own two controls.
        for (std::size_t i = 0; i < 5; ++i) {
            if (pages_.Volume(i).on_command(id, code))
                return 1;
        }
        if (id == kIncreaseVolume) {
            // The switch has to be stored before the sample is played, because PlayVoiceSampleOnce
            // reads VoicePower to choose the gain.
            Values().VoicePower = system.is_checked(page, kIncreaseVolume) == BST_CHECKED ? 1 : 0;
            PublishVolumeSettings(Values());
            PlayVoiceSampleOnce();
            return 1;
        }
        if (id == kVolumeReset && code == BN_CLICKED) {
            // A refused question still counts as handled, and nothing has been changed by then.
            if (!AskResetPage(page))
                return 1;
            // The master comes last, which matters: while the music is reset, the master may still
            // be at 50 or muted, and the level and the enabled state are worked out from that. The
            // master's own reset then notifies the four channels again, this time with 100 and no
            // mute.
            for (std::size_t i = 0; i < 5; ++i)
                pages_.Volume(i).reset();
            VoiceAmplificationFactor = 2.0f;
            Values().VoicePower = 0;
            // The resets above published the settings while VoicePower still had its old value, so
            // they are published once more.
            PublishVolumeSettings(Values());
            system.check_button(page, kIncreaseVolume, BST_UNCHECKED);
            // The stored values go at once, without waiting for the page to close. Changes made
            // after the reset are still saved by Destroy.
            for (const StoredValue& v : kStoredValues)
                RegDeleteSetting(kMainSection, v.name);
            return 1;
        }
        return 0;
    }

    // The voice sample once, at the voice level, with the amplification
    // just chosen.
    void PlayVoiceSampleOnce() {
        if (g_DirectSound == nullptr)
            return;
        const char16_t* path = CreateFileName(GetReadKindTable(), kVoiceFileKind, kVoiceSampleName);
        if (!path || !*path)
            return;
        // With the switch off the gain is 1.0, which leaves the voice as it is. The factor is
        // atomic and is read once here.
        const float gain = Values().VoicePower != 0 ? VoiceAmplificationFactor.load() : 1.0f;
        // The level of the voices now; the ceilings apply on top.
        DirectSound::PlayFile(path, pages_.sources().levels->voice - 10000, 128, gain);
    }

    // Order matters at both ends: the samples loop, so they are stopped first or they would play
    // on without a page, and the volume objects forget the dialog last.
    void Destroy() {
        for (std::size_t i = 0; i < 5; ++i)
            pages_.Volume(i).stop_sample();
        for (const StoredValue& v : kStoredValues) {
            // `v.value` is a pointer to a member, so this one loop saves the percentages, the
            // mutes and VoicePower alike.
            const auto value = static_cast<std::uint32_t>(Values().*v.value);
            RegWriteDwordUnlessDefault({value, static_cast<std::uint32_t>(v.default_value)},
                                       kMainSection, v.name);
        }
        // Empty when the window goes without Init having run.
        if (state_->font)
            state_->font->reset();
        for (std::size_t i = 0; i < 5; ++i)
            pages_.Volume(i).detach();
    }

    SoundPages& pages_;
    // Shared: the dialog system copies the procedure.
    std::shared_ptr<State> state_;
};

}  // namespace

// Binds the page to the program's global settings and levels. SoundPages takes these as a
// parameter, so other settings, levels and functions can be supplied in their place.
SoundPageSources ProgramSoundSources() {
    SoundPageSources sources;
    sources.settings = &Settings;
    sources.levels = &VolumeLevels;
    sources.music_volume = [](std::int32_t level) {
        // The music window is looked up at each call because there may be none. The level is then
        // not sent, but Recompute has already kept it in `levels.music`.
        if (MusicWindow* window = GetMusicWindow())
            window->Send(MUSIC_SET_VOLUME, static_cast<WPARAM>(level), 0);
    };
    sources.back_voice_pack = [] {
        const char16_t* path = CreateFileName(GetReadKindTable(), kPlainKind, u"backvoice.pak");
        // A null or empty path ends the test before FileExists is called and counts as no pack.
        return path && *path && FileExists(path, nullptr, nullptr);
    };
    return sources;
}

// The volume objects and players keep pointers into `settings` and `levels`, and the callbacks
// keep `this`. Both structures therefore have to outlive this object, and the object itself must
// stay at its address.
SoundPages::SoundPages(DialogShell& shell, SoundPageSources sources)
    : shell_(shell), sources_(std::move(sources)) {
    StartupVolumeLevels& levels = *sources_.levels;
    ShellSettings& values = *sources_.settings;
    // The players get the address of a level, not its value, so what Recompute stores later is
    // what they use at their next apply_volume.
    samples_[0] = std::make_unique<VolumeSamplePlayer>(1, u"se076", &levels.sound);
    samples_[1] = std::make_unique<VolumeSamplePlayer>(
        2, kVoiceSampleName, &levels.voice, &values.VoicePower, &VoiceAmplificationFactor);
    // Mend: the background voices are a kind of their own (3), so that
    // their slider re-levels only the playing background voices and the
    // voice slider only the voices.
    samples_[2] = std::make_unique<VolumeSamplePlayer>(3, u"", &levels.back_voice);
    // Makes one callback per channel; the number is captured by value, so it stays valid after the
    // constructor returns.
    const auto callback = [this](std::size_t channel) {
        return [this, channel](volume_t::notify_t what) { return ChannelNotify(channel, what); };
    };
    const ChannelValues& music = kChannelValues[kMusic];
    // A plain volume_t, since the music has no sample: its level reaches the player through
    // `music_volume`.
    volumes_[kMusic] = std::make_unique<volume_t>(kMusicControls, &(values.*music.percent),
                                                  &(values.*music.mute), callback(kMusic));
    const volume_t::control_ids ids[] = {kMusicControls, kSoundControls, kVoiceControls,
                                         kBackControls};
    // `samples_` has no entry for the music, hence the shift by kSound: sound 1 uses sample 0,
    // voice 2 uses 1 and background voice 3 uses 2. Each object keeps a reference to its player,
    // so the players have to exist first.
    for (std::size_t c = kSound; c <= kBack; ++c) {
        const ChannelValues& v = kChannelValues[c];
        volumes_[c] = std::make_unique<se_volume_t>(ids[c], &(values.*v.percent), &(values.*v.mute),
                                                    callback(c), *samples_[c - kSound]);
    }
    volumes_[kMaster] =
        std::make_unique<volume_t>(kMasterControls, &values.MasterVolume, &values.MasterMute,
                                   [this](volume_t::notify_t what) { return MasterNotify(what); });
}

SoundPages::~SoundPages() = default;

// Asks the source once and remembers the answer. The test is for a missing answer, not for false,
// so a "no" is kept too, and a pack that appears later is not noticed by this object.
bool SoundPages::BackVoicePack() {
    if (!back_voice_pack_)
        back_voice_pack_ = sources_.back_voice_pack ? sources_.back_voice_pack() : false;
    return *back_voice_pack_;
}

// Turns the settings into one channel's effective level. It touches no controls, so it also works
// while no page is attached.
void SoundPages::Recompute(std::size_t channel) {
    ShellSettings& values = *sources_.settings;
    StartupVolumeLevels& levels = *sources_.levels;
    // Has to come before the Scale calls: they are given nothing but 100.0, the full scale, so the
    // percentages and mutes must reach them by way of the published settings.
    PublishVolumeSettings(values);
    switch (channel) {
        case kMusic:
            levels.music = ScaleMusicVolume(100.0);
            if (sources_.music_volume)
                sources_.music_volume(levels.music);
            break;
        case kSound:
            levels.sound = ScaleSoundVolume(100.0);
            // The level is held twice, in `levels` for the page's sample player and in this
            // global; both have to be set together. The voice below does the same with
            // VoiceVolumeLevel.
            EffectVolumeLevel = levels.sound;
            break;
        case kVoice:
            levels.voice = ScaleVoiceVolume(100.0);
            VoiceVolumeLevel = levels.voice;
            break;
        case kBack:
            levels.back_voice = ScaleBackVolume(100.0);
            break;
        // The master has no level of its own; MasterNotify recomputes the four channels instead.
        default:
            break;
    }
}

void SoundPages::ComputeLevels() {
    for (std::size_t c = kMusic; c <= kBack; ++c)
        Recompute(c);
}

// Answers for the four channels other than the master. Attaching and a changed mute need nothing
// here and get 0.
std::int32_t SoundPages::ChannelNotify(std::size_t channel, volume_t::notify_t what) {
    ShellSettings& values = *sources_.settings;
    const ChannelValues& v = kChannelValues[channel];
    switch (what) {
        case volume_t::kLevel:
            Recompute(channel);
            return 0;
        case volume_t::kReset:
            // Changes the settings alone. The level follows from the kLevel notification that
            // volume_t::reset sends next, so kReset on its own would leave the old level in force.
            values.*v.percent = v.default_percent;
            values.*v.mute = 0;
            return 0;
        case volume_t::kQuery:
            // The master mute silences a channel without touching its own mute. With MasterMute 1
            // and MusicMute 0 the answer is 1, so the music controls are disabled while their mute
            // box stays unchecked.
            return values.MasterMute != 0 || values.*v.mute != 0 ? 1 : 0;
        default:
            return 0;
    }
}

std::int32_t SoundPages::MasterNotify(volume_t::notify_t what) {
    ShellSettings& values = *sources_.settings;
    switch (what) {
        case volume_t::kLevel:
            // Passes the change on through each channel's callback, which ends in Recompute for
            // that channel.
            for (std::size_t c = kMusic; c <= kBack; ++c)
                volumes_[c]->notify(volume_t::kLevel);
            return 0;
        case volume_t::kMute:
            // show_mute asks each channel kQuery again, and that answer includes the master mute;
            // this is how the channels' controls are enabled or disabled along with it.
            for (std::size_t c = kMusic; c <= kBack; ++c)
                volumes_[c]->show_mute();
            return 0;
        case volume_t::kReset:
            values.MasterVolume = 100;
            values.MasterMute = 0;
            return 0;
        case volume_t::kQuery:
            return values.MasterMute != 0 ? 1 : 0;
        default:
            return 0;
    }
}

// Each call gives a procedure with a State of its own, but they share the volume objects, which
// remember a single dialog. Two of these pages must therefore not be open at the same time.
platform::dialog::procedure_fn SoundPages::MakeVolumePage() {
    return VolumePage(*this);
}

platform::dialog::dialog_template VolumePageTemplate() {
    platform::dialog::dialog_template t;
    // The same number selects the texts and the explanations in Init, so the three have to agree.
    t.number = 143;
    t.units = kOptionsPageUnits;
    t.style = style::child | style::visible;
    constexpr std::uint32_t kShown = style::visible;
    constexpr std::uint32_t kStop = style::visible | style::tab_stop;
    // One row: heading, slider, number field, "%", mute box.
    const auto row = [&](std::vector<control_template>& out, std::int32_t heading,
                         const char16_t* text, const volume_t::control_ids& ids, int y) {
        out.push_back({heading, control_kind::label, units(14, y + 3, 76, 9), kShown, text});
        out.push_back({ids.slider, control_kind::slider, units(92, y, 150, 15), kStop, u""});
        out.push_back({ids.field, control_kind::edit, units(246, y + 1, 24, 12),
                       kStop | style::digits_only, u""});
        out.push_back({ids.label, control_kind::label, units(272, y + 3, 10, 9), kShown, u"%"});
        out.push_back(
            {ids.mute, control_kind::check_box, units(288, y + 2, 56, 10), kStop, u"Mute"});
    };
    std::vector<control_template> controls;
    // The heading gets -1 because no code has to find it: this row is neither moved nor hidden.
    row(controls, -1, u"Overall Volume", kMasterControls, 10);
    controls.push_back(
        {kVolumeSeparator, control_kind::group_box, units(7, 34, 337, 2), kShown, u""});
    // The channel rows stand 22 units apart. The background voices come last, so hiding their row
    // leaves no hole between the others.
    row(controls, kMusicHeading, u"Music", kMusicControls, 44);
    row(controls, kSoundHeading, u"Sound Effects", kSoundControls, 66);
    row(controls, kVoiceHeading, u"Voice", kVoiceControls, 88);
    row(controls, kBackHeading, u"Backing Vocals", kBackControls, 110);
    controls.push_back({kIncreaseVolume, control_kind::check_box, units(14, 152, 200, 10), kStop,
                        u"Increase the Volume"});
    controls.push_back({kVolumeReset, control_kind::button, units(184, 192, 160, 14), kStop,
                        u"Reset This Page to Default Settings"});
    t.controls = std::move(controls);
    return t;
}

}  // namespace shell
