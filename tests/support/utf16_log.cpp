/*
 * Decodes a log file into UTF-16 units and stops at the first breach of its form, which `problem`
 * then describes. Only a file that passes all the checks gets `valid`; the text decoded before a
 * surrogate or mark error is still returned.
 */
#include "support/utf16_log.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace testing_support {

utf16_log read_utf16_log(const std::filesystem::path& path) {
    utf16_log log;
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return log;
    log.exists = true;
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE) {
        log.problem = "no byte-order mark FF FE";
        return log;
    }
    if (bytes.size() % 2 != 0) {
        log.problem = "odd byte count " + std::to_string(bytes.size());
        return log;
    }
    // Low byte first: 41 00 gives 0x0041. The even size checked above keeps i + 1 in range.
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        log.text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    // Unit numbers in the messages count from after the mark, so unit 0 is at byte 2.
    for (std::size_t i = 0; i < log.text.size(); ++i) {
        const char16_t u = log.text[i];
        if (u == 0xFEFF) {
            log.problem = "second byte-order mark at unit " + std::to_string(i);
            return log;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= log.text.size() || log.text[i + 1] < 0xDC00 || log.text[i + 1] > 0xDFFF) {
                log.problem = "unpaired high surrogate at unit " + std::to_string(i);
                return log;
            }
            // Skips the low half just checked, which would otherwise be reported as unpaired.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            log.problem = "unpaired low surrogate at unit " + std::to_string(i);
            return log;
        }
    }
    log.valid = true;
    return log;
}

std::vector<std::u16string> split_crlf_lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos)
            break;
        // Two CR LF in a row give an empty line, which is kept.
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

}  // namespace testing_support
