#pragma once

// The speaker name table "mainName.dat": per speaker name, a display format
// around the name, a shift of the shown name in character cells and its
// colour. The message window and the backlog window draw names with it.
//
// File layout: records of 136 bytes, little-endian, no header; the count is
// the file size / 136 (a remainder is ignored):
//     0  64  name, UTF-16, NUL-terminated within 32 characters
//    64  64  format, UTF-16, NUL-terminated within 32 characters; one wide
//            string conversion takes the name; empty: the name as it is
//   128   4  indent, signed, in character cells (positive: to the right)
//   132   4  colour, ARGB
// Record 0 is the default for every name no other record matches (its name
// is never compared). A missing file, or one shorter than a record, gives
// the single built-in record {"*", "%s", 0, 0xFFFFFFFF}.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kSpeakerNameRecordSize = 136;
// The characters of each string field.
inline constexpr std::size_t kSpeakerNameFieldChars = 32;
// The shown name's buffer, terminator included.
inline constexpr std::size_t kShownNameCapacity = 256;

struct SpeakerName {
    std::u16string name;
    std::u16string format;
    std::int32_t indent = 0;
    std::uint32_t colour = 0xFFFFFFFFu;
    friend bool operator==(const SpeakerName&, const SpeakerName&) = default;
};

// The built-in record.
SpeakerName DefaultSpeakerName();

// The records of a file's bytes (none when shorter than one record). A
// string field without a NUL is cut at its 32 characters.
std::vector<SpeakerName> ParseSpeakerNames(std::span<const std::uint8_t> bytes);
// The file of `records`; strings beyond 31 characters are cut so that each
// field keeps its NUL.
std::vector<std::uint8_t> WriteSpeakerNames(const std::vector<SpeakerName>& records);

// The table as the program reads it: "data\mainName.dat" through the file
// layer (the language folder first); the built-in record when the file is
// missing or short.
std::vector<SpeakerName> LoadSpeakerNames();

// The record of `name`: the first from record 1 on whose name equals it
// (case-sensitive, whole string); record 0 for null and for every other
// name. The table loads on the first call.
const SpeakerName& FindSpeakerName(const char16_t* name);
// Forgets the loaded table, so the next lookup reads the file again. For
// tests and the developer tool.
void ReloadSpeakerNames();

// Whether `format` is safe to apply to one name: its conversions are at
// most one string conversion (%s, %ls, %ws, with flags, width and
// precision written as numbers) besides "%%".
bool IsSpeakerFormatUsable(std::u16string_view format);
// The record's format when it is usable; "" otherwise (logged once per
// format: the name is then shown as it is).
std::u16string UsableSpeakerFormat(const SpeakerName& record);
// The shown name: `format` applied to `name` (a usable format; "" gives the
// name), cut at 255 characters.
std::u16string FormatSpeakerName(std::u16string_view format, std::u16string_view name);
