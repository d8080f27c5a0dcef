/*
 * Converts between the bytes of a code page and UTF-16. Both public converters go through one
 * template, which checks the arguments, resolves the pseudo code pages, runs the whole conversion
 * into a temporary string, and then either reports its length or copies it out. The conversion
 * goes to the strict form of the general converter, except for UTF-7 and code page 10000, which
 * run through iconv here with descriptors cached per thread. A measuring call followed by a
 * filling call therefore converts the text twice.
 */
#include "platform/codepage_convert.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_types.h"

namespace platform {
namespace {

constexpr unsigned kMacRoman = 10000;

bool is_east_asian_double_byte(unsigned cp) {
    return cp == 932 || cp == 936 || cp == 949 || cp == 950;
}

// The code pages this layer converts, after resolving the pseudo numbers.
bool in_table(unsigned cp) {
    if (cp >= 1250 && cp <= 1258)
        return true;
    switch (cp) {
        case 437:
        case 932:
        case 936:
        case 949:
        case 950:
        case kMacRoman:
        case 20127:
        case CP_UTF7:
        case CP_UTF8:
            return true;
        default:
            return false;
    }
}

// The byte order is named to match the machine's, so iconv's output can be copied straight into
// char16_t. The plain UTF-16 name could add a byte order mark.
const char* convert_utf16_name() {
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// Code pages that the general converter does not know go through iconv here
// under their own names. Converters are kept per thread and direction: a
// converter holds state while it works, so threads never share one.
const char* own_iconv_name(unsigned cp) {
    switch (cp) {
        case CP_UTF7:
            return "UTF-7";
        case kMacRoman:
            return "MACINTOSH";
        default:
            return nullptr;
    }
}

// Owns its descriptors and closes them when the thread ends. Copying is deleted because two copies
// would close the same descriptor twice.
class own_converters {
public:
    own_converters() = default;
    own_converters(const own_converters&) = delete;
    own_converters& operator=(const own_converters&) = delete;
    ~own_converters() {
        for (const entry& e : entries_) {
            if (e.cd != kNone)
                iconv_close(e.cd);
        }
    }
    // The converter from `name` to UTF-16 (`to_wide`) or back; kNone when
    // iconv cannot open it.
    iconv_t get(const char* name, bool to_wide) {
        // Names are compared as pointers, which works because they are own_iconv_name's literals.
        // The same name held in another buffer would miss its entry.
        for (const entry& e : entries_) {
            if (e.name == name && e.to_wide == to_wide)
                return e.cd;
        }
        iconv_t cd = to_wide ? iconv_open(convert_utf16_name(), name)
                             : iconv_open(name, convert_utf16_name());
        // A failed open is kept too, so iconv is not asked again for that name and direction on
        // this thread.
        entries_.push_back({name, to_wide, cd});
        return cd;
    }

    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

private:
    struct entry {
        const char* name;  // one of own_iconv_name's literals
        bool to_wide;
        iconv_t cd;
    };
    std::vector<entry> entries_;
};

iconv_t own_converter(const char* name, bool to_wide) {
    thread_local own_converters converters;
    return converters.get(name, to_wide);
}

// Runs `cd` strictly over `in_bytes`; nullopt when a sequence is malformed,
// incomplete or has no equivalent.
std::optional<std::string> run_strict(iconv_t cd, std::string_view in_bytes) {
    if (cd == own_converters::kNone)
        return std::nullopt;
    // An earlier run may have stopped inside a sequence; this returns the descriptor to its
    // initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> out(in_bytes.size() * 4 + 16);
    char* in = const_cast<char*>(in_bytes.data());  // iconv's signature; only read
    std::size_t in_left = in_bytes.size();
    char* cursor = out.data();
    std::size_t room = out.size();
    auto grow = [&] {
        // The offset is taken before the resize, which may move the storage and leave cursor
        // dangling.
        const std::size_t used = out.size() - room;
        out.resize(out.size() * 2);
        cursor = out.data() + used;
        room = out.size() - used;
    };
    // E2BIG means the output is full. iconv has already moved in and in_left past what it
    // converted, so the loop continues from there after growing. Other errors end the run.
    while (iconv(cd, &in, &in_left, &cursor, &room) == static_cast<std::size_t>(-1)) {
        if (errno != E2BIG)
            return std::nullopt;
        grow();
    }
    // Writes out what a stateful encoding still holds, such as the end of a shifted UTF-7 run;
    // without it the output could be cut short.
    while (iconv(cd, nullptr, nullptr, &cursor, &room) == static_cast<std::size_t>(-1)) {
        if (errno != E2BIG)
            return std::nullopt;
        grow();
    }
    return std::string(out.data(), out.size() - room);
}

std::optional<std::u16string> decode(unsigned cp, std::string_view bytes) {
    const char* name = own_iconv_name(cp);
    if (!name)
        return to_utf16(cp, bytes, true);
    const std::optional<std::string> raw = run_strict(own_converter(name, true), bytes);
    if (!raw)
        return std::nullopt;
    std::u16string text(raw->size() / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), raw->data(), text.size() * sizeof(char16_t));
    return text;
}

std::optional<std::string> encode(unsigned cp, std::u16string_view text) {
    const char* name = own_iconv_name(cp);
    if (!name)
        return from_utf16(cp, text, true);
    return run_strict(own_converter(name, false),
                      std::string_view(reinterpret_cast<const char*>(text.data()),
                                       text.size() * sizeof(char16_t)));
}

int convert_fail(std::uint32_t error) {
    set_last_error(error);
    return 0;
}

// The common shape of both directions: argument checks, the -1 length, the
// measuring call and the capacity check.
template <class From, class To, class Convert>
int convert(unsigned cp, const From* text, int length, To* buffer, int capacity, Convert run) {
    if (!text || length == 0 || length < -1 || capacity < 0 || (!buffer && capacity != 0) ||
        (buffer && static_cast<const void*>(buffer) == static_cast<const void*>(text))) {
        return convert_fail(ERROR_INVALID_PARAMETER);
    }
    // Resolving comes before the table check, as the table does not list the pseudo numbers.
    cp = resolve_windows_code_page(cp);
    if (!in_table(cp))
        return convert_fail(ERROR_INVALID_PARAMETER);
    // With -1 the NUL is part of the text: "ab" gives a count of 3.
    const std::size_t count =
        length == -1 ? std::char_traits<From>::length(text) + 1 : static_cast<std::size_t>(length);
    const auto result = run(cp, std::basic_string_view<From>(text, count));
    if (!result)
        return convert_fail(ERROR_NO_UNICODE_TRANSLATION);
    // The length is returned as an int, so a larger result has to fail before the cast.
    if (result->size() > 0x7FFFFFFFu)
        return convert_fail(ERROR_INSUFFICIENT_BUFFER);
    const int needed = static_cast<int>(result->size());
    if (capacity == 0)
        return needed;
    if (needed > capacity)
        return convert_fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, result->data(), result->size() * sizeof(To));
    return needed;
}

}  // namespace

unsigned oem_code_page() {
    const unsigned ansi = ansi_code_page();
    return is_east_asian_double_byte(ansi) ? ansi : 437;
}

unsigned mac_code_page() {
    return kMacRoman;
}

unsigned resolve_windows_code_page(unsigned cp) {
    switch (cp) {
        case CP_ACP:
        case CP_THREAD_ACP:
            return ansi_code_page();
        case CP_OEMCP:
            return oem_code_page();
        case CP_MACCP:
            return mac_code_page();
        default:
            return cp;
    }
}

bool is_supported_code_page(unsigned cp) {
    return in_table(resolve_windows_code_page(cp));
}

int multi_byte_to_wide(unsigned cp, const char* text, int length, char16_t* buffer, int capacity) {
    return convert(cp, text, length, buffer, capacity,
                   [](unsigned page, std::string_view bytes) { return decode(page, bytes); });
}

int wide_to_multi_byte(unsigned cp, const char16_t* text, int length, char* buffer, int capacity) {
    return convert(cp, text, length, buffer, capacity,
                   [](unsigned page, std::u16string_view wide) { return encode(page, wide); });
}

}  // namespace platform
