// Sounds by name: finding and decoding them once, the cache of recently used
// sounds, and the conditions under which nothing plays.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "device/sound_byname_fixture.h"

namespace {

using namespace byname_testing;
using tavrin::sound::buffer_ptr;

// Looks sounds up by name and checks what the cache keeps, what it drops and when a request stops
// before any decoding. Tests write wave or Ogg files into the sound and voice folders, then ask
// through play, which also starts the sound, or get_buffer, which only finds or decodes it. Both
// lead to the same cache, so an entry made by one request answers later ones even after its file
// is gone or the settings have changed. Comparing the returned pointers tells a cached entry from
// a newly decoded one.
class SoundCache : public ByName {};

TEST_F(SoundCache, PlayingByNameMixesTheSoundFromTheSoundFolder) {
    WriteSound("sound/se001.wav", 1234);
    const buffer_ptr played = tavrin::sound::play(u"se001", 1.0f, 0.0f);
    ASSERT_TRUE(played);
    // The name is stored in upper case, which lets a later request match in any case.
    EXPECT_EQ(played->name, u"SE001");
    EXPECT_EQ(played->kind, tavrin::sound::kind_sound);
    // The length is in bytes: 256 mono samples of 2 bytes, lasting 512 / 88200 s.
    EXPECT_EQ(played->length, 512u);
    EXPECT_DOUBLE_EQ(played->duration, 512.0 / 88200.0);
    const std::vector<std::int16_t> out = Mix(4);
    EXPECT_EQ(out, std::vector<std::int16_t>(8, 1234));
}

TEST_F(SoundCache, OggIsPreferredAndWavIsTheFallback) {
    const std::vector<std::int16_t> sine = sound_fixtures::Sine(4410, 2, 44100, 440);
    folder_.Write("sound/se002.ogg", ToBytes(sound_fixtures::OggFile(sine, 2, 44100)));
    WriteSound("sound/se002.wav", 1);
    WriteSound("sound/se003.wav", 1);

    // se002 exists in both formats, and the channel count tells which was read: the Ogg file is
    // stereo, the wave file mono.
    const buffer_ptr ogg = tavrin::sound::get_buffer(tavrin::sound::kind_sound, u"se002", 0);
    ASSERT_TRUE(ogg);
    EXPECT_EQ(ogg->format.nChannels, 2);
    const buffer_ptr wav = tavrin::sound::get_buffer(tavrin::sound::kind_sound, u"se003", 0);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->format.nChannels, 1);
}

TEST_F(SoundCache, NothingIsDecodedWhenNothingWouldBeHeard) {
    WriteSound("sound/se001.wav", 1000);
    WriteSound("voice/se001.wav", 1000);
    struct case_t {
        const char* what;
        const char16_t* name;
        float volume;
        std::int32_t effect_level;
    };
    const case_t cases[] = {
        {"volume 0", u"se001", 0.0f, 10000},   {"negative volume", u"se001", -1.0f, 10000},
        {"effect level 0", u"se001", 1.0f, 0}, {"empty name", u"", 1.0f, 10000},
        {"null name", nullptr, 1.0f, 10000},   {"only the voice mark", u"*", 1.0f, 10000},
    };
    for (const case_t& c : cases) {
        // Set again for each case, so that the level 0 of one row does not silence the rows after
        // it and hide their own reason.
        EffectVolumeLevel = c.effect_level;
        EXPECT_FALSE(tavrin::sound::play(c.name, c.volume, 0.0f)) << c.what;
        // An empty cache shows that the request was turned down before an entry was made, not
        // merely left unplayed.
        EXPECT_EQ(tavrin::sound::cache_size(), 0u) << c.what;
    }
    EXPECT_EQ(g_DirectSound->sounds.size(), 0u);
}

TEST_F(SoundCache, TheVoiceMarkSharesOneEntryWithThePlainName) {
    WriteSound("voice/vo1.wav", 500);
    // The star picks the voice folder and is left out of the cache key, so whichever form is asked
    // for first decides the folder for both.
    const buffer_ptr voice = tavrin::sound::play(u"*vo1", 1.0f, 0.0f);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->kind, tavrin::sound::kind_voice);
    // The sound folder has no "vo1", yet the entry decoded from the voice
    // folder serves the plain name too.
    const buffer_ptr plain = tavrin::sound::play(u"VO1", 1.0f, 0.0f);
    EXPECT_EQ(plain, voice);
    EXPECT_EQ(tavrin::sound::cache_size(), 1u);
}

TEST_F(SoundCache, AMissingSoundIsTriedAgainAndNotLogged) {
    sound_fixtures::log_capture log;
    EXPECT_FALSE(tavrin::sound::play(u"se404", 1.0f, 0.0f));
    // The failed name takes a cache place too, but as an entry that is tried again: once the file
    // exists, the same request succeeds.
    EXPECT_EQ(tavrin::sound::cache_size(), 1u);
    WriteSound("sound/se404.wav", 7);
    EXPECT_TRUE(tavrin::sound::play(u"se404", 1.0f, 0.0f));
    EXPECT_TRUE(log.lines().empty()) << log.text();
    // The log switch is still on, so the missing sound has not left logging turned off for later
    // messages.
    EXPECT_EQ(LogEnabled.load(), 1);
}

TEST_F(SoundCache, TheLeastRecentlyUsedOf129NamesIsDropped) {
    // A clock that moves one millisecond per reading, so every use differs.
    std::uint32_t ms = 0;
    HighResolutionClockSource source;
    // Equal times would leave the order of use undecided, and with it the entry to be dropped.
    source.milliseconds = [&ms] { return ms++; };
    SetHighResolutionClockSourceForTesting(source);

    const auto narrow = [](int i) { return "n" + std::to_string(i); };
    const auto name = [&narrow](int i) {
        // Widening char by char is correct here because the names are plain ASCII.
        const std::string n = narrow(i);
        return std::u16string(n.begin(), n.end());
    };
    for (int i = 0; i <= 128; ++i) {
        WriteSound("sound/" + narrow(i) + ".wav", 1, 16);
    }
    // Fills the cache to its 128 places, n0 being the oldest. Using n0 again makes n1 the oldest,
    // so n128 pushes out n1.
    for (int i = 0; i < 128; ++i) {
        ASSERT_TRUE(tavrin::sound::get_buffer(1, name(i).c_str(), 0));
    }
    ASSERT_TRUE(tavrin::sound::get_buffer(1, name(0).c_str(), 0));  // n0 used again
    ASSERT_TRUE(tavrin::sound::get_buffer(1, name(128).c_str(), 0));
    EXPECT_EQ(tavrin::sound::cache_size(), 128u);

    // Without their files, only cached names can still be had.
    Remove("sound/n0.wav");
    Remove("sound/n1.wav");
    EXPECT_TRUE(tavrin::sound::get_buffer(1, u"N0", 0));
    EXPECT_FALSE(tavrin::sound::get_buffer(1, u"n1", 0));
    // The clock source refers to the local `ms`, so it has to be taken out before the test
    // returns.
    ResetHighResolutionClockForTesting();
}

TEST_F(SoundCache, VoiceAmplificationIsBakedIntoVoicesDecodedLater) {
    WriteSound("voice/vo2.wav", 1000);
    WriteSound("sound/se005.wav", 1000);
    VoiceAmplification = 1;
    VoiceAmplificationFactor = 2.0f;
    // The factor is applied while decoding and only to voices: 1000 becomes 2000 in the voice and
    // stays 1000 in the effect.
    const buffer_ptr voice = tavrin::sound::get_buffer(tavrin::sound::kind_voice, u"vo2", 0);
    const buffer_ptr effect = tavrin::sound::get_buffer(tavrin::sound::kind_sound, u"se005", 0);
    ASSERT_TRUE(voice && effect);
    std::int16_t first = 0;
    // The data is held as bytes, so the first sample is copied out instead of being read through a
    // cast pointer.
    std::memcpy(&first, voice->data.data(), 2);
    EXPECT_EQ(first, 2000);
    std::memcpy(&first, effect->data.data(), 2);
    EXPECT_EQ(first, 1000);
    // Switching it off later leaves the decoded voice as it is.
    VoiceAmplification = 0;
    // The same pointer comes back, so a changed setting reaches a voice only after its entry has
    // left the cache.
    const buffer_ptr again = tavrin::sound::get_buffer(tavrin::sound::kind_voice, u"vo2", 0);
    EXPECT_EQ(again, voice);
}

TEST_F(SoundCache, TheNewGameResetEmptiesTheCache) {
    WriteSound("sound/se001.wav", 1);
    ASSERT_TRUE(tavrin::sound::play(u"se001", 1.0f, 0.0f));
    tavrin::sound::reset();
    EXPECT_EQ(tavrin::sound::cache_size(), 0u);
}

TEST_F(SoundCache, ADamagedFileGivesNothing) {
    // One file ends right after its first tag, the other has a valid start and no usable content.
    // Both have to give an empty pointer.
    folder_.Write("sound/bad.wav", ToBytes("RIFF"));
    folder_.Write("sound/bad2.ogg", ToBytes("OggS and then nothing a decoder wants"));
    EXPECT_FALSE(tavrin::sound::play(u"bad", 1.0f, 0.0f));
    EXPECT_FALSE(tavrin::sound::play(u"bad2", 1.0f, 0.0f));
}

}  // namespace
