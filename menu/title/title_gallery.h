#pragma once

// The title's gallery flags: which pictures of each gallery entry the player
// has seen. An entry is a "+"-joined list of up to eight picture names (one
// 64-byte record of the names file); every name has a bit in the entry's
// flag byte. The names seen so far, in the order first seen, are kept in a
// flag file in the save folder, scrambled with a code that the scripts load
// from a data file.
//
// Names are narrow text in the ANSI code page and compare without regard to
// case (Unicode case folding of the decoded text).
//
// Flag file: u32 scramble mode (2 when written; 1 and 0 are also read), u32
// seed, then the NUL-terminated names, scrambled. User-interface thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kTitleNameRecordSize = 64;
inline constexpr std::size_t kTitleFlagHeaderSize = 8;
inline constexpr int kTitleNamesPerEntry = 8;

struct TitleScrambleState {
    std::uint32_t mode = 0;
    std::uint32_t seed = 0;
};

// Scrambles (and, the same pass, unscrambles) the whole little-endian words
// of `words[0, length)` with the key stream of `state` and `code`; the last
// length mod 4 bytes stay. Mode 0: nothing to do; modes 1 and 2 change the
// key every 256 words. False for null words or another mode. The state's
// mode is 0 afterwards.
bool ScrambleTitleFlags(TitleScrambleState& state, std::size_t length, std::uint8_t* words,
                        std::uint32_t code);

// The entries of a names file: one per whole 64-byte record, each bounded
// to its record (a record without a NUL keeps its 64 bytes, which is a
// list too long to hold names). Empty for fewer than 64 bytes.
std::vector<std::string> ReadTitleNameRecords(const std::uint8_t* data, std::size_t size);
// The names file for `entries` (each cut to 63 bytes).
std::vector<std::uint8_t> WriteTitleNameRecords(const std::vector<std::string>& entries);

// The names of one entry's list in order, split at "+" (empty pieces are
// skipped); no names for a list of 64 bytes or more.
std::vector<std::string_view> SplitTitleNameList(std::string_view list);

// True when the two names are equal ignoring case, decoded from the ANSI
// code page.
bool TitleNamesEqual(std::string_view a, std::string_view b);

// A flag file for `names` (NUL-terminated, in order): mode 2 and `seed`,
// scrambled with `code`.
std::vector<std::uint8_t> WriteTitleFlagFile(const std::vector<std::uint8_t>& names,
                                             std::uint32_t seed, std::uint32_t code);
// The plain names of a flag file: false (with `error` set) for an unknown
// mode; an empty list for a file of fewer than 9 bytes. Names end at their
// NUL: the bytes after the last NUL are a name the file was cut inside, which
// is dropped and its length put in `cut_bytes` (0 when the payload ends with
// a NUL; may be null).
bool ReadTitleFlagFile(const std::uint8_t* data, std::size_t size, std::uint32_t code,
                       std::vector<std::string>* names, std::string* error,
                       std::size_t* cut_bytes = nullptr);

class TitleGallery {
public:
    // Reads the names file (kind "data\%s" with ".dat"); a file that cannot
    // be read or holds no whole record fails and keeps the entries.
    bool LoadTitleNames(const char16_t* name);
    bool SetTitleNames(std::vector<std::string> entries);
    // The first 4 bytes of the data file as the scramble code; a file of
    // fewer bytes logs "Title: LoadScranbleCode error." and fails.
    bool LoadTitleScranbleData(const char16_t* name);

    // Reads the flag file of save-folder number `number` (see above): the
    // seen names set their bits and the file is written again with a new
    // seed. A missing file is a good empty start. Without entries or code,
    // or for an unknown mode, "Title: LoadFlag error.", all flags clear and
    // false. A file that exists but cannot be read or unscrambled is never
    // written over: SaveTitleFlags refuses until the next good LoadFlag.
    bool LoadFlag(std::int32_t number);
    // Writes the seen names (mode 2, fresh seed) atomically to the path of
    // the last LoadFlag; false with no names, no code, no good LoadFlag or a
    // failed write.
    bool SaveTitleFlags();

    // Marks `name` seen (see the class comment); true when some entry holds
    // it. A name already seen changes nothing.
    bool SetMeFlag(std::string_view name, bool save);
    // SetMeFlag for a name in wide text.
    bool SetMeFlag(std::u16string_view name, bool save);
    bool FindFlag(std::string_view name) const;
    // Every name of every entry seen.
    bool SetFullCompFlag(bool save);
    // True when every name of every entry is seen (names beginning with "*"
    // count as seen); false without entries, with fewer flags than entries
    // or for an entry of more than eight names (each logged).
    bool CheckFullCompFlag() const;

    // Raw flag bytes: 0 past the end; a write past the end is ignored.
    std::uint8_t GetSave99Flag(std::int32_t index) const;
    void SetSave99Flag(std::int32_t index, std::uint8_t value);
    // Every flag byte to 0xFF (the seen-name list is left alone).
    void SetAllFlagBytes();

    // The state of entry `index`: 0 none (out of range or a placeholder
    // entry beginning with "*"), 1 never seen (flag byte 0), 2 seen.
    int EntryState(std::int32_t index) const;

    const std::vector<std::string>& Entries() const { return entries_; }
    const std::vector<std::uint8_t>& Flags() const { return flags_; }
    const std::vector<std::uint8_t>& SeenNames() const { return seen_; }
    std::uint32_t Code() const { return code_; }
    void SetCode(std::uint32_t code) { code_ = code; }
    const std::u16string& FlagPath() const { return flag_path_; }

private:
    // The bit of `name` in entry `index` (1..128), 0 when absent; -1 after
    // logging a ninth name with `tag`.
    int FindBit(std::size_t index, std::string_view name, const char* tag) const;
    void AppendSeen(std::string_view name);

    std::vector<std::string> entries_;
    std::vector<std::uint8_t> flags_;
    std::vector<std::uint8_t> seen_;
    std::uint32_t code_ = 0;
    std::u16string flag_path_;
    bool flag_path_writable_ = false;
};
