/*
 * Turns a snapshot into a save image and back, and moves that image through a zipped file. An
 * image is the header, a length and the data block, then a length and the resume block. The data
 * block holds the script variables followed directly by the game-data document, and
 * CheckScriptVariableBlock finds where one ends. Reading checks the zip head, inflates, then
 * parses; a bad header fails the read, while damage behind the header only leaves parts of the
 * snapshot empty.
 */
#include "menu/save/save_image.h"

#include <cstring>
#include <string>

#include "base/files/file_access.h"
#include "base/log.h"
#include "base/store/save_file.h"
#include "base/store/zip_block.h"
#include "menu/save/save_bytes.h"
#include "platform/local_memory.h"

using save_bytes::AppendU32;
using save_bytes::GetU32;
using save_bytes::PutU32;

namespace {

constexpr std::uint8_t kScriptMagic[4] = {'S', 'C', 'R', ' '};
// The magic, four bytes that are not checked here, and the block's length at offset 8, which
// counts this head too.
constexpr std::size_t kScriptHeadSize = 12;
constexpr std::size_t kResumeHeadSize = 12;
constexpr std::size_t kResumeEntrySize = 8;

// Gives an empty span for an absent block or one reaching past the data. The sum is made in 64
// bits, as 0xFFFFFFFF + 2 in 32 bits would wrap to 1 and pass. The span points into the snapshot's
// data and dies when that changes.
std::span<const std::uint8_t> BlockOf(const SaveSnapshot& s, std::size_t index) {
    if (s.blocks.size() <= index)
        return {};
    const SaveBlock& b = s.blocks[index];
    if (std::uint64_t{b.offset} + b.length > s.data.size())
        return {};
    return {s.data.data() + b.offset, b.length};
}

}  // namespace

std::span<const std::uint8_t> SaveSnapshot::ScriptBlock() const {
    return BlockOf(*this, 0);
}

// The second block is whatever follows the script variables in the data, so it relies on the order
// in which ParseSaveImage adds the two.
std::span<const std::uint8_t> SaveSnapshot::Document() const {
    return BlockOf(*this, 1);
}

// Two entries give 12 + 2 * 8 = 28 bytes. Without entries the 12-byte head remains, which keeps
// such a block distinct from the zero length that stands for no resume block.
std::vector<std::uint8_t> MakeResumeBlock(const SaveResume& resume) {
    std::vector<std::uint8_t> out;
    out.reserve(kResumeHeadSize + resume.entries.size() * kResumeEntrySize);
    AppendU32(out, 1);
    AppendU32(out, resume.step_count);
    AppendU32(out, static_cast<std::uint32_t>(resume.entries.size()));
    for (const auto& [a, b] : resume.entries) {
        AppendU32(out, a);
        AppendU32(out, b);
    }
    return out;
}

std::optional<SaveResume> ParseResumeBlock(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kResumeHeadSize)
        return std::nullopt;
    const std::uint32_t count = GetU32(bytes.data() + 8);
    // Checked before the reserve below, so a damaged count cannot ask for huge memory. The product
    // needs 64 bits: 0x20000000 * 8 would be 0 in 32 bits. Bytes after the last entry are
    // tolerated.
    if (std::uint64_t{count} * kResumeEntrySize > bytes.size() - kResumeHeadSize)
        return std::nullopt;
    SaveResume out;
    out.step_count = GetU32(bytes.data() + 4);
    out.entries.reserve(count);
    const std::uint8_t* at = bytes.data() + kResumeHeadSize;
    for (std::uint32_t i = 0; i < count; ++i, at += kResumeEntrySize)
        out.entries.emplace_back(GetU32(at), GetU32(at + 4));
    return out;
}

// Walks the entries to prove that they fill the claimed length exactly, and returns that length.
// Each entry is a NUL-terminated name and 8 bytes of values: a single variable "ab" takes 3 + 8 =
// 11, so its block is 23 bytes long. A length of 12 is a valid block without variables. The data
// may go on past the block.
std::optional<std::uint32_t> CheckScriptVariableBlock(std::span<const std::uint8_t> data) {
    if (data.size() < kScriptHeadSize || std::memcmp(data.data(), kScriptMagic, 4) != 0)
        return std::nullopt;
    const std::uint32_t length = GetU32(data.data() + 8);
    if (length < kScriptHeadSize || length > data.size())
        return std::nullopt;
    std::size_t at = kScriptHeadSize;
    while (at < length) {
        // The search stops at the block's end, not the data's, so an unterminated name cannot
        // borrow a zero byte from the document behind it.
        const void* zero = std::memchr(data.data() + at, 0, length - at);
        if (!zero)
            return std::nullopt;
        const std::size_t entry_end =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data.data()) + 1 + 8;
        if (entry_end > length)
            return std::nullopt;
        at = entry_end;
    }
    return length;
}

std::vector<std::uint8_t> BuildSaveImage(const SaveSnapshot& snapshot) {
    std::vector<std::uint8_t> image;
    // The 8 extra bytes are the two length fields.
    image.reserve(std::max<std::size_t>(
        2048, kSaveHeaderSize + 8 + snapshot.data.size() + snapshot.resume.size()));
    const auto header = snapshot.header.ToBytes();
    image.insert(image.end(), header.begin(), header.end());
    AppendU32(image, static_cast<std::uint32_t>(snapshot.data.size()));
    image.insert(image.end(), snapshot.data.begin(), snapshot.data.end());
    AppendU32(image, static_cast<std::uint32_t>(snapshot.resume.size()));
    image.insert(image.end(), snapshot.resume.begin(), snapshot.resume.end());
    // The total is known only now, so it overwrites the header's first field. With 100 bytes of
    // data and 28 of resume it is 272 + 4 + 100 + 4 + 28 = 408.
    PutU32(image.data(), static_cast<std::uint32_t>(image.size()));
    return image;
}

// False means only that no header could be read. The output is cleared first, so the image must
// not point into that same snapshot.
bool ParseSaveImage(std::span<const std::uint8_t> image, unsigned code_page, SaveSnapshot* out) {
    *out = SaveSnapshot{};
    const std::uint8_t* after = ReadSaveHeader(image.data(), image.size(), code_page, &out->header);
    if (!after)
        return false;
    std::size_t at = static_cast<std::size_t>(after - image.data());
    const std::size_t size = image.size();
    // The data block; a length past the end leaves it empty and the resume
    // block unread.
    if (size - at < 4)
        return true;
    const std::uint32_t data_length = GetU32(image.data() + at);
    at += 4;
    // Compared with the bytes left instead of adding to the position, so a huge length cannot
    // overflow the sum.
    if (data_length > size - at)
        return true;
    out->data.assign(image.begin() + static_cast<std::ptrdiff_t>(at),
                     image.begin() + static_cast<std::ptrdiff_t>(at + data_length));
    at += data_length;
    // When the check fails, the data stays but no blocks are listed, so both block getters return
    // empty spans.
    if (const std::optional<std::uint32_t> script = CheckScriptVariableBlock(out->data)) {
        out->blocks.push_back({0, *script});
        // The document gets the remainder: 100 bytes of data with a 23-byte script block give
        // offset 23 and length 77.
        out->blocks.push_back({*script, data_length - *script});
    }
    // The resume block. Stored files may say 0 for none.
    if (size - at < 4)
        return true;
    const std::uint32_t resume_length = GetU32(image.data() + at);
    at += 4;
    if (resume_length == 0 || resume_length > size - at)
        return true;
    const std::span<const std::uint8_t> resume = image.subspan(at, resume_length);
    // Parsed only as a test; the raw bytes are what the snapshot keeps. A damaged resume block is
    // dropped and the save still loads without it.
    if (ParseResumeBlock(resume))
        out->resume.assign(resume.begin(), resume.end());
    return true;
}

namespace {

// Why the zipped block of a ".dat" file gives no image, checked in the order
// the reader trusts its fields; empty when it should inflate.
std::string ZippedBlockProblem(std::span<const std::uint8_t> file) {
    // Must come first, because the two lengths are read from inside this head.
    if (file.size() < ZIP_BLOCK_HEADER_SIZE)
        return "The file is too short: " + std::to_string(file.size()) +
               " bytes, fewer than the 12-byte head of a zipped block.";
    const std::uint32_t unpacked = GetU32(file.data() + 4);
    const std::uint32_t packed = GetU32(file.data() + 8);
    // Both lengths are the file's own claims, so the limits are applied before anything is
    // inflated.
    if (unpacked > kMaxSaveImageLength)
        return "The image is too long: it claims " + std::to_string(unpacked) +
               " bytes, more than the " + std::to_string(kMaxSaveImageLength) + " a save may hold.";
    if (ZIP_BLOCK_HEADER_SIZE + std::uint64_t{packed} > file.size())
        return "The zipped block is cut short: its stream claims " + std::to_string(packed) +
               " bytes, " + std::to_string(file.size() - ZIP_BLOCK_HEADER_SIZE) +
               " follow the head.";
    if (std::uint64_t{unpacked} > std::uint64_t{packed} * ZIP_BLOCK_MAX_INFLATE_RATIO)
        return "The zipped block claims " + std::to_string(unpacked) + " bytes, more than its " +
               std::to_string(packed) + "-byte stream can hold.";
    return {};
}

// Why an inflated image holds no header.
std::string HeaderProblem(std::span<const std::uint8_t> image) {
    if (image.size() < 8)
        return "No save header: the image is " + std::to_string(image.size()) + " bytes long.";
    const std::uint32_t version = GetU32(image.data() + 4);
    if (version != kSaveHeaderVersion && version != kSaveHeaderV5Version)
        return "No save header: version " + std::to_string(version) + " is neither " +
               std::to_string(kSaveHeaderVersion) + " nor " + std::to_string(kSaveHeaderV5Version) +
               ".";
    const std::uint32_t need = version == kSaveHeaderVersion ? kSaveHeaderSize : kSaveHeaderV5Size;
    // Reached only after ReadSaveHeader has refused the image. With short images and foreign
    // versions ruled out above, a cut header is the one cause left.
    return "No save header: the image is cut inside its " + std::to_string(need) +
           "-byte version-" + std::to_string(version) + " header (" + std::to_string(image.size()) +
           " bytes).";
}

// Returns false in every case, so a caller can log, report and fail in one return statement.
bool Refuse(const std::string& why, std::string* out_why) {
    LogPrintf("%s:%s: error. %s", "saveload", "ReadSaveFile", why.c_str());
    if (out_why)
        *out_why = why;
    return false;
}

}  // namespace

bool ReadSaveFileBytes(std::span<const std::uint8_t> file, unsigned code_page, SaveSnapshot* out,
                       std::string* why) {
    *out = SaveSnapshot{};
    if (why)
        why->clear();
    if (std::string problem = ZippedBlockProblem(file); !problem.empty())
        return Refuse(problem, why);
    std::uint32_t image_size = 0;
    platform::local_buffer image =
        platform::local_buffer::adopt(ZipToByte(file.data(), file.size(), &image_size), image_size);
    if (!image) {
        return Refuse(
            "The file does not inflate: its deflate stream is damaged or gives "
            "another length than its head claims.",
            why);
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(image.data()),
                                              image_size);
    if (!ParseSaveImage(bytes, code_page, out))
        return Refuse(HeaderProblem(bytes), why);
    // Still a successful read: the header stays usable and `why` stays empty. A caller that needs
    // the variables or the document has to ask DataRejected itself.
    if (out->DataRejected()) {
        LogPrintf("%s:%s: error. %s", "saveload", "ReadSaveFile",
                  "The script variable block is damaged.");
    }
    return true;
}

bool WriteSaveFile(std::u16string_view path, const SaveSnapshot& snapshot, bool flush) {
    const std::vector<std::uint8_t> image = BuildSaveImage(snapshot);
    // Only a result of 1 counts as written.
    return SaveZippedFile(path, image.data(), static_cast<std::uint32_t>(image.size()), flush) == 1;
}

bool ReadSaveFile(std::u16string_view path, unsigned code_page, SaveSnapshot* snapshot) {
    *snapshot = SaveSnapshot{};
    // A string view need not end in a NUL, and the loader takes a plain pointer, so the path is
    // copied.
    const std::u16string name(path);
    platform::local_buffer file = LoadLocalizedFileOwned(name.c_str());
    if (!file)
        return false;
    // An absent file and a damaged one both give false, and in either case the snapshot is left in
    // its cleared state.
    return ReadSaveFileBytes({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()},
                             code_page, snapshot);
}
