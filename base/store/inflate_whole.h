#pragma once

// Whole-buffer raw inflation (no zlib or gzip wrapper), for readers that know
// both the whole packed stream and the exact unpacked size before they start:
// archive entries and indexes, and zipped blocks. It runs on libdeflate, which
// is much faster than zlib's streaming inflater on whole buffers, with one
// decompressor per thread reused across calls.
//
// It only says whether a stream is good. libdeflate cannot tell a stream cut
// short from damaged bytes, so on false the callers run their zlib inflation
// over the same bytes: that decides what is reported (and accepts what zlib
// accepts), so results and log lines stay those of zlib.

#include <cstddef>
#include <cstdint>
#include <span>

// True when `packed` holds a raw deflate stream that ends and inflates to
// exactly `size` bytes, which are then in out[0, size). False for anything
// else (a damaged stream, one cut short, one that gives fewer or more bytes,
// or no decompressor to be had); out[0, size) is then unspecified.
bool InflateWhole(std::span<const std::uint8_t> packed, void* out, std::size_t size);
