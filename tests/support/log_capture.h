#pragma once

// Points the program's log at a fresh file for one test and reads it back.

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace testing_support {

class log_capture {
public:
    log_capture();
    ~log_capture();
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    // Everything logged since the capture began, as UTF-8 with CR LF line
    // ends.
    std::string text() const;
    // Whether `part` occurs in the text.
    bool has(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    temp_dir dir_;
    std::filesystem::path path_;
};

}  // namespace testing_support
