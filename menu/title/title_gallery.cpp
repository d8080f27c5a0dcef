/*
 * Turns the raw bytes of the names, code and flag files into one flag byte per gallery entry, and
 * turns marked names back into a flag file. The free functions handle the byte formats and name
 * matching; the TitleGallery methods keep entries_, flags_ and seen_ on top of them. Entries and a
 * nonzero code have to be in place before LoadFlag, and LoadFlag has to leave flag_path_writable_
 * set before SaveTitleFlags writes. The file stores names and not bits, so loading replays each
 * name through SetMeFlag, which finds its bit in the current entries.
 */
#include "menu/title/title_gallery.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/files/path_exists.h"
#include "base/log.h"
#include "base/math/random.h"
#include "base/store/save_file.h"
#include "platform/codepage.h"

namespace {

constexpr std::int32_t kDataKind = 4;       // data\%s.dat
constexpr std::int32_t kSaveWriteKind = 1;  // save\save%03d.dat
// The longest text that still leaves room for a NUL in a 64-byte record: 63 bytes.
constexpr std::size_t kListLimit = kTitleNameRecordSize - 1;

// Builds the value from the top byte down, which reads little-endian data on any host: bytes 01 02
// 00 00 give 0x201, or 513. The caller guarantees four readable bytes.
std::uint32_t ReadWord(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void WriteWord(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Only decodes from the ANSI code page; the case folding itself happens in TitleNamesEqual. Text
// that fails to decode comes back empty.
std::u16string Folded(std::string_view text) {
    std::optional<std::u16string> wide = platform::to_utf16(platform::CP_ACP, text);
    return wide ? *wide : std::u16string();
}

const std::uint8_t* Bytes(const platform::local_buffer& buffer) {
    return reinterpret_cast<const std::uint8_t*>(buffer.data());
}

}  // namespace

// XORs each word with a running key that depends only on mode, seed, code and word position, so a
// second pass from the same starting state restores the bytes. The mode is checked before the
// first word is touched, so a refused buffer stays unchanged.
bool ScrambleTitleFlags(TitleScrambleState& state, std::size_t length, std::uint8_t* words,
                        std::uint32_t code) {
    if (!words)
        return false;
    if (state.mode == 0)
        return true;
    if (state.mode != 1 && state.mode != 2)
        return false;
    std::uint32_t k = state.seed;
    const std::size_t n = length / 4;
    for (std::size_t i = 0; i < n; ++i) {
        // The key is changed at word 0 too, not only at 256, 512 and so on. In mode 2 with seed 0
        // and code 5, word 0 uses 0xFFFFFFFF + 5, which wraps to 4, and word 1 uses 9. In mode 1 a
        // nonzero seed becomes 0, so word 0 uses 5.
        if (i % 256 == 0) {
            if (state.mode == 1)
                k = k == 0 ? 1u : 0u;
            else
                k = ~k;
        }
        k += code;
        std::uint8_t* word = words + i * 4;
        WriteWord(word, ReadWord(word) ^ k);
    }
    // Another call with this same state returns true and changes nothing; undoing the pass needs a
    // fresh state with the original mode and seed.
    state.mode = 0;
    return true;
}

std::vector<std::string> ReadTitleNameRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> entries;
    if (!data)
        return entries;
    // The division drops a partial record at the end: 130 bytes give two entries and the last 2
    // bytes are ignored.
    const std::size_t count = size / kTitleNameRecordSize;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char* record = reinterpret_cast<const char*>(data + i * kTitleNameRecordSize);
        const std::size_t length = strnlen(record, kTitleNameRecordSize);
        entries.emplace_back(record, length);
    }
    return entries;
}

std::vector<std::uint8_t> WriteTitleNameRecords(const std::vector<std::string>& entries) {
    // The zero fill supplies the terminator and the padding, because at most 63 bytes of each
    // record are copied over it.
    std::vector<std::uint8_t> bytes(entries.size() * kTitleNameRecordSize, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t n = std::min(entries[i].size(), kListLimit);
        std::memcpy(bytes.data() + i * kTitleNameRecordSize, entries[i].data(), n);
    }
    return bytes;
}

// The returned views point into the caller's text, which has to outlive them. A name's position in
// the result decides its bit, and empty pieces take no position: "a++b" gives a at 0 and b at 1.
std::vector<std::string_view> SplitTitleNameList(std::string_view list) {
    std::vector<std::string_view> names;
    if (list.size() > kListLimit)
        return names;
    std::size_t start = 0;
    // Equality is allowed so that a trailing "+" ends in one last empty piece, which is skipped.
    // After the final piece start is size + 1 and the loop stops.
    while (start <= list.size()) {
        std::size_t end = list.find('+', start);
        if (end == std::string_view::npos)
            end = list.size();
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool TitleNamesEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    const std::u16string wa = Folded(a);
    const std::u16string wb = Folded(b);
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t result = u_strCaseCompare(
        reinterpret_cast<const UChar*>(wa.data()), static_cast<std::int32_t>(wa.size()),
        reinterpret_cast<const UChar*>(wb.data()), static_cast<std::int32_t>(wb.size()),
        U_FOLD_CASE_DEFAULT, &status);
    // An ICU error counts as unequal, whatever result holds.
    return U_SUCCESS(status) && result == 0;
}

std::vector<std::uint8_t> WriteTitleFlagFile(const std::vector<std::uint8_t>& names,
                                             std::uint32_t seed, std::uint32_t code) {
    std::vector<std::uint8_t> file(kTitleFlagHeaderSize + names.size());
    WriteWord(file.data(), 2);
    WriteWord(file.data() + 4, seed);
    std::copy(names.begin(), names.end(), file.begin() + kTitleFlagHeaderSize);
    // Has to start from the mode and seed just written to the header, since the reader rebuilds
    // its state from those two words. The header itself stays plain.
    TitleScrambleState state{2, seed};
    ScrambleTitleFlags(state, names.size(), file.data() + kTitleFlagHeaderSize, code);
    return file;
}

bool ReadTitleFlagFile(const std::uint8_t* data, std::size_t size, std::uint32_t code,
                       std::vector<std::string>* names, std::string* error,
                       std::size_t* cut_bytes) {
    names->clear();
    if (cut_bytes)
        *cut_bytes = 0;
    // Nine bytes or fewer leave at most one byte of payload, too little for a name and its NUL.
    // Such a file is accepted as empty before its mode is looked at.
    if (!data || size <= kTitleFlagHeaderSize + 1)
        return true;
    TitleScrambleState state{ReadWord(data), ReadWord(data + 4)};
    std::vector<std::uint8_t> payload(data + kTitleFlagHeaderSize, data + size);
    if (!ScrambleTitleFlags(state, payload.size(), payload.data(), code)) {
        if (error)
            *error = "unknown scramble mode " + std::to_string(ReadWord(data));
        return false;
    }
    std::size_t at = 0;
    while (at < payload.size()) {
        const char* start = reinterpret_cast<const char*>(payload.data() + at);
        const std::size_t length = strnlen(start, payload.size() - at);
        if (length == payload.size() - at) {
            // No terminator: the file was cut inside this name, whose tail may
            // even be left scrambled (the last length mod 4 bytes are never
            // unscrambled).
            if (cut_bytes)
                *cut_bytes = length;
            break;
        }
        // Two NULs in a row make an empty name, which is not stored, but the position still moves
        // past its NUL.
        if (length > 0)
            names->emplace_back(start, length);
        at += length + 1;
    }
    return true;
}

bool TitleGallery::LoadTitleNames(const char16_t* name) {
    if (!name)
        return false;
    const platform::local_buffer file =
        LoadLocalizedFileOwned(CreateFileName(GetReadKindTable(), kDataKind, name));
    if (file.size() < kTitleNameRecordSize)
        return false;
    return SetTitleNames(ReadTitleNameRecords(Bytes(file), file.size()));
}

// Replaces entries_ only. flags_ keeps its size and contents until the next LoadFlag, which is why
// the lookups stop at the smaller of the two sizes.
bool TitleGallery::SetTitleNames(std::vector<std::string> entries) {
    if (entries.empty())
        return false;
    entries_ = std::move(entries);
    return true;
}

bool TitleGallery::LoadTitleScranbleData(const char16_t* name) {
    // A null name yields an empty buffer and so ends in the same logged failure as a short file. A
    // failed load keeps the previous code_.
    const platform::local_buffer file =
        name ? LoadLocalizedFileOwned(CreateFileName(GetReadKindTable(), kDataKind, name))
             : platform::local_buffer();
    if (file.size() < 4) {
        LogLineA("Title: LoadScranbleCode error.");
        return false;
    }
    code_ = ReadWord(Bytes(file));
    return true;
}

// Starts by dropping the seen names and the permission to write, and gives that permission back
// only once the file is known to be absent or has been decoded. The early returns before that
// point leave SaveTitleFlags refusing, even where the result is true.
bool TitleGallery::LoadFlag(std::int32_t number) {
    flag_path_ = CreateWriteFileName(GetWriteKindTable(), kSaveWriteKind, number);
    flag_path_writable_ = false;
    seen_.clear();
    if (entries_.empty() || code_ == 0) {
        flags_.clear();
        LogLineA("Title: LoadFlag error.");
        return false;
    }
    flags_.assign(entries_.size(), 0);
    if (flag_path_.empty() || !TestPathExists(flag_path_.c_str(), nullptr, nullptr, false)) {
        flag_path_writable_ = !flag_path_.empty();
        return true;
    }
    const platform::local_buffer file = ReadWholeFileOwned(flag_path_.c_str());
    if (!file.data()) {
        LogPrintfW(u"Title: LoadFlag: the flag file cannot be read; it is kept as it is. %s",
                   flag_path_.c_str());
        return true;
    }
    std::vector<std::string> names;
    std::string error;
    std::size_t cut = 0;
    if (!ReadTitleFlagFile(Bytes(file), file.size(), code_, &names, &error, &cut)) {
        LogLineA("Title: LoadFlag error.");
        return false;
    }
    if (cut > 0) {
        LogPrintfW(
            u"Title: LoadFlag: the flag file ends inside a name; its last %zu bytes are "
            u"left out. %s",
            cut, flag_path_.c_str());
    }
    flag_path_writable_ = true;
    if (file.size() <= kTitleFlagHeaderSize + 1)
        return true;
    // Passing false avoids a rewrite for each name; one save follows the loop. Names that no entry
    // holds are not added to seen_ and drop out of the rewritten file. If none matches, seen_
    // stays empty and SaveTitleFlags leaves the file as it is.
    for (const std::string& n : names)
        SetMeFlag(std::string_view(n), false);
    // The result is ignored: the flags are loaded even when the rewrite fails.
    SaveTitleFlags();
    return true;
}

bool TitleGallery::SaveTitleFlags() {
    if (seen_.empty() || code_ == 0)
        return false;
    if (!flag_path_writable_) {
        LogLineA("Title: SaveTitleFlags: no flag file was loaded; nothing is written.");
        return false;
    }
    const std::uint32_t seed = XorShift128Next();
    const std::vector<std::uint8_t> file = WriteTitleFlagFile(seen_, seed, code_);
    return SaveBuffer(flag_path_, file.data(), static_cast<std::uint32_t>(file.size()), true) != 0;
}

int TitleGallery::FindBit(std::size_t index, std::string_view name, const char* tag) const {
    const std::vector<std::string_view> names = SplitTitleNameList(entries_[index]);
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Tested before the comparison, so the first eight names of an overlong list can still
        // match; only a search that gets past them logs and returns -1.
        if (k >= static_cast<std::size_t>(kTitleNamesPerEntry)) {
            const std::string list = entries_[index];
            const std::string wanted(name);
            LogPrintf("Title: %s error: item(\"%s\") fname(\"%s\")", tag, list.c_str(),
                      wanted.c_str());
            return -1;
        }
        // The third name has k = 2 and gives bit 4; the eighth gives 128, the top bit of the flag
        // byte.
        if (TitleNamesEqual(names[k], name))
            return 1 << k;
    }
    return 0;
}

// Stores the name with its NUL, so seen_ is already in the layout of the file's payload and
// WriteTitleFlagFile can copy it as it is.
void TitleGallery::AppendSeen(std::string_view name) {
    seen_.insert(seen_.end(), name.begin(), name.end());
    seen_.push_back(0);
}

bool TitleGallery::SetMeFlag(std::string_view name, bool save) {
    if (entries_.empty() || name.empty() || name.front() == '*')
        return false;
    const std::size_t count = std::min(entries_.size(), flags_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int bit = FindBit(i, name, "SetMeFlag");
        // An absent name (0) and an overlong list (-1) both move the search on to the next entry.
        if (bit <= 0)
            continue;
        // Returning before AppendSeen keeps a repeated mark from storing the name twice or causing
        // a save.
        if (flags_[i] & bit)
            return true;
        flags_[i] = static_cast<std::uint8_t>(flags_[i] | bit);
        AppendSeen(name);
        if (save)
            SaveTitleFlags();
        return true;
    }
    return false;
}

bool TitleGallery::SetMeFlag(std::u16string_view name, bool save) {
    const std::optional<std::string> narrow = platform::from_utf16(platform::CP_ACP, name, true);
    if (!narrow)
        return false;
    return SetMeFlag(std::string_view(*narrow), save);
}

// Answers from the first entry that lists the name, the same one that SetMeFlag marks.
bool TitleGallery::FindFlag(std::string_view name) const {
    if (entries_.empty() || name.empty())
        return false;
    const std::size_t count = std::min(entries_.size(), flags_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int bit = FindBit(i, name, "FindFlag");
        if (bit > 0)
            return (flags_[i] & bit) != 0;
    }
    return false;
}

// Stops at the first entry it cannot mark. Bits and names added up to then stay, but the save is
// skipped. A failed save does not change the result.
bool TitleGallery::SetFullCompFlag(bool save) {
    if (entries_.empty())
        return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (flags_.size() <= i) {
            LogPrintf("Title: SetFullCompFlag error: %d < %d", static_cast<int>(flags_.size()),
                      static_cast<int>(i));
            return false;
        }
        const std::vector<std::string_view> names = SplitTitleNameList(entries_[i]);
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k >= static_cast<std::size_t>(kTitleNamesPerEntry)) {
                LogPrintf("Title: SetFullCompFlag error: item(\"%s\") %d", entries_[i].c_str(),
                          static_cast<int>(k));
                return false;
            }
            // A placeholder still uses up its position: in "a+*b+c", c has bit 4 although *b is
            // left unmarked. front() is valid because the split drops empty pieces.
            if (names[k].front() == '*')
                continue;
            const int bit = 1 << k;
            if (!(flags_[i] & bit)) {
                flags_[i] = static_cast<std::uint8_t>(flags_[i] | bit);
                AppendSeen(names[k]);
            }
        }
    }
    if (save)
        SaveTitleFlags();
    return true;
}

// An entry whose list yields no names has nothing to check and does not prevent a true result.
bool TitleGallery::CheckFullCompFlag() const {
    if (entries_.empty())
        return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (flags_.size() <= i) {
            LogPrintf("Title: CheckFullCompFlag error: %d < %d", static_cast<int>(flags_.size()),
                      static_cast<int>(i));
            return false;
        }
        const std::vector<std::string_view> names = SplitTitleNameList(entries_[i]);
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k >= static_cast<std::size_t>(kTitleNamesPerEntry)) {
                LogPrintf("Title: CheckFullCompFlag error: item(\"%s\") %d", entries_[i].c_str(),
                          static_cast<int>(k));
                return false;
            }
            if (names[k].front() == '*')
                continue;
            if (!(flags_[i] & (1u << k)))
                return false;
        }
    }
    return true;
}

std::uint8_t TitleGallery::GetSave99Flag(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= flags_.size())
        return 0;
    return flags_[static_cast<std::size_t>(index)];
}

void TitleGallery::SetSave99Flag(std::int32_t index, std::uint8_t value) {
    if (index < 0 || static_cast<std::size_t>(index) >= flags_.size())
        return;
    flags_[static_cast<std::size_t>(index)] = value;
}

// The effect lasts until LoadFlag rebuilds flags_, since SaveTitleFlags writes seen_ and not these
// bytes.
void TitleGallery::SetAllFlagBytes() {
    std::fill(flags_.begin(), flags_.end(), std::uint8_t{0xFF});
}

// Only the start of the list is tested, so a placeholder further along does not hide the entry.
// One set bit is enough for state 2.
int TitleGallery::EntryState(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return 0;
    const std::string& list = entries_[static_cast<std::size_t>(index)];
    if (!list.empty() && list.front() == '*')
        return 0;
    return GetSave99Flag(index) == 0 ? 1 : 2;
}
