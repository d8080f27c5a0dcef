/*
 * Gives sound-by-name tests a controlled world: files on disk, a hand-driven clock and output that
 * is pulled on request. Rows go from Row through MakeRow, which packs them into table bytes, to
 * WriteVoiceTable. A test then runs the code under test, moves time with Advance and reads samples
 * with Mix. Levels, voices and random state are process-wide, so ByName resets them before and
 * after each test.
 */
#pragma once

// A temporary program folder with sound and voice files and a voice table,
// an offline sound device mixed by the test, a settings store of its own,
// and the sound-by-name state of a fresh process.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "base/math/random.h"
#include "device/sound/character_voice.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "device/sound/sound_by_name.h"
#include "device/sound/sound_levels.h"
#include "device/sound/voice_play.h"
#include "gamedata/tables/voice_lines.h"
#include "platform/audio_mixer.h"
#include "platform/path.h"
#include "platform/timer_queue.h"
#include "sound_fixtures.h"
#include "support/pak_fixture.h"
#include "support/temp_dir.h"
#include "tlib/fld_writer.h"

namespace byname_testing {

using sound_fixtures::PcmFormat;

// The device's timer window: lives as long as the program, as the device's
// own does.
inline std::uint64_t& Now() {
    // One clock for the whole program, which SetUp does not reset. Tests should count from its
    // current value and not from zero.
    static std::uint64_t now = 0;
    return now;
}
inline platform::timer_queue& Timers() {
    // Built on the first call and reads the clock through Now(), so a change to that value is seen
    // without telling the queue.
    static platform::timer_queue queue([] { return Now(); });
    return queue;
}

// Settings written by the code under test go to a folder of the test.
class settings_folder {
public:
    settings_folder() {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            // Copied before setenv, since the pointer from getenv may not survive a change to the
            // environment.
            old_ = old;
        }
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }
    ~settings_folder() {
        // The optional keeps an unset variable apart from one set to an empty text, so each is put
        // back as it was.
        if (old_) {
            setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    // A copy would restore the variable a second time, when the first object is still relying on
    // it.
    settings_folder(const settings_folder&) = delete;
    settings_folder& operator=(const settings_folder&) = delete;

private:
    testing_support::temp_dir dir_;
    std::optional<std::string> old_;
};

// A row of the voice table, built field by field.
struct row_fields {
    std::uint32_t key = 0;
    std::int16_t priority = 0;
    std::uint8_t flags = 0;
    std::u16string base;
    std::int16_t volume_percent = 100;
    std::u16string variant1;
    std::u16string variant2;
};

inline row_fields Row(std::uint32_t key, std::int16_t priority = 0, std::uint8_t flags = 0,
                      std::u16string base = {}, std::int16_t volume_percent = 100,
                      std::u16string variant1 = {}, std::u16string variant2 = {}) {
    row_fields fields;
    fields.key = key;
    fields.priority = priority;
    fields.flags = flags;
    fields.base = std::move(base);
    fields.volume_percent = volume_percent;
    fields.variant1 = std::move(variant1);
    fields.variant2 = std::move(variant2);
    return fields;
}

inline void PutName(tavrin::sound::voiceinf_t& row, std::size_t offset, std::size_t field,
                    const std::u16string& name) {
    // Stores UTF-16 units low byte first and stops at the end of the field: 22 bytes take 11
    // units, 24 take 12. A longer name is cut without a terminator; a shorter one leaves the
    // remaining bytes as they were, zero in MakeRow.
    for (std::size_t i = 0; i < name.size() && 2 * i + 1 < field; ++i) {
        row.bytes[offset + 2 * i] = static_cast<unsigned char>(name[i] & 0xFF);
        row.bytes[offset + 2 * i + 1] = static_cast<unsigned char>(name[i] >> 8);
    }
}

inline tavrin::sound::voiceinf_t MakeRow(const row_fields& fields) {
    // Zeroed first, so byte 7, which no field below fills, and the ends of short names are zero.
    tavrin::sound::voiceinf_t row{};
    row.set_u32_at(0, fields.key);
    // Low byte first, and the mask keeps the sign bits: a priority of -2 is stored as FE FF.
    row.bytes[4] = static_cast<unsigned char>(fields.priority & 0xFF);
    row.bytes[5] = static_cast<unsigned char>((fields.priority >> 8) & 0xFF);
    row.bytes[6] = fields.flags;
    PutName(row, 8, 22, fields.base);
    row.bytes[30] = static_cast<unsigned char>(fields.volume_percent & 0xFF);
    row.bytes[31] = static_cast<unsigned char>((fields.volume_percent >> 8) & 0xFF);
    PutName(row, 32, 24, fields.variant1);
    PutName(row, 56, 24, fields.variant2);
    return row;
}

inline std::uint32_t Key(std::int32_t unit, std::int32_t event) {
    // The middle member is fixed at 0, so rows and lookups that use this helper agree on it.
    return tavrin::sound::voice_t{unit, 0, event}.key();
}

class ByName : public ::testing::Test {
protected:
    void SetUp() override {
        InitFileKindTables(u"VelmarchWorks\\orbelle_4");
        ResetSoundLevelsForTesting();
        ResetCharacterVoicesForTesting();
        tavrin::sound::reset();
        // A fixed state makes the random choices the same in every run and independent of earlier
        // tests.
        tavrin::sound::voice_random().set_state(0x2545F491u);
        ASSERT_EQ(DirectSound::InitializeOffline(Timers()), S_OK);
    }
    void TearDown() override {
        // Null when SetUp failed before creating the device or when the test has shut it down
        // itself. The steps below undo SetUp in reverse order.
        if (g_DirectSound != nullptr) {
            g_DirectSound->Shutdown();
        }
        tavrin::sound::reset();
        ResetCharacterVoicesForTesting();
        ResetSoundLevelsForTesting();
    }

    // A mono 44.1 kHz WAV of `frames` frames of `value` at `relative`
    // ("sound\\se001.wav") below the program folder.
    void WriteSound(const std::string& relative, std::int16_t value, std::size_t frames = 256) {
        // A constant value makes the sound easy to recognise in mixed output. The default 256
        // frames last about 5.8 ms.
        const std::vector<std::int16_t> samples(frames, value);
        folder_.Write(relative, ToBytes(sound_fixtures::WavFile(PcmFormat(1, 44100),
                                                                sound_fixtures::Bytes(samples))));
    }
    void WriteVoiceTable(const std::vector<row_fields>& all_fields) {
        std::vector<tavrin::sound::voiceinf_t> rows;
        for (const row_fields& fields : all_fields) {
            rows.push_back(MakeRow(fields));
        }
        const std::vector<std::uint8_t> file = tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1, std::span<const tavrin::sound::voiceinf_t>(rows));
        folder_.Write("data/btVoice.dat", file);
        // Drops remembered lookups, so the code under test sees the folder as it is after the
        // change.
        platform::invalidate_path_cache();
    }
    void Remove(const std::string& relative) {
        std::filesystem::remove(folder_.Path() / relative);
        platform::invalidate_path_cache();
    }

    std::vector<std::int16_t> Mix(std::size_t frames) {
        // Two samples per frame, so Mix(256) returns 512 values.
        std::vector<std::int16_t> out(2 * frames);
        g_DirectSound->device->mix(out.data(), frames);
        return out;
    }
    // Moves the device's timers on by `ms`.
    void Advance(std::uint64_t ms) {
        // Moves in steps of 10 and pumps after each, so timers see the time pass gradually. An
        // amount that is no multiple of 10 is rounded up: 25 moves the clock by 30. Zero does not
        // pump at all.
        for (std::uint64_t end = Now() + ms; Now() < end;) {
            Now() += 10;
            Timers().pump(Now());
        }
    }
    static void ReleaseAll(std::vector<DSSound*>& list) {
        for (DSSound* sound : list) {
            // Gives up one reference per entry, so a sound listed twice must hold two. The list is
            // then emptied so that its pointers are not used again.
            sound->Release();
        }
        list.clear();
    }
    static pak_testing::Bytes ToBytes(const std::string& s) {
        return pak_testing::Bytes(s.begin(), s.end());
    }

    settings_folder settings_;
    pak_testing::ProgramFolder folder_;
};

}  // namespace byname_testing
