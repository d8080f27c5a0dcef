/*
 * Splits narrow text into tokens in place and reports errors by line. ParseText keeps one
 * untouched copy of the text and one working copy, into which NextToken writes a NUL after a
 * token. Both copies share the same offsets, so SkipComments and ReportError can take a token's
 * position in the working copy and look up line ends in the untouched one. The subclass's
 * ParseTokens gets the first token and pulls the others with GetToken; the token pointers are
 * valid only until ParseText returns.
 */
#include "base/files/text_loader.h"

#include <cstdint>
#include <cstring>

#include "base/files/file_access.h"
#include "base/log.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "platform/lead_byte.h"

namespace {

constexpr std::size_t kReportCapacity = 0x9000;  // wide characters
constexpr std::size_t kErrorfCapacity = 4096;    // bytes

// True when the byte at `p` is a delimiter and not the first byte of a
// double-byte character.
bool IsDelimiterAt(unsigned code_page, const char* p, const char* delimiters) {
    const auto byte = static_cast<unsigned char>(*p);
    // strchr also finds the terminating NUL of its string, so without the test for 0 the skipping
    // loop would run past the end of the text.
    if (byte == 0 || platform::is_lead_byte(code_page, byte))
        return false;
    return std::strchr(delimiters, *p) != nullptr;
}

}  // namespace

// The destructor is pure virtual but still needs a body, because the destructors of subclasses
// call it.
CTextLoader::~CTextLoader() = default;

// The tokenizer pointers stay null: copied, they would point into the other loader's working copy.
CTextLoader::CTextLoader(const CTextLoader& other)
    : name_(other.name_), file_name_(other.file_name_), text_(other.text_) {}

CTextLoader& CTextLoader::operator=(const CTextLoader& other) {
    if (this != &other) {
        name_ = other.name_;
        file_name_ = other.file_name_;
        text_ = other.text_;
        working_ = nullptr;
        token_ = nullptr;
        push_back_ = 0;
        scan_ = nullptr;
    }
    return *this;
}

void CTextLoader::Log(const char16_t* message) {
    LogPrintfW(u"%s", message ? message : u"");
}

const char* CTextLoader::GetDelimiters() {
    return ", \t\r\n";
}

// Null is accepted here and by the classifiers below, so a token from GetToken can be tested
// without checking for the end first.
bool CTextLoader::IsComment(const char* token) {
    return token && token[0] == '/' && token[1] == '/';
}

bool CTextLoader::IsDirective(const char* token) {
    return token && token[0] == '@';
}

bool CTextLoader::IsNumberStart(const char* token) {
    return token && ((token[0] >= '0' && token[0] <= '9') || token[0] == '+' || token[0] == '-');
}

bool CTextLoader::IsNumberChar(const char* token) {
    return IsNumberStart(token) || (token && token[0] == '.');
}

bool CTextLoader::Load(const char16_t* path) {
    const platform::local_buffer block = LoadLocalizedFileOwned(path);
    if (block.empty() || block.size() == 0)
        return false;
    file_name_ = path;
    return ParseText(block.data(), block.size());
}

bool CTextLoader::ParseText(const void* bytes, std::size_t count) {
    if (!bytes)
        count = 0;
    const char* begin = static_cast<const char*>(bytes);
    // Two NULs follow the text, so that a step of two bytes over a lead byte at its very end still
    // lands on a NUL.
    std::vector<char> working(count + 2, '\0');
    if (count > 0)
        std::memcpy(working.data(), begin, count);
    text_ = working;

    // The working copy lives only for this parse; the pointers into it go
    // with it, however the parse ends.
    struct ParseScope {
        CTextLoader& loader;
        ~ParseScope() {
            loader.working_ = nullptr;
            loader.token_ = nullptr;
            loader.scan_ = nullptr;
        }
    } scope{*this};
    working_ = working.data();
    // A flag left over from an earlier parse would make the first GetToken return the first token
    // a second time.
    push_back_ = 0;
    token_ = NextToken(working_, GetDelimiters());
    // Needs token_ set by the line above; it replaces a leading comment with the first real token.
    token_ = SkipComments();
    return ParseTokens(token_);
}

// Works in place: the text a, "b c",d gives the tokens a, then b c, then d. The closing quote,
// like a delimiter, is overwritten with NUL.
char* CTextLoader::NextToken(char* text, const char* delimiters) {
    const unsigned code_page = TRANS_CODE::GetThreadAnsiCodePage();
    if (!delimiters)
        delimiters = "";
    char* p = text ? text : scan_;
    if (!p)
        return nullptr;
    while (IsDelimiterAt(code_page, p, delimiters))
        p = platform::char_next(code_page, p);
    if (*p == '\0') {
        // With the scan position null, further calls that pass null keep returning null.
        scan_ = nullptr;
        return nullptr;
    }
    char* token;
    char* end;
    // A quoted token may hold delimiters, line ends included. A quote in the middle of another
    // token is an ordinary character.
    if (*p == '"') {
        token = p + 1;
        end = token;
        while (*end != '\0' && *end != '"')
            end = platform::char_next(code_page, end);
    } else {
        token = p;
        end = p;
        while (*end != '\0' && !IsDelimiterAt(code_page, end, delimiters))
            end = platform::char_next(code_page, end);
    }
    if (*end != '\0') {
        *end = '\0';
        // Goes on behind the new NUL; left on it, the next call would take it for the end of the
        // text.
        scan_ = end + 1;
    } else {
        scan_ = end;  // the text's own end: the next call finds nothing
    }
    return token;
}

// The line end is sought in text_, because NextToken may have overwritten it in the working copy.
// For "//\nx" the token "//" ends where the line feed was; text_ still has it at offset 2, so
// scanning resumes at offset 3 and finds x.
char* CTextLoader::SkipComments() {
    while (token_ && working_ && IsComment(token_)) {
        const std::size_t count = text_.size() - 2;
        std::size_t i = static_cast<std::size_t>(token_ - working_);
        while (i < count && text_[i] != '\r' && text_[i] != '\n')
            ++i;
        if (i >= count) {
            // The comment runs to the end of the text. Starting on the NUL there returns null and
            // also clears the scan position.
            token_ = NextToken(working_ + count, GetDelimiters());
            break;
        }
        i += (text_[i] == '\r' && i + 1 < count && text_[i + 1] == '\n') ? 2 : 1;
        token_ = NextToken(working_ + i, GetDelimiters());
    }
    return token_;
}

char* CTextLoader::GetToken() {
    if (push_back_) {
        push_back_ = 0;
        return token_;
    }
    token_ = NextToken(nullptr, GetDelimiters());
    return SkipComments();
}

int CTextLoader::LineOfOffset(std::size_t offset) const {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
        } else if (text_[i] == '\r') {
            ++line;
            if (i + 1 < offset && text_[i + 1] == '\n')
                ++i;
        }
    }
    return line;
}

void CTextLoader::ReportError(const char16_t* message) {
    // text_ is empty until a text has been parsed; the guard keeps the subtraction from wrapping.
    const std::size_t count = text_.size() >= 2 ? text_.size() - 2 : 0;
    const int line = token_ && working_ ? LineOfOffset(static_cast<std::size_t>(token_ - working_))
                                        : LineOfOffset(count);
    std::u16string text(kReportCapacity, u'\0');
    int length = platform::format_to(text.data(), kReportCapacity,
                                     u"%S: error: file(%s): line(%d): ", name_, file_name_, line);
    // A negative length means the prefix did not fit, so the part that was written is measured up
    // to its NUL.
    if (length < 0)
        length = static_cast<int>(std::char_traits<char16_t>::length(text.data()));
    text.resize(static_cast<std::size_t>(length));
    const std::u16string_view tail(message ? message : u"");
    // Cuts the message so that the whole line holds at most 0x8FFF characters.
    text.append(tail.substr(0, kReportCapacity - 1 - text.size()));
    Log(text.c_str());
}

// Formats in narrow characters, widens the result and leaves the file and line prefix to
// ReportError. A negative return from the formatter is taken as a message cut at the buffer's end.
void CTextLoader::VErrorf(const char* format, platform::format_args args) {
    char message[kErrorfCapacity];
    if (platform::vformat_to(message, kErrorfCapacity, format ? format : "", args) < 0) {
        // Cut where a character ends, so that the rest still converts.
        const unsigned code_page = TRANS_CODE::GetThreadAnsiCodePage();
        // Keeps at most 4095 bytes, fewer if the last one would be half of a double-byte
        // character, which leaves room for the NUL.
        const std::size_t keep = platform::character_prefix_length(
            code_page, std::string_view(message), kErrorfCapacity - 1);
        message[keep] = '\0';
    }
    const std::u16string wide =
        MultiByteToWideString(message, -1, TRANS_CODE::GetThreadAnsiCodePage());
    ReportError(wide.c_str());
}
