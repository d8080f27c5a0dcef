#pragma once

// A fresh temporary folder for one test, removed with everything in it when
// the test ends.

#include <filesystem>
#include <string>

namespace testing_support {

class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `bytes` to the file `relative` under the folder, creating folders.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
