// Sound events of models: with a sound device, an event of kind 0 plays the
// sound "se%03d" of the sound folder instead of calling the owner.

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "device/model/d3d_object.h"
#include "device/model_fixture.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "platform/timer_queue.h"
#include "platform/wav_writer.h"

namespace {

// Checks that a model's sound events reach the sound device and that models share and release
// sounds correctly. The fixture starts an offline device on a timer queue whose clock stands at
// zero, and writes the sound file before a test loads its model, because the event table already
// holds its sounds once loading is done. The tests reach the sound through the "walk" table, whose
// second event carries it, and watch its status, its reference count or the number of shells.
platform::timer_queue& Window() {
    static platform::timer_queue queue([] { return std::uint64_t{0}; });
    return queue;
}

std::vector<std::uint32_t>& Kinds() {
    static std::vector<std::uint32_t> kinds;
    return kinds;
}

class ModelSound : public model_testing::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(DirectSound::InitializeOffline(Window()), S_OK);
        const PCMWAVEFORMAT format{1, 2, 44100, 44100 * 4, 4, 16};
        // One second of 16-bit stereo: 44100 frames of 4 bytes. The file name comes from the
        // event's value 3, padded to "003".
        const std::vector<std::uint8_t> samples(44100 * 4, 0x10);
        tree_.MakeFolder("sound");
        ASSERT_TRUE(platform::write_wav(tree_.Path() / "sound" / "se003.wav", format, samples));
        Kinds().clear();
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when there may be no device.
        if (g_DirectSound)
            g_DirectSound->Shutdown();
        ModelTest::TearDown();
    }
};

TEST_F(ModelSound, ASoundEventPlaysItsSound) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    object->event_callback = [](D3DObject*, const char*, void* data, std::uint32_t) {
        // The data starts with the event's kind. The end key has none and is noted as 99, so it
        // cannot pass for a real kind.
        Kinds().push_back(data ? *static_cast<const std::uint32_t*>(data) : 99u);
    };
    const D3DObjectEventTable& table = *object->event_tables.at("walk");
    ASSERT_EQ(table.events.size(), 2u);
    DSSound* sound = table.events[1].key.sound;
    ASSERT_TRUE(sound);
    EXPECT_EQ(table.events[0].key.sound, nullptr);  // kind 1: no sound
    EXPECT_EQ(sound->GetStatus() & DSBSTATUS_PLAYING, 0u);

    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    // Passes the events at 0.25 s and 0.5 s but not the end key near 0.97 s, so one kind is
    // expected.
    object->AdvanceAnimation(0.6);
    EXPECT_NE(sound->GetStatus() & DSBSTATUS_PLAYING, 0u);
    // The kind-1 event reached the owner; the sound event did not.
    EXPECT_EQ(Kinds(), std::vector<std::uint32_t>{1u});
    object->Release();
}

TEST_F(ModelSound, ACopySharesTheSoundsOfItsSource) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    DSSound* sound = object->event_tables.at("walk")->events[1].key.sound;
    ASSERT_TRUE(sound);
    const std::int32_t before = sound->reference_count;
    D3DObject* copy = object->Duplicate();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->event_tables.at("walk")->events[1].key.sound, sound);
    // The copy's table holds its own reference, so releasing the source takes away just one and
    // the sound lives on.
    EXPECT_EQ(sound->reference_count, before + 1);
    object->Release();
    EXPECT_EQ(sound->reference_count, before);
    copy->Release();
}

TEST_F(ModelSound, AModelReleasedAfterTheSoundDeviceShutDownFreesItsSoundsThen) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    DSSound* sound = object->event_tables.at("walk")->events[1].key.sound;
    ASSERT_TRUE(sound);
    // Counted before the shutdown, so shells left by something else do not disturb the comparison.
    const std::size_t shells = DSSound::ShellCount();
    g_DirectSound->Shutdown();
    // The model still holds the sound: it is a silent shell, not freed.
    ASSERT_EQ(DSSound::ShellCount(), shells + 1);
    EXPECT_EQ(sound->buffer, nullptr);
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    object->AdvanceAnimation(0.6);  // the sound event meets the shell
    object->Release();
    EXPECT_EQ(DSSound::ShellCount(), shells);
}

}  // namespace
