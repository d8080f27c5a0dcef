// The compressed forms of .x files: blocks of raw deflate data, each marked
// "CK" and each using the bytes inflated before it as its dictionary.

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "device/model/x_file_lexer.h"

namespace {

// The stored size counts these 16 bytes although the body starts after them: a body that inflates
// to 100 bytes declares 116. Error messages add the same 16 to turn body offsets into file
// offsets.
constexpr std::size_t kZipHeaderSize = 16;
constexpr std::size_t kBlockSize = 32768;
constexpr std::size_t kWindow = 32768;

std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Keeps only the low 16 bits, low byte first, so callers must pass values up to 65535; 0x1234 goes
// out as 34 12.
void PutU16(std::vector<std::uint8_t>* out, std::size_t v) {
    out->push_back(static_cast<std::uint8_t>(v & 0xFF));
    out->push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Owns one raw inflate stream; the negative window bits mean no zlib header or checksum is
// expected. Copying is barred because two owners would end the same zlib state twice.
class Inflater {
public:
    Inflater() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ok_)
            inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream* get() { return ok_ ? &z_ : nullptr; }

private:
    z_stream z_{};
    bool ok_ = false;
};

class Deflater {
public:
    Deflater() {
        ok_ = deflateInit2(&z_, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                           Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ok_)
            deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    z_stream* get() { return ok_ ? &z_ : nullptr; }

private:
    z_stream z_{};
    bool ok_ = false;
};

}  // namespace

// Appends block after block to `out`. On failure `why` is set and `out` may still hold the blocks
// inflated so far, so callers must use it only after true.
bool InflateXBody(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out,
                  std::string* why) {
    out->clear();
    if (size < 4) {
        *why = "the inflated size is missing";
        return false;
    }
    std::uint32_t declared;
    std::memcpy(&declared, data, 4);
    if (declared < kZipHeaderSize) {
        *why = "inflated size " + std::to_string(declared) + " is below the header's";
        return false;
    }
    const std::size_t expected = declared - kZipHeaderSize;
    Inflater inflater;
    z_stream* z = inflater.get();
    if (!z) {
        *why = "no inflater";
        return false;
    }
    std::size_t at = 4;
    while (at < size) {
        if (size - at < 4) {
            *why = "a block header cut short at offset " + std::to_string(at + kZipHeaderSize);
            return false;
        }
        const std::size_t plain = ReadU16(data + at);
        const std::size_t packed = ReadU16(data + at + 2);
        at += 4;
        // `packed` counts the two mark bytes, hence the minimum of 2. Comparing it with the bytes
        // left keeps both the mark test and inflate inside the input.
        if (plain == 0 || plain > kBlockSize || packed < 2 || packed > size - at) {
            *why = "a damaged block header at offset " + std::to_string(at - 4 + kZipHeaderSize);
            return false;
        }
        if (data[at] != 'C' || data[at + 1] != 'K') {
            *why =
                "a block without its \"CK\" mark at offset " + std::to_string(at + kZipHeaderSize);
            return false;
        }
        // Checked before the resize, so damaged headers cannot grow `out` past the declared size.
        if (out->size() + plain > expected) {
            *why = "more data than the inflated size " + std::to_string(declared);
            return false;
        }
        if (inflateReset(z) != Z_OK) {
            *why = "inflater reset failed";
            return false;
        }
        // The reset drops the earlier window, so the last 32768 bytes of output, or fewer, are
        // handed back before each block but the first. Back references into earlier blocks depend
        // on it.
        if (!out->empty()) {
            const std::size_t n = std::min(out->size(), kWindow);
            if (inflateSetDictionary(z, out->data() + out->size() - n, static_cast<uInt>(n)) !=
                Z_OK) {
                *why = "dictionary refused";
                return false;
            }
        }
        const std::size_t start = out->size();
        out->resize(start + plain);
        z->next_in = const_cast<Bytef*>(data + at + 2);
        z->avail_in = static_cast<uInt>(packed - 2);
        z->next_out = out->data() + start;
        z->avail_out = static_cast<uInt>(plain);
        const int rc = inflate(z, Z_FINISH);
        // The block must both end its deflate stream and fill exactly `plain` bytes; either one
        // alone means damage.
        if (rc != Z_STREAM_END || z->avail_out != 0) {
            *why = "a damaged block at offset " + std::to_string(at + kZipHeaderSize);
            return false;
        }
        at += packed;
    }
    if (out->size() != expected) {
        *why = "inflated " + std::to_string(out->size() + kZipHeaderSize) +
               " bytes where the file promises " + std::to_string(declared);
        return false;
    }
    return true;
}

// Mirrors InflateXBody: a size field, then the blocks. A 70000-byte body gives blocks of 32768,
// 32768 and 4464 bytes; an empty one gives just the size field holding 16. A zlib failure returns
// an empty vector.
std::vector<std::uint8_t> DeflateXBody(std::string_view body) {
    std::vector<std::uint8_t> out;
    const std::uint32_t declared = static_cast<std::uint32_t>(body.size() + kZipHeaderSize);
    out.resize(4);
    std::memcpy(out.data(), &declared, 4);
    Deflater deflater;
    z_stream* z = deflater.get();
    if (!z)
        return {};
    const auto* bytes = reinterpret_cast<const Bytef*>(body.data());
    for (std::size_t at = 0; at < body.size(); at += kBlockSize) {
        const std::size_t plain = std::min(kBlockSize, body.size() - at);
        deflateReset(z);
        // The dictionary is the plain text just before this block, the same bytes the reader will
        // have inflated by then. Any other choice would make the block unreadable.
        if (at > 0) {
            const std::size_t n = std::min(at, kWindow);
            deflateSetDictionary(z, bytes + at - n, static_cast<uInt>(n));
        }
        // Sized from deflateBound so that one Z_FINISH call can complete the stream; the loop
        // never continues a partial block.
        std::vector<std::uint8_t> packed(deflateBound(z, static_cast<uLong>(plain)) + 16);
        z->next_in = const_cast<Bytef*>(bytes + at);
        z->avail_in = static_cast<uInt>(plain);
        z->next_out = packed.data();
        z->avail_out = static_cast<uInt>(packed.size());
        if (deflate(z, Z_FINISH) != Z_STREAM_END)
            return {};
        const std::size_t n = packed.size() - z->avail_out;
        // A block of incompressible bytes cannot exceed a WORD's range: its
        // deflate form is at most a few bytes over 32768.
        PutU16(&out, plain);
        PutU16(&out, n + 2);
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}
