#pragma once

// A temporary documents folder for one test: XDG_DOCUMENTS_DIR points at it
// while it lives (the file kinds are set up again on both ends), so saves,
// settings and logs land there.

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace testing_support {

class documents_folder {
public:
    documents_folder();
    ~documents_folder();
    documents_folder(const documents_folder&) = delete;
    documents_folder& operator=(const documents_folder&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    // The game's save folder inside it.
    std::filesystem::path save_folder() const;

private:
    temp_dir dir_;
    std::string saved_;
    bool had_ = false;
};

}  // namespace testing_support
