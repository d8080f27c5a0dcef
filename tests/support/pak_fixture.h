#pragma once

// Packed-archive fixtures for the archive tests: a temporary program folder,
// archives made by our own writer, and byte-level damage to them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/pak_format.h"
#include "base/files/pak_writer.h"
#include "support/temp_dir.h"

namespace pak_testing {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text);
// `size` bytes that deflate well (repeated words) or not at all (noise).
Bytes Compressible(std::size_t size, std::uint32_t seed);
Bytes Noise(std::size_t size, std::uint32_t seed);

// Windows form of a native path.
std::u16string WindowsPath(const std::filesystem::path& native);

// A built archive; fails the test when the writer refuses.
Bytes Build(const PakWriter& writer);

// The header, block and unpacked index of an archive's bytes, to damage and
// put back together.
struct PakParts {
    PakHeader header;
    PakBlock block;
    Bytes index;   // unpacked
    Bytes packed;  // the packed index as stored
    Bytes data;    // the data area
};
PakParts Split(const Bytes& archive);
// Header, block, packed index (deflated again from `index` when `repack`,
// with the block's sizes updated) and data area.
Bytes Join(const PakParts& parts, bool repack);
// Offset in the unpacked index of the record of the entry named `name`.
std::size_t FindRecord(const Bytes& index, std::string_view name);
// Rewrites the record of entry `name` in place.
void EditRecord(Bytes& index, std::string_view name, const std::function<void(PakEntry&)>& edit);

// A temporary program folder with its language set up, and the archive
// state emptied before and after each test.
class ProgramFolder {
public:
    // `language_tag` ("ja-JP", "en-US") becomes the current language.
    explicit ProgramFolder(std::string_view language_tag = "en-US");
    ~ProgramFolder();

    const std::filesystem::path& Path() const { return dir_.path(); }
    // Writes `bytes` as the file `name` in the folder; returns its Windows path.
    std::u16string Write(const std::string& name, const Bytes& bytes) const;
    // The program folder in Windows form, ending with '\'.
    std::u16string Windows() const;

private:
    testing_support::temp_dir dir_;
};

// The whole entry read through ReadPakEntry, or "<missing>" / "<failed>".
std::string ReadText(std::u16string_view path);

}  // namespace pak_testing
