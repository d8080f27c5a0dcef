/*
 * Checks how sound requests become calls to the sound device, which a recorder stands in for.
 * PlaySE holds each key back for 0.05 of effect time after a request, scales the level by the
 * percents and passes it on as an attenuation. With a delay it registers an effect that does this
 * later, so waiting sounds obey masks, spawn scope and clearing like other effects. PlaySEFile
 * goes without the guard and the percents.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"
#include "support/file_tree.h"

using namespace tavrin::effect;

class EffectSound : public effect_testing::runtime_test {};

TEST_F(EffectSound, AKeyTwiceInAFramePlaysOnceAndAgainAfterTheGuardAges) {
    EXPECT_TRUE(PlaySE(runtime, u"se001", 100, 0.0));
    // A repeat held back by the guard still returns true, so the result does not tell a caller
    // that a sound was heard.
    EXPECT_TRUE(PlaySE(runtime, u"se001", 100, 0.0));
    EXPECT_EQ(recorder.calls().size(), 1u);
    EXPECT_TRUE(PlaySE(runtime, u"se002", 100, 0.0)) << "another key has its own entry";
    EXPECT_EQ(recorder.calls().size(), 2u);
    // A frame as long as the whole guard brings both entries to 0, and they are removed.
    UpdateAllEffects(runtime, 0.05);
    EXPECT_TRUE(runtime.se_repeat_guard.empty());
    PlaySE(runtime, u"se001", 100, 0.0);
    EXPECT_EQ(recorder.calls().size(), 3u);
}

TEST_F(EffectSound, TheGuardAgesOnlyWhileEffectTimeMoves) {
    PlaySE(runtime, u"se001", 100, 0.0);
    for (int i = 0; i < 10; ++i)
        UpdateAllEffects(runtime, 0.0);
    EXPECT_EQ(runtime.se_repeat_guard.at(u"se001"), 0.05);
    PlaySE(runtime, u"se001", 100, 0.0);
    EXPECT_EQ(recorder.calls().size(), 1u);
    UpdateAllEffects(runtime, 0.03);
    EXPECT_DOUBLE_EQ(runtime.se_repeat_guard.at(u"se001"), 0.02);
    AgeSERepeatGuard(runtime, runtime.se_repeat_guard.at(u"se001"));
    EXPECT_TRUE(runtime.se_repeat_guard.empty()) << "an entry at 0 leaves";
}

TEST_F(EffectSound, TheLevelIsTheProductOfThePercentsInIntegersWithinTheScale) {
    struct level_case_t {
        std::int32_t se_level;
        std::int32_t effect_percent;
        std::int32_t percent;
        std::int32_t attenuation;
    };
    // The percents are combined first and then applied to the level, each division truncating, and
    // 10000 is taken off the result. For 50 and 50 that is 50 × 50 / 100 = 25, then 10000 × 25 /
    // 100 = 2500, so -7500. 300 percent is held at the full level and -20 at 0.
    const level_case_t cases[] = {
        {10000, 100, 100, 0},      {10000, 100, 50, -5000}, {10000, 100, 300, 0},
        {10000, 50, 50, -7500},    {9001, 100, 33, -7030},  // 9001 × 33 / 100 = 2970.33, truncated
        {10000, 33, 33, -9000},                             // 33 × 33 / 100 = 10, truncated first
        {10000, 100, -20, -10000},
    };
    int n = 0;
    for (const level_case_t& c : cases) {
        se_level = c.se_level;
        runtime.se_percent = c.effect_percent;
        // Each row needs a key of its own (keya, keyb and so on), or the guard would hold back
        // every call after the first. The increment also makes n the number of calls expected so
        // far.
        const std::u16string key = u"key" + std::u16string(1, static_cast<char16_t>(u'a' + n++));
        PlaySE(runtime, key, c.percent, 0.0);
        ASSERT_EQ(recorder.calls().size(), static_cast<std::size_t>(n));
        const screen_kit::sound_call_t& call = recorder.calls().back();
        EXPECT_EQ(call.attenuation, c.attenuation)
            << c.se_level << " " << c.effect_percent << " " << c.percent;
        EXPECT_EQ(call.flags, 0xC0);
        EXPECT_EQ(call.factor, 1.0f);
    }
}

TEST_F(EffectSound, ASilencedLevelOrPercentPlaysNothingButEntersTheKey) {
    se_level = 0;
    EXPECT_TRUE(PlaySE(runtime, u"se001", 100, 0.0));
    se_level = 10000;
    runtime.se_percent = 0;
    EXPECT_TRUE(PlaySE(runtime, u"se002", 100, 0.0));
    runtime.se_percent = 100;
    PlaySE(runtime, u"se001", 100, 0.0);
    // Level and percent are back to normal here, so only the entries left by the silenced calls
    // can keep these two from playing.
    PlaySE(runtime, u"se002", 100, 0.0);
    EXPECT_TRUE(recorder.calls().empty()) << "the guard took both keys first";
}

TEST_F(EffectSound, TheResultIsWhetherTheSoundPlayed) {
    recorder.answer = E_FAIL;
    EXPECT_FALSE(PlaySE(runtime, u"se001", 100, 0.0));
    recorder.answer = S_OK;
    EXPECT_TRUE(PlaySE(runtime, u"se002", 100, 0.0));
    runtime_t silent(&device, sound_env_t{}, effect_testing::kTestSeed);
    EXPECT_FALSE(PlaySE(silent, u"se003", 100, 0.0)) << "no sound device";
}

TEST_F(EffectSound, ADelayedSoundWaitsInTheRegistryAndPlaysOnce) {
    std::vector<se_start_t> heard;
    std::vector<std::u16string> keys;
    runtime.se_listener = [&](const se_start_t& start) {
        heard.push_back(start);
        // The text is copied while the listener runs, so the checks below do not rely on start.key
        // staying valid after the call.
        keys.emplace_back(start.key);
    };
    EXPECT_TRUE(PlaySE(runtime, u"ef060", 80, 0.1));
    EXPECT_TRUE(recorder.calls().empty());
    ASSERT_EQ(runtime.effect_count, 1);
    // The waiting sound is an ordinary effect whose start time is the negated delay, so the
    // registry's own countdown does the waiting: -0.1 is used up by two frames of 0.05.
    const auto* waiting = dynamic_cast<const CSoundEffect*>(runtime.effects[0]);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->category, 16);
    EXPECT_EQ(waiting->updateMask, 1u);
    EXPECT_EQ(waiting->time, -0.1);
    EXPECT_EQ(waiting->key(), u"ef060");
    EXPECT_EQ(runtime.EffectLiveCount[16], 1);
    UpdateAllEffects(runtime, 0.05);
    EXPECT_TRUE(recorder.calls().empty());
    UpdateAllEffects(runtime, 0.05);
    ASSERT_EQ(recorder.calls().size(), 1u);
    // 80 percent of the level 10000 is 8000, and 8000 - 10000 is -2000.
    EXPECT_EQ(recorder.calls()[0].attenuation, -2000);
    EXPECT_EQ(runtime.effects[0], nullptr) << "it ends after its one update";
    EXPECT_EQ(runtime.EffectLiveCount[16], 0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(keys[0], u"ef060");
    EXPECT_EQ(heard[0].percent, 80);
    EXPECT_EQ(heard[0].delay, 0.1);
    EXPECT_EQ(heard[0].level, 8000);
}

TEST_F(EffectSound, ADelayedSoundKeepsThePercentOfItsCallAndPercentZeroSilencesIt) {
    runtime.se_percent = 0;
    // The waiting sound copies the percent in force at its call, so the later changes to 50 and
    // 100 do not reach it.
    PlaySE(runtime, u"quiet", 100, 0.05);
    runtime.se_percent = 50;
    PlaySE(runtime, u"half", 100, 0.05);
    runtime.se_percent = 100;
    UpdateAllEffects(runtime, 0.05);
    ASSERT_EQ(recorder.calls().size(), 2u);
    // At percent 0 a delayed sound still reaches the device, fully attenuated, whereas an
    // immediate one makes no call at all.
    EXPECT_EQ(recorder.calls()[0].attenuation, -10000) << "percent 0: silent";
    EXPECT_EQ(recorder.calls()[1].attenuation, -5000);
}

TEST_F(EffectSound, ADelayedSoundWhoseKeyJustPlayedDoesNotPlay) {
    // The guard is asked when the sound is due, not when it is requested. The delay ends 0.02
    // after the immediate sound, whose guard of 0.05 still holds the key.
    PlaySE(runtime, u"se001", 100, 0.04);
    UpdateAllEffects(runtime, 0.02);
    PlaySE(runtime, u"se001", 100, 0.0);
    ASSERT_EQ(recorder.calls().size(), 1u);
    UpdateAllEffects(runtime, 0.02);
    UpdateAllEffects(runtime, 0.02);
    EXPECT_EQ(runtime.EffectLiveCount[16], 0) << "its delay ran out";
    EXPECT_EQ(recorder.calls().size(), 1u);
}

TEST_F(EffectSound, ADelayedSoundOfAGroupTwoSpawnWaitsWithGroupTwo) {
    runtime.spawn_scope = 1;
    PlaySE(runtime, u"se001", 100, 0.02);
    runtime.spawn_scope = 0;
    ASSERT_EQ(runtime.effect_count, 1);
    EXPECT_EQ(runtime.effects[0]->updateMask, 2u);
    // Leaves out bit 1, the waiting sound's mask, so five frames that would cover the delay
    // several times over take nothing off it.
    runtime.run_mask = 0xFFFFFFFDu;
    for (int i = 0; i < 5; ++i)
        UpdateAllEffects(runtime, 0.02);
    EXPECT_TRUE(recorder.calls().empty());
    runtime.run_mask = 0xFFFFFFFFu;
    UpdateAllEffects(runtime, 0.02);
    EXPECT_EQ(recorder.calls().size(), 1u);
}

TEST_F(EffectSound, ClearingAllEffectsDropsWaitingSoundsUnplayed) {
    PlaySE(runtime, u"se001", 100, 0.02);
    ClearAllEffects(runtime);
    UpdateAllEffects(runtime, 0.05);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(EffectSound, TheFileIsTheSoundKindsPathOfTheKey) {
    const file_testing::FileTree tree("en-US");
    tree.Write("sound/ef060.ogg", "not really ogg");
    sound_env_t sound = recorded_sound();
    // With the kind table set, the key is looked up in the test's file tree, which holds ef060.ogg
    // but nothing for ef061.
    sound.kinds = &GetReadKindTable();
    runtime_t with_files(&device, sound, effect_testing::kTestSeed);
    PlaySE(with_files, u"ef060", 100, 0.0);
    PlaySE(with_files, u"ef061", 100, 0.0);
    ASSERT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(recorder.calls()[0].path, tree.Program() + u"sound\\ef060.ogg");
    EXPECT_EQ(recorder.calls()[1].path, tree.Program() + u"sound\\ef061.wav")
        << "without an .ogg file, the .wav kind";
}

// A mode's own sound: every call plays, at the SE level alone.
TEST_F(EffectSound, AFileSoundPlaysAtTheLevelWithoutGuardOrPercent) {
    se_level = 6000;
    runtime.se_percent = 50;
    EXPECT_TRUE(PlaySEFile(runtime, u"se001"));
    EXPECT_TRUE(PlaySEFile(runtime, u"se001"));
    ASSERT_EQ(recorder.calls().size(), 2u);
    // 6000 - 10000 is -4000. Had the percent of 50 been applied, the level would be 3000 and the
    // attenuation -7000.
    EXPECT_EQ(recorder.calls()[1].attenuation, -4000);
    EXPECT_EQ(recorder.calls()[1].flags, 0xC0);
    EXPECT_TRUE(runtime.se_repeat_guard.empty());
    recorder.answer = E_FAIL;
    EXPECT_FALSE(PlaySEFile(runtime, u"se002"));
}
