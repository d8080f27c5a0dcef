// Damaged sound files: cut short at every length and with bytes changed at
// random, each kind decodes to something sound or to nothing, never reading
// outside what it was given (run under the address sanitizer) or hanging.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sound/direct_sound.h"
#include "device/sound_fixtures.h"
#include "platform/local_memory.h"

namespace {

using namespace sound_fixtures;

// xorshift32: a fixed stream of damage.
struct Damage {
    std::uint32_t state = 0x9E3779B9u;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

class SoundDamage : public ::testing::Test {
protected:
    // Decodes `bytes` whole, limited and as a size query; checks what came
    // back is consistent.
    void Check(const std::string& bytes, const std::string& what) {
        const std::u16string path = GamePath(dir_.write("damaged.bin", bytes));
        for (std::uint32_t limit : {0u, 1000u}) {
            PCMWAVEFORMAT format{};
            void* block = nullptr;
            const std::uint32_t n =
                DirectSound::DecodeFile(path.c_str(), &format, &block, limit, 0.5f);
            if (n == 0) {
                EXPECT_EQ(block, nullptr) << what;
            } else {
                EXPECT_NE(block, nullptr) << what;
                EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM) << what;
                if (limit != 0) {
                    EXPECT_LE(n, limit) << what;
                }
            }
            LocalFree(block);
        }
        DirectSound::DecodeFile(path.c_str(), nullptr, nullptr, 0, 1.0f);
    }

    void CutsAndFlips(const std::string& good, const char* kind) {
        for (std::size_t cut = 0; cut < good.size(); cut += 1 + cut / 8) {
            Check(good.substr(0, cut), std::string(kind) + " cut at " + std::to_string(cut));
        }
        Damage damage;
        for (int round = 0; round < 150; ++round) {
            std::string bad = good;
            const int changes = 1 + static_cast<int>(damage.Next() % 8);
            for (int i = 0; i < changes; ++i) {
                const std::uint32_t at = damage.Next() % bad.size();
                const std::uint32_t value = damage.Next();
                bad[at] = static_cast<char>(value);
            }
            Check(bad, std::string(kind) + " round " + std::to_string(round));
        }
    }

    testing_support::temp_dir dir_;
    log_capture log_;  // keeps the many failure lines out of the way
};

TEST_F(SoundDamage, WavFilesNeverCrash) {
    CutsAndFlips(WavFile(PcmFormat(2, 22050), Bytes(Sine(300, 2, 22050, 500))), "wav");
}

TEST_F(SoundDamage, OggFilesNeverCrash) {
    CutsAndFlips(OggFile(Sine(8000, 2, 44100, 500), 2, 44100), "ogg");
}

TEST_F(SoundDamage, Mp3FilesNeverCrash) {
    CutsAndFlips(Mp3Fixture(), "mp3");
}

TEST_F(SoundDamage, HeadersOfOneKindOverGarbageNeverCrash) {
    Damage damage;
    const std::string starts[] = {"OggS", "\xFF\xFB\x90\x64", "\xFF\xF3",
                                  "ID3\x03\x00\x00\x00\x00\x00\x05", "RIFF"};
    for (const std::string& start : starts) {
        for (int round = 0; round < 20; ++round) {
            std::string bytes = start;
            const std::uint32_t length = damage.Next() % 3000;
            for (std::uint32_t i = 0; i < length; ++i) {
                const std::uint32_t value = damage.Next();
                bytes += static_cast<char>(value);
            }
            Check(bytes, "garbage after a header, round " + std::to_string(round));
        }
    }
}

}  // namespace
