// Sounds played by name from packed archives that were cut short or damaged:
// an archive whose index is sound still mounts, every intact sound plays, and
// the archives after it in the mount set mount too.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/pak_archive.h"
#include "base/files/pak_writer.h"
#include "device/sound_byname_fixture.h"
#include "platform/codepage.h"
#include "platform/event.h"
#include "support/log_capture.h"

namespace {

using namespace byname_testing;

class SoundArchive : public ByName {
protected:
    // The WAV of sound `i`: 256 frames of its own level.
    static pak_testing::Bytes Wav(int i) {
        const std::vector<std::int16_t> samples(256, static_cast<std::int16_t>(100 * (i + 1)));
        return ToBytes(sound_fixtures::WavFile(sound_fixtures::PcmFormat(1, 44100),
                                               sound_fixtures::Bytes(samples)));
    }
    static std::u16string Name(int i) {
        return platform::utf8_to_utf16("se" + std::to_string(100 + i)).value();
    }
};

TEST_F(SoundArchive, EverySoundOfAnArchiveCutShortPlaysButTheCutOne) {
    constexpr int kSounds = 12;
    constexpr std::uint64_t kTime = 133'000'000'000'000'000;
    PakWriter cut;
    for (int i = 0; i < kSounds; ++i)
        ASSERT_TRUE(cut.AddFile(u"sound\\" + Name(i) + u".wav", Wav(i), kTime));
    pak_testing::Bytes bytes = pak_testing::Build(cut);
    bytes.pop_back();  // a copy that stopped one byte early
    folder_.Write("a_sounds.pak", bytes);
    PakWriter later;
    ASSERT_TRUE(later.AddFile(u"sound\\se900.wav", Wav(0), kTime));
    folder_.Write("b_more.pak", pak_testing::Build(later));

    testing_support::log_capture log;
    ASSERT_EQ(MountPakArchives(folder_.Windows() + u"*.pak"), 1);
    for (platform::event* parsed : GetPakArchiveEvents())
        ASSERT_TRUE(parsed->wait(10'000));
    for (int i = 0; i < kSounds; ++i) {
        SCOPED_TRACE(i);
        std::vector<DSSound*> list;
        EXPECT_EQ(static_cast<bool>(tavrin::sound::play(Name(i).c_str(), 1.0f, 0.0f, &list)),
                  i != kSounds - 1);
        ReleaseAll(list);
    }
    std::vector<DSSound*> list;
    EXPECT_TRUE(tavrin::sound::play(u"se900", 1.0f, 0.0f, &list));
    ReleaseAll(list);
    EXPECT_FALSE(log.has("is not mounted")) << log.text();
}

}  // namespace
