/*
 * Packs bytes into a block of a 12-byte header and a raw deflate stream, and unpacks such data
 * either in one call or chunk by chunk. The one-call functions point the zlib stream straight at
 * the result's memory, so they build it without an output buffer; the chunked path decodes into
 * the stream object's own buffer and copies from there. Both end in flush, which picks deflate or
 * inflate by mode_. Starting a stream resets the input and output windows, so these must be set
 * after it and before flush.
 */
#include "base/store/zip_block.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "base/log.h"
#include "base/store/inflate_whole.h"
#include "platform/local_memory.h"
#include "platform/win32_types.h"

namespace {

// The magnitude 15 gives a window of 2^15 = 32768 bytes. With no wrapper to announce it, both
// directions share this one constant.
constexpr int kWindowBits = -15;  // raw deflate: no zlib or gzip wrapper
constexpr int kMemLevel = 8;
constexpr std::uint32_t kDefaultOutputSize = 32768;

// Writes byte by byte, so the order is little-endian on any host and p needs no alignment: 0x465A
// is stored as 5A 46.
void PutU16(std::uint8_t* p, std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    std::memcpy(p, b, sizeof b);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    std::memcpy(p, b, sizeof b);
}

std::uint32_t GetU32(const std::uint8_t* p) {
    std::uint8_t b[4];
    std::memcpy(b, p, sizeof b);
    // Each byte is widened before its shift; as a plain int, b[3] << 24 could run into the sign
    // bit.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void LogZipToByteError(int code) {
    LogPrintf("ZipToByte:_CZip::flush: error. %s(%d)", ZlibCodeName(code), code);
}

}  // namespace

_CZip::_CZip(int output_size) : stream_(std::make_unique<z_stream_s>()) {
    const std::uint32_t n =
        output_size < 0 ? kDefaultOutputSize : static_cast<std::uint32_t>(output_size);
    // The buffer gets its size before Reset, because Reset hands its address and size to the
    // stream.
    output_.resize(n);
    Reset();
}

_CZip::~_CZip() {
    EndStream();
}

// mode_ tells which zlib end call frees the internal state. Clearing it afterwards makes a second
// call do nothing.
void _CZip::EndStream() {
    if (mode_ == MODE_DEFLATE) {
        deflateEnd(stream_.get());
    } else if (mode_ == MODE_INFLATE) {
        inflateEnd(stream_.get());
    }
    mode_ = MODE_NONE;
}

void _CZip::Reset() {
    // Must come before the struct is zeroed, which would lose zlib's pointer to its state. The
    // zeroed allocator fields make zlib use its default allocator.
    EndStream();
    *stream_ = z_stream_s{};
    pending_.clear();
    RewindOutput();
    produced_ = 0;
}

int _CZip::BeginInflate() {
    Reset();
    const int rc = inflateInit2(stream_.get(), kWindowBits);
    // The mode is set only on success, so EndStream never ends a stream that was not initialised.
    if (rc == Z_OK)
        mode_ = MODE_INFLATE;
    return rc;
}

int _CZip::BeginDeflate(int level) {
    Reset();
    const int rc =
        deflateInit2(stream_.get(), level, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
    if (rc == Z_OK)
        mode_ = MODE_DEFLATE;
    return rc;
}

int _CZip::flush(int flush_value, std::uint32_t* produced) {
    if (produced)
        *produced = 0;
    if (mode_ == MODE_NONE) {
        stream_->msg = "Call deflate/inflate first.";
        return Z_ERRNO;
    }
    last_flush_ = flush_value;
    const std::uint32_t before = stream_->avail_out;
    const int rc = mode_ == MODE_DEFLATE ? deflate(stream_.get(), flush_value)
                                         : inflate(stream_.get(), flush_value);
    // The output is measured by how far avail_out fell: 32768 before and 30000 after means 2768
    // bytes. produced_ adds these up until the next Reset.
    const std::uint32_t made = before - stream_->avail_out;
    produced_ += made;
    if (produced)
        *produced = made;
    return rc;
}

// Changing the queue can move its memory, so a stream window into pending_ is stale afterwards and
// must be set again.
bool _CZip::ShiftInput(std::size_t consumed, const void* data, std::size_t size) {
    if (consumed > pending_.size())
        return false;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size)
        pending_.insert(pending_.end(), bytes, bytes + size);
    return true;
}

// The stream borrows the pointer: the bytes must stay valid until flush has consumed them or
// another window is set.
void _CZip::SetInput(const void* data, std::uint32_t size) {
    stream_->next_in = static_cast<const Bytef*>(data);
    stream_->avail_in = size;
}

void _CZip::SetOutput(void* data, std::uint32_t size) {
    stream_->next_out = static_cast<Bytef*>(data);
    stream_->avail_out = size;
}

void _CZip::RewindOutput() {
    SetOutput(output_.empty() ? nullptr : output_.data(),
              static_cast<std::uint32_t>(output_.size()));
}

std::uint32_t _CZip::AvailIn() const {
    return stream_->avail_in;
}
std::uint32_t _CZip::AvailOut() const {
    return stream_->avail_out;
}

std::uint64_t _CZip::DeflateBound(std::uint32_t size) const {
    return deflateBound(stream_.get(), size);
}

const char* _CZip::Message() const {
    return stream_->msg;
}

// Takes what was decoded since the last rewind, so the stream must be writing to the own buffer.
// Whatever does not fit is lost in the rewind: with 32768 bytes decoded, dest_size 40000 and 32768
// already delivered, 7232 are copied and 25536 dropped.
void _CZip::CopyOut(void* dest, std::uint32_t dest_size, std::uint32_t* delivered) {
    const std::uint32_t used = static_cast<std::uint32_t>(output_.size()) - AvailOut();
    // The comparison keeps the unsigned subtraction from wrapping when *delivered is already past
    // dest_size.
    const std::uint32_t room = dest_size > *delivered ? dest_size - *delivered : 0;
    const std::uint32_t n = std::min(used, room);
    if (n)
        std::memcpy(static_cast<std::uint8_t*>(dest) + *delivered, output_.data(), n);
    *delivered += n;
    RewindOutput();
}

// Copies only when the buffer is full or the stream has ended. A partly filled buffer stays as it
// is between calls, and InflateFinish delivers it.
int _CZip::Run(void* dest, std::uint32_t dest_size, std::uint32_t* delivered) {
    for (;;) {
        const int rc = flush(Z_NO_FLUSH, nullptr);
        // Read before CopyOut, whose rewind makes AvailOut the whole buffer again. A full buffer
        // means zlib may hold more output, so the loop runs again.
        const bool full = AvailOut() == 0;
        if (full || rc == Z_STREAM_END)
            CopyOut(dest, dest_size, delivered);
        if (rc == Z_BUF_ERROR)
            return Z_OK;  // no progress: more input is needed
        if (rc != Z_OK || *delivered >= dest_size || !full) {
            // Ended, failed, satisfied, or all input taken with the output
            // waiting in the buffer.
            return rc;
        }
    }
}

int _CZip::InflateChunk(const void* chunk, std::uint32_t size, void* dest, std::uint32_t dest_size,
                        std::uint32_t* delivered) {
    if (mode_ != MODE_INFLATE || output_.empty())
        return Z_STREAM_ERROR;
    if (*delivered >= dest_size)
        return Z_OK;
    // Older input must reach the stream first, so a chunk joins the queue if there is one;
    // otherwise it is read in place without a copy.
    const bool queued = !pending_.empty();
    if (queued) {
        ShiftInput(0, chunk, size);
        SetInput(pending_.data(), static_cast<std::uint32_t>(pending_.size()));
    } else {
        SetInput(chunk, size);
    }
    const int rc = Run(dest, dest_size, delivered);
    const std::uint32_t left = rc == Z_STREAM_END ? 0 : AvailIn();  // nothing follows the end
    if (rc == Z_STREAM_END) {
        pending_.clear();
    } else if (queued) {
        // Drops the consumed front: with 500 bytes queued and 100 left, 400 go.
        ShiftInput(pending_.size() - left, nullptr, 0);
    } else if (left) {
        // Only the unread tail of the caller's chunk is copied, as the chunk need not outlive this
        // call.
        ShiftInput(0, static_cast<const std::uint8_t*>(chunk) + (size - left), left);
    }
    // Leaves no window into the caller's chunk or into pending_, which may have moved.
    SetInput(nullptr, 0);
    return rc;
}

// With Z_FINISH zlib reports Z_BUF_ERROR whenever it stops before the end, so that code alone does
// not stop the loop. If the buffer was full, it is emptied and the loop goes on; if not, the input
// has run out and the code is returned.
int _CZip::InflateFinish(void* dest, std::uint32_t dest_size, std::uint32_t* delivered) {
    if (mode_ != MODE_INFLATE || output_.empty())
        return Z_STREAM_ERROR;
    SetInput(pending_.data(), static_cast<std::uint32_t>(pending_.size()));
    int rc = Z_OK;
    for (;;) {
        rc = flush(Z_FINISH, nullptr);
        const bool full = AvailOut() == 0;
        CopyOut(dest, dest_size, delivered);
        if (rc == Z_STREAM_END || (rc < 0 && rc != Z_BUF_ERROR))
            break;
        if (!full || *delivered >= dest_size)
            break;  // input exhausted, or nothing more wanted
    }
    pending_.clear();
    SetInput(nullptr, 0);
    return rc;
}

void* ByteToZip(int level, const void* data, std::uint32_t size, std::uint32_t* total_size) {
    if (total_size)
        *total_size = 0;
    // No own buffer: the output goes directly into the allocated block.
    _CZip zip(0);
    // Null data is accepted only with size 0, which still yields a block with an empty stream.
    int rc = data || size == 0 ? zip.BeginDeflate(level) : Z_STREAM_ERROR;
    if (rc != Z_OK) {
        LogPrintf("ByteToZip:_CZip::flush: error. %s(%d)", ZlibCodeName(rc), rc);
        return nullptr;
    }
    // Sized by zlib's own worst case, so that incompressible data always fits
    // and the single Z_FINISH call can end the stream.
    const std::uint64_t capacity = zip.DeflateBound(size);
    // Added in 64 bits, so the sum cannot wrap. Passing this test also lets the capacity and the
    // total length fit in 32 bits below.
    if (capacity + ZIP_BLOCK_HEADER_SIZE > std::numeric_limits<std::uint32_t>::max()) {
        // LocalAlloc was not called here, so the error code is set by hand for the log line to
        // show.
        platform::set_last_error(ERROR_NOT_ENOUGH_MEMORY);
        LogPrintf("ByteToZip:LocalAlloc: error. %lu", platform::last_error());
        return nullptr;
    }
    auto* block = static_cast<std::uint8_t*>(
        LocalAlloc(LMEM_FIXED, static_cast<std::size_t>(capacity) + ZIP_BLOCK_HEADER_SIZE));
    if (!block) {
        LogPrintf("ByteToZip:LocalAlloc: error. %lu", platform::last_error());
        return nullptr;
    }
    PutU16(block, ZIP_BLOCK_MARK);
    PutU16(block + 2, ZIP_BLOCK_VERSION);
    PutU32(block + 4, size);

    zip.SetInput(data, size);
    zip.SetOutput(block + ZIP_BLOCK_HEADER_SIZE, static_cast<std::uint32_t>(capacity));
    std::uint32_t packed = 0;
    rc = zip.flush(Z_FINISH, &packed);
    // Only a finished stream is a whole block; Z_OK would mean the output ran out.
    if (rc != Z_STREAM_END) {
        // A non-negative code would be logged as a success such as "Ok", so it is turned into an
        // error.
        if (rc >= 0)
            rc = Z_BUF_ERROR;
        LocalFree(block);
        LogPrintf("ByteToZip:_CZip::flush: error. %s(%d)", ZlibCodeName(rc), rc);
        return nullptr;
    }
    // The compressed size is known only now, so this header field is filled last. 100 packed bytes
    // give a total of 112.
    PutU32(block + 8, packed);
    if (total_size)
        *total_size = packed + ZIP_BLOCK_HEADER_SIZE;
    return block;
}

void* ZipToByte(const void* block, std::size_t block_size, std::uint32_t* size) {
    if (size)
        *size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    // The header is not trusted: the stream must lie inside the block, and the
    // claimed size must be one that the stream can produce.
    if (!bytes || block_size < ZIP_BLOCK_HEADER_SIZE) {
        LogZipToByteError(Z_DATA_ERROR);
        return nullptr;
    }
    const std::uint32_t unpacked = GetU32(bytes + 4);
    const std::uint32_t packed = GetU32(bytes + 8);
    // Widened to 64 bits because 12 + 0xFFFFFFFF would wrap to 11 and pass. By the ratio, 100
    // packed bytes may claim at most 103200, and 0 packed bytes only 0. A block longer than its
    // stream is accepted.
    if (ZIP_BLOCK_HEADER_SIZE + std::uint64_t{packed} > block_size ||
        std::uint64_t{unpacked} > std::uint64_t{packed} * ZIP_BLOCK_MAX_INFLATE_RATIO) {
        LogZipToByteError(Z_DATA_ERROR);
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(LocalAlloc(LMEM_FIXED, unpacked));
    if (!out) {
        LogPrintf("ZipToByte:LocalAlloc: error. %lu", platform::last_error());
        return nullptr;
    }
    const std::span<const std::uint8_t> stream(bytes + ZIP_BLOCK_HEADER_SIZE, packed);
    if (InflateWhole(stream, out, unpacked)) {
        if (size)
            *size = unpacked;
        return out;
    }
    // The whole-buffer inflater refused the stream: zlib, in one call as
    // below, says why (or takes a stream the fast path would not).
    _CZip zip(0);
    int rc = zip.BeginInflate();
    std::uint32_t produced = 0;
    if (rc == Z_OK) {
        zip.SetInput(bytes + ZIP_BLOCK_HEADER_SIZE, packed);
        // Starts again at the beginning of out, over anything the first attempt may have left
        // there.
        zip.SetOutput(out, unpacked);
        rc = zip.flush(Z_FINISH, &produced);
    }
    // A stream that ends early, or that has more to give than the header says,
    // is a damaged block, not a shorter result.
    if (rc != Z_STREAM_END || produced != unpacked) {
        // If the header says 1000 and the stream ends after 900, the code becomes Z_DATA_ERROR. If
        // the stream holds 1200, the output runs out first and zlib's own Z_BUF_ERROR is kept.
        if (rc == Z_STREAM_END) {
            rc = Z_DATA_ERROR;
        } else if (rc >= 0) {
            rc = Z_BUF_ERROR;
        }
        LocalFree(out);
        LogZipToByteError(rc);
        return nullptr;
    }
    if (size)
        *size = produced;
    return out;
}

// Returns string literals, which the caller must not free. Unlisted codes are told apart by sign,
// as zlib's errors are negative.
const char* ZlibCodeName(int code) {
    switch (code) {
        case -6:
            return "Version error";
        case -5:
            return "Buf error";
        case -4:
            return "Mem error";
        case -3:
            return "Data error";
        case -2:
            return "Stream error";
        case -1:
            return "Errno";
        case 0:
            return "Ok";
        case 1:
            return "Stream end";
        case 2:
            return "Need dict";
        default:
            return code < 0 ? "Unknown error" : "Unknown ok";
    }
}
