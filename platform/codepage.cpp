#include "platform/codepage.h"

#include <iconv.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/unicode_text.h"

namespace platform {
namespace {

std::atomic<unsigned> g_ansi_code_page{1252};

const char* native_utf16_name() {
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// iconv's name for a Windows code page number; empty when there is none.
std::string iconv_name(unsigned cp) {
    if (cp >= 28591 && cp <= 28599)
        return "ISO-8859-" + std::to_string(cp - 28590);
    switch (cp) {
        case 20127:
            return "ASCII";
        case 28603:
            return "ISO-8859-13";
        case 28605:
            return "ISO-8859-15";
        case 54936:
            return "GB18030";
        case CP_ACP:
        case CP_UTF8:
        case CP_UTF16LE:
            return {};
        default:
            // 932, 936, 949, 950, 1250-1258, 437, 850, 866, 874 and the other
            // OEM pages all carry the Windows number in iconv's name.
            return "CP" + std::to_string(cp);
    }
}

// iconv converters, one per code page and direction, opened on first use and
// kept per thread: a converter holds state while it works, so threads never
// share one, and no lock is needed. A converter stays open until its thread
// ends, so a handle from `get` stays usable while another is fetched.
class converter_cache {
public:
    ~converter_cache() {
        for (entry& e : entries_) {
            if (e.cd)
                iconv_close(e.cd);
        }
    }

    // The converter from code page `cp` to UTF-16 (`to_wide`) or back; null
    // when iconv does not know the code page.
    iconv_t get(unsigned cp, bool to_wide) {
        for (const entry& e : entries_) {
            if (e.cp == cp && e.to_wide == to_wide)
                return e.cd;
        }
        const std::string name = iconv_name(cp);
        iconv_t cd = nullptr;
        if (!name.empty()) {
            cd = to_wide ? iconv_open(native_utf16_name(), name.c_str())
                         : iconv_open(name.c_str(), native_utf16_name());
            if (cd == reinterpret_cast<iconv_t>(-1))
                cd = nullptr;
        }
        // iconv knows a bounded set of code pages, but unknown numbers from bad
        // input must not grow the list without end: only some are remembered.
        if (cd || unknown_count_ < kMaxUnknown) {
            entries_.push_back({cp, to_wide, cd});
            if (!cd)
                ++unknown_count_;
        }
        return cd;
    }

private:
    static constexpr std::size_t kMaxUnknown = 16;

    struct entry {
        unsigned cp;
        bool to_wide;
        iconv_t cd;  // null: iconv does not know the code page
    };

    std::vector<entry> entries_;
    std::size_t unknown_count_ = 0;
};

// The thread's cache. It is reached through a plain pointer so that a
// conversion made while the thread's other objects are being destroyed (a log
// line from a destructor) still works: such late use gets a fresh cache that
// is left to the process's end.
thread_local converter_cache* t_converters = nullptr;
thread_local bool t_converters_released = false;

struct converter_cache_release {
    ~converter_cache_release() {
        delete t_converters;
        t_converters = nullptr;
        t_converters_released = true;
    }
};

converter_cache& converters() {
    if (!t_converters) {
        t_converters = new converter_cache;
        if (!t_converters_released) {
            thread_local converter_cache_release release;
            (void)release;
        }
    }
    return *t_converters;
}

bool is_windows_1250_family(unsigned cp) {
    return cp >= 1250 && cp <= 1258;
}

// Output of one iconv run: a byte buffer that grows on demand.
class output_buffer {
public:
    explicit output_buffer(std::size_t initial) : bytes_(initial < 16 ? 16 : initial) {}

    char** cursor() { return &cursor_ptr_; }
    std::size_t* room() { return &room_; }
    void start() {
        cursor_ptr_ = bytes_.data();
        room_ = bytes_.size();
    }
    void grow() {
        const std::size_t used = bytes_.size() - room_;
        bytes_.resize(bytes_.size() * 2);
        cursor_ptr_ = bytes_.data() + used;
        room_ = bytes_.size() - used;
    }
    void put(const void* p, std::size_t n) {
        while (room_ < n)
            grow();
        const auto* b = static_cast<const char*>(p);
        for (std::size_t i = 0; i < n; ++i)
            cursor_ptr_[i] = b[i];
        cursor_ptr_ += n;
        room_ -= n;
    }
    std::size_t used() const { return bytes_.size() - room_; }
    const char* data() const { return bytes_.data(); }

private:
    std::vector<char> bytes_;
    char* cursor_ptr_ = nullptr;
    std::size_t room_ = 0;
};

// Emits what the converter still holds (the code pages with combining marks
// keep the last character back) and returns it to its initial state.
void flush(iconv_t cd, output_buffer& out) {
    while (iconv(cd, nullptr, nullptr, out.cursor(), out.room()) == static_cast<std::size_t>(-1)) {
        if (errno != E2BIG)
            break;
        out.grow();
    }
}

// True when the single byte `b` does not decode in code page `cp`.
bool byte_is_undefined(unsigned cp, unsigned char b) {
    iconv_t cd = converters().get(cp, true);
    if (!cd)
        return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in_byte = static_cast<char>(b);
    char* in = &in_byte;
    std::size_t in_left = 1;
    char16_t unit[4];
    char* out = reinterpret_cast<char*>(unit);
    std::size_t out_left = sizeof unit;
    const bool failed = iconv(cd, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return failed;
}

enum class decode_stop { replace, at_incomplete };

// Decodes `bytes` to UTF-16 through iconv. Returns nullopt when strict and a
// byte does not convert. With `decode_stop::at_incomplete` the run stops
// quietly where the input ends inside a character and `*consumed` says where.
std::optional<std::u16string> decode_with_iconv(unsigned cp, iconv_t cd, std::string_view bytes,
                                                bool strict, decode_stop stop,
                                                std::size_t* consumed) {
    output_buffer out(bytes.size() * 2 + 8);
    out.start();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());  // iconv's signature; input is only read
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, out.cursor(), out.room()) != static_cast<std::size_t>(-1)) {
            break;
        }
        const int error = errno;
        if (error == E2BIG) {
            out.grow();
            continue;
        }
        if (error == EINVAL && stop == decode_stop::at_incomplete)
            break;
        const auto byte = static_cast<unsigned char>(*in);
        flush(cd, out);
        char16_t unit;
        if (error == EILSEQ && is_windows_1250_family(cp) && byte >= 0x80 && byte <= 0x9F) {
            unit = byte;  // an undefined byte stands for the C1 control of its value
        } else if (strict) {
            return std::nullopt;
        } else {
            unit = unicode::kReplacement;
        }
        out.put(&unit, sizeof unit);
        ++in;
        --in_left;
    }
    flush(cd, out);
    if (consumed)
        *consumed = bytes.size() - in_left;
    return std::u16string(reinterpret_cast<const char16_t*>(out.data()),
                          out.used() / sizeof(char16_t));
}

std::optional<std::string> encode_with_iconv(unsigned cp, iconv_t cd, std::u16string_view text,
                                             bool strict) {
    output_buffer out(text.size() + 8);
    out.start();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t in_left = text.size() * sizeof(char16_t);
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, out.cursor(), out.room()) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            out.grow();
            continue;
        }
        // EILSEQ (no such character in the code page, or an unpaired
        // surrogate) or EINVAL (a high surrogate at the end).
        const std::size_t at = text.size() - in_left / sizeof(char16_t);
        const char16_t unit = text[at];
        std::size_t skip = 1;
        flush(cd, out);
        if (is_windows_1250_family(cp) && unit >= 0x80 && unit <= 0x9F &&
            byte_is_undefined(cp, static_cast<unsigned char>(unit))) {
            const char byte = static_cast<char>(unit);
            out.put(&byte, 1);
        } else if (strict) {
            return std::nullopt;
        } else {
            // A whole surrogate pair becomes one default character.
            if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() &&
                text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
                skip = 2;
            }
            out.put("?", 1);
        }
        in += skip * sizeof(char16_t);
        in_left -= skip * sizeof(char16_t);
    }
    flush(cd, out);
    return std::string(out.data(), out.used());
}

}  // namespace

unsigned ansi_code_page() {
    return g_ansi_code_page.load(std::memory_order_relaxed);
}

void set_ansi_code_page(unsigned cp) {
    if (cp != CP_ACP)
        g_ansi_code_page.store(cp, std::memory_order_relaxed);
}

unsigned resolve_code_page(unsigned cp) {
    return cp == CP_ACP ? ansi_code_page() : cp;
}

bool is_valid_code_page(unsigned cp) {
    cp = resolve_code_page(cp);
    if (cp == CP_UTF8 || cp == CP_UTF16LE)
        return true;
    return converters().get(cp, true) != nullptr && converters().get(cp, false) != nullptr;
}

std::optional<std::u16string> to_utf16(unsigned cp, std::string_view bytes, bool strict) {
    cp = resolve_code_page(cp);
    if (cp == CP_UTF8)
        return utf8_to_utf16(bytes, strict);
    if (cp == CP_UTF16LE)
        return unicode::utf16le_bytes_to_utf16(bytes, strict);
    iconv_t cd = converters().get(cp, true);
    if (!cd)
        return std::nullopt;
    return decode_with_iconv(cp, cd, bytes, strict, decode_stop::replace, nullptr);
}

std::optional<std::string> from_utf16(unsigned cp, std::u16string_view text, bool strict) {
    cp = resolve_code_page(cp);
    if (cp == CP_UTF8)
        return utf16_to_utf8(text, strict);
    if (cp == CP_UTF16LE)
        return unicode::utf16_to_utf16le_bytes(text, strict);
    iconv_t cd = converters().get(cp, false);
    if (!cd)
        return std::nullopt;
    return encode_with_iconv(cp, cd, text, strict);
}

std::size_t character_prefix_length(unsigned cp, std::string_view bytes, std::size_t limit) {
    if (limit >= bytes.size())
        return bytes.size();
    cp = resolve_code_page(cp);
    if (cp == CP_UTF8)
        return unicode::utf8_prefix_length(bytes, limit);
    if (cp == CP_UTF16LE)
        return unicode::utf16le_prefix_length(bytes, limit);
    iconv_t cd = converters().get(cp, true);
    if (!cd)
        return limit;
    std::size_t consumed = limit;
    decode_with_iconv(cp, cd, bytes.substr(0, limit), false, decode_stop::at_incomplete, &consumed);
    return consumed;
}

}  // namespace platform
