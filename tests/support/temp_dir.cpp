/*
 * Creates a uniquely named folder under the system's temporary folder, writes and reads files in
 * it byte for byte, and removes it on destruction.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

temp_dir::temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbelle-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so `pattern` then holds the real name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path temp_dir::write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + p.string());
    return p;
}

std::string temp_dir::read(const std::string& relative) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream f(path_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
