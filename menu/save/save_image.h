#pragma once

// The save image and the ".dat" files that hold it.
//
// A ".dat" file is one zipped block (base/store/zip_block.h) whose content is
// the save image:
//   0          272   SaveHeader (208 for a version-5 header)
//   272        4     u32 N1, the length of the data block
//   276        N1    data block: the "SCR " block of script variables
//                    (gamedata/common/script_variables.h), then the game-data document
//   276 + N1   4     u32 N2, the length of the resume block (0: none)
//   280 + N1   N2    resume block: u32 1, u32 step count, u32 n, n x 8 bytes
// The header's first field holds the length of the whole image in a file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu/save/save_format.h"

// The longest save image a reader accepts: larger claims are no save.
inline constexpr std::uint32_t kMaxSaveImageLength = 64u << 20;

// One part of the data bytes: {offset, length}.
struct SaveBlock {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;

    bool operator==(const SaveBlock&) const = default;
};

// The scenario's position inside the saved label: how many steps into it the
// save was made and the replay entries that bring it back there.
struct SaveResume {
    std::uint32_t step_count = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;

    bool operator==(const SaveResume&) const = default;
};

// A save as captured or as read back: the header, the data bytes with their
// block list (entry 0 the "SCR " block, entry 1 the game-data document) and
// the resume bytes.
struct SaveSnapshot {
    SaveHeader header;
    std::vector<std::uint8_t> data;
    std::vector<SaveBlock> blocks;
    std::vector<std::uint8_t> resume;

    // The "SCR " block and the document by the block list; empty when the
    // list lacks them (no data, or data whose "SCR " block was rejected).
    std::span<const std::uint8_t> ScriptBlock() const;
    std::span<const std::uint8_t> Document() const;
    // The data block is there but its "SCR " block was rejected.
    bool DataRejected() const { return !data.empty() && blocks.size() < 2; }
};

// The resume bytes of `resume` (u32 1, step count, n, the entries).
std::vector<std::uint8_t> MakeResumeBlock(const SaveResume& resume);
// Reads resume bytes: nullopt for fewer than 12 bytes or more entries than
// the bytes hold. The leading 1 is not checked.
std::optional<SaveResume> ParseResumeBlock(std::span<const std::uint8_t> bytes);

// The length of the "SCR " block at the start of the data block, when the
// block is whole: the magic, a length of at least 12 and at most the data
// block's, and entries (name, NUL, 8 bytes) that end exactly at that length.
// nullopt otherwise: the variables and the document behind them are then
// not to be trusted.
std::optional<std::uint32_t> CheckScriptVariableBlock(std::span<const std::uint8_t> data);

// The save image of a snapshot, its first field set to the image's length.
std::vector<std::uint8_t> BuildSaveImage(const SaveSnapshot& snapshot);

// Reads a save image into `out` (replaced). False, with `out` reset, when
// the header cannot be read (ReadSaveHeader, `code_page` as there). Then, by
// the lengths: an N1 that would run past the image leaves the data empty and
// the resume block unread; an N2 of 0, or one that would run past the image,
// leaves the resume bytes empty, and so does a resume block that holds fewer
// than 12 bytes or fewer than its n entries. No length field is read from
// beyond the image. The block list is {0, L}, {L, N1 - L} when the "SCR "
// block passes CheckScriptVariableBlock and empty otherwise.
bool ParseSaveImage(std::span<const std::uint8_t> image, unsigned code_page, SaveSnapshot* out);

// The ".dat" file's bytes: inflated (a block claiming more than
// kMaxSaveImageLength is refused), then ParseSaveImage. False, with one log
// line "saveload:ReadSaveFile: error. WHY", when the block does not inflate
// or the header cannot be read; WHY names the check that failed (the file's
// size, the image's claimed length, a zipped block cut short, a stream that
// does not inflate, the header's version, a header cut short) and is also
// put in `why` (may be null; emptied on success).
bool ReadSaveFileBytes(std::span<const std::uint8_t> file, unsigned code_page, SaveSnapshot* out,
                       std::string* why = nullptr);

// Writes the image zipped to `path` through a temporary file and an atomic
// rename (SaveZippedFile); `flush` writes it through to the disk. False when
// the file could not be written (the old file is then unchanged).
bool WriteSaveFile(std::u16string_view path, const SaveSnapshot& snapshot, bool flush);

// Reads the file at `path` into `snapshot` (reset first): false when it cannot
// be read, is shorter than 12 bytes, does not inflate or holds no header.
bool ReadSaveFile(std::u16string_view path, unsigned code_page, SaveSnapshot* snapshot);
