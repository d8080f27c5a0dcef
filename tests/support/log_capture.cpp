/*
 * Sends the program's log to a file in a temporary folder and reads it back as little-endian
 * UTF-16 turned into UTF-8.
 */
#include "support/log_capture.h"

#include <fstream>
#include <iterator>

#include "base/log.h"
#include "platform/codepage.h"

namespace testing_support {

log_capture::log_capture() : path_(dir_.path() / "test.log") {
    SetLogFilePath(platform::utf8_to_utf16(path_.string()).value_or(u""));
    LogEnabled = 1;
}

log_capture::~log_capture() {
    SetLogFilePath(u"");
}

std::string log_capture::text() const {
    std::ifstream in(path_, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string wide;
    // Joins two bytes, low one first: 41 00 is 'A'. An odd byte at the end is left out.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                      static_cast<unsigned char>(raw[i + 1]) << 8);
    }
    if (!wide.empty() && wide[0] == u'\xFEFF')
        wide.erase(0, 1);
    return platform::utf16_to_utf8(wide).value_or("");
}

}  // namespace testing_support
