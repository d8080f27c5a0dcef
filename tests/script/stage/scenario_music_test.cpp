// The scenario's music on a recording music window, and its sounds on an
// offline mixer: "MusicNo", the restart flag, replays that only remember,
// fades, named loops, muted one-shots and stopping every sound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "device/sound/ds_sound.h"
#include "device/sound/music_player.h"
#include "device/sound/sound_levels.h"
#include "device/sound_byname_fixture.h"
#include "gamedata/common/script_variables.h"
#include "script/layers/scenario_layers.h"
#include "script/port_fakes.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_music.h"
#include "script/state/scenario_state.h"

namespace scenario_music_test {

namespace {

// Checks the scenario's music and sound control by what it hands to its sink and what it leaves in
// the mixer. RecordingSink turns commands into Sent records, while the Recording also holds the
// answers given about the window; a test sets those answers, calls ScenarioMusic and compares the
// records in call order. Sounds bypass the sink and are counted in g_DirectSound or looked up by
// name. Neighbours supplies the replay state, which decides whether music commands are sent or
// just remembered.
struct Sent {
    std::string what = {};
    std::uint32_t message = 0;
    WPARAM wparam = 0;
    std::u16string text = {};  // a file name given as lParam
    LPARAM number = 0;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// Lives in the fixture rather than in the sink, because ScenarioMusic takes ownership of the sink
// and the test still has to reach the answers and the records.
struct Recording {
    bool exists = true;
    bool playing = false;
    // With 1, MUSIC_START carries a pointer to a file name; the test that sets 2 gets the track
    // number instead.
    std::int32_t mode = 1;
    std::vector<Sent> sent;
};

class RecordingSink final : public ScenarioMusicSink {
public:
    explicit RecordingSink(Recording& r) : r_(r) {}
    bool Exists() override { return r_.exists; }
    bool Playing() override { return r_.playing; }
    std::int32_t Mode() override { return r_.mode; }
    LRESULT Send(std::uint32_t message, WPARAM wparam, LPARAM lparam) override {
        Sent s{"send", message, wparam};
        // lParam is a pointer in this one case. The text is copied during the call, so the record
        // stays comparable whatever later happens to the buffer it came from.
        if (message == MUSIC_START && r_.mode == 1)
            s.text = reinterpret_cast<const char16_t*>(lparam);
        else
            s.number = lparam;
        r_.sent.push_back(s);
        return 0;
    }
    void StartFade(std::uint32_t milliseconds, std::int32_t target) override {
        // Milliseconds are stored in wparam and the target in number, so a fade of 1500 ms to 4000
        // compares equal to {"fade", 0, 1500, {}, 4000}.
        r_.sent.push_back({"fade", 0, milliseconds, {}, target});
    }
    void KillFade() override { r_.sent.push_back({"kill fade"}); }
    void Stop() override { r_.sent.push_back({"stop"}); }

private:
    // Must outlive the sink. The fixture guarantees this by resetting music_ in TearDown, while
    // window_ is still alive.
    Recording& r_;
};

class Neighbours : public scenario_testing::FakeNeighbours {
public:
    int refreshes = 0;
    void RefreshVariableDialog() override { ++refreshes; }
    // One object serves both port types. The ports hold a pointer to a fixture member, so TearDown
    // has to reset them before the fixture is destroyed.
    void Install() {
        InstallPort<ChoicePort>(this);
        InstallPort<DialogPort>(this);
    }
};

class ScenarioMusicTest : public byname_testing::ByName {
protected:
    void SetUp() override {
        ByName::SetUp();
        saved_ = Settings;
        Settings = DefaultShellSettings();
        saved_levels_ = VolumeLevels;
        // The base for the expected music volumes: a script volume of 50 gives 8000 * 50 / 100 =
        // 4000. The old levels are saved just before, so TearDown can put them back.
        VolumeLevels.music = 8000;
        ResetScenarioForTesting();
        GetScriptVariableTable().clear();
        neighbours_.Install();
        music_ = std::make_unique<ScenarioMusic>(std::make_unique<RecordingSink>(window_));
        WriteSound("sound/se001.wav", 500, 44100);
        WriteSound("sound/se002.wav", 500, 441);
        // Track 5 looks for bgm05a.wav, with two digits and an "a". There is no file for track 42,
        // which the missing-file test depends on.
        WriteSound("music/bgm05a.wav", 500, 441);
        WriteSound("music/bgm07a.wav", 500, 441);
        WriteSound("music/bgm09a.wav", 500, 441);
    }
    void TearDown() override {
        // The player goes first, while the ports and the base fixture it was built on are still in
        // place; the base's own teardown comes last.
        music_.reset();
        GetScriptVariableTable().clear();
        ResetPortsForTesting();
        ResetScenarioForTesting();
        VolumeLevels = saved_levels_;
        Settings = saved_;
        ByName::TearDown();
    }

    static std::int32_t MusicNo() { return GetScriptVar("MusicNo"); }
    // Counts every sound in the mixer, including those the scenario did not start.
    static std::size_t Sounds() { return g_DirectSound->sounds.size(); }
    // Tests the playing bit alone, so a looping sound counts too; a null sound counts as not
    // playing.
    static bool Playing(DSSound* s) { return s && (s->GetStatus() & DSBSTATUS_PLAYING) != 0; }

    Recording window_;
    std::unique_ptr<ScenarioMusic> music_;
    Neighbours neighbours_;
    ShellSettings saved_;
    StartupVolumeLevels saved_levels_;
};

// The size check must come first: with a shorter text the unsigned subtraction would wrap round to
// a huge offset.
bool EndsWith(const std::u16string& text, std::u16string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(ScenarioMusicTest, StartingATrackSendsItsFileVolumeAndResumeInOrder) {
    window_.playing = true;
    // The start argument 1 arrives as the wparam of MUSIC_START. The order matters: the old track
    // is stopped and its fade killed before the new file starts, and the volume follows the start.
    music_->PlayScenarioMusic(5, 1, 50);
    EXPECT_EQ(MusicNo(), 5);
    ASSERT_EQ(window_.sent.size(), 6u);
    EXPECT_EQ(window_.sent[0].what, "stop");
    EXPECT_EQ(window_.sent[1].message, MUSIC_STOP);
    EXPECT_EQ(window_.sent[2].what, "kill fade");
    EXPECT_EQ(window_.sent[3].message, MUSIC_START);
    EXPECT_EQ(window_.sent[3].wparam, 1u);
    EXPECT_TRUE(EndsWith(window_.sent[3].text, u"music\\bgm05a.wav"));
    EXPECT_EQ(window_.sent[3].text, music_->NameBuffer());
    EXPECT_EQ(window_.sent[4].message, WM_USER + 3);
    EXPECT_EQ(window_.sent[4].wparam, 4000u);
    EXPECT_EQ(window_.sent[5].message, WM_USER + 2);
    EXPECT_EQ(window_.sent[5].wparam, 0u);
    EXPECT_EQ(music_->MusicVolume(), 4000);
    EXPECT_EQ(neighbours_.refreshes, 1);
}

TEST_F(ScenarioMusicTest, AWindowTakingNumbersGetsTheNumber) {
    window_.mode = 2;
    music_->PlayScenarioMusic(12, 0, 100);
    // Nothing is playing here, so the start message is the third record, one place earlier than
    // with a playing window.
    ASSERT_GE(window_.sent.size(), 3u);
    EXPECT_EQ(window_.sent[2].message, MUSIC_START);
    EXPECT_EQ(window_.sent[2].number, 12);
}

// A missing file does not cancel the change: the start message still goes out with an empty name,
// and MusicNo takes the new number.
TEST_F(ScenarioMusicTest, AMissingTrackFileSendsAnEmptyName) {
    music_->PlayScenarioMusic(42, 0, 100);
    ASSERT_GE(window_.sent.size(), 3u);
    EXPECT_EQ(window_.sent[2].message, MUSIC_START);
    EXPECT_EQ(window_.sent[2].text, u"");
    EXPECT_EQ(MusicNo(), 42);
}

TEST_F(ScenarioMusicTest, TheNumberThatPlaysSendsNothing) {
    // The script variable itself is what the player compares with, so setting it by hand is enough
    // to make track 3 count as playing. The call then returns before it refreshes the variable
    // dialog.
    SetScriptVar("MusicNo", 3);
    music_->PlayScenarioMusic(3, 1, 100);
    EXPECT_TRUE(window_.sent.empty());
    EXPECT_EQ(neighbours_.refreshes, 0);
}

TEST_F(ScenarioMusicTest, ZeroStopsTheMusic) {
    SetScriptVar("MusicNo", 3);
    music_->PlayScenarioMusic(0, 0, 100);
    EXPECT_EQ(window_.sent, std::vector<Sent>{{"stop"}});
    EXPECT_EQ(MusicNo(), 0);
    window_.sent.clear();
    // A number other than zero is put back so that the second half proves StopScenarioMusic clears
    // it by itself.
    SetScriptVar("MusicNo", 4);
    music_->StopScenarioMusic();
    EXPECT_EQ(window_.sent, std::vector<Sent>{{"stop"}});
    EXPECT_EQ(MusicNo(), 0);
}

TEST_F(ScenarioMusicTest, TheRestartFlagPlaysTheSameNumberOnce) {
    SetScriptVar("MusicNo", 3);
    // The flag overrides the same-number check for one call. Playing consumes it, so the identical
    // call further down sends nothing.
    music_->SetRestart();
    music_->PlayScenarioMusic(3, 1, 100);
    EXPECT_FALSE(window_.sent.empty());
    EXPECT_FALSE(music_->Restart());
    window_.sent.clear();
    music_->PlayScenarioMusic(3, 1, 100);
    EXPECT_TRUE(window_.sent.empty());
}

TEST_F(ScenarioMusicTest, AReplayOnlyRemembersAndTheEndCarriesItOut) {
    neighbours_.replaying = true;
    music_->SetRestart();
    music_->PlayScenarioMusic(7, 2, 60);
    // During a replay the fade just overwrites the remembered volume, 60 becoming 30. The restart
    // flag also survives, since nothing has been played that could consume it.
    music_->FadeMusicVolume(30, 1.0);
    EXPECT_TRUE(window_.sent.empty());
    EXPECT_EQ(MusicNo(), 7);
    EXPECT_TRUE(music_->Restart());
    EXPECT_EQ(music_->Remembered().number, 7);
    EXPECT_EQ(music_->Remembered().start, 2);
    EXPECT_EQ(music_->Remembered().volume, 30);
    neighbours_.replaying = false;
    // MusicNo is already 7, yet track 7 is started now. The volume sent is the remembered 30, as
    // 30 * 8000 / 100 = 2400.
    music_->RestoreAfterReplay();
    ASSERT_GE(window_.sent.size(), 4u);
    EXPECT_EQ(window_.sent[2].message, MUSIC_START);
    EXPECT_EQ(window_.sent[2].wparam, 2u);
    EXPECT_EQ(window_.sent[3].wparam, 2400u);

    window_.sent.clear();
    neighbours_.replaying = true;
    music_->StopScenarioMusic();
    EXPECT_EQ(music_->Remembered().number, 0);
    EXPECT_EQ(MusicNo(), 0);
    EXPECT_TRUE(window_.sent.empty());
}

TEST_F(ScenarioMusicTest, VolumeFadesOverItsSecondsOrAtOnceWhileSkipping) {
    music_->FadeMusicVolume(50, 1.5);
    // Skipping cuts the time to 0 ms but keeps the target: 25 * 8000 / 100 = 2000.
    Scenario().Modes().skip_now = true;
    music_->FadeMusicVolume(25, 1.5);
    EXPECT_EQ(window_.sent,
              (std::vector<Sent>{{"fade", 0, 1500, {}, 4000}, {"fade", 0, 0, {}, 2000}}));
}

TEST_F(ScenarioMusicTest, WithoutAWindowOnlyTheNumberAndTheNameAreSet) {
    window_.exists = false;
    music_->PlayScenarioMusic(9, 1, 100);
    // The stop still reaches the sink, but no message follows it, although the file name has been
    // worked out.
    EXPECT_EQ(window_.sent, std::vector<Sent>{{"stop"}});
    EXPECT_EQ(MusicNo(), 9);
    EXPECT_TRUE(EndsWith(music_->NameBuffer(), u"bgm09a.wav"));
}

TEST_F(ScenarioMusicTest, ANamedLoopStartedAgainReplacesTheOldOne) {
    ASSERT_EQ(music_->PlaySound(u"se001", u"rain", 100, 1), S_OK);
    DSSound* first = DSSound::FindByName(u"rain");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    EXPECT_TRUE(first->scenario_sound);
    // A negative loop argument also loops, provided there is a name. The old sound has been
    // replaced by now, so the checks go through Loops() and no longer use first.
    ASSERT_EQ(music_->PlaySound(u"se001", u"rain", 50, -1), S_OK);
    EXPECT_EQ(Sounds(), 1u);
    ASSERT_EQ(music_->Loops().size(), 1u);
    EXPECT_EQ(music_->Loops()[0].volume, 50);
    EXPECT_EQ(music_->Loops()[0].file, u"se001");
    EXPECT_TRUE(Playing(music_->Loops()[0].sound.get()));
}

TEST_F(ScenarioMusicTest, SoundVolumeFollowsTheEffectLevel) {
    EffectVolumeLevel = 9001;
    ASSERT_EQ(music_->PlaySound(u"se001", u"a", 50, 1), S_OK);
    // The division drops the remainder: 50 * 9001 / 100 is 4500, and 4500 - 10000 gives -5500 on
    // DirectSound's scale, where 0 is full volume and -10000 is silence.
    EXPECT_EQ(DSSound::FindByName(u"a")->volume, 50 * 9001 / 100 - 10000);
}

TEST_F(ScenarioMusicTest, AMutedOneShotPlaysNothingButALoopStarts) {
    EffectVolumeLevel = 0;
    // A muted one-shot reports success without creating a sound, so callers cannot tell it from
    // one that played.
    ASSERT_EQ(music_->PlaySound(u"se002", u"", 100, 0), S_OK);
    EXPECT_EQ(Sounds(), 0u);
    ASSERT_EQ(music_->PlaySound(u"se001", u"wind", 100, 1), S_OK);
    EXPECT_EQ(Sounds(), 1u);
}

TEST_F(ScenarioMusicTest, OneShotsEndThemselvesAndNegativeLoopsNeedAName) {
    // Without a name, -1 is treated as a one-shot: no loop record is made, and the sound leaves
    // the mixer after it has run out, with no StopSound call.
    ASSERT_EQ(music_->PlaySound(u"se002", u"", 100, -1), S_OK);
    EXPECT_TRUE(music_->Loops().empty());
    EXPECT_EQ(Sounds(), 1u);
    Mix(2000);
    Advance(1100);
    EXPECT_EQ(Sounds(), 0u);
}

TEST_F(ScenarioMusicTest, AReplayDropsOneShotsAndKeepsLoops) {
    neighbours_.replaying = true;
    // Having a name does not save a one-shot from being dropped; the loop argument decides.
    ASSERT_EQ(music_->PlaySound(u"se002", u"bell", 100, 0), S_OK);
    EXPECT_EQ(Sounds(), 0u);
    ASSERT_EQ(music_->PlaySound(u"se001", u"rain", 100, 1), S_OK);
    EXPECT_EQ(music_->Loops().size(), 1u);
    neighbours_.replaying = false;
    // The loop's record is what carries it through the replay; afterwards exactly one sound is
    // playing for it.
    music_->RestoreAfterReplay();
    EXPECT_EQ(Sounds(), 1u);
    ASSERT_EQ(music_->Loops().size(), 1u);
    EXPECT_TRUE(Playing(music_->Loops()[0].sound.get()));
}

TEST_F(ScenarioMusicTest, AMissingFileReturnsItsErrorAndChangesNothing) {
    ASSERT_EQ(music_->PlaySound(u"se001", u"rain", 100, 1), S_OK);
    // The failed load must leave the running loop and its record as they were.
    EXPECT_TRUE(FAILED(music_->PlaySound(u"nothing", u"other", 100, 1)));
    EXPECT_EQ(music_->Loops().size(), 1u);
    EXPECT_EQ(Sounds(), 1u);
}

TEST_F(ScenarioMusicTest, StopsoundByNameStopsThatSoundAndItsRecord) {
    ASSERT_EQ(music_->PlaySound(u"se001", u"rain", 100, 1), S_OK);
    ASSERT_EQ(music_->PlaySound(u"se001", u"wind", 100, 1), S_OK);
    music_->StopSound(u"rain");
    EXPECT_EQ(DSSound::FindByName(u"rain"), nullptr);
    ASSERT_EQ(music_->Loops().size(), 1u);
    EXPECT_EQ(music_->Loops()[0].name, u"wind");
    // An unknown name is ignored, and the remaining loop keeps its record.
    music_->StopSound(u"nobody");
    EXPECT_EQ(music_->Loops().size(), 1u);
}

TEST_F(ScenarioMusicTest, StopsoundWithNoNameEndsEveryScenarioSound) {
    ASSERT_EQ(music_->PlaySound(u"se001", u"rain", 100, 1), S_OK);
    ASSERT_EQ(music_->PlaySound(u"se001", u"", 100, 0), S_OK);
    DSSound* other = nullptr;  // not the scenario's
    // Created directly on the mixer instead of through PlaySound, so it does not belong to the
    // scenario and must survive the StopSound call with an empty name. The unnamed one-shot above
    // has no loop record but is ended all the same.
    ASSERT_EQ(DirectSound::CreateWaveBuffer(CreateFileName(GetReadKindTable(), 8, u"se002"), &other,
                                            128, 0, 1.0f),
              S_OK);
    EXPECT_EQ(Sounds(), 3u);
    music_->StopSound(u"");
    EXPECT_EQ(Sounds(), 1u);
    EXPECT_EQ(g_DirectSound->sounds[0], other);
    EXPECT_TRUE(music_->Loops().empty());
    Advance(2000);
    // The test received this pointer from CreateWaveBuffer, so it has to give the reference back
    // itself.
    other->Release();
}

TEST_F(ScenarioMusicTest, PlaymovieClearsTheLayersAndIsFalse) {
    LayerEntry entry;
    entry.name = u"BG";
    ScenarioLayers().entries.push_back(std::move(entry));
    // The layers are cleared even though the call answers false.
    EXPECT_FALSE(music_->PlayMovie(u"op"));
    EXPECT_TRUE(ScenarioLayers().entries.empty());
}

}  // namespace

}  // namespace scenario_music_test
