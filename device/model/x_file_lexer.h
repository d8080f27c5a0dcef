#pragma once

// Inside the .x reader: the file header, the compressed forms and the two
// token streams (text and binary) that the parser reads alike. Not for use
// outside device/x_file*.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/model/x_file.h"

enum class XTokenKind : std::uint8_t {
    kEnd,
    kName,  // identifiers and keywords ("template", "array", "DWORD", ...)
    kString,
    kInteger,
    kFloat,
    kGuid,
    kOBrace,
    kCBrace,
    kOBracket,
    kCBracket,
    kOParen,
    kCParen,
    kOAngle,
    kCAngle,
    kDot,
    kComma,
    kSemicolon,
};

struct XToken {
    XTokenKind kind = XTokenKind::kEnd;
    std::string_view text;     // kName, kString, text numbers (views into the body)
    std::int64_t integer = 0;  // kInteger; kFloat truncated toward zero
    double number = 0.0;       // kFloat and kInteger
    XGuid guid;                // kGuid
};

// The tokens of the binary form.
namespace xtoken {
inline constexpr std::uint16_t kName = 1;
inline constexpr std::uint16_t kString = 2;
inline constexpr std::uint16_t kInteger = 3;
inline constexpr std::uint16_t kGuid = 5;
inline constexpr std::uint16_t kIntegerList = 6;
inline constexpr std::uint16_t kFloatList = 7;
inline constexpr std::uint16_t kOBrace = 10;
inline constexpr std::uint16_t kCBrace = 11;
inline constexpr std::uint16_t kOParen = 12;
inline constexpr std::uint16_t kCParen = 13;
inline constexpr std::uint16_t kOBracket = 14;
inline constexpr std::uint16_t kCBracket = 15;
inline constexpr std::uint16_t kOAngle = 16;
inline constexpr std::uint16_t kCAngle = 17;
inline constexpr std::uint16_t kDot = 18;
inline constexpr std::uint16_t kComma = 19;
inline constexpr std::uint16_t kSemicolon = 20;
inline constexpr std::uint16_t kTemplate = 31;
inline constexpr std::uint16_t kWord = 40;
inline constexpr std::uint16_t kDword = 41;
inline constexpr std::uint16_t kFloat = 42;
inline constexpr std::uint16_t kDouble = 43;
inline constexpr std::uint16_t kChar = 44;
inline constexpr std::uint16_t kUchar = 45;
inline constexpr std::uint16_t kSword = 46;
inline constexpr std::uint16_t kSdword = 47;
inline constexpr std::uint16_t kVoid = 48;
inline constexpr std::uint16_t kLpstr = 49;
inline constexpr std::uint16_t kUnicode = 50;
inline constexpr std::uint16_t kCstring = 51;
inline constexpr std::uint16_t kArray = 52;
}  // namespace xtoken

// The body of a file after its 16-byte header, inflated when compressed.
struct XFileBody {
    std::string format;  // "txt ", "bin ", "tzip", "bzip"
    std::uint32_t float_size = 32;
    bool binary = false;
    std::vector<std::uint8_t> inflated;  // the body of a compressed file
    std::string_view bytes;              // the body to tokenise
};

// Checks the header ("xof 03mm" + format + "0032"/"0064") and inflates a
// compressed body. `data` must outlive `out` for uncompressed files.
HRESULT ReadXFileBody(const void* data, std::size_t size, XFileBody* out, XFileError* error);

// The compressed body: after the header a DWORD with the size of the whole
// inflated file (header included), then blocks of {WORD inflated size (at
// most 32768), WORD compressed size, "CK", raw deflate data}, each block
// using the inflated bytes before it as its dictionary. False with a reason
// for damaged data or a total that does not match.
bool InflateXBody(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out,
                  std::string* why);
// The compressed body of `body` (what follows the header of a "tzip" or
// "bzip" file).
std::vector<std::uint8_t> DeflateXBody(std::string_view body);

class XLexer {
public:
    XLexer(std::string_view body, bool binary, std::uint32_t float_size)
        : body_(body), binary_(binary), float_size_(float_size) {}

    // The next token; false on malformed input (error() says why). After
    // the end it keeps answering kEnd.
    bool Next(XToken* token);
    // Tokens handed out so far.
    std::uint64_t count() const { return count_; }
    // Bytes of the body.
    std::size_t size() const { return body_.size(); }
    // "line 12" (text) or "offset 340" (binary) of the last token read.
    std::string Where() const;
    const std::string& error() const { return error_; }

private:
    bool NextText(XToken* token);
    bool NextBinary(XToken* token);
    bool Fail(std::string why);

    std::string_view body_;
    bool binary_;
    std::uint32_t float_size_;
    std::size_t at_ = 0;
    std::size_t token_at_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t token_line_ = 1;
    std::uint64_t count_ = 0;
    // An integer or float list of the binary form being handed out.
    std::uint32_t list_left_ = 0;
    bool list_floats_ = false;
    std::string error_;
};
