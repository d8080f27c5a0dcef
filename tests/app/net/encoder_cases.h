#pragma once

// The encoder cases that the HTTP client's encoders and the scripts'
// `_EncodeBase64` and `_UrlEncode` share: one table, worked out by hand from
// the encoding rules.

#include <string>
#include <vector>

namespace net_testing {

struct Base64Case {
    std::string input;
    bool escape;
    std::string expected;
};

inline std::string Repeat(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

inline const std::vector<Base64Case>& Base64Cases() {
    static const std::vector<Base64Case> cases = {
        {"abc", false, "YWJj"},
        {"ab", false, "YWI="},
        {"a", false, "YQ=="},
        {"", false, ""},
        {"", true, ""},
        {"\xFB\xEF\xBE", false, "++++"},
        {"\xFB\xEF\xBE", true, "%2b%2b%2b%2b"},
        // The escape does not change the padding.
        {"\xFF", true, "%2fw=="},
        // 58 bytes, 78 groups: 76 characters, CR LF, the last 2 and "==".
        {Repeat("abc", 19) + "a", false, Repeat("YWJj", 19) + "\r\nYQ=="},
        // 57 bytes fill the first line exactly: it ends with its line break.
        {Repeat("abc", 19), false, Repeat("YWJj", 19) + "\r\n"},
        // Later lines hold 74 characters: the line break counts.
        {Repeat("abc", 37) + "ab", false,
         Repeat("YWJj", 19) + "\r\n" + Repeat("YWJj", 18) + "YW\r\nI="},
    };
    return cases;
}

struct UrlEncodeCase {
    unsigned code_page;
    std::string input;
    std::string expected;
};

inline const std::vector<UrlEncodeCase>& UrlEncodeCases() {
    static const std::vector<UrlEncodeCase> cases = {
        {1252, "a b&c", "a%20b%26c"},
        {1252, "azAZ09-_.~!*", "azAZ09-_.~!*"},
        {1252, "\x7F", "\x7F"},
        {1252, "\xE9", "%E9"},
        {1252, ";/?:@&=+,$#%<>\"", "%3B%2F%3F%3A%40%26%3D%2B%2C%24%23%25%3C%3E%22"},
        {1252, "\t\x01 ", "%09%01%20"},
        {1252, "", ""},
        // A two-byte character of code page 932 becomes two escapes, its
        // trail byte escaped even when it is a letter.
        {932, "\x82\xA0", "%82%A0"},
        {932, "x\x82\x41y", "x%82%41y"},
        // A lead byte without a trail byte stands alone.
        {932, "\x82", "%82"},
    };
    return cases;
}

struct UrlDecodeCase {
    std::string input;
    std::string expected;
};

inline const std::vector<UrlDecodeCase>& UrlDecodeCases() {
    static const std::vector<UrlDecodeCase> cases = {
        {"%41", "A"},   {"a%20b%26c", "a b&c"}, {"%e9%E9", "\xE9\xE9"}, {"%4", "%4"},
        {"%zz", "%zz"}, {"%4g", "%4g"},         {"a%", "a%"},           {"100%25", "100%"},
        {"", ""},       {"+plus+", "+plus+"},
    };
    return cases;
}

}  // namespace net_testing
