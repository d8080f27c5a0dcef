#pragma once

// Reads a log file written as UTF-16LE with a byte-order mark and checks its
// form: the mark FF FE first and only there, an even number of bytes, every
// surrogate in a proper pair.

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct utf16_log {
    bool exists = false;
    bool valid = false;
    std::string problem;  // why it is not valid
    std::u16string text;  // the units after the mark
};

utf16_log read_utf16_log(const std::filesystem::path& path);

// The text's lines, split at CR LF (the last, unterminated piece included
// only when it is not empty).
std::vector<std::u16string> split_crlf_lines(const std::u16string& text);

}  // namespace testing_support
