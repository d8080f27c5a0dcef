#pragma once

// Raw deflate (no zlib or gzip wrapper) for the packed archives and the zipped
// blocks that saves write.
//
// Zipped block, little-endian:
//   0  u16  mark 0x465A ('Z', 'F')     written, not checked on reading
//   2  u16  version 1                   written, not checked on reading
//   4  u32  uncompressed size
//   8  u32  compressed size
//   12      raw deflate stream of compressed size bytes

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct z_stream_s;

inline constexpr std::uint16_t ZIP_BLOCK_MARK = 0x465A;
inline constexpr std::uint16_t ZIP_BLOCK_VERSION = 1;
inline constexpr std::uint32_t ZIP_BLOCK_HEADER_SIZE = 12;
// A raw deflate stream cannot expand by more than 1032 times (a 258-byte
// match coded in two bits): a head claiming more is not believed.
inline constexpr std::uint64_t ZIP_BLOCK_MAX_INFLATE_RATIO = 1032;

// One deflate or inflate stream with an output buffer of its own and a queue of
// input the stream has not consumed yet. Belongs to one caller at a time.
class _CZip {
public:
    enum : std::uint32_t { MODE_NONE = 0, MODE_DEFLATE = 1, MODE_INFLATE = 2 };

    // output_size: bytes of the own output buffer; -1 gives 32,768, 0 none.
    explicit _CZip(int output_size = -1);
    ~_CZip();
    _CZip(const _CZip&) = delete;
    _CZip& operator=(const _CZip&) = delete;

    // Ends the current stream, empties the pending input, points the output
    // at the own buffer and zeroes the produced count; the mode becomes 0.
    void Reset();
    // Reset, then start a raw stream (window bits -15). Return zlib's code of
    // the initialisation (0 on success); on failure the mode stays 0.
    int BeginInflate();
    int BeginDeflate(int level);

    // Runs deflate or inflate once with `flush_value` (Z_NO_FLUSH ... Z_FINISH)
    // and returns zlib's code; `produced` (may be null) receives the bytes this
    // call wrote. Without a stream: the message "Call deflate/inflate first."
    // and -1.
    int flush(int flush_value, std::uint32_t* produced);

    // Drops `consumed` bytes from the front of the pending input and appends
    // `size` bytes of `data`. False, with nothing changed, when `consumed`
    // exceeds the queue.
    bool ShiftInput(std::size_t consumed, const void* data, std::size_t size);

    // Direct access to the stream's input and output windows.
    void SetInput(const void* data, std::uint32_t size);
    void SetOutput(void* data, std::uint32_t size);
    void RewindOutput();  // the own output buffer, from its start
    std::uint32_t AvailIn() const;
    std::uint32_t AvailOut() const;

    // The most bytes a deflate of `size` bytes can produce on this stream;
    // valid after BeginDeflate.
    std::uint64_t DeflateBound(std::uint32_t size) const;

    std::uint32_t Mode() const { return mode_; }
    int LastFlush() const { return last_flush_; }
    std::uint32_t Produced() const { return produced_; }
    const char* Message() const;
    const std::uint8_t* OutputBuffer() const { return output_.data(); }
    std::size_t OutputBufferSize() const { return output_.size(); }
    const std::uint8_t* PendingData() const { return pending_.data(); }
    std::size_t PendingSize() const { return pending_.size(); }

    // Streaming inflate through the own output buffer (which must exist),
    // after BeginInflate. Each call offers one chunk of input; decoded bytes
    // go to dest[*delivered, dest_size) and *delivered grows. Input the
    // stream cannot take yet is queued for the next call. Once the
    // destination is full, further input and output are dropped. Return
    // zlib's code of the last run; no-progress Z_BUF_ERROR is reported as 0.
    int InflateChunk(const void* chunk, std::uint32_t size, void* dest, std::uint32_t dest_size,
                     std::uint32_t* delivered);
    // After the last chunk: finishes the stream on the queued input and copies
    // the remaining output. Returns Z_STREAM_END (1) when the stream ended.
    int InflateFinish(void* dest, std::uint32_t dest_size, std::uint32_t* delivered);

private:
    void EndStream();
    int Run(void* dest, std::uint32_t dest_size, std::uint32_t* delivered);
    void CopyOut(void* dest, std::uint32_t dest_size, std::uint32_t* delivered);

    std::uint32_t mode_ = MODE_NONE;
    std::unique_ptr<z_stream_s> stream_;
    int last_flush_ = 0;
    std::vector<std::uint8_t> pending_;
    std::vector<std::uint8_t> output_;
    std::uint32_t produced_ = 0;
};

// Compresses `size` bytes into a zipped block at `level` (-1 is zlib's
// default). Returns a LocalAlloc block the caller frees with LocalFree
// (platform/local_memory.h), and
// its used length (12 + compressed size) in *total_size (may be null); the
// block may be longer. Null on failure, with one log line.
void* ByteToZip(int level, const void* data, std::uint32_t size, std::uint32_t* total_size);

// Inflates a zipped block of `block_size` bytes. The whole stream must fit in
// the block, end properly and give exactly the uncompressed size of the
// header. Returns a LocalAlloc buffer (freed with LocalFree) and its size in
// *size (may be null; 0 on failure). Null on failure, with one log line
// naming zlib's code. Whole blocks inflate through InflateWhole
// (base/inflate_whole.h); a block it refuses goes through zlib, whose code is
// the one logged.
void* ZipToByte(const void* block, std::size_t block_size, std::uint32_t* size);

// The name of a zlib return code ("Data error" for -3, ...).
const char* ZlibCodeName(int code);
