// DirectSound on the audio driver: start-up and its log lines, real-time
// playing through the driver's thread (SDL_AUDIODRIVER=dummy under ctest).

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound_fixtures.h"

namespace {

using namespace sound_fixtures;

// Runs the sound code against a real SDL audio driver, normally the dummy one, instead of an
// offline device. Each test opens the device itself, then checks what start-up recorded and
// logged, how a one-shot ends while the driver's thread consumes it, or what remains when no
// driver opens. The global device outlives a test body, so it is shut down after each test.
class SoundDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test runs as a process of its own under ctest; run by hand,
        // the dummy driver is chosen here unless another is asked for.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    void TearDown() override {
        // The test without a driver ends with no device, so there may be nothing to shut down.
        if (g_DirectSound != nullptr) {
            g_DirectSound->Shutdown();
        }
    }

    log_capture log_;
};

TEST_F(SoundDevice, StartUpLogsTheDriverItOpened) {
    // SetUp has made sure the variable exists; building a string from a null pointer would be
    // undefined.
    if (std::string(std::getenv("SDL_AUDIODRIVER")) != "dummy") {
        GTEST_SKIP() << "names checked for the dummy driver only";
    }
    ASSERT_EQ(DirectSound::Initialize(), S_OK) << log_.text();
    ASSERT_NE(g_DirectSound, nullptr);
    ASSERT_EQ(DSDriverList.size(), 1u);
    const DSDriverInfo& info = DSDriverList[0];
    EXPECT_FALSE(info.name.empty());
    EXPECT_EQ(info.hardware_id, u"dummy");
    // The major version sits in the upper 16 bits.
    EXPECT_EQ(info.version_high >> 16, 2u);
    const std::vector<std::u16string> lines = log_.lines();
    ASSERT_EQ(lines.size(), 3u) << log_.text();
    EXPECT_EQ(lines[0], u"Sound Driver Name: " + info.name);
    EXPECT_EQ(lines[1], u"Hardware ID: dummy");
    EXPECT_EQ(lines[2].rfind(u"Driver Version: 2.", 0), 0u) << log_.text();
    // Only the length counts here: the digits after "2." may differ, but their number may not.
    EXPECT_EQ(lines[2].size(), std::u16string(u"Driver Version: 2.26.05.0000").size());
}

TEST_F(SoundDevice, OneShotPlaysToItsEndInRealTime) {
    ASSERT_EQ(DirectSound::Initialize(), S_OK) << log_.text();
    const PCMWAVEFORMAT format = PcmFormat(1, 44100);
    const std::vector<std::int16_t> samples(4410, 1000);  // 0.1 s
    DSSound* sound = nullptr;
    // The size is in bytes, two for each of the 4410 samples.
    ASSERT_EQ(DirectSound::CreateBuffer(&sound, 0, &format, samples.data(), 4410 * 2), S_OK);
    ASSERT_EQ(sound->Play(false), S_OK);
    // The sound needs 0.1 s; the deadline turns a stalled driver into a failure instead of an
    // endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((sound->GetStatus() & DSBSTATUS_PLAYING) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sound->GetStatus(), 0u);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    std::uint32_t cursor = 1;
    sound->GetCurrentPosition(&cursor);
    EXPECT_EQ(cursor, 0u);
}

TEST_F(SoundDevice, NoDriverLeavesNoDeviceAndLogsWhy) {
    // The last argument of 1 replaces the driver chosen in SetUp.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(DirectSound::Initialize(), DSERR_NODRIVER);
    EXPECT_EQ(g_DirectSound, nullptr);
    EXPECT_TRUE(DSDriverList.empty());
    const std::vector<std::u16string> lines = log_.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), u"DirectSound::Initialize: Error (0x88780078)");
    DSSound* sound = nullptr;
    const PCMWAVEFORMAT format = PcmFormat(1, 44100);
    EXPECT_EQ(DirectSound::CreateBuffer(&sound, 0, &format, nullptr, 4), E_FAIL);
}

}  // namespace
