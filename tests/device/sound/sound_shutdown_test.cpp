// The sound device's shutdown: sounds that are still held stay valid as
// silent shells until their holders release them.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound_fixtures.h"
#include "platform/timer_queue.h"

namespace sound_shutdown_test {

namespace {

using namespace sound_fixtures;

std::uint64_t g_now = 0;

platform::timer_queue& Window() {
    static platform::timer_queue queue([] { return g_now; });
    return queue;
}

class SoundShutdown : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DirectSound::InitializeOffline(Window()), S_OK); }
    void TearDown() override {
        if (g_DirectSound != nullptr) {
            g_DirectSound->Shutdown();
        }
    }

    static DSSound* Create() {
        const std::vector<std::int16_t> samples(4410, 1000);
        const PCMWAVEFORMAT format = PcmFormat(1, 44100);
        DSSound* sound = nullptr;
        EXPECT_EQ(DirectSound::CreateBuffer(&sound, 0, &format, samples.data(),
                                            static_cast<std::uint32_t>(samples.size() * 2)),
                  S_OK);
        return sound;
    }
};

TEST_F(SoundShutdown, AHeldSoundBecomesASilentShellUntilItsLastRelease) {
    DSSound* held = Create();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->Play(true), S_OK);
    held->reference_count += 1;  // a second holder

    g_DirectSound->Shutdown();
    EXPECT_TRUE(g_DirectSound->sounds.empty());
    EXPECT_EQ(held->owner, nullptr);
    EXPECT_EQ(held->buffer, nullptr);
    EXPECT_EQ(held->GetStatus(), 0u);
    EXPECT_EQ(held->Play(false), DSERR_INVALIDCALL);
    EXPECT_EQ(held->SetVolume(-500), DSERR_INVALIDCALL);
    held->FadeTo(-10000, 1000);  // no timer to start: nothing happens

    EXPECT_EQ(held->Release(), 1);
    EXPECT_EQ(held->Release(), 0);
}

TEST_F(SoundShutdown, SelfEndingSoundsEndAtShutdown) {
    DSSound* deleting = Create();
    DSSound* releasing = Create();
    ASSERT_TRUE(deleting && releasing);
    ASSERT_EQ(deleting->PlayAndDelete(), S_OK);
    releasing->reference_count += 1;  // its creator keeps one reference
    ASSERT_EQ(releasing->PlayAndRelease(), S_OK);

    g_DirectSound->Shutdown();
    EXPECT_TRUE(g_DirectSound->sounds.empty());
    // The playback's reference is gone; the creator's is the last.
    EXPECT_EQ(releasing->reference_count, 1);
    EXPECT_EQ(releasing->buffer, nullptr);
    EXPECT_EQ(releasing->Release(), 0);
}

TEST_F(SoundShutdown, AShellThatIsNeverReleasedIsFreedAtExit) {
    DSSound* forgotten = Create();
    ASSERT_NE(forgotten, nullptr);
    g_DirectSound->Shutdown();
    EXPECT_EQ(forgotten->owner, nullptr);
    // Nothing more: the leak checker would report it if the exit left it.
}

}  // namespace

}  // namespace sound_shutdown_test
