#pragma once

// What the music thread (device/music_player.h) puts into its ring buffer:
// the PCM of the music file in order, looped or followed by silence, or an
// introduction followed by a looping second file.
//
// Music files are PCM WAV files with the canonical 44-byte header, read
// loose from the disk as the ring needs them. A file that is not a loose
// WAV (one inside a packed archive, an Ogg or MP3 file) is decoded whole
// into memory and read from there.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The PCM bytes of one music file.
class music_source {
public:
    // The source of `path`, or null when the file is nowhere to be found or
    // does not decode.
    static std::unique_ptr<music_source> open(const std::u16string& path);
    virtual ~music_source() = default;

    // Moves to PCM byte `offset` (0 = the first byte after the header).
    virtual void seek(std::uint32_t offset) = 0;
    // Reads up to `bytes` bytes; returns the bytes read, fewer at the end of
    // the file or on a read error.
    virtual std::uint32_t read(std::uint8_t* out, std::uint32_t bytes) = 0;
};

class music_stream {
public:
    // Mode 0 plays once, 1 loops, 2 plays the first file and then loops the
    // second (the first, when there is no second). `consumed` bytes of the
    // first file are already in the ring; its source is at that offset.
    // Missing sources read as silence.
    music_stream(std::int32_t mode, std::uint32_t total, std::unique_ptr<music_source> first,
                 std::uint32_t consumed, std::uint32_t second_total,
                 std::unique_ptr<music_source> second);

    // Fills `bytes` bytes of the ring with what follows: the rest of the
    // file; at its end, silence in mode 0, otherwise the start of the loop
    // file again, as many times as the region needs.
    void fill(std::uint8_t* out, std::uint32_t bytes);

    std::uint32_t consumed() const { return consumed_; }
    std::uint32_t total() const { return total_; }
    bool ended() const { return ended_; }

private:
    // Reads `bytes` from the current source, silence where it has none.
    void read(std::uint8_t* out, std::uint32_t bytes);

    std::int32_t mode_;
    std::uint32_t total_;
    std::unique_ptr<music_source> first_;
    std::uint32_t consumed_;
    std::uint32_t second_total_;
    std::unique_ptr<music_source> second_;
    bool ended_ = false;
};
