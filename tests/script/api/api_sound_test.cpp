// The music, sound and voice functions on the real scenario music and voices
// over an offline mixer and a recording music window: track 0, the track
// already playing, the replay that only remembers, keyed and one-shot
// sounds, fades that end on their target, and the voice entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "app/settings.h"
#include "device/sound/ds_sound.h"
#include "device/sound/music_player.h"
#include "device/sound/sound_levels.h"
#include "device/sound_byname_fixture.h"
#include "gamedata/common/script_variables.h"
#include "script/api/script_api.h"
#include "script/api/sound_functions.h"
#include "script/lua_eval.h"
#include "script/port_fakes.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_music.h"
#include "script/stage/scenario_voices.h"
#include "script/state/scenario_state.h"

namespace {

struct Recording {
    std::vector<std::uint32_t> sent;  // messages, and 0 for a stop
};

// A window that answers as present and playing at every query, so when a test sees no new entry in
// `sent`, the music code itself chose to send nothing. Fades are accepted and not recorded.
class RecordingSink final : public ScenarioMusicSink {
public:
    explicit RecordingSink(Recording& r) : r_(r) {}
    bool Exists() override { return true; }
    bool Playing() override { return true; }
    std::int32_t Mode() override { return 1; }
    LRESULT Send(std::uint32_t message, WPARAM, LPARAM) override {
        r_.sent.push_back(message);
        return 0;
    }
    void StartFade(std::uint32_t, std::int32_t) override {}
    void KillFade() override {}
    void Stop() override { r_.sent.push_back(0); }

private:
    Recording& r_;
};

// Adds the backlog's voice names to the shared fake, in the order they arrive, so a test can tell
// an entry that was written from one that was held back.
class Neighbours : public scenario_testing::FakeNeighbours {
public:
    std::vector<std::u16string> history_voices;
    void BacklogAddVoice(std::u16string_view voice) override { history_voices.emplace_back(voice); }
};

// Each test gets a new Lua state, music object and voice object, wired into the global ports, with
// settings, script variables and scenario state set to known values first and put back afterwards.
class ApiSoundTest : public byname_testing::ByName {
protected:
    void SetUp() override {
        ByName::SetUp();
        saved_ = Settings;
        Settings = DefaultShellSettings();
        ResetScenarioForTesting();
        GetScriptVariableTable().clear();
        InstallPort<HistoryPort>(&neighbours_);
        InstallPort<ChoicePort>(&neighbours_);
        InstallPort<DialogPort>(&neighbours_);
        // The sink keeps a reference to `window_`, which is declared before `music_` and so
        // outlives it; keep that order if members are moved.
        music_ = std::make_unique<ScenarioMusic>(std::make_unique<RecordingSink>(window_));
        SetScenarioMusicForTesting(music_.get());
        voices_ = std::make_unique<ScenarioVoices>();
        InstallPort<VoicePort>(voices_.get());
        WriteSound("sound/se001.wav", 500, 44100);
        WriteSound("music/bgm05a.wav", 500, 441);
        WriteSound("voice/Ml00040.wav", 1000, 44100);
        WriteSound("voice/Tv00001.wav", 1000, 44100);
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    void TearDown() override {
        lua_close(state_);
        voices_.reset();
        // The global pointer is cleared before the object it points to is destroyed.
        SetScenarioMusicForTesting(nullptr);
        music_.reset();
        GetScriptVariableTable().clear();
        ResetPortsForTesting();
        ResetScenarioForTesting();
        Settings = saved_;
        ByName::TearDown();
    }

    // Gives "" when the chunk ran and the error text when it raised one, so comparing with "" is
    // the success check.
    std::string Run(const std::string& chunk) { return script_testing::RunChunk(state_, chunk); }
    std::string Eval(const std::string& chunk) { return script_testing::EvalString(state_, chunk); }
    // Returns a copy of the pointer list, a snapshot that does not follow later plays and stops.
    // Call it again after each command.
    static std::vector<DSSound*> Sounds() { return g_DirectSound->sounds; }

    lua_State* state_ = nullptr;
    Recording window_;
    std::unique_ptr<ScenarioMusic> music_;
    std::unique_ptr<ScenarioVoices> voices_;
    Neighbours neighbours_;
    ShellSettings saved_;
};

TEST(SoundArithmetic, AttenuationAndFadeLengthStayInRange) {
    using tavrin::api::fade_milliseconds;
    using tavrin::api::scaled_attenuation;
    // The percentage scales the level and 10000 is taken off: 10000 x 50 / 100 - 10000 = -5000. In
    // the same way 8000 at 100 percent gives -2000.
    EXPECT_EQ(scaled_attenuation(50, 10000), -5000);
    EXPECT_EQ(scaled_attenuation(0, 10000), -10000);
    EXPECT_EQ(scaled_attenuation(100, 8000), -2000);
    EXPECT_EQ(scaled_attenuation(2000000000, 10000), 0);  // no 32-bit overflow
    // -300 percent would come to -40000 and is held at the floor of -10000, just as the huge
    // percentage above is held at 0.
    EXPECT_EQ(scaled_attenuation(-300, 10000), -10000);
    EXPECT_EQ(fade_milliseconds(1.0), 1000u);
    // 0.0015 s is 1.5 ms, and the fraction is cut off, not rounded.
    EXPECT_EQ(fade_milliseconds(0.0015), 1u);
    EXPECT_EQ(fade_milliseconds(-1.0), 0u);
    // NaN has no defined conversion to an integer in C++, so it needs a result of its own, here 0.
    EXPECT_EQ(fade_milliseconds(std::numeric_limits<double>::quiet_NaN()), 0u);
    // 1e15 ms does not fit in 32 bits, so the result stays at the largest unsigned value and does
    // not wrap to a short fade.
    EXPECT_EQ(fade_milliseconds(1e12), 4294967295u);
}

TEST_F(ApiSoundTest, MusicZeroStopsTheSamePlaysOnceAndAReplayOnlyRemembers) {
    ASSERT_EQ(Run("_playmusic(5, 0, 100)"), "");
    EXPECT_EQ(GetScriptVar("MusicNo"), 5);
    const std::size_t after_start = window_.sent.size();
    ASSERT_EQ(Run("_playmusic(5, 0, 100)"), "");
    EXPECT_EQ(window_.sent.size(), after_start);
    ASSERT_EQ(Run("_playmusic(0, 0, 100)"), "");
    EXPECT_EQ(GetScriptVar("MusicNo"), 0);
    // Compares counts only, because a stop may show up as a message or as the 0 that Stop()
    // records.
    ASSERT_GT(window_.sent.size(), after_start);

    neighbours_.replaying = true;
    const std::size_t before_replay = window_.sent.size();
    ASSERT_EQ(Run("_playmusic(5, 0, 80) _volume(40, 1)"), "");
    EXPECT_EQ(window_.sent.size(), before_replay);
    // The track asked for during the replay is kept here although the window heard nothing; this
    // is what the restore below has to work from.
    EXPECT_EQ(music_->Remembered().number, 5);
    neighbours_.replaying = false;
    music_->RestoreAfterReplay();
    // The stop above left MusicNo at 0; after the restore it has to name the remembered track.
    EXPECT_EQ(GetScriptVar("MusicNo"), 5);
}

TEST_F(ApiSoundTest, PlaySoundKeysModesAndStopAll) {
    // An empty key and mode -1: once; a key and mode -1: looped under it.
    ASSERT_EQ(Run("_playsound(\"se001\", \"\", 100, -1)"), "");
    ASSERT_EQ(Sounds().size(), 1u);
    // A one-shot sound is in the device's list but not among the loops, which hold the keyed
    // sounds.
    EXPECT_TRUE(music_->Loops().empty());
    ASSERT_EQ(Run("_playsound(\"se001\", \"k\", 100, -1)"), "");
    ASSERT_EQ(music_->Loops().size(), 1u);
    DSSound* looped = DSSound::FindByName(u"k");
    ASSERT_NE(looped, nullptr);
    // The status is a set of flags, so it is masked before the comparison; other bits may be set
    // as well.
    EXPECT_EQ(looped->GetStatus() & DSBSTATUS_LOOPING, DSBSTATUS_LOOPING);
    // The same key again replaces the first.
    ASSERT_EQ(Run("_playsound(\"se001\", \"k\", 100, 1)"), "");
    EXPECT_EQ(music_->Loops().size(), 1u);
    // A missing file plays nothing, without an error.
    ASSERT_EQ(Run("_playsound(\"absent\", \"m\", 100, 1)"), "");
    EXPECT_EQ(DSSound::FindByName(u"m"), nullptr);
    ASSERT_EQ(Run("_stopsound(nil)"), "");
    EXPECT_TRUE(music_->Loops().empty());
    // nil stops the unkeyed one-shot from the first call too, not just the keyed loop. The empty
    // string does the same further down.
    EXPECT_TRUE(Sounds().empty());

    // A replay keeps looped sounds only.
    neighbours_.replaying = true;
    ASSERT_EQ(Run("_playsound(\"se001\", \"\", 100, 0) _playsound(\"se001\", \"r\", 100, 1)"), "");
    EXPECT_EQ(Sounds().size(), 1u);
    EXPECT_NE(DSSound::FindByName(u"r"), nullptr);
    neighbours_.replaying = false;
    ASSERT_EQ(Run("_stopsound(\"\")"), "");
    EXPECT_TRUE(Sounds().empty());

    // With the effect volume at 0, mode 0 is dropped and mode 2 plays silent.
    EffectVolumeLevel = 0;
    ASSERT_EQ(Run("_playsound(\"se001\", \"\", 100, 0)"), "");
    EXPECT_TRUE(Sounds().empty());
    ASSERT_EQ(Run("_playsound(\"se001\", \"\", 100, 2)"), "");
    ASSERT_EQ(Sounds().size(), 1u);
    // -10000 is DirectSound's lowest volume: the sound exists and runs but cannot be heard, unlike
    // mode 0, which creates none.
    EXPECT_EQ(Sounds()[0]->volume, -10000);
}

TEST_F(ApiSoundTest, FadeSoundEndsOnItsTargetAfterAHundredSteps) {
    // The master volume is applied here as well, so that the targets computed below start from the
    // level the API call uses.
    const std::int32_t level = ApplyMasterVolume(EffectVolumeLevel);
    struct Case {
        std::int32_t from;
        std::int32_t to;
    };
    // 50 to 49 differs by far less than 100 hundredths: a step of 0.
    for (const Case c : {Case{100, 50}, Case{50, 49}}) {
        SCOPED_TRACE(c.to);
        ASSERT_EQ(Run("_playsound(\"se001\", \"k\", " + std::to_string(c.from) + ", 1)"), "");
        // Looked up again on each pass, since playing under a key already in use replaces the
        // sound and the earlier pointer must not be used again.
        DSSound* sound = DSSound::FindByName(u"k");
        ASSERT_NE(sound, nullptr);
        const std::int32_t target = tavrin::api::scaled_attenuation(c.to, level);
        ASSERT_EQ(Run("_fadesound(\"k\", " + std::to_string(c.to) + ", 1)"), "");
        EXPECT_EQ(sound->fade_steps, 100);
        // A hundred steps over one second are 10 ms each, so 500 ms is halfway. In the second case
        // the step is 0, and the volume reaches its target only when the fade ends.
        Advance(500);
        EXPECT_NE(sound->volume, target) << "halfway";
        Advance(600);
        EXPECT_EQ(sound->volume, target);
        // For 50 the formula gives about 3.1, cut to 3; for 49 the exponent is -51 / 33.2, which
        // gives about 2.9, cut to 2.
        EXPECT_EQ(sound->level_percent, c.to == 50 ? 3 : 2);  // 10^(-50 / 33.2) x 100
    }
    // Negative seconds fade at once; an unknown key does nothing.
    ASSERT_EQ(Run("_fadesound(\"k\", 10, -1) _fadesound(\"none\", 10, 1)"), "");
    // No time is advanced before this check, so the volume must have been set inside the call.
    EXPECT_EQ(DSSound::FindByName(u"k")->volume, tavrin::api::scaled_attenuation(10, level));
}

TEST_F(ApiSoundTest, LoopedSoundFadedToZeroMixesSilentAtItsEnd) {
    ASSERT_EQ(Run("_playsound(\"se001\", \"k\", 100, 1)"), "");
    const std::vector<std::int16_t> before = Mix(441);
    // At least one sample must differ from 0; otherwise the silence checked at the end would prove
    // nothing.
    EXPECT_NE(std::count(before.begin(), before.end(), std::int16_t{0}),
              static_cast<std::ptrdiff_t>(before.size()));
    ASSERT_EQ(Run("_fadesound(\"k\", 0, 1)"), "");
    // 950 ms is just short of the one-second fade. After a mix there, another 100 ms passes its
    // end, and from then on each sample must be exactly 0.
    Advance(950);
    Mix(441);
    Advance(100);
    const std::vector<std::int16_t> out = Mix(4410);
    for (const std::int16_t sample : out)
        ASSERT_EQ(sample, 0);
}

TEST_F(ApiSoundTest, VoiceEntries) {
    // A missing voice gives false; flag 6 keeps the backlog clean.
    EXPECT_EQ(Eval("_playvoice(\"Ml99999\", false)"), "false");
    // The backlog takes the name although no such voice file exists.
    EXPECT_EQ(neighbours_.history_voices, std::vector<std::u16string>{u"Ml99999"});
    SetSystemFlag(kFlagDisableRecord, true);
    EXPECT_EQ(Eval("_playvoice(\"Ml00040\", false)"), "true");
    EXPECT_EQ(neighbours_.history_voices.size(), 1u);
    SetSystemFlag(kFlagDisableRecord, false);
    EXPECT_EQ(Eval("_playvoice(\"Tv00001\", true)"), "true");
    ASSERT_EQ(voices_->Playing().size(), 2u);

    // Both voices fade to one target.
    ASSERT_EQ(Run("_fadevoice(50, 1)"), "");
    // Voices scale from their own foreground level, not from the effect level that sounds use.
    const std::int32_t target = tavrin::api::scaled_attenuation(50, voices_->ForegroundVolume());
    EXPECT_EQ(voices_->Playing()[0]->fade_target, target);
    EXPECT_EQ(voices_->Playing()[1]->fade_target, target);
    EXPECT_EQ(Eval("_is_onceplayvoice(\"Ml\")"), "true");
    EXPECT_GT(std::stod(Eval("_getvoicetime(\"*\")")), -1.0);
    EXPECT_EQ(Eval("_getvoicetime(\"Ml00040\")"), "1");

    EXPECT_EQ(Eval("_getvoicevolume(nil)"), "0");
    EXPECT_EQ(Eval("_getvoicevolume(\"*a\")"), "0");
    EXPECT_EQ(Eval("_getvoicevolume(\"_a\")"), "100");

    // Back voices: channel 0 does nothing; only empty names leave 3 inactive.
    std::string empty_pairs;
    for (int n = 0; n < 10; ++n)
        empty_pairs += ", \"\", 100";
    ASSERT_EQ(Run("_backvoice(0, false, false" + empty_pairs + ")"), "");
    EXPECT_TRUE(voices_->Channels().empty());
    ASSERT_EQ(Run("_backvoice(3, false, false" + empty_pairs + ")"), "");
    // The channel is created even when all ten names are empty; it merely has no lines and stays
    // disabled. Channel 0 above gets no entry at all.
    ASSERT_EQ(voices_->Channels().count(3), 1u);
    EXPECT_TRUE(voices_->Channels().at(3)->lines.empty());
    EXPECT_FALSE(voices_->Channels().at(3)->enabled);
    ASSERT_EQ(Run("_backvoice(4, false, false, \"Ml00040\", 80" +
                  empty_pairs.substr(0, empty_pairs.size() - 11) + ")"),
              "");
    EXPECT_TRUE(voices_->Channels().at(4)->enabled);
    ASSERT_EQ(voices_->Channels().at(4)->lines.size(), 1u);
    EXPECT_EQ(voices_->Channels().at(4)->lines[0].volume, 80);
    ASSERT_EQ(Run("_stopvoice()"), "");
    EXPECT_TRUE(voices_->Playing().empty());
    // min() of a double is the smallest positive normal value, about 2.2e-308, not the most
    // negative one. Negated, it puts the timer just below zero.
    EXPECT_EQ(voices_->Channels().at(4)->timer, -std::numeric_limits<double>::min());
    ASSERT_EQ(Run("_stopbackvoice(4)"), "");
    // Stopping a back voice disables the channel but leaves it in the map, as at() would throw
    // otherwise.
    EXPECT_FALSE(voices_->Channels().at(4)->enabled);
    // Only five arguments are passed, so the sixth, the name of the second pair, is the first one
    // reported.
    EXPECT_NE(Run("_backvoice(3, false, false, \"a\", 1)").find("argument #6"), std::string::npos);
}

}  // namespace
