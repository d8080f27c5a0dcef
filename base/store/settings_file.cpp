/*
 * Turns settings text into a document of sections and entries, and a document back into text.
 * parse cuts the text into lines; a value line is taken apart by parse_value, which walks it with
 * a reader, and add_value puts the result into the current section. write goes the other way:
 * value_line chooses the form for the type and data, and append_escaped keeps names and texts on
 * one line. Lines that cannot be read travel as raw bytes in entries that lookups skip. Both
 * directions must stay matched: a form or escape written here has to be one the reader accepts.
 */
#include "base/store/settings_file.h"

#include <unicode/uchar.h>

#include <optional>

#include "platform/codepage.h"
#include "platform/hex_digit.h"

namespace settings_file {
namespace {

char16_t upper_unit(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    // Half of a surrogate pair has no case of its own, so letters outside the 16-bit range match
    // only when they are identical.
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const UChar32 u = u_toupper(c);
    // A mapping that does not fit one unit is dropped, which keeps the comparison unit for unit.
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

bool is_blank(char16_t c) {
    return c == u' ' || c == u'\t';
}

using platform::hex_digit;

// A cursor over one line of UTF-16 text.
class reader {
public:
    explicit reader(std::u16string_view s) : s_(s) {}

    bool at_end() const { return i_ >= s_.size(); }
    char16_t peek() const { return at_end() ? 0 : s_[i_]; }
    void skip_blanks() {
        while (!at_end() && is_blank(s_[i_]))
            ++i_;
    }
    bool take(char16_t c) {
        // peek gives 0 both for a real NUL and at the end of the line; at_end tells the two apart,
        // so asking for a NUL cannot step past the end.
        if (peek() != c || at_end())
            return false;
        ++i_;
        return true;
    }
    bool take(std::u16string_view word) {
        // substr is cut at the end of the line, so a word longer than the rest simply differs. It
        // cannot throw, because i_ never passes the size.
        if (s_.substr(i_, word.size()) != word)
            return false;
        i_ += word.size();
        return true;
    }
    bool rest_is_blank() {
        skip_blanks();
        return at_end();
    }

    // Escaped text up to an unescaped `end`, which is consumed.
    std::optional<std::u16string> escaped_until(char16_t end) {
        // A backslash always takes the next unit with it, so an escaped end mark does not end the
        // text. An unknown escape, a backslash at the end of the line or a missing end mark fails
        // the whole text.
        std::u16string out;
        while (!at_end()) {
            const char16_t c = s_[i_++];
            if (c == end)
                return out;
            if (c != u'\\') {
                out.push_back(c);
                continue;
            }
            if (at_end())
                return std::nullopt;
            const char16_t e = s_[i_++];
            switch (e) {
                case u'\\':
                    out.push_back(u'\\');
                    break;
                case u'"':
                    out.push_back(u'"');
                    break;
                case u']':
                    out.push_back(u']');
                    break;
                case u'n':
                    out.push_back(u'\n');
                    break;
                case u'r':
                    out.push_back(u'\r');
                    break;
                case u't':
                    out.push_back(u'\t');
                    break;
                case u'u': {
                    unsigned v = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int d = hex_digit(peek());
                        if (d < 0 || at_end())
                            return std::nullopt;
                        v = v * 16 + static_cast<unsigned>(d);
                        ++i_;
                    }
                    out.push_back(static_cast<char16_t>(v));
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;  // no closing mark
    }

    // 1 to `max_digits` hex digits as a number.
    std::optional<std::uint32_t> hex_number(int max_digits) {
        std::uint32_t v = 0;
        int n = 0;
        for (int d; n < max_digits && (d = hex_digit(peek())) >= 0 && !at_end(); ++n, ++i_) {
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        // A digit still waiting after max_digits means the number is too long, so nine digits
        // after "dword:" are refused instead of being cut to eight.
        if (n == 0 || hex_digit(peek()) >= 0)
            return std::nullopt;
        return v;
    }

    // A possibly empty list of two-digit hex bytes joined by commas, to the
    // end of the line.
    std::optional<std::vector<std::uint8_t>> hex_list() {
        std::vector<std::uint8_t> bytes;
        skip_blanks();
        if (at_end())
            return bytes;
        for (;;) {
            // Blanks may surround a byte but not split its two digits. After a comma another byte
            // must follow, so "00,20" gives two bytes and "00," fails.
            skip_blanks();
            const int hi = hex_digit(peek());
            if (hi < 0 || at_end())
                return std::nullopt;
            ++i_;
            const int lo = hex_digit(peek());
            if (lo < 0 || at_end())
                return std::nullopt;
            ++i_;
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            skip_blanks();
            if (at_end())
                return bytes;
            if (!take(u','))
                return std::nullopt;
        }
    }

private:
    std::u16string_view s_;
    std::size_t i_ = 0;
};

// Low byte first, the order value_line reads back: "A" becomes 41 00, and with the NUL 41 00 00
// 00.
std::vector<std::uint8_t> utf16_bytes(std::u16string_view text, bool with_nul) {
    std::vector<std::uint8_t> out;
    out.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (with_nul)
        out.insert(out.end(), {0, 0});
    return out;
}

// Parses a value line ("name"=value or @=value) into `e`; the reason on failure.
std::optional<std::string> parse_value(std::u16string_view line, entry_t& e) {
    // No result means success. On failure `e` may already hold a name or a type, so the caller
    // must drop it.
    reader r(line);
    if (r.take(u'@')) {
        e.name.clear();
    } else if (r.take(u'"')) {
        auto name = r.escaped_until(u'"');
        if (!name)
            return "the value name is not a closed quoted text";
        e.name = std::move(*name);
    } else {
        return "not a section header, a comment or a \"name\"=value line";
    }
    r.skip_blanks();
    if (!r.take(u'='))
        return "no '=' after the value name";
    r.skip_blanks();
    if (r.take(u'"')) {
        auto text = r.escaped_until(u'"');
        if (!text)
            return "the text is not a closed quoted text";
        if (!r.rest_is_blank())
            return "characters after the quoted text";
        e.type = kTypeSz;
        e.data = utf16_bytes(*text, true);
        return std::nullopt;
    }
    if (r.take(u"dword:")) {
        const auto v = r.hex_number(8);
        if (!v || !r.rest_is_blank())
            return "a dword takes 1 to 8 hex digits";
        e.type = kTypeDword;
        // Stored low byte first whatever the machine's own order: dword:00000011 becomes the bytes
        // 11 00 00 00.
        e.data = {static_cast<std::uint8_t>(*v), static_cast<std::uint8_t>(*v >> 8),
                  static_cast<std::uint8_t>(*v >> 16), static_cast<std::uint8_t>(*v >> 24)};
        return std::nullopt;
    }
    if (r.take(u"hex:")) {
        e.type = kTypeBinary;
    } else if (r.take(u"hex(")) {
        const auto t = r.hex_number(8);
        if (!t || !r.take(u"):"))
            return "a typed hex value is hex(TYPE):bytes with TYPE in hex";
        e.type = *t;
    } else {
        return "unknown value form (expected \"text\", dword:, hex: or hex(TYPE):)";
    }
    auto bytes = r.hex_list();
    if (!bytes)
        return "a hex list is two-digit bytes joined by commas";
    e.data = std::move(*bytes);
    return std::nullopt;
}

void add_value(section_t& section, entry_t e, std::size_t line_no,
               std::vector<problem_t>* problems) {
    // The first entry keeps its place and the spelling of its name; only type and data are
    // replaced. So a section built here holds a name once, which matters because find_value stops
    // at the first match.
    if (entry_t* old = document_t::find_value(section, e.name)) {
        if (problems) {
            problems->push_back(
                {line_no, "the value is given again in its section; the later one counts"});
        }
        old->type = e.type;
        old->data = std::move(e.data);
        return;
    }
    section.entries.push_back(std::move(e));
}

entry_t kept_line(std::string_view line) {
    entry_t e;
    // The flag keeps this entry out of lookups, and write then copies `line` instead of building a
    // value line.
    e.is_value = false;
    e.line = std::string(line);
    return e;
}

void append_hex(std::u16string& out, unsigned v, int digits) {
    static const char16_t* kDigits = u"0123456789abcdef";
    // Highest digit first, padded with zeros: 0x1F with 4 digits gives "001f". Bits above the
    // requested digits are dropped.
    for (int k = digits - 1; k >= 0; --k)
        out.push_back(kDigits[(v >> (4 * k)) & 0xF]);
}

// Escaped text; `header` also escapes ']'.
void append_escaped(std::u16string& out, std::u16string_view s, bool header) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // A complete pair is copied as two units in one step. Taken singly, each half would reach
        // the surrogate test below and be escaped.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            out.push_back(c);
            out.push_back(s[++i]);
            continue;
        }
        switch (c) {
            case u'\\':
                out += u"\\\\";
                continue;
            case u'"':
                out += u"\\\"";
                continue;
            // Line breaks must be escaped, since parse splits the text at them before it looks at
            // any quotes.
            case u'\n':
                out += u"\\n";
                continue;
            case u'\r':
                out += u"\\r";
                continue;
            case u'\t':
                out += u"\\t";
                continue;
            default:
                break;
        }
        if (header && c == u']') {
            // An unescaped ']' would end the header early when it is read back; inside quotes it
            // is harmless.
            out += u"\\]";
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u"\\u";
            append_hex(out, c, 4);
        } else {
            out.push_back(c);
        }
    }
}

void append_hex_list(std::u16string& out, const std::vector<std::uint8_t>& data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i)
            out.push_back(u',');
        append_hex(out, data[i], 2);
    }
}

// True when the data is UTF-16 text ending with its one NUL, as the quoted
// form holds it.
bool is_sz_text(const std::vector<std::uint8_t>& data) {
    // The smallest match is two zero bytes, the empty text. An odd byte count or a missing NUL
    // sends the value to the hex(1) form, which keeps its bytes exactly.
    return data.size() >= 2 && data.size() % 2 == 0 && data[data.size() - 1] == 0 &&
           data[data.size() - 2] == 0;
}

std::u16string value_line(const entry_t& e) {
    std::u16string out;
    if (e.name.empty()) {
        out += u"@";
    } else {
        out += u"\"";
        append_escaped(out, e.name, false);
        out += u"\"";
    }
    out += u"=";
    // The short forms are used only when reading them gives back the same type and bytes. A DWORD
    // holding just the bytes 11 00 is written as hex(4):11,00 instead.
    if (e.type == kTypeDword && e.data.size() == 4) {
        const std::uint32_t v = std::uint32_t(e.data[0]) | std::uint32_t(e.data[1]) << 8 |
                                std::uint32_t(e.data[2]) << 16 | std::uint32_t(e.data[3]) << 24;
        out += u"dword:";
        append_hex(out, v, 8);
    } else if (e.type == kTypeSz && is_sz_text(e.data)) {
        std::u16string text;
        for (std::size_t i = 0; i + 2 < e.data.size(); i += 2) {
            text.push_back(static_cast<char16_t>(e.data[i] | e.data[i + 1] << 8));
        }
        out += u"\"";
        append_escaped(out, text, false);
        out += u"\"";
    } else if (e.type == kTypeBinary) {
        out += u"hex:";
        append_hex_list(out, e.data);
    } else {
        out += u"hex(";
        std::u16string type;
        unsigned t = e.type;
        // Digits are put in front, lowest first, so type 0x10 gives "10". The body runs at least
        // once, so type 0 still gives "0".
        do {
            type.insert(type.begin(), u"0123456789abcdef"[t & 0xF]);
            t >>= 4;
        } while (t);
        out += type;
        out += u"):";
        append_hex_list(out, e.data);
    }
    return out;
}

void append_utf8(std::string& out, const std::u16string& line) {
    // Every unpaired surrogate was escaped, so the conversion is exact.
    out += platform::utf16_to_utf8(line).value_or(std::string());
    out.push_back('\n');
}

}  // namespace

bool names_equal(std::u16string_view a, std::u16string_view b) {
    // Case mapping here replaces one unit by one unit, so names of different lengths cannot be
    // equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && upper_unit(a[i]) != upper_unit(b[i]))
            return false;
    }
    return true;
}

document_t::document_t() {
    // The product key's section is there from the start: parse begins with index 0 and write takes
    // the front section without checking for an empty list.
    sections_.emplace_back();
}

section_t* document_t::find_section(std::u16string_view name) {
    for (auto& s : sections_) {
        // An unreadable section has an empty name, as the product key does, so the flag has to
        // rule it out.
        if (s.readable && names_equal(s.name, name))
            return &s;
    }
    return nullptr;
}

const section_t* document_t::find_section(std::u16string_view name) const {
    return const_cast<document_t*>(this)->find_section(name);
}

section_t& document_t::make_section(std::u16string_view name) {
    if (section_t* s = find_section(name))
        return *s;
    section_t s;
    s.name = std::u16string(name);
    // Adding a section may move the others in memory, so references and pointers to sections
    // obtained earlier must not be used after this call.
    sections_.push_back(std::move(s));
    return sections_.back();
}

entry_t* document_t::find_value(section_t& section, std::u16string_view name) {
    for (auto& e : section.entries) {
        // Kept lines have an empty name; without the flag a comment could be returned as the value
        // "@".
        if (e.is_value && names_equal(e.name, name))
            return &e;
    }
    return nullptr;
}

const entry_t* document_t::find_value(const section_t& section, std::u16string_view name) {
    return find_value(const_cast<section_t&>(section), name);
}

document_t parse(std::string_view text, std::vector<problem_t>* problems) {
    document_t doc;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // An index rather than a pointer, because it stays valid when the list of sections grows.
    std::size_t current = 0;  // index into doc.sections()
    std::size_t line_no = 0;
    const auto report = [&](std::string reason) {
        if (problems)
            problems->push_back({line_no, std::move(reason)});
    };
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Counted before any line is skipped, so blank lines and comments count too and reported
        // numbers match the file.
        ++line_no;
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);

        auto& sections = doc.sections();
        const auto wide = platform::utf8_to_utf16(raw, true);
        if (!wide) {
            report("the line is not UTF-8 text");
            sections[current].entries.push_back(kept_line(raw));
            continue;
        }
        std::u16string_view line = *wide;
        while (!line.empty() && is_blank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && is_blank(line.back()))
            line.remove_suffix(1);
        // Blank lines are not stored; write puts its own between sections.
        if (line.empty())
            continue;
        if (line.front() == u';' || line.front() == u'#') {
            // The raw line is kept, not the trimmed one, so its indentation survives.
            sections[current].entries.push_back(kept_line(raw));
            continue;
        }
        // Tested before the readable check below, so that a new header ends an unreadable section.
        if (line.front() == u'[') {
            reader r(line.substr(1));
            auto name = r.escaped_until(u']');
            if (!name || !r.rest_is_blank()) {
                report("the section header cannot be read; its values are kept but not used");
                section_t bad;
                bad.readable = false;
                bad.entries.push_back(kept_line(raw));
                sections.push_back(std::move(bad));
                current = sections.size() - 1;
                continue;
            }
            const section_t* s = &doc.make_section(*name);
            // A repeated header yields the index of the first section of that name, and later
            // values join it. The start of the list is taken after make_section, which may have
            // moved it.
            current = static_cast<std::size_t>(s - sections.data());
            continue;
        }
        if (!sections[current].readable) {
            sections[current].entries.push_back(kept_line(raw));
            continue;
        }
        entry_t e;
        if (auto reason = parse_value(line, e)) {
            report(*reason);
            sections[current].entries.push_back(kept_line(raw));
            continue;
        }
        add_value(sections[current], std::move(e), line_no, problems);
    }
    return doc;
}

std::string write(const document_t& doc) {
    std::string out;
    const section_t* front = &doc.sections().front();
    for (const section_t& s : doc.sections()) {
        // The front section gets no header, so its entries must come first: behind a header they
        // would be read as part of that section.
        if (&s != front) {
            if (!out.empty())
                out.push_back('\n');  // a blank line between sections
            // An unreadable section has its original header line as its first entry, which the
            // loop below writes out.
            if (s.readable) {
                std::u16string header = u"[";
                append_escaped(header, s.name, true);
                header += u"]";
                append_utf8(out, header);
            }
        }
        for (const entry_t& e : s.entries) {
            if (e.is_value) {
                append_utf8(out, value_line(e));
            } else {
                // Copied byte for byte, since a kept line may not be valid UTF-8 and could not go
                // through append_utf8.
                out += e.line;
                out.push_back('\n');
            }
        }
    }
    return out;
}

}  // namespace settings_file
