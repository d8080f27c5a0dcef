/*
 * Checks the 16-byte header of a .x file, inflates the body when it is compressed, and cuts the
 * body into tokens. ReadXFileBody comes first and yields the bytes, the float size and whether
 * they are text or binary; XLexer::Next then hands out one token per call from either form, with
 * keywords as plain names in both, so its caller needs no separate grammar for each. Token texts
 * are views into the body or into string literals, not copies, so the body has to outlive them.
 * The first failure is kept with its position and ends the reading.
 */
#include "device/model/x_file_lexer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Four fields of four characters: the magic at 0, the version at 4, the format at 8 and the float
// size at 12.
constexpr std::size_t kHeaderSize = 16;

// NUL is not a blank here, which lets NextText see it as the end of the text.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Names may hold bytes of the ANSI code page above 0x7F (frame names in the
// game's own language).
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || u >= 0x80;
}
// '-' and '.' may continue a name but not start one, so "arm-L.01" is one name while a leading '-'
// or '.' is tried as a number first.
bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.';
}
// Deliberately loose: it only finds where a number stops. Whether the characters form one, as
// "1-2" does not, is settled by from_chars in NextText.
bool IsNumberChar(char c) {
    return IsDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

// A float given where an integer member stands: truncated toward zero, 0
// when it is out of range or not a number.
std::int64_t TruncatedInteger(double value) {
    // Converting a double outside the range of int64 is undefined behaviour, and 9.0e18 lies just
    // under the limit of about 9.22e18. Within range 2.7 gives 2 and -2.7 gives -2.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return 0;
    return static_cast<std::int64_t>(value);
}

// Tokens lie at any byte offset, so the value is copied instead of read through a cast pointer.
// The caller checks that the bytes are there; a little-endian host is assumed.
std::uint32_t ReadU32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t ReadU16(const char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The keywords of the binary form, as the text form spells them.
std::string_view KeywordOf(std::uint16_t token) {
    switch (token) {
        case xtoken::kTemplate:
            return "template";
        case xtoken::kWord:
            return "WORD";
        case xtoken::kDword:
            return "DWORD";
        case xtoken::kFloat:
            return "FLOAT";
        case xtoken::kDouble:
            return "DOUBLE";
        case xtoken::kChar:
            return "CHAR";
        case xtoken::kUchar:
            return "UCHAR";
        case xtoken::kSword:
            return "SWORD";
        case xtoken::kSdword:
            return "SDWORD";
        case xtoken::kVoid:
            return "VOID";
        case xtoken::kLpstr:
            return "LPSTR";
        case xtoken::kUnicode:
            return "UNICODE";
        case xtoken::kCstring:
            return "CSTRING";
        case xtoken::kArray:
            return "array";
        default:
            return {};
    }
}

void SetError(XFileError* error, HRESULT code, std::string text) {
    if (error) {
        error->code = code;
        error->text = std::move(text);
    }
}

}  // namespace

// For the uncompressed forms out->bytes points into `data`, which must then outlive `out`; for the
// compressed ones it points into out->inflated, which must stay unchanged. On failure `out` may
// already be partly filled.
HRESULT ReadXFileBody(const void* data, std::size_t size, XFileBody* out, XFileError* error) {
    const char* p = static_cast<const char*>(data);
    // The size test stands before every read of the header, so the fixed offsets below need no
    // checks of their own.
    if (!p || size < kHeaderSize || std::memcmp(p, "xof ", 4) != 0) {
        SetError(error, D3DXFERR_BADFILETYPE, "not a .x file (no \"xof \" header)");
        return D3DXFERR_BADFILETYPE;
    }
    // The major version must be 03, while any two digits pass as the minor one: "0302" and "0303"
    // are both accepted. The fields have no terminator, so the messages copy exactly four
    // characters.
    if (std::memcmp(p + 4, "03", 2) != 0 || !IsDigit(p[6]) || !IsDigit(p[7])) {
        SetError(error, D3DXFERR_BADFILEVERSION,
                 "unsupported version \"" + std::string(p + 4, 4) + "\"");
        return D3DXFERR_BADFILEVERSION;
    }
    out->format.assign(p + 8, 4);
    if (std::memcmp(p + 12, "0032", 4) == 0) {
        out->float_size = 32;
    } else if (std::memcmp(p + 12, "0064", 4) == 0) {
        out->float_size = 64;
    } else {
        SetError(error, D3DXFERR_BADFILEFLOATSIZE,
                 "unsupported float size \"" + std::string(p + 12, 4) + "\"");
        return D3DXFERR_BADFILEFLOATSIZE;
    }
    const bool text = out->format == "txt ";
    const bool binary = out->format == "bin ";
    const bool tzip = out->format == "tzip";
    const bool bzip = out->format == "bzip";
    if (!text && !binary && !tzip && !bzip) {
        SetError(error, D3DXFERR_BADFILETYPE, "unknown format \"" + out->format + "\"");
        return D3DXFERR_BADFILETYPE;
    }
    // "bzip" inflates to binary tokens and "tzip" to text, so after this the lexer need not know
    // about compression.
    out->binary = binary || bzip;
    if (text || binary) {
        out->bytes = std::string_view(p + kHeaderSize, size - kHeaderSize);
        return S_OK;
    }
    std::string why;
    if (!InflateXBody(reinterpret_cast<const std::uint8_t*>(p) + kHeaderSize, size - kHeaderSize,
                      &out->inflated, &why)) {
        SetError(error, D3DXFERR_BADFILE, "compressed data: " + why);
        return D3DXFERR_BADFILE;
    }
    // The view is taken only after inflating, once the buffer has its final address and size.
    out->bytes =
        std::string_view(reinterpret_cast<const char*>(out->inflated.data()), out->inflated.size());
    return S_OK;
}

// Keeps the first reason, since later ones would only be consequences of it. The constant false
// lets callers write "return Fail(...)".
bool XLexer::Fail(std::string why) {
    if (error_.empty())
        error_ = Where() + ": " + why;
    return false;
}

// Positions in the body start after the header, so a binary token at body offset 4 is reported as
// offset 20. Both forms name where the token starts, not where scanning stopped.
std::string XLexer::Where() const {
    if (binary_)
        return "offset " + std::to_string(token_at_ + kHeaderSize);
    return "line " + std::to_string(token_line_);
}

// The end of input is a success with kind kEnd, and further calls give it again, so callers must
// test the kind and not just the result. After a failure each call returns false.
bool XLexer::Next(XToken* token) {
    if (!error_.empty())
        return false;
    *token = XToken{};
    const bool ok = binary_ ? NextBinary(token) : NextText(token);
    // Counting here, not in NextBinary, counts each list value once even though that method calls
    // itself for a list.
    if (ok && token->kind != XTokenKind::kEnd)
        ++count_;
    return ok;
}

bool XLexer::NextText(XToken* token) {
    // Blanks and comments ("//" or "#" to the end of the line).
    for (;;) {
        while (at_ < body_.size() && IsSpace(body_[at_])) {
            if (body_[at_] == '\n')
                ++line_;
            ++at_;
        }
        if (at_ < body_.size() &&
            (body_[at_] == '#' ||
             (body_[at_] == '/' && at_ + 1 < body_.size() && body_[at_ + 1] == '/'))) {
            // The newline is left in place so that the blank loop above counts it on the next
            // round.
            while (at_ < body_.size() && body_[at_] != '\n')
                ++at_;
            continue;
        }
        break;
    }
    // Recorded after the blanks and before the token, so an error in a string that spans lines
    // names the line it began on.
    token_at_ = at_;
    token_line_ = line_;
    if (at_ >= body_.size() || body_[at_] == '\0') {
        // A NUL ends a text file: whole-file buffers carry zero padding.
        token->kind = XTokenKind::kEnd;
        return true;
    }
    const char c = body_[at_];
    auto single = [&](XTokenKind kind) {
        ++at_;
        token->kind = kind;
        return true;
    };
    // '<' is absent because in text it opens a GUID, handled below as one token; a stray '>' ends
    // in the failure at the bottom.
    switch (c) {
        case '{':
            return single(XTokenKind::kOBrace);
        case '}':
            return single(XTokenKind::kCBrace);
        case '[':
            return single(XTokenKind::kOBracket);
        case ']':
            return single(XTokenKind::kCBracket);
        case '(':
            return single(XTokenKind::kOParen);
        case ')':
            return single(XTokenKind::kCParen);
        case ',':
            return single(XTokenKind::kComma);
        case ';':
            return single(XTokenKind::kSemicolon);
        default:
            break;
    }
    if (c == '"') {
        // There are no escapes: a backslash is an ordinary character and the next quote ends the
        // string. With quotes at 10 and 13 the text is the 13 - 10 - 1 = 2 characters between
        // them.
        const std::size_t end = body_.find('"', at_ + 1);
        if (end == std::string_view::npos)
            return Fail("string without its closing quote");
        token->kind = XTokenKind::kString;
        token->text = body_.substr(at_ + 1, end - at_ - 1);
        // Strings may span lines, and the newlines skipped here would otherwise be missing from
        // later line numbers.
        for (char ch : token->text) {
            if (ch == '\n')
                ++line_;
        }
        at_ = end + 1;
        return true;
    }
    if (c == '<') {
        const std::size_t end = body_.find('>', at_ + 1);
        // A plain GUID puts '>' 37 characters after '<'; the limit of 64 leaves room for the
        // blanks ParseXGuid trims and refuses a '>' found far away.
        if (end == std::string_view::npos || end - at_ > 64)
            return Fail("'<' without a GUID and '>'");
        if (!ParseXGuid(body_.substr(at_ + 1, end - at_ - 1), &token->guid))
            return Fail("malformed GUID");
        token->kind = XTokenKind::kGuid;
        at_ = end + 1;
        return true;
    }
    const char after = at_ + 1 < body_.size() ? body_[at_ + 1] : '\0';
    // A '.' needs a digit after it, so "..." falls through to three dot tokens, while a sign may
    // also be followed by '.', as in "-.5".
    const bool number_start = IsDigit(c) || (c == '.' && IsDigit(after)) ||
                              ((c == '-' || c == '+') && (IsDigit(after) || after == '.'));
    if (number_start) {
        std::size_t end = at_ + 1;
        // 'e' counts as part of a number, so "1e5" runs to its end and stays one, whereas "1east"
        // stops at 'a' and is taken as a name from its first digit on.
        while (end < body_.size() && IsNumberChar(body_[end]))
            ++end;
        // A name may begin with digits ("01_arm"): then it is a name.
        if (end < body_.size() && IsNameStart(body_[end])) {
            while (end < body_.size() && IsNameChar(body_[end]))
                ++end;
            token->kind = XTokenKind::kName;
            token->text = body_.substr(at_, end - at_);
            at_ = end;
            return true;
        }
        std::string_view text = body_.substr(at_, end - at_);
        token->text = text;
        // from_chars does not accept a leading plus. token->text keeps it, as it was set before.
        if (text.front() == '+')
            text.remove_prefix(1);
        // The spelling decides the kind: "7" is an integer, "7.0" and "7e0" are floats. Both
        // number and integer are filled either way, so a reader can take whichever its member
        // needs.
        const bool is_float = text.find_first_of(".eE") != std::string_view::npos;
        if (is_float) {
            double value = 0.0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
            // Testing r.ptr rejects input that is valid only at its start, such as "1.2.3", which
            // would parse as 1.2 and drop the rest.
            if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value))
                return Fail("malformed number \"" + std::string(text) + "\"");
            token->kind = XTokenKind::kFloat;
            token->number = value;
            token->integer = TruncatedInteger(value);
        } else {
            // 64 bits hold negative values as well as the full DWORD range up to 4294967295;
            // anything beyond int64 fails as malformed.
            std::int64_t value = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size())
                return Fail("malformed number \"" + std::string(text) + "\"");
            token->kind = XTokenKind::kInteger;
            token->integer = value;
            token->number = static_cast<double>(value);
        }
        at_ = end;
        return true;
    }
    if (c == '.')
        return single(XTokenKind::kDot);
    if (IsNameStart(c)) {
        std::size_t end = at_ + 1;
        while (end < body_.size() && IsNameChar(body_[end]))
            ++end;
        token->kind = XTokenKind::kName;
        // Keywords are not told apart here: "template" and "DWORD" come out as names, just as
        // KeywordOf supplies them for the binary form.
        token->text = body_.substr(at_, end - at_);
        at_ = end;
        return true;
    }
    return Fail("unexpected character '" + std::string(1, c) + "'");
}

bool XLexer::NextBinary(XToken* token) {
    const std::size_t left = body_.size() - at_;
    // Inside a list the values follow each other without token ids, so they are served one per
    // call before any id is read. The bounds were checked for the whole list when it was opened,
    // which is why none are tested here.
    if (list_left_ > 0) {
        token_at_ = at_;
        --list_left_;
        if (list_floats_) {
            token->kind = XTokenKind::kFloat;
            if (float_size_ == 64) {
                double v;
                std::memcpy(&v, body_.data() + at_, 8);
                // Unlike the text form, this lets an infinity or NaN through in number; integer is
                // then 0.
                token->number = v;
                at_ += 8;
            } else {
                float v;
                std::memcpy(&v, body_.data() + at_, 4);
                token->number = v;
                at_ += 4;
            }
            token->integer = TruncatedInteger(token->number);
        } else {
            token->kind = XTokenKind::kInteger;
            // Read as unsigned: 0xFFFFFFFF becomes 4294967295, not -1.
            token->integer = ReadU32(body_.data() + at_);
            token->number = static_cast<double>(token->integer);
            at_ += 4;
        }
        return true;
    }
    token_at_ = at_;
    // Only the exact end of the body counts as the end; a single leftover byte is a failure, and a
    // NUL has no special meaning as it has in text.
    if (left == 0) {
        token->kind = XTokenKind::kEnd;
        return true;
    }
    if (left < 2)
        return Fail("a token cut short");
    const std::uint16_t id = ReadU16(body_.data() + at_);
    at_ += 2;
    const std::size_t rest = body_.size() - at_;
    switch (id) {
        case xtoken::kName:
        case xtoken::kString: {
            if (rest < 4)
                return Fail("a name's length cut short");
            const std::uint32_t n = ReadU32(body_.data() + at_);
            // Subtracting from rest, already known to be at least 4, avoids the wrap that adding 4
            // to a huge n could cause.
            if (n > rest - 4)
                return Fail("a name or string runs past the end");
            token->kind = id == xtoken::kName ? XTokenKind::kName : XTokenKind::kString;
            token->text = body_.substr(at_ + 4, n);
            at_ += 4 + std::size_t{n};
            if (id == xtoken::kString) {
                // The terminator that follows a string: a DWORD or a WORD
                // holding the comma or semicolon token.
                const std::size_t r = body_.size() - at_;
                // The DWORD is tried first. Taking a WORD first would match the low half of a
                // DWORD terminator and leave its two zero bytes to be read as a token. When a WORD
                // is followed by another token, the high half is usually not zero and the second
                // test applies. The terminator is swallowed without producing a token.
                if (r >= 4) {
                    const std::uint32_t t = ReadU32(body_.data() + at_);
                    if (t == xtoken::kComma || t == xtoken::kSemicolon) {
                        at_ += 4;
                        break;
                    }
                }
                if (r >= 2) {
                    const std::uint16_t t = ReadU16(body_.data() + at_);
                    if (t == xtoken::kComma || t == xtoken::kSemicolon)
                        at_ += 2;
                }
            }
            break;
        }
        case xtoken::kInteger:
            if (rest < 4)
                return Fail("an integer cut short");
            token->kind = XTokenKind::kInteger;
            token->integer = ReadU32(body_.data() + at_);
            token->number = static_cast<double>(token->integer);
            at_ += 4;
            break;
        case xtoken::kGuid: {
            if (rest < 16)
                return Fail("a GUID cut short");
            const char* g = body_.data() + at_;
            token->kind = XTokenKind::kGuid;
            // Stored as one DWORD, two WORDs and eight single bytes, so data1 0xDC2BED6E lies in
            // the file as 6E ED 2B DC, unlike the digit order of the text form.
            token->guid.data1 = ReadU32(g);
            token->guid.data2 = ReadU16(g + 4);
            token->guid.data3 = ReadU16(g + 6);
            std::memcpy(token->guid.data4, g + 8, 8);
            at_ += 16;
            break;
        }
        case xtoken::kIntegerList:
        case xtoken::kFloatList: {
            if (rest < 4)
                return Fail("a list's count cut short");
            const std::uint32_t n = ReadU32(body_.data() + at_);
            const std::uint64_t each =
                id == xtoken::kIntegerList ? 4u : (float_size_ == 64 ? 8u : 4u);
            // The product needs 64 bits: 4294967295 values of 8 bytes are 34359738360 bytes, which
            // would wrap in 32. Passing this test is what allows the list branch above to read
            // unchecked.
            if (std::uint64_t{n} * each > rest - 4)
                return Fail("a list of " + std::to_string(n) + " values runs past the end");
            at_ += 4;
            list_left_ = n;
            list_floats_ = id == xtoken::kFloatList;
            // An empty list gives no token: read on.
            return NextBinary(token);
        }
        case xtoken::kOBrace:
            token->kind = XTokenKind::kOBrace;
            break;
        case xtoken::kCBrace:
            token->kind = XTokenKind::kCBrace;
            break;
        case xtoken::kOParen:
            token->kind = XTokenKind::kOParen;
            break;
        case xtoken::kCParen:
            token->kind = XTokenKind::kCParen;
            break;
        case xtoken::kOBracket:
            token->kind = XTokenKind::kOBracket;
            break;
        case xtoken::kCBracket:
            token->kind = XTokenKind::kCBracket;
            break;
        // Only the binary form yields angle tokens, since a GUID has its own token here and needs
        // no brackets.
        case xtoken::kOAngle:
            token->kind = XTokenKind::kOAngle;
            break;
        case xtoken::kCAngle:
            token->kind = XTokenKind::kCAngle;
            break;
        case xtoken::kDot:
            token->kind = XTokenKind::kDot;
            break;
        case xtoken::kComma:
            token->kind = XTokenKind::kComma;
            break;
        case xtoken::kSemicolon:
            token->kind = XTokenKind::kSemicolon;
            break;
        // What remains is either a keyword, passed on as a name, or an id whose length is unknown,
        // so it cannot be skipped and reading has to stop.
        default: {
            const std::string_view keyword = KeywordOf(id);
            if (keyword.empty())
                return Fail("unknown token " + std::to_string(id));
            token->kind = XTokenKind::kName;
            token->text = keyword;
            break;
        }
    }
    return true;
}
