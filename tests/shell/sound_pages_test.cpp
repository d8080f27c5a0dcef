// The volume model and the "Sound" and "Voice" pages: the scaling table,
// the channels' answers to the notifications, the pages driven by pointer
// and keys through the main window, their stored values, and the samples
// on the offline mixer with sounds made by the test.

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "app/settings.h"
#include "base/files/file_kinds.h"
#include "base/store/registry.h"
#include "device/sound/character_voice.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_levels.h"
#include "device/sound_fixtures.h"
#include "dialog_shell_fixture.h"
#include "platform/audio_mixer.h"
#include "platform/timer_queue.h"
#include "shell/sound_pages.h"
#include "support/pak_fixture.h"

namespace sound_pages_test {

using namespace shell_dialog_testing;

// --- Scaling ---------------------------------------------------------------------------

TEST(VolumeScaling, ChannelsMasterAndPercent) {
    ResetSoundLevelsForTesting();
    struct Case {
        const char* what;
        VolumeSettings settings;
        // The expected levels for a request of 100 percent, on a scale whose top is 10000.
        std::int32_t sound, voice, back, music;
    };
    VolumeSettings half;
    half.master = 50;
    VolumeSettings muted;
    muted.master_mute = 1;
    VolumeSettings music_muted;
    music_muted.music_mute = 1;
    // Music scales in a straight line: 35 percent gives 3500, and half of it under master 50 gives
    // 1750. The other channels go through LinearToVolume, sound with 0.95 * 0.5 = 0.475. A mute
    // gives 0 whatever the percentage is.
    const Case cases[] = {
        {"defaults", VolumeSettings{}, LinearToVolume(0.95), 10000, 10000, 3500},
        {"master 50", half, LinearToVolume(0.475), LinearToVolume(0.5), LinearToVolume(0.5), 1750},
        {"master mute", muted, 0, 0, 0, 0},
        {"music mute", music_muted, LinearToVolume(0.95), 10000, 10000, 0},
    };
    for (const Case& c : cases) {
        SetVolumeSettings(c.settings);
        EXPECT_EQ(ScaleSoundVolume(100.0), c.sound) << c.what;
        EXPECT_EQ(ScaleVoiceVolume(100.0), c.voice) << c.what;
        EXPECT_EQ(ScaleBackVolume(100.0), c.back) << c.what;
        EXPECT_EQ(ScaleMusicVolume(100.0), c.music) << c.what;
        // Scaling works on a copy of the numbers: a mute or a lowered master must not alter the
        // percentage that the user chose.
        EXPECT_EQ(GetVolumeSettings().sound, c.settings.sound) << c.what << ": percentages kept";
    }
    SetVolumeSettings(VolumeSettings{});
    // The sound default of 95 percent makes 3.0 * 0.95 = 2.85, which is cut to 1. For music 3.0 *
    // 0.35 = 1.05 just passes the limit too, and a negative request ends at 0.
    EXPECT_EQ(ScaleSoundVolume(300.0), 10000) << "x above 1 counts as 1";
    EXPECT_EQ(ScaleMusicVolume(300.0), 10000);
    EXPECT_EQ(ScaleMusicVolume(-5.0), 0);
    // The settings are global, so the defaults are put back for the tests that follow.
    ResetSoundLevelsForTesting();
}

// --- The pages --------------------------------------------------------------------------

inline platform::timer_queue& Timers() {
    // The clock stands at zero, so no time passes on this queue. Being static, it outlives the
    // sound device that each fixture sets up on it.
    static platform::timer_queue queue([] { return std::uint64_t{0}; });
    return queue;
}

// Runs the pages against the offline device. The fixture owns the settings and levels that the
// pages change through pointers, so a test can drive a control and read its effect directly.
class SoundPages : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        InitFileKindTables(u"VelmarchWorks\\orbelle_4");
        ResetSoundLevelsForTesting();
        ResetCharacterVoicesForTesting();
        ASSERT_EQ(DirectSound::InitializeOffline(Timers()), S_OK);
        // Each file holds one constant value, by which a test recognises what was loaded: 1000 for
        // the two samples of the pages, 3000 for the voice that a test marks as heard.
        WriteSound("sound/se076.wav", 1000);
        WriteSound("voice/Ml00040.wav", 1000);
        WriteSound("voice/Ml00099.wav", 3000);
        // The levels must match the settings before the pages are made, because the pages receive
        // a pointer to both.
        levels_ = ComputeStartupVolumeLevels(settings_);
        MakePages(true);
    }
    void TearDown() override {
        // The pages may still hold sample buffers, so they go before the device that made them.
        pages_.reset();
        // TearDown also runs when the assertion in SetUp failed, and then there may be no device
        // to shut down.
        if (g_DirectSound != nullptr)
            g_DirectSound->Shutdown();
        ResetCharacterVoicesForTesting();
        ResetSoundLevelsForTesting();
        ShellDialogTest::TearDown();
    }

    // Can be called again within a test to swap the pages object. The argument is the answer to
    // the question whether background voices are installed.
    void MakePages(bool back_voices) {
        // The pages' own templates in place of the kit pages.
        shell_->templates().add(shell::VolumePageTemplate());
        shell_->templates().add(shell::VoicePageTemplate());
        pages_.reset();
        shell::SoundPageSources sources;
        sources.settings = &settings_;
        sources.levels = &levels_;
        sources.music_volume = [this](std::int32_t level) { music_sent_.push_back(level); };
        // Counts the questions as well as answering them, so a test can see that the answer is
        // remembered.
        sources.back_voice_pack = [this, back_voices] {
            ++pack_checks_;
            return back_voices;
        };
        pages_ = std::make_unique<shell::SoundPages>(*shell_, sources);
        // Slot 0 becomes the volume page and slot 2 the voice page. The lambdas look up `pages_`
        // when a page is made, so they need the object to be alive at that moment.
        shell_->pages()[0] = {143, [this] { return pages_->MakeVolumePage(); }};
        shell_->pages()[2] = {148, [this] { return pages_->MakeVoicePage(); }};
    }

    void WriteSound(const std::string& relative, std::int16_t value) {
        // 4410 mono samples at 44100 Hz last a tenth of a second, so a sample that has to sound
        // during a whole drag must loop.
        const std::vector<std::int16_t> samples(4410, value);
        const std::string wav = sound_fixtures::WavFile(sound_fixtures::PcmFormat(1, 44100),
                                                        sound_fixtures::Bytes(samples));
        folder_.Write(relative, pak_testing::Bytes(wav.begin(), wav.end()));
    }

    // The first sample of a sound's buffer.
    static std::int16_t FirstSample(DSSound* sound) {
        // Locks the first two bytes, which is one 16-bit sample. A missing sound, a missing buffer
        // and a failed lock all give 0, so the sounds made by the tests use other values.
        void* part1 = nullptr;
        std::uint32_t bytes1 = 0;
        if (!sound || !sound->buffer ||
            FAILED(sound->buffer->lock(0, 2, &part1, &bytes1, nullptr, nullptr, 0))) {
            return 0;
        }
        std::int16_t value = 0;
        std::memcpy(&value, part1, 2);
        // The lock must be given back with the same pointer and length, or the buffer would stay
        // locked.
        sound->buffer->unlock(part1, bytes1, nullptr, 0);
        return value;
    }
    // The device's sounds of a category.
    static std::vector<DSSound*> OfCategory(std::int32_t category) {
        // Walks the device's own list, so it also finds sounds that the test has no pointer to. It
        // needs a device and returns an empty list when nothing matches.
        std::vector<DSSound*> found;
        for (DSSound* s : g_DirectSound->sounds) {
            if (s->category == category)
                found.push_back(s);
        }
        return found;
    }

    pak_testing::ProgramFolder folder_;
    StartupVolumeLevels levels_;
    std::unique_ptr<shell::SoundPages> pages_;
    // The levels passed on to the music player, oldest first; the last entry is the one in force.
    std::vector<std::int32_t> music_sent_;
    int pack_checks_ = 0;
};

// The stored values under "main" that the volume page looks after. The tests go through them to
// show which were written and which were left out or deleted.
constexpr const char16_t* kElevenValues[] = {
    u"MasterVolume", u"SoundVolume", u"MusicVolume", u"VoiceVolume", u"BackVolume", u"MasterMute",
    u"SoundMute",    u"MusicMute",   u"VoiceMute",   u"BackMute",    u"VoicePower"};

TEST_F(SoundPages, TheChannelsAnswerTheNotifications) {
    // 0 music, 1 sound effects, 2 voice, 3 background voice, 4 master.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(pages_->Volume(i).notify(shell::volume_t::kAttached), 0) << i;
    // A query answers whether the channel is silenced, so it is 1 for the muted channel and 0 for
    // its neighbour.
    settings_.SoundMute = 1;
    EXPECT_EQ(pages_->Volume(1).notify(shell::volume_t::kQuery), 1);
    EXPECT_EQ(pages_->Volume(2).notify(shell::volume_t::kQuery), 0);
    // The settings alone change nothing audible. It takes this notification to carry the mute into
    // the levels and into the value used by the effects.
    pages_->Volume(1).notify(shell::volume_t::kLevel);
    EXPECT_EQ(levels_.sound, 0);
    EXPECT_EQ(EffectVolumeLevel.load(), 0);

    settings_.MasterMute = 1;
    EXPECT_EQ(pages_->Volume(4).notify(shell::volume_t::kQuery), 1);
    // The four channels now answer as muted too, although only sound has its own mute set.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(pages_->Volume(i).notify(shell::volume_t::kQuery), 1) << i;
    // The master's notification works out the level of each channel anew and sends the music level
    // on.
    pages_->Volume(4).notify(shell::volume_t::kLevel);
    EXPECT_EQ(levels_.music, 0);
    EXPECT_EQ(levels_.voice, 0);
    EXPECT_EQ(levels_.back_voice, 0);
    ASSERT_FALSE(music_sent_.empty());
    EXPECT_EQ(music_sent_.back(), 0);

    // An odd value and two mutes are in place, so the reset has something to undo: 35 percent for
    // music and both mutes off.
    settings_.MusicVolume = 7;
    for (std::size_t i = 0; i < 5; ++i)
        pages_->Volume(i).notify(shell::volume_t::kReset);
    EXPECT_EQ(settings_.MusicVolume, 35);
    EXPECT_EQ(settings_.SoundMute, 0);
    EXPECT_EQ(settings_.MasterMute, 0);
    // Brings the restored settings into the levels, which are still at the muted zero from above.
    pages_->Volume(4).notify(shell::volume_t::kLevel);
    EXPECT_EQ(levels_.music, 3500);
    EXPECT_EQ(music_sent_.back(), 3500);
    EXPECT_EQ(levels_.sound, LinearToVolume(0.95));
    EXPECT_EQ(pages_->Volume(0).notify(shell::volume_t::kMute), 0);
}

TEST_F(SoundPages, ATypedNumberAboveAHundredIsAHundredAndAnEmptyFieldIsRefilled) {
    WithPage(41012, {{"the field", Always,
                      [&](dlg::handle page) {
                          Click(Item(page, shell::kSoundControls.field));
                          // The typing goes in front of the 95 already there, so the first key
                          // makes 295, which is above a hundred.
                          Key("Home");
                          Type("250");
                      }},
                     {"typed",
                      [&](dlg::handle page) {
                          return System().item_text(page, shell::kSoundControls.field) == u"100";
                      },
                      [&](dlg::handle page) {
                          EXPECT_EQ(settings_.SoundVolume, 100);
                          EXPECT_EQ(
                              System().slider_position(Item(page, shell::kSoundControls.slider)),
                              100);
                          Click(Item(page, shell::kMusicControls.field));
                          // From "35" the first Delete leaves "5", which is taken over as five
                          // percent. The second empties the field, and an empty field doesn't
                          // count as zero: the setting stays at 5.
                          Key("Home");
                          Key("Delete");
                          Key("Delete");
                      }},
                     {"erased", [&](dlg::handle) { return settings_.MusicVolume == 5; },
                      [&](dlg::handle page) {
                          EXPECT_EQ(System().item_text(page, shell::kMusicControls.field), u"5")
                              << "the emptied field shows the percentage again";
                      }}});
}

TEST_F(SoundPages, MasterMuteDisablesTheFourChannelsAndSilencesThem) {
    WithPage(41012, {{"mute", Always,
                      [&](dlg::handle page) { Click(Item(page, shell::kMasterControls.mute)); }},
                     {"muted", [&](dlg::handle) { return settings_.MasterMute == 1; },
                      [&](dlg::handle page) {
                          for (const auto& ids : {shell::kMusicControls, shell::kSoundControls,
                                                  shell::kVoiceControls, shell::kBackControls}) {
                              // The slider, the number and the label are greyed, but each mute
                              // button stays usable, so a channel's own mute can be changed under
                              // the master's.
                              for (std::int32_t id : {ids.slider, ids.field, ids.label})
                                  EXPECT_FALSE(System().is_enabled(Item(page, id))) << id;
                              EXPECT_TRUE(System().is_enabled(Item(page, ids.mute)));
                          }
                          EXPECT_EQ(levels_.music, 0);
                          EXPECT_EQ(levels_.sound, 0);
                          EXPECT_EQ(levels_.voice, 0);
                          EXPECT_EQ(levels_.back_voice, 0);
                          EXPECT_EQ(settings_.SoundVolume, 95) << "percentages kept";
                      }}});
    // Read after the page has closed. Only the changed value reaches the registry; a percentage
    // still at its default is left out.
    EXPECT_EQ(StoredDword(u"main", u"MasterMute"), 1u);
    EXPECT_FALSE(StoredDword(u"main", u"SoundVolume")) << "defaults are not written";
}

TEST_F(SoundPages, DraggingPlaysTheSampleAndReleasingStopsIt) {
    // Lives outside the steps because the press and the release happen in different ones and need
    // the same point.
    dlg::point at;
    WithPage(41012, {{"press", Always,
                      [&](dlg::handle page) {
                          at = SliderPoint(Item(page, shell::kSoundControls.slider), 0.5);
                          Press(at);
                      }},
                     {"playing", [&](dlg::handle) { return pages_->Sample(0).playing(); },
                      [&](dlg::handle) {
                          ASSERT_NE(pages_->Sample(0).buffer(), nullptr);
                          // Category 1 is sound effects, so the sample follows the very slider
                          // that is being dragged.
                          EXPECT_EQ(pages_->Sample(0).buffer()->category, 1);
                          // The sample is a tenth of a second long and has to last as long as the
                          // button is held.
                          EXPECT_NE(pages_->Sample(0).buffer()->GetStatus() & DSBSTATUS_LOOPING,
                                    0u);
                          EXPECT_EQ(FirstSample(pages_->Sample(0).buffer()), 1000);
                          Release(at);
                      }},
                     {"stopped", [&](dlg::handle) { return !pages_->Sample(0).playing(); },
                      [&](dlg::handle) {
                          // Stopping gives the buffer back as well, so nothing of the sample stays
                          // on the device between drags.
                          EXPECT_EQ(pages_->Sample(0).buffer(), nullptr);
                          EXPECT_EQ(settings_.SoundVolume, 50);
                          EXPECT_EQ(levels_.sound, LinearToVolume(0.5));
                      }}});
    EXPECT_EQ(StoredDword(u"main", u"SoundVolume"), 50u);
    for (const char16_t* name : kElevenValues) {
        if (std::u16string_view(name) != u"SoundVolume") {
            EXPECT_FALSE(StoredDword(u"main", name)) << "untouched values are not written";
        }
    }
}

TEST_F(SoundPages, ResetRestoresTheDefaultsAndDeletesTheValues) {
    // Memory and registry both start away from the defaults, and the factor of 3.0 differs from
    // the default of 2.0. A reset that missed one of them would be seen below.
    settings_.MusicVolume = 10;
    settings_.VoicePower = 1;
    VoiceAmplificationFactor = 3.0f;
    RegWriteDword(10, u"main", u"MusicVolume");
    RegWriteDword(1, u"main", u"VoicePower");
    // The reset asks for confirmation, and the answer has to be ready before the button is
    // clicked.
    platform::window::script_message_box_answers({IDYES});
    WithPage(41012,
             {{"reset", Always, [&](dlg::handle page) { Click(Item(page, shell::kVolumeReset)); }},
              {"reset done", [&](dlg::handle) { return settings_.MusicVolume == 35; },
               [&](dlg::handle page) {
                   EXPECT_EQ(settings_.VoicePower, 0);
                   EXPECT_EQ(VoiceAmplificationFactor.load(), 2.0f);
                   EXPECT_EQ(System().is_checked(page, shell::kIncreaseVolume), BST_UNCHECKED);
                   EXPECT_EQ(System().item_text(page, shell::kMusicControls.field), u"35");
                   EXPECT_EQ(levels_.music, 3500);
                   // Checked while the page is still open: the reset deletes the stored values
                   // itself and doesn't leave it to the closing.
                   for (const char16_t* name : kElevenValues)
                       EXPECT_FALSE(StoredDword(u"main", name));
               }}});
    // Closing saves the page, which must not bring back the values just deleted.
    for (const char16_t* name : kElevenValues)
        EXPECT_FALSE(StoredDword(u"main", name)) << "closing writes no default";
}

TEST_F(SoundPages, WithoutBackgroundVoicesTheirRowGoesAndTheOthersSpread) {
    std::map<std::int32_t, dlg::rect> with;
    std::map<std::int32_t, dlg::rect> without;
    const std::vector<std::int32_t> ids = {
        shell::kVolumeSeparator,     shell::kMusicHeading,         shell::kMusicControls.slider,
        shell::kSoundHeading,        shell::kSoundControls.mute,   shell::kVoiceHeading,
        shell::kVoiceControls.field, shell::kMasterControls.slider};
    // Makes a step that notes where the listed controls stand. The step runs later, inside
    // WithPage, so `into` has to be a map that is still alive then.
    const auto take = [&](std::map<std::int32_t, dlg::rect>& into) {
        return Step{"the page", Always, [&, ids](dlg::handle page) {
                        for (std::int32_t id : ids)
                            into[id] = System().state(Item(page, id))->bounds;
                        // The background-voice row's visibility, kept under the key -1.
                        into[-1].top =
                            System().is_visible(Item(page, shell::kBackControls.slider)) ? 1 : 0;
                    }};
    };
    WithPage(41012, {take(with)});
    // A new pages object is needed to change the answer, since an object asks once and keeps what
    // it was told.
    MakePages(false);
    WithPage(41012, {take(without)});
    // A third opening with nothing to do: the count stays at two for two objects, so reopening a
    // page doesn't ask again.
    WithPage(41012, {});
    EXPECT_EQ(pack_checks_, 2) << "asked once by each pages object";
    // How far each control moves down in dialog pixels. The space of the missing row is shared
    // out: music moves 16, sound 32 and voice 48, so each gap grows by 16. The separator moves by
    // half a step, and the master row stays.
    const std::map<std::int32_t, int> moved = {
        {shell::kVolumeSeparator, 8},       {shell::kMusicHeading, 16},
        {shell::kMusicControls.slider, 16}, {shell::kSoundHeading, 32},
        {shell::kSoundControls.mute, 32},   {shell::kVoiceHeading, 48},
        {shell::kVoiceControls.field, 48},  {shell::kMasterControls.slider, 0}};
    for (const auto& [id, dy] : moved) {
        EXPECT_EQ(without[id].top - with[id].top, dy) << id;
        // The move is purely downwards: the left edge and the height must be the same in both
        // layouts.
        EXPECT_EQ(without[id].left, with[id].left) << id;
        EXPECT_EQ(without[id].height(), with[id].height()) << id;
    }
    EXPECT_EQ(with[-1].top, 1);
    EXPECT_EQ(without[-1].top, 0) << "the background-voice row is hidden";
}

TEST_F(SoundPages, AmplificationSwitchedOnMakesTheNextDragDecodeAtTwiceTheGain) {
    dlg::point at;
    WithPage(41012, {{"voice sample", Always,
                      [&](dlg::handle page) {
                          // Played before the switch, the voice sample is decoded at plain gain,
                          // so its first value is the 1000 of the file.
                          ASSERT_TRUE(pages_->Sample(1).play());
                          EXPECT_EQ(FirstSample(pages_->Sample(1).buffer()), 1000);
                          Click(Item(page, shell::kIncreaseVolume));
                      }},
                     {"switched", [&](dlg::handle) { return settings_.VoicePower == 1; },
                      [&](dlg::handle page) {
                          // The sample keeps the gain it was decoded with, so a new drag is needed
                          // before the amplification can be seen in the buffer.
                          at = SliderPoint(Item(page, shell::kVoiceControls.slider), 0.8);
                          Press(at);
                      }},
                     {"amplified", [&](dlg::handle) { return pages_->Sample(1).factor() == 2.0f; },
                      [&](dlg::handle) {
                          EXPECT_TRUE(pages_->Sample(1).playing());
                          // Twice the 1000 of the file, which shows that the samples themselves
                          // were amplified and not just the buffer's volume.
                          EXPECT_EQ(FirstSample(pages_->Sample(1).buffer()), 2000);
                          Release(at);
                      }}});
    EXPECT_EQ(StoredDword(u"main", u"VoicePower"), 1u);
}

TEST_F(SoundPages, EachVoiceSliderLevelsOnlyItsOwnCategory) {
    // One channel of 16 bits makes two bytes a sample, so 44100 samples a second are 88200 bytes,
    // and the 4410 samples below fill 8820.
    const PCMWAVEFORMAT format{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16};
    const std::vector<std::int16_t> samples(4410, 100);
    DSSound* voice = nullptr;
    DSSound* back = nullptr;
    ASSERT_EQ(DirectSound::CreateBuffer(&voice, 0, &format, samples.data(), 8820), S_OK);
    ASSERT_EQ(DirectSound::CreateBuffer(&back, 0, &format, samples.data(), 8820), S_OK);
    // The category decides which slider reaches a sound: 2 is voice and 3 background voice.
    voice->category = 2;
    back->category = 3;
    voice->Play(true);
    back->Play(true);
    dlg::point at;
    WithPage(41012, {{"back slider", Always,
                      [&](dlg::handle page) {
                          at = SliderPoint(Item(page, shell::kBackControls.slider), 0.5);
                          Press(at);
                          Release(at);
                      }},
                     {"back levelled", [&](dlg::handle) { return settings_.BackVolume == 50; },
                      [&](dlg::handle page) {
                          // A DirectSound volume is an attenuation: 0 is full and -10000 silent.
                          // Taking 10000 from the level turns one scale into the other.
                          EXPECT_EQ(back->volume, LinearToVolume(0.5) - 10000);
                          EXPECT_EQ(voice->volume, 0) << "voices keep their level";
                          at = SliderPoint(Item(page, shell::kVoiceControls.slider), 0.2);
                          Press(at);
                          Release(at);
                      }},
                     {"voice levelled", [&](dlg::handle) { return settings_.VoiceVolume == 20; },
                      [&](dlg::handle) {
                          EXPECT_EQ(voice->volume, LinearToVolume(0.2) - 10000);
                          // The second drag must leave the first result alone, so each slider is
                          // tested against the other's sound.
                          EXPECT_EQ(back->volume, LinearToVolume(0.5) - 10000);
                      }}});
    // The test made these buffers and gives them back itself, while TearDown has not yet shut the
    // device down.
    voice->Release();
    back->Release();
}

// --- The Voice page --------------------------------------------------------------------

TEST_F(SoundPages, FemaleOffDisablesItsRowsAndStoresOnlyStoredWords) {
    // One row has a stored word and the others have none, so the test can tell rows that are
    // updated from rows that would be newly written.
    RegWriteDword(100, u"voice", u"TAVISHA");
    LoadCharacterVoiceSettings();
    WithPage(41015,
             {{"female", Always, [&](dlg::handle page) { Click(Item(page, shell::kVoiceFemale)); }},
              {"off", [&](dlg::handle) { return StoredDword(u"voice", u"female") == 0u; },
               [&](dlg::handle page) {
                   // Rows 1 to 3 belong to the female group. Row 0 is the male one and must stay
                   // usable, as checked after the loop.
                   for (std::size_t row = 1; row < 4; ++row) {
                       const std::int32_t id = CharacterVoiceRows()[row].id;
                       EXPECT_FALSE(System().is_enabled(Item(page, id))) << id;
                       EXPECT_FALSE(System().is_enabled(
                           Item(page, shell::kVoiceButtonBase + static_cast<int>(row))));
                       // Bit 17 marks a row whose group is switched off. In memory it is set for
                       // all three rows, stored or not.
                       EXPECT_NE(GetCharacterVoiceSetting(row) & (1u << 17), 0u) << row;
                   }
                   EXPECT_TRUE(System().is_enabled(Item(page, 1191)));
                   EXPECT_TRUE(System().is_enabled(Item(page, shell::kVoiceButtonBase)));
               }}});
    // The volume of 100 stays in the low bits beside the new mark, so switching the group on again
    // can bring it back.
    EXPECT_EQ(StoredDword(u"voice", u"TAVISHA"), 100u | 1u << 17);
    EXPECT_FALSE(StoredDword(u"voice", u"MIRELLE")) << "a row never stored stays so";
    EXPECT_FALSE(StoredDword(u"voice", u"LADIES"));
    EXPECT_FALSE(StoredDword(u"voice", u"male")) << "an untouched group at its default";
}

TEST_F(SoundPages, FortyPercentAndOffStoresTheWord) {
    WithPage(41015,
             {{"button", Always,
               [&](dlg::handle page) { Click(Item(page, shell::kVoiceButtonBase + 1)); }},
              {"the window", [&](dlg::handle) { return System().find_dialog(149) != nullptr; },
               [&](dlg::handle) {
                   const dlg::handle popup = System().find_dialog(149);
                   EXPECT_EQ(System().text(popup), u"Mirelle");
                   Click(System().item(popup, shell::kPopupField));
                   // The field holds "100", and three Backspaces from the end clear it before the
                   // new number goes in.
                   Key("End");
                   Key("Backspace");
                   Key("Backspace");
                   Key("Backspace");
                   Type("40");
               }},
              {"typed",
               [&](dlg::handle) {
                   const dlg::handle popup = System().find_dialog(149);
                   // The condition is asked repeatedly and may come before the window exists, so
                   // the handle is tested first. The slider following the field shows that the
                   // number was taken in.
                   return popup &&
                          System().slider_position(System().item(popup, shell::kPopupSlider)) == 40;
               },
               [&](dlg::handle) { Click(System().item(System().find_dialog(149), IDOK)); }},
              {"closed", [&](dlg::handle) { return System().find_dialog(149) == nullptr; },
               [&](dlg::handle page) {
                   EXPECT_EQ(System().item_text(page, shell::kVoiceButtonBase + 1), u"40 %");
                   // OK alone stores the volume, here as the plain number with no marks.
                   EXPECT_EQ(StoredDword(u"voice", u"MIRELLE"), 40u);
                   Click(Item(page, 1030));
               }},
              {"off", [&](dlg::handle) { return StoredDword(u"voice", u"MIRELLE") == 0x10028u; },
               [&](dlg::handle page) {
                   EXPECT_FALSE(System().is_enabled(Item(page, shell::kVoiceButtonBase + 1)));
               }}});
}

TEST_F(SoundPages, CancelInTheVolumeWindowChangesNothing) {
    WithPage(41015,
             {{"button", Always,
               [&](dlg::handle page) { Click(Item(page, shell::kVoiceButtonBase + 2)); }},
              {"the window", [&](dlg::handle) { return System().find_dialog(149) != nullptr; },
               [&](dlg::handle) {
                   Click(System().item(System().find_dialog(149), shell::kPopupField));
                   Key("End");
                   // Two Backspaces turn "100" into "1", and the 3 makes it "13". The step that
                   // follows waits for this value.
                   Key("Backspace");
                   Key("Backspace");
                   Type("3");
               }},
              {"typed",
               [&](dlg::handle) {
                   const dlg::handle popup = System().find_dialog(149);
                   return popup &&
                          System().slider_position(System().item(popup, shell::kPopupSlider)) == 13;
               },
               [&](dlg::handle) { Key("Escape"); }},
              {"closed", [&](dlg::handle) { return System().find_dialog(149) == nullptr; },
               [&](dlg::handle page) {
                   EXPECT_EQ(System().item_text(page, shell::kVoiceButtonBase + 2), u"100 %");
               }}});
    // The window worked on 13 but Escape drops it: nothing is stored, and the setting in memory is
    // still 100.
    EXPECT_FALSE(StoredDword(u"voice", u"TAVISHA"));
    EXPECT_EQ(GetCharacterVoiceSetting(2), 100u);
}

TEST_F(SoundPages, ResetTurnsEveryoneOnAtAHundredAndDeletesTheSwitches) {
    // Sets up one of each kind: a group that is off, a switch that is on, and a character that is
    // off at 40 percent. The words are loaded before the page opens, so it starts out showing
    // them.
    RegWriteDword(0, u"voice", u"male");
    RegWriteDword(1, u"main", u"VoiceSkip");
    RegWriteDword(0x10028, u"voice", u"MIRELLE");
    settings_.VoiceSkip = 1;
    LoadCharacterVoiceSettings();
    platform::window::script_message_box_answers({IDYES});
    WithPage(41015, {{"reset", Always,
                      [&](dlg::handle page) {
                          // Confirms the starting point. The male row is greyed because its group
                          // is off, and the box of row 1 is empty because of bit 16.
                          EXPECT_FALSE(System().is_enabled(Item(page, 1191)));
                          EXPECT_EQ(System().is_checked(page, 1030), BST_UNCHECKED);
                          Click(Item(page, shell::kVoiceReset));
                      }},
                     {"done", [&](dlg::handle) { return !StoredDword(u"voice", u"male"); },
                      [&](dlg::handle page) {
                          EXPECT_EQ(System().is_checked(page, shell::kVoiceSkipBox), BST_UNCHECKED);
                          EXPECT_EQ(System().is_checked(page, shell::kVoiceMale), BST_CHECKED);
                          EXPECT_EQ(System().is_checked(page, 1030), BST_CHECKED);
                          EXPECT_TRUE(System().is_enabled(Item(page, 1191)));
                          for (std::size_t row = 0; row < 4; ++row)
                              EXPECT_EQ(GetCharacterVoiceSetting(row), 100u) << row;
                      }}});
    EXPECT_FALSE(StoredDword(u"voice", u"female"));
    EXPECT_FALSE(StoredDword(u"main", u"VoiceSkip"));
    // A stored character word is overwritten with 100 and not deleted, unlike the switches. A row
    // that was never stored, such as "MENS", gets no entry.
    EXPECT_EQ(StoredDword(u"voice", u"MIRELLE"), 100u);
    EXPECT_FALSE(StoredDword(u"voice", u"MENS"));
}

TEST_F(SoundPages, TheVolumeWindowPlaysTheLastVoiceOrTheSampleOrNothing) {
    // "Others (Female)" before any voice of the group: nothing. A named
    // character: the last voice heard, else the sample voice.
    struct Case {
        // The row on the page; its button opens the volume window.
        std::size_t row;
        const char16_t* heard;
        // The constant value of the sound file, by which the test knows which voice was loaded.
        std::int16_t expected;  // 0: nothing plays
    } cases[] = {{3, nullptr, 0}, {1, nullptr, 1000}, {1, u"Ml00099", 3000}};
    for (const Case& c : cases) {
        // Forgets the voice heard in the round before, which would otherwise be played instead of
        // the sample.
        ResetCharacterVoicesForTesting();
        if (c.heard)
            GetCharacterVoiceVolume(c.heard, true);
        dlg::point at;
        // Set inside the step that checks the sound, so a script that ended early can't pass for a
        // case where nothing played.
        bool pressed = false;
        WithPage(41015,
                 {{"button", Always,
                   [&](dlg::handle page) {
                       Click(Item(page, shell::kVoiceButtonBase + static_cast<int>(c.row)));
                   }},
                  {"the window", [&](dlg::handle) { return System().find_dialog(149) != nullptr; },
                   [&](dlg::handle) {
                       const dlg::handle popup = System().find_dialog(149);
                       at = SliderPoint(System().item(popup, shell::kPopupSlider), 0.5);
                       Press(at);
                   }},
                  {"dragged",
                   [&](dlg::handle) {
                       const dlg::handle popup = System().find_dialog(149);
                       return popup && System().slider_position(
                                           System().item(popup, shell::kPopupSlider)) == 50;
                   },
                   [&](dlg::handle) {
                       pressed = true;
                       // Looks at the device and not at the pages, since the window's voice is a
                       // sound of its own in category 2.
                       const std::vector<DSSound*> voices = OfCategory(2);
                       if (c.expected == 0) {
                           EXPECT_TRUE(voices.empty()) << c.row;
                       } else {
                           // Exactly one voice may sound, so the last voice heard replaces the
                           // sample and doesn't play beside it.
                           ASSERT_EQ(voices.size(), 1u) << c.row;
                           EXPECT_EQ(FirstSample(voices[0]), c.expected) << c.row;
                           EXPECT_NE(voices[0]->GetStatus() & DSBSTATUS_LOOPING, 0u);
                       }
                       Release(at);
                   }},
                  {"released", [&](dlg::handle) { return OfCategory(2).empty(); },
                   [&](dlg::handle) { Key("Escape"); }},
                  {"closed", [&](dlg::handle) { return System().find_dialog(149) == nullptr; },
                   [](dlg::handle) {}}});
        EXPECT_TRUE(pressed) << c.row;
    }
}

}  // namespace sound_pages_test
