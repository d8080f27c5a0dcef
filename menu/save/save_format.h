#pragma once

// The save folder's slots, file names and the 272-byte save header.
//
// Slots 0-110 are saved as files "save\save%03d.dat" (write kind 1) numbered
// slot + 1: 0-99 normal, 100-109 autosaves, 110 the suspend save. Further
// numbers: 112 the work and backup files of slot copy and swap, 311 the
// suspend save once loaded, 980 the global game data. All numbers in the
// files are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::int32_t kSaveSlotCount = 111;
inline constexpr std::int32_t kNormalSlotCount = 100;    // 0-99
inline constexpr std::int32_t kFirstAutoSaveSlot = 100;  // 100-109
inline constexpr std::int32_t kLastAutoSaveSlot = 109;
inline constexpr std::int32_t kSuspendSlot = 110;

inline constexpr std::int32_t kSlotWorkFileNumber = 112;
inline constexpr std::int32_t kLoadedSuspendFileNumber = 311;
inline constexpr std::int32_t kGlobalGameDataFileNumber = 980;

constexpr bool IsNormalSlot(std::int32_t slot) {
    return slot >= 0 && slot < kNormalSlotCount;
}
constexpr bool IsAutoSaveSlot(std::int32_t slot) {
    return slot >= kFirstAutoSaveSlot && slot <= kLastAutoSaveSlot;
}
constexpr bool IsSaveSlot(std::int32_t slot) {
    return slot >= 0 && slot < kSaveSlotCount;
}
constexpr std::int32_t SlotFileNumber(std::int32_t slot) {
    return slot + 1;
}

// The save file of a file number: "save\save%03d.dat" below the save folder;
// "" when the name cannot be made.
std::u16string SaveFileName(std::int32_t file_number);
// The same name with its extension replaced by `extension` (".bmp",
// ".snap.wrk", ".a.body.bak", ...); "" when the name cannot be made.
std::u16string SlotFilePath(std::int32_t file_number, std::u16string_view extension);

inline constexpr std::uint32_t kSaveHeaderSize = 272;
inline constexpr std::uint32_t kSaveHeaderV5Size = 208;
inline constexpr std::uint32_t kSaveHeaderVersion = 6;
inline constexpr std::uint32_t kSaveHeaderV5Version = 5;
// A header that a titled snapshot filled; a slot with another marker is empty.
inline constexpr std::uint32_t kSaveHeaderMarker = 0xFFFFFFFFu;
inline constexpr std::string_view kSaveProductName = "orbelle_4";

// The version-6 header. The text fields hold their bytes as stored: a field
// read from a file may lack its NUL, so the readers below stop at the field's
// end.
struct SaveHeader {
    static constexpr std::size_t kProductNameBytes = 64;
    static constexpr std::size_t kTitleUnits = 64;
    static constexpr std::size_t kScriptNameBytes = 32;
    static constexpr std::size_t kLabelBytes = 32;

    std::uint32_t image_length = kSaveHeaderSize;  // whole image in a file; 272 in memory
    std::uint32_t version = kSaveHeaderVersion;
    std::uint32_t marker = 0;
    // major << 24 | minor << 16 | build of the program (low 8 bits of major
    // and minor, low 16 of build); 0 when unknown.
    std::uint32_t product_version = 0;
    std::array<char, kProductNameBytes> product_name{};
    std::array<char16_t, kTitleUnits> title{};         // UTF-16
    std::array<char, kScriptNameBytes> script_name{};  // UTF-8
    std::array<char, kLabelBytes> label{};

    // The 272 bytes, and back.
    std::array<std::uint8_t, kSaveHeaderSize> ToBytes() const;
    static SaveHeader FromBytes(std::span<const std::uint8_t, kSaveHeaderSize> bytes);

    // The fields up to their first NUL or the field's end.
    std::string_view ProductName() const;
    std::u16string_view Title() const;
    std::string_view ScriptName() const;
    std::string_view Label() const;

    // Setters of the writer: the product name and the title are cut to the
    // field less its NUL (63 characters); a script name or label of 32 bytes
    // or more is stored as the empty string. The rest of a field is zeroed.
    void SetProductName(std::string_view name);
    void SetTitle(std::u16string_view text);
    void SetScriptName(std::string_view utf8);
    void SetLabel(std::string_view text);

    bool operator==(const SaveHeader&) const = default;
};

// The code page of the save readers: `code_page`, or for 0 the current
// language's ANSI code page.
unsigned SaveCodePage(unsigned code_page);

// Reads a save header from the start of `length` bytes. Version 6 needs 272
// bytes and is copied as it is. Version 5 (208 bytes: product name, ANSI title
// of 64 bytes, script name and label of 32 bytes at 0x10, 0x50, 0x90, 0xB0)
// is converted: version 6, the same image length, marker and product
// version; the title from `code_page` (0: the current language's ANSI code
// page) to UTF-16; a field that does not fit its destination with its NUL
// (a title of 64 characters or more) is left empty. Returns the position
// right after the header in `data`, or null for missing data, fewer than 8
// bytes, a version other than 5 and 6, or too few bytes for the version.
// `out` may be null.
const std::uint8_t* ReadSaveHeader(const std::uint8_t* data, std::size_t length, unsigned code_page,
                                   SaveHeader* out);

// A slot as the save lists show it: its header, the save file's last-write
// time (FILETIME, UTC) and whether it holds a save.
struct SaveSlotInfo {
    SaveHeader header;
    std::uint64_t time = 0;
    bool valid = false;

    bool operator==(const SaveSlotInfo&) const = default;
};

// The program's table of all 111 slots; `loaded` once it was read from the
// save folder. Owned by the save code and handed to the slot operations.
struct SaveSlotTable {
    std::array<SaveSlotInfo, kSaveSlotCount> slots{};
    bool loaded = false;
};
