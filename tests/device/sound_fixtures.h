#pragma once

// Sound fixtures made by the tests themselves: sine waves as 16-bit PCM, WAV
// files (platform/wav_writer.h), Ogg Vorbis files (encoded here with
// libvorbisenc), and the committed MP3 fixture; a log captured into a
// temporary file; game paths of temporary files.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "base/log.h"
#include "platform/path.h"
#include "platform/wav_writer.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace sound_fixtures {

inline PCMWAVEFORMAT PcmFormat(std::uint16_t channels, std::uint32_t rate,
                               std::uint16_t bits = 16) {
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    return {WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits};
}

// `frames` frames of a sine of `hz` (channel c at hz x (c + 2) / 2, so the
// channels differ), peak `amplitude`, interleaved.
inline std::vector<std::int16_t> Sine(std::size_t frames, int channels, double rate, double hz,
                                      double amplitude = 16000.0) {
    std::vector<std::int16_t> v(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double f = hz * (c + 2) / 2.0;
            v[i * channels + c] = static_cast<std::int16_t>(
                std::lround(amplitude * std::sin(2 * std::numbers::pi * f * i / rate)));
        }
    }
    return v;
}

inline std::string Bytes(const std::vector<std::int16_t>& samples) {
    std::string s(samples.size() * 2, '\0');
    std::memcpy(s.data(), samples.data(), s.size());
    return s;
}

inline std::string WavFile(const PCMWAVEFORMAT& format, const std::string& pcm) {
    const std::vector<std::uint8_t> file =
        platform::make_wav(format, {reinterpret_cast<const std::uint8_t*>(pcm.data()), pcm.size()});
    return std::string(file.begin(), file.end());
}

// Sign changes of one channel: about twice the cycles it holds.
inline int ZeroCrossings(const std::int16_t* samples, std::size_t frames, int channels,
                         int channel) {
    int n = 0;
    for (std::size_t i = 1; i < frames; ++i) {
        const bool a = samples[(i - 1) * channels + channel] >= 0;
        const bool b = samples[i * channels + channel] >= 0;
        n += a != b ? 1 : 0;
    }
    return n;
}

// An Ogg Vorbis file of the interleaved samples, encoded at quality 0.4.
// With `damage_comments` the comment header claims a vendor text longer than
// itself (its pages' checksums still right).
inline std::string OggFile(const std::vector<std::int16_t>& samples, int channels, long rate,
                           bool damage_comments = false) {
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5EED);
    ogg_page og;
    const auto write_page = [&out, &og] {
        out.append(reinterpret_cast<const char*>(og.header),
                   static_cast<std::size_t>(og.header_len));
        out.append(reinterpret_cast<const char*>(og.body), static_cast<std::size_t>(og.body_len));
    };
    ogg_packet header;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    std::vector<unsigned char> damaged;
    if (damage_comments && comments.bytes > 11) {
        damaged.assign(comments.packet, comments.packet + comments.bytes);
        std::memset(damaged.data() + 7, 0x7F, 4);  // vendor length after 0x03 "vorbis"
        comments.packet = damaged.data();
    }
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &og) != 0) {
        write_page();
    }
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    const auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &og) != 0) {
                    write_page();
                }
            }
        }
    };
    for (std::size_t at = 0; at < frames;) {
        const std::size_t n = std::min<std::size_t>(1024, frames - at);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
        at += n;
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og) != 0) {
        write_page();
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// The committed MP3: 11,025 frames at 44,100 Hz, 440 Hz left, 660 Hz right
// (tests/device/fixtures/make_mp3_fixture.sh).
inline std::string Mp3Fixture() {
    const std::filesystem::path path =
        testing_support::test_source_dir() / "device" / "fixtures" / "sine_440_660_stereo.mp3";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game path (Windows form) of a file of the temporary folder.
inline std::u16string GamePath(const std::filesystem::path& native) {
    return platform::from_native(native.string());
}

// Sends the log to a file of its own for the life of the object.
class log_capture {
public:
    log_capture() {
        LogEnabled = 1;
        SetLogFilePath(u"");
        FlushPendingLog();
        path_ = dir_.path() / "sound.log";
        SetLogFilePath(path_.u16string());
    }
    ~log_capture() { SetLogFilePath(u""); }
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    std::vector<std::u16string> lines() const {
        const testing_support::utf16_log log = testing_support::read_utf16_log(path_);
        return log.exists ? testing_support::split_crlf_lines(log.text)
                          : std::vector<std::u16string>();
    }
    // The whole log as UTF-8, for readable failures.
    std::string text() const {
        std::string s;
        for (const std::u16string& line : lines()) {
            for (char16_t c : line) {
                s += c < 0x80 ? static_cast<char>(c) : '?';
            }
            s += '\n';
        }
        return s;
    }

private:
    testing_support::temp_dir dir_;
    std::filesystem::path path_;
};

}  // namespace sound_fixtures
