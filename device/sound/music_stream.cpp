#include "device/sound/music_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "base/files/file_access.h"
#include "base/files/localized_path.h"
#include "device/sound/direct_sound.h"
#include "device/sound/sound_decode.h"
#include "platform/local_buffer.h"
#include "platform/path.h"

namespace {

constexpr std::uint32_t kPcmWavHeaderSize = 44;

// A loose PCM WAV file with the fixed 44-byte header, read after it.
class file_source final : public music_source {
public:
    explicit file_source(std::FILE* file) : file_(file) {}
    ~file_source() override { std::fclose(file_); }

    void seek(std::uint32_t offset) override {
        std::fseek(file_, static_cast<long>(std::uint64_t{offset} + kPcmWavHeaderSize), SEEK_SET);
    }
    std::uint32_t read(std::uint8_t* out, std::uint32_t bytes) override {
        return static_cast<std::uint32_t>(std::fread(out, 1, bytes, file_));
    }

private:
    std::FILE* file_;
};

// PCM decoded whole into memory.
class memory_source final : public music_source {
public:
    explicit memory_source(platform::local_buffer pcm) : pcm_(std::move(pcm)) {}

    void seek(std::uint32_t offset) override { at_ = std::min<std::size_t>(offset, pcm_.size()); }
    std::uint32_t read(std::uint8_t* out, std::uint32_t bytes) override {
        const std::size_t n = std::min<std::size_t>(bytes, pcm_.size() - at_);
        std::memcpy(out, pcm_.data() + at_, n);
        at_ += n;
        return static_cast<std::uint32_t>(n);
    }

private:
    platform::local_buffer pcm_;
    std::size_t at_ = 0;
};

// The native path of a loose file, or nothing.
std::optional<std::string> LooseFile(const std::u16string& path) {
    const std::u16string resolved = ResolveLocalizedPath(path.c_str(), nullptr);
    FileFindData find;
    int in_archive = 0;
    if (!TestPathExists(resolved.c_str(), &find, &in_archive, false) || in_archive != 0) {
        return std::nullopt;
    }
    return platform::resolve_path(find.name);
}

// Whether the first bytes are those of a file that the decoder reads as PCM
// WAV (anything that is neither MPEG audio, with or without an ID3 tag, nor
// Ogg).
bool IsWavStart(const std::uint8_t* head, std::size_t size) {
    if (size >= 3 && (std::memcmp(head, "ID3", 3) == 0 || std::memcmp(head, "Ogg", 3) == 0)) {
        return false;
    }
    return !(size >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
}

}  // namespace

std::unique_ptr<music_source> music_source::open(const std::u16string& path) {
    if (const std::optional<std::string> native = LooseFile(path)) {
        if (std::FILE* file = std::fopen(native->c_str(), "rb")) {
            std::uint8_t head[kPcmWavHeaderSize] = {};
            const std::size_t n = std::fread(head, 1, sizeof(head), file);
            // Only the fixed header is streamed from the file; a WAV file
            // laid out by other chunks is decoded whole like the rest.
            if (IsWavStart(head, n) &&
                dslib::IsCanonicalWavHeader(head, static_cast<std::uint32_t>(n))) {
                auto source = std::make_unique<file_source>(file);
                source->seek(0);
                return source;
            }
            std::fclose(file);
        }
    }
    void* block = nullptr;
    const std::uint32_t bytes = DirectSound::DecodeFile(path.c_str(), nullptr, &block, 0, 1.0f);
    if (bytes == 0 || block == nullptr) {
        return nullptr;
    }
    return std::make_unique<memory_source>(platform::local_buffer::adopt(block, bytes));
}

music_stream::music_stream(std::int32_t mode, std::uint32_t total,
                           std::unique_ptr<music_source> first, std::uint32_t consumed,
                           std::uint32_t second_total, std::unique_ptr<music_source> second)
    : mode_(mode),
      total_(total),
      first_(std::move(first)),
      consumed_(consumed),
      second_total_(second_total),
      second_(std::move(second)) {}

void music_stream::read(std::uint8_t* out, std::uint32_t bytes) {
    std::uint32_t done = 0;
    if (first_ && !ended_) {
        done = first_->read(out, bytes);
    }
    std::memset(out + done, 0, bytes - done);
}

void music_stream::fill(std::uint8_t* out, std::uint32_t bytes) {
    while (bytes > 0) {
        if (ended_) {
            std::memset(out, 0, bytes);
            consumed_ += bytes;
            return;
        }
        const std::uint32_t left = total_ > consumed_ ? total_ - consumed_ : 0;
        if (left >= bytes) {
            read(out, bytes);
            consumed_ += bytes;
            return;
        }
        read(out, left);
        out += left;
        bytes -= left;
        consumed_ = 0;
        if (mode_ == 0) {
            ended_ = true;
            continue;
        }
        if (mode_ == 2 && second_) {
            first_ = std::move(second_);
            total_ = second_total_;
        }
        if (total_ == 0) {
            // Nothing to loop: silence.
            ended_ = true;
            continue;
        }
        if (first_) {
            first_->seek(0);
        }
        // A loop file shorter than the region comes round again.
    }
}
