/*
 * Gives the fuzz targets one temporary folder per process, writes input files into it, and splits
 * input bytes into values. The folder is made on first use and removed by static destruction at
 * exit. UseWorkFolderAsProgram redirects the environment and the program folder there, so it has
 * to run before code that looks up files through them. Input consumes its bytes from the front and
 * stops at the end.
 */
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/files/file_kinds.h"
#include "base/lang/language_settings_testing.h"
#include "platform/path.h"

namespace fuzz_support {

namespace {

struct Folder {
    Folder() {
        // mkdtemp replaces the X's in place, so it needs this writable string, and the path is
        // taken from it only afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavrin-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

}  // namespace

const std::filesystem::path& WorkFolder() {
    static const Folder folder;
    return folder.path;
}

std::u16string WorkFolderWindows() {
    return platform::from_native(WorkFolder().string()) + u"\\";
}

std::filesystem::path WriteWorkFile(const std::string& relative,
                                    std::span<const std::uint8_t> bytes) {
    const std::filesystem::path path = WorkFolder() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so a reader that opens the path next finds the bytes on disk.
    out.close();
    platform::invalidate_path_cache();
    return path;
}

void UseWorkFolderAsProgram() {
    const std::filesystem::path config = WorkFolder() / "config";
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", config.c_str(), 1);
    ::setenv("LANG", "en_US.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    platform::set_program_folder(WorkFolderWindows());
    // English as the only language, as a fresh install has it.
    nlohmann::json document;
    document["settings"]["1033"] = {{"caption", "en-US"}, {"tag", "en-US"}, {"langid", 1033}};
    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(document);
    WriteWorkFile("lang_en-US.bin", cbor);
    ResetLocalizeInfoForTesting(true);
    InitFileKindTables(u"VelmarchWorks\\orbelle_4");
    platform::invalidate_path_cache();
}

std::uint8_t Input::Byte() {
    if (size_ == 0)
        return 0;
    const std::uint8_t b = *data_;
    ++data_;
    --size_;
    return b;
}

std::uint32_t Input::U32() {
    std::uint32_t value = 0;
    // Low byte first: 01 02 00 00 gives 513. Bytes missing at the end count as zero.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return value;
}

std::span<const std::uint8_t> Input::Take(std::size_t count) {
    // A count beyond what remains is cut: asking for 100 with 7 left gives 7, so an arbitrary
    // length from U32 can be passed.
    const std::size_t n = count < size_ ? count : size_;
    const std::span<const std::uint8_t> part(data_, n);
    data_ += n;
    size_ -= n;
    return part;
}

}  // namespace fuzz_support
