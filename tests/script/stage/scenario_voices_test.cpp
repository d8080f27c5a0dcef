// The scenario's voices on an offline mixer: foreground voices at their
// speakers' volumes, the backlog's replay, the skip mode, the script
// entries, and the background channels on a clock the test moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "device/sound/character_voice.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_levels.h"
#include "device/sound_byname_fixture.h"
#include "script/port_fakes.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_voices.h"
#include "script/state/scenario_state.h"

namespace {

using Pairs = std::vector<std::pair<std::u16string, std::int32_t>>;

// The neighbours the voices ask: the history's voice list and the replay.
class Neighbours : public scenario_testing::FakeNeighbours {
public:
    std::vector<std::u16string> history_voices;
    void BacklogAddVoice(std::u16string_view voice) override { history_voices.emplace_back(voice); }
    // Both ports get this one object, so it has to stay alive until ResetPortsForTesting runs in
    // the fixture's TearDown.
    void Install() {
        InstallPort<HistoryPort>(this);
        InstallPort<ChoicePort>(this);
    }
};

class ScenarioVoicesTest : public byname_testing::ByName {
protected:
    void SetUp() override {
        ByName::SetUp();
        saved_ = Settings;
        Settings = DefaultShellSettings();
        // Full level for the background group, so a channel's attenuation comes from its line and
        // speaker alone; the -999 of the half-volume test relies on it.
        VolumeLevels.back_voice = 10000;
        ResetScenarioForTesting();
        neighbours_.Install();
        voices_ = std::make_unique<ScenarioVoices>();
        // The last argument counts samples at 44100 a second: 4410 last 0.1 s, 88200 last 2 s.
        // Short lines end between two updates, the long one outlasts a fade.
        WriteSound("voice/Ml00040.wav", 1000, 4410);
        WriteSound("voice/Ml00041.wav", 1000, 4410);
        WriteSound("voice/Ml00050.wav", 1000, 88200);
        WriteSound("voice/Tv00001.wav", 1000, 4410);
        WriteSound("voice/Tv00002.wav", 1000, 4410);
    }
    void TearDown() override {
        // The player goes first, while the ports, the scenario and the sound device it works with
        // are still there.
        voices_.reset();
        ResetPortsForTesting();
        ResetScenarioForTesting();
        Settings = saved_;
        ByName::TearDown();
    }

    // Mixes `seconds` of sound.
    void Play(double seconds) { Mix(static_cast<std::size_t>(seconds * 44100)); }

    // at() throws for a channel that no ScriptBackVoice call has made, so a test has to fill the
    // channel first. The key is signed: -3 is a channel too.
    BackVoicePlayer& Channel(std::int32_t n) { return *voices_->Channels().at(n); }
    static bool Playing(const Ref<DSSound>& s) {
        return s && (s->GetStatus() & DSBSTATUS_PLAYING) != 0;
    }

    std::unique_ptr<ScenarioVoices> voices_;
    Neighbours neighbours_;
    ShellSettings saved_;
};

TEST_F(ScenarioVoicesTest, AVoicePlaysOnceAtItsSpeakersVolume) {
    struct Case {
        std::int32_t volume;  // Mirelle's setting
        std::int32_t attenuation;
        std::int32_t level_percent;
        std::int32_t foreground;
    };
    // The attenuation is the foreground volume less 10000: 9001 - 10000 = -999 at half the
    // setting. The scale is not linear, as 50 percent takes off 999 and not 5000.
    for (const Case c : {Case{100, 0, 100, 10000}, Case{50, -999, 3, 9001}}) {
        SCOPED_TRACE(c.volume);
        SetCharacterVoiceSetting(1030, c.volume, true);
        ASSERT_TRUE(voices_->Play(u"Ml00040"));
        ASSERT_EQ(voices_->Playing().size(), 1u);
        DSSound& sound = *voices_->Playing().back();
        EXPECT_EQ(sound.volume, c.attenuation);
        EXPECT_EQ(sound.level_percent, c.level_percent);
        EXPECT_EQ(sound.category, 2);
        EXPECT_EQ(sound.name, u"Ml00040");
        // Equality and not a bit test: a looping sound would also carry DSBSTATUS_LOOPING and fail
        // here, which is how playing once is proved.
        EXPECT_EQ(sound.GetStatus(), DSBSTATUS_PLAYING);
        EXPECT_EQ(voices_->ForegroundVolume(), c.foreground);
        EXPECT_TRUE(voices_->VoiceRequested());
        voices_->StopAllVoices();
        EXPECT_FALSE(voices_->VoiceRequested());
    }
}

TEST_F(ScenarioVoicesTest, ALowerVoiceLevelAttenuatesEvenAFullSpeaker) {
    VoiceVolumeLevel = 9001;
    ASSERT_TRUE(voices_->Play(u"Tv00001"));
    EXPECT_EQ(voices_->Playing().back()->volume, -999);
    EXPECT_EQ(voices_->ForegroundVolume(), 9001);
}

TEST_F(ScenarioVoicesTest, TheBacklogsReplayIsNamedAndStoppedByTheNextVoice) {
    ASSERT_TRUE(voices_->Play(u"Ml00040"));
    ASSERT_TRUE(voices_->Play(u"Ml00041", true));
    EXPECT_EQ(voices_->Playing().back()->name, u"@@Ml00041");
    // Makes the next Play stop what sounds already. Ml00040 goes along with the replay although it
    // was an ordinary voice, so one entry is left.
    voices_->SetReplayed();
    ASSERT_TRUE(voices_->Play(u"Tv00001"));
    ASSERT_EQ(voices_->Playing().size(), 1u);
    EXPECT_EQ(voices_->Playing().front()->name, u"Tv00001");
    EXPECT_EQ(DSSound::FindByName(u"@@Ml00041"), nullptr);
}

TEST_F(ScenarioVoicesTest, TheHistoryWindowReplaysAnEntrysVoicesThroughThePort) {
    InstallPort<VoicePort>(voices_.get());
    SetCharacterVoiceSetting(1014, 100, false);
    // None of these can sound: a missing file, an empty name, a speaker switched off. Play reports
    // success for such a speaker, but ReplayVoices returns false when nothing started.
    const std::vector<std::u16string> silent = {u"Ml09999", u"", u"Tv00001"};
    EXPECT_FALSE(Voices().ReplayVoices(silent));
    const std::vector<std::u16string> entry = {u"Ml00040", u"", u"Ml00041"};
    ASSERT_TRUE(Voices().ReplayVoices(entry));
    ASSERT_EQ(voices_->Playing().size(), 2u);
    EXPECT_EQ(voices_->Playing()[0]->name, u"@@Ml00040");
    EXPECT_EQ(voices_->Playing()[1]->name, u"@@Ml00041");
    // Picking the entry again starts over.
    ASSERT_TRUE(Voices().ReplayVoices(entry));
    EXPECT_EQ(voices_->Playing().size(), 2u);
    // No SetReplayed call is needed here: after ReplayVoices the next ordinary voice already stops
    // the replayed ones.
    ASSERT_TRUE(voices_->Play(u"Ml00040"));
    ASSERT_EQ(voices_->Playing().size(), 1u);
    EXPECT_EQ(voices_->Playing().front()->name, u"Ml00040");
    // The port was given a bare pointer to the player, and TearDown destroys the player before it
    // resets the ports.
    InstallPort<VoicePort>(nullptr);
}

TEST_F(ScenarioVoicesTest, SkippingPassesExistingFilesAndTriesMissingOnes) {
    Scenario().Modes().skip_now = true;
    EXPECT_TRUE(voices_->Play(u"Ml00040"));
    EXPECT_TRUE(voices_->Playing().empty());
    EXPECT_TRUE(g_DirectSound->sounds.empty());
    EXPECT_FALSE(voices_->Play(u"Ml09999"));
}

TEST_F(ScenarioVoicesTest, MissingFilesFailAndSilentSpeakersSucceedWithoutSound) {
    EXPECT_FALSE(voices_->Play(u"Ml09999"));
    // The switch outweighs the volume: 80 with false is silent, yet Play returns true because a
    // muted speaker is no error.
    SetCharacterVoiceSetting(1014, 80, false);
    EXPECT_TRUE(voices_->Play(u"Tv00001"));
    EXPECT_TRUE(voices_->Play(u"*Ml00040"));
    EXPECT_TRUE(voices_->Playing().empty());
    g_DirectSound->Shutdown();
    DirectSound* device = g_DirectSound;
    g_DirectSound = nullptr;
    EXPECT_FALSE(voices_->Play(u"Ml00040"));
    g_DirectSound = device;
}

TEST_F(ScenarioVoicesTest, PlayingVoicesAreMeasuredAndStopped) {
    ASSERT_TRUE(voices_->Play(u"Ml00040"));
    ASSERT_TRUE(voices_->Play(u"Tv00001"));
    EXPECT_TRUE(voices_->VoicesPlaying());
    EXPECT_TRUE(voices_->FirstVoicePlays());
    EXPECT_GE(voices_->VoiceWait(), 99u);
    EXPECT_LE(voices_->VoiceWait(), 100u);
    Play(0.05);
    EXPECT_NEAR(voices_->GetVoiceTime(nullptr), 0.05, 0.001);
    // An asterisk asks for the voice now playing, as nullptr does above. A file that is not
    // playing gives its whole length, 88200 / 44100 = 2.0 s, and a missing one gives 0.
    EXPECT_NEAR(voices_->ScriptGetVoiceTime(u"*"), 0.05, 0.001);
    EXPECT_NEAR(voices_->ScriptGetVoiceTime(u"Ml00050"), 2.0, 1e-9);
    EXPECT_EQ(voices_->ScriptGetVoiceTime(u"Ml09999"), 0.0);
    EXPECT_LE(voices_->VoiceWait(), 50u);
    // Just the first two letters count, in either case: "ml99" stops Ml00040. The stopped voice
    // keeps its place in the list, so FirstVoicePlays turns false while the second voice still
    // sounds.
    voices_->StopCharacterVoices(u"ml99");
    EXPECT_FALSE(Playing(voices_->Playing()[0]));
    EXPECT_TRUE(Playing(voices_->Playing()[1]));
    EXPECT_FALSE(voices_->FirstVoicePlays());
    voices_->StopCharacterVoices(u"Zz");
    EXPECT_TRUE(voices_->VoicesPlaying());
    Play(0.2);
    EXPECT_FALSE(voices_->VoicesPlaying());
    EXPECT_EQ(voices_->VoiceWait(), 0u);
}

TEST_F(ScenarioVoicesTest, PlayvoiceRecordsTheHistoryAndHonoursSkipAndReplay) {
    EXPECT_TRUE(voices_->ScriptPlayVoice(u"Ml00040", false));
    SetSystemFlag(kFlagDisableRecord, true);
    EXPECT_TRUE(voices_->ScriptPlayVoice(u"Ml00041", false));
    SetSystemFlag(kFlagDisableRecord, false);
    EXPECT_EQ(neighbours_.history_voices, std::vector<std::u16string>{u"Ml00040"});
    EXPECT_EQ(voices_->Playing().size(), 2u);

    voices_->StopAllVoices();
    Scenario().Modes().skip_now = true;
    EXPECT_TRUE(voices_->ScriptPlayVoice(u"Tv00001", false));
    EXPECT_TRUE(voices_->Playing().empty());
    // True as the second argument plays the voice in spite of skipping and leaves the mode on;
    // with false the call succeeds in silence.
    EXPECT_TRUE(voices_->ScriptPlayVoice(u"Tv00001", true));
    EXPECT_EQ(voices_->Playing().size(), 1u);
    EXPECT_TRUE(Scenario().Modes().skip_now);

    neighbours_.replaying = true;
    // During a replay even a missing name succeeds, and the one voice already playing is left
    // alone.
    EXPECT_TRUE(voices_->ScriptPlayVoice(u"Ml09999", true));
    EXPECT_EQ(voices_->Playing().size(), 1u);
    neighbours_.replaying = false;
    EXPECT_FALSE(voices_->ScriptPlayVoice(u"Ml09999", false));
}

TEST_F(ScenarioVoicesTest, GetvoicevolumeRemembersTheLastVoice) {
    // The query has a side effect: it stores the full voice name under its first two letters,
    // where GetCharacterLastVoice finds it.
    EXPECT_EQ(voices_->ScriptGetVoiceVolume(u"Tv00002"), 100);
    EXPECT_EQ(GetCharacterLastVoice(u"Tv"), u"Tv00002");
    EXPECT_EQ(voices_->ScriptGetVoiceVolume(u"_any"), 100);
    EXPECT_EQ(voices_->ScriptGetVoiceVolume(nullptr), 0);
}

// --- background channels ---------------------------------------------------------

TEST_F(ScenarioVoicesTest, AChannelWithOneLineRepeatsIt) {
    const Pairs one = {{u"Tv00001", 100}};
    voices_->ScriptBackVoice(1, one);
    int starts = 0;
    // Updates and mixing alternate in steps of 0.25 s, 3 s in all. The line starts at frames 0, 2,
    // 4, 6, 8 and 10; it has ended by the next frame, so each start shows as a change from silent
    // to playing.
    for (int frame = 0; frame < 12; ++frame) {
        const bool was = Playing(Channel(1).current);
        voices_->UpdateBackVoices(0.25);
        if (!was && Playing(Channel(1).current)) {
            ++starts;
            EXPECT_EQ(Channel(1).current_name, u"Tv00001");
            EXPECT_EQ(Channel(1).current->category, 3);
        }
        Play(0.25);
    }
    EXPECT_EQ(starts, 6);  // every 0.5 s: the 0.1 s line has ended each time
}

TEST_F(ScenarioVoicesTest, TwoLinesPlayFourVoicesPerShuffledCycle) {
    const Pairs two = {{u"Tv00001", 100}, {u"Tv00002", 50}};
    voices_->ScriptBackVoice(7, two);
    std::map<std::u16string, int> cycle;
    for (int voice = 0; voice < 4; ++voice) {
        voices_->UpdateBackVoices(0.5);
        ASSERT_TRUE(Playing(Channel(7).current)) << voice;
        ++cycle[Channel(7).current_name];
        // The first update fills the order with four entries, two for each line, and takes one: 3
        // are left, then 2, 1 and 0. The volumes 100 and 50 do not change how often a line is
        // drawn.
        EXPECT_EQ(Channel(7).order.size(), static_cast<std::size_t>(3 - voice));
        Play(0.2);
    }
    EXPECT_EQ(cycle, (std::map<std::u16string, int>{{u"Tv00001", 2}, {u"Tv00002", 2}}));
}

TEST_F(ScenarioVoicesTest, ALineAtHalfVolumePlaysAtHalfItsSpeakersVolume) {
    const Pairs half = {{u"Tv00002", 50}};
    voices_->ScriptBackVoice(2, half);
    voices_->UpdateBackVoices(0.0);
    ASSERT_TRUE(Channel(2).current);
    EXPECT_EQ(Channel(2).current->volume, -999);
    EXPECT_EQ(Channel(2).current->level_percent, 3);
}

TEST_F(ScenarioVoicesTest, AForegroundVoiceFadesTheSameCharactersLineWithinHalfASecond) {
    WriteSound("voice/Tv00050.wav", 1000, 88200);
    const Pairs ml = {{u"Ml00050", 100}};
    const Pairs tv = {{u"Tv00050", 100}};
    voices_->ScriptBackVoice(1, ml);
    voices_->ScriptBackVoice(2, tv);
    voices_->UpdateBackVoices(0.0);
    // These references keep the sounds alive after a channel lets go of them, so their status can
    // still be read. Nothing is mixed in this test, so the line cannot end by running out.
    const Ref<DSSound> line = Channel(1).current;
    const Ref<DSSound> other = Channel(2).current;
    ASSERT_TRUE(Playing(line));
    ASSERT_TRUE(voices_->ScriptPlayVoice(u"Ml00041", false));
    // `_playvoice` makes every channel check at its next update.
    voices_->UpdateBackVoices(0.01);
    EXPECT_FALSE(Channel(1).current);
    // The line leaves current at once but sounds on in the fading list, where 4 x 0.125 s bring it
    // to its end.
    ASSERT_EQ(Channel(1).fading.size(), 1u);
    EXPECT_TRUE(Playing(other));
    for (int i = 0; i < 4; ++i)
        voices_->UpdateBackVoices(0.125);
    EXPECT_FALSE(Playing(line));
    EXPECT_TRUE(Playing(other));
    EXPECT_EQ(Channel(2).current, other);
}

TEST_F(ScenarioVoicesTest, AForegroundVoiceOfNobodyHoldsEveryChannel) {
    WriteSound("voice/Zz00001.wav", 1000, 88200);
    const Pairs tv = {{u"Tv00001", 100}};
    voices_->ScriptBackVoice(3, tv);
    // No character has the prefix Zz, so the voice cannot be matched to one channel and holds them
    // all; the channel looks again after 0.5 s.
    ASSERT_TRUE(voices_->Play(u"Zz00001"));
    voices_->UpdateBackVoices(0.0);
    EXPECT_FALSE(Channel(3).current);
    EXPECT_EQ(Channel(3).timer, 0.5);
}

TEST_F(ScenarioVoicesTest, AChannelWhoseLinesCannotPlayWaitsFiveSeconds) {
    const Pairs missing = {{u"Ml09998", 100}, {u"Ml09999", 100}};
    voices_->ScriptBackVoice(1, missing);
    voices_->UpdateBackVoices(0.0);
    EXPECT_FALSE(Channel(1).current);
    // Both names were tried and failed. The wait is ten times the usual 0.5 s, and the channel
    // stays enabled for another try.
    EXPECT_EQ(Channel(1).timer, 5.0);
    EXPECT_TRUE(Channel(1).enabled);
}

TEST_F(ScenarioVoicesTest, BackMuteFadesTheCurrentLineAndStartsNoOther) {
    const Pairs ml = {{u"Ml00050", 100}};
    voices_->ScriptBackVoice(1, ml);
    voices_->UpdateBackVoices(0.0);
    const Ref<DSSound> line = Channel(1).current;
    ASSERT_TRUE(Playing(line));
    Settings.BackMute = 1;
    // The update reads the mute and takes the line out of current. The timer ends at 5.0, the same
    // wait as for a channel whose lines cannot play.
    voices_->UpdateBackVoices(0.5);
    EXPECT_FALSE(Channel(1).current);
    for (int i = 0; i < 4; ++i)
        voices_->UpdateBackVoices(0.125);
    EXPECT_FALSE(Playing(line));
    EXPECT_FALSE(Channel(1).current);
    EXPECT_EQ(Channel(1).timer, 5.0);
}

TEST_F(ScenarioVoicesTest, BackvoiceWhileReplayingFillsTheChannelDisabled) {
    neighbours_.replaying = true;
    const Pairs lines = {{u"Tv00001", 100}, {u"", 100}, {u"Tv00002", 80}};
    // The channel is filled but not switched on. The empty name is dropped, so the third pair
    // becomes lines[1] with its 80.
    voices_->ScriptBackVoice(4, lines);
    EXPECT_FALSE(Channel(4).enabled);
    ASSERT_EQ(Channel(4).lines.size(), 2u);
    EXPECT_EQ(Channel(4).lines[1].volume, 80);
    voices_->UpdateBackVoices(0.5);
    EXPECT_FALSE(Channel(4).current);
    neighbours_.replaying = false;
    voices_->ScriptBackVoice(4, lines);
    EXPECT_TRUE(Channel(4).enabled);
}

TEST_F(ScenarioVoicesTest, ChannelZeroDoesNothingAndTenPairsAreTheMost) {
    const Pairs one = {{u"Tv00001", 100}};
    voices_->ScriptBackVoice(0, one);
    EXPECT_TRUE(voices_->Channels().empty());
    Pairs many(12, {u"Tv00001", 100});
    voices_->ScriptBackVoice(-3, many);
    EXPECT_EQ(Channel(-3).lines.size(), 10u);
    voices_->ScriptBackVoice(5, {});
    EXPECT_FALSE(Channel(5).enabled);
}

TEST_F(ScenarioVoicesTest, StopbackvoiceClearsOneChannelOrEvery) {
    const Pairs ml = {{u"Ml00050", 100}};
    voices_->ScriptBackVoice(1, ml);
    voices_->ScriptBackVoice(2, ml);
    voices_->UpdateBackVoices(0.0);
    voices_->ScriptStopBackVoice(9);  // no such channel
    voices_->ScriptStopBackVoice(2);
    EXPECT_FALSE(Channel(2).enabled);
    EXPECT_TRUE(Channel(2).lines.empty());
    EXPECT_EQ(Channel(2).fading.size(), 1u);
    EXPECT_TRUE(Channel(1).enabled);
    // Zero stands for every channel here, unlike in ScriptBackVoice, where it does nothing.
    voices_->ScriptStopBackVoice(0);
    EXPECT_FALSE(Channel(1).enabled);
    EXPECT_EQ(Channel(1).fading.size(), 1u);
}

TEST_F(ScenarioVoicesTest, ShuffledOrdersDependOnlyOnTheSeed) {
    const std::vector<BackVoiceLine> lines = {
        {u"Tv00001", 100}, {u"Tv00002", 100}, {u"Ml00040", 100}};
    std::vector<std::vector<std::u16string>> runs;
    for (int run = 0; run < 2; ++run) {
        // Each run gets a fresh player with the same four seed numbers, so nothing but the seed
        // ties the two lists of names together.
        BackVoicePlayer player({1, 2, 3, 4});
        player.lines = lines;
        player.enabled = true;
        std::vector<std::u16string> names;
        for (int i = 0; i < 6; ++i) {
            player.Update(0.5, *voices_);
            names.push_back(player.current_name);
            Play(0.2);
        }
        runs.push_back(names);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace

TEST_F(ScenarioVoicesTest, LongestRemainingTimeOfThePlayingVoices) {
    EXPECT_EQ(voices_->GetLongestVoiceRemaining(nullptr), 0.0);
    ASSERT_TRUE(voices_->Play(u"Ml00040"));
    ASSERT_TRUE(voices_->Play(u"Ml00050"));
    Play(0.05);
    // Ml00040 has 0.05 s left and Ml00050 has 2 - 0.05 = 1.95 s: the longest counts, not the first
    // or the sum.
    EXPECT_NEAR(voices_->GetLongestVoiceRemaining(nullptr), 1.95, 0.002);
    voices_->StopAllVoices();
    EXPECT_EQ(voices_->GetLongestVoiceRemaining(nullptr), 0.0);
}
