/*
 * Loads, updates and writes the two record files behind ReadRecordStore, with a matching writer
 * and parser for each byte layout. A marking call loads its file if that has not succeeded yet,
 * finds or adds the script's entry by a case-blind name, and changes it in memory. Message marks
 * stay in memory until WriteReadRecords is called, while a newly taken option rewrites the whole
 * option file at once. The loaded flags are set only after a successful load, and marking and
 * writing both depend on them, so records that failed to parse are not replaced by a nearly empty
 * list.
 */
#include "script/backlog/read_records.h"

#include <algorithm>
#include <cstring>

#include "app/settings.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/store/save_file.h"
#include "base/string.h"
#include "script/host/script_stack.h"
#include "script/state/scenario_state.h"

namespace {

constexpr std::int32_t kReadRecordFile = 900;
constexpr std::int32_t kOptionRecordFile = 901;

// Shifting out the low byte first fixes the order whatever the machine's own byte order is:
// 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The zero unit is the only end mark, so a name must not hold a zero itself or Reader::Name would
// stop there. "ab" becomes 61 00 62 00 00 00.
void PutName(std::vector<std::uint8_t>& out, const std::u16string& name) {
    for (char16_t c : name) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

// Reads through a byte span; every read checks the bytes left.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool U32(std::uint32_t& v) {
        if (Left() < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return true;
    }
    // A UTF-16 name up to its zero; false when the zero is missing.
    bool Name(std::u16string& name) {
        name.clear();
        while (Left() >= 2) {
            const auto c = static_cast<char16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
            at_ += 2;
            if (c == 0)
                return true;
            name.push_back(c);
        }
        // Reached with no byte or a single odd byte left. `name` then holds the units read so far,
        // so the caller has to drop it.
        return false;
    }
    bool Bytes(std::size_t n, std::vector<std::uint8_t>& out) {
        // Comparing `n` with the bytes left, rather than adding it to `at_`, keeps a huge count
        // from overflowing, and nothing is allocated before the check.
        if (Left() < n)
            return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return true;
    }
    // `at_` moves only after a check against this value, so it stays within the span and the
    // unsigned subtraction cannot wrap.
    std::size_t Left() const { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Returning nullopt_t lets both parsers set the reason and return in one statement, since it
// converts to either optional type.
std::nullopt_t Fail(std::string* error, const char* what) {
    if (error)
        *error = what;
    return std::nullopt;
}

std::u16string UpperKey(std::u16string_view name) {
    tavrin::basic_string_t<char16_t> key(name);
    key.make_upper();
    return std::u16string(key.view());
}

// Names are compared in upper case, but the entry keeps the spelling it was first added with:
// "Intro" and "INTRO" share one record. The reference points into the vector, so it must not be
// used after another record is added.
template <class Record>
Record& FindOrAdd(std::vector<Record>& records, const std::u16string& name) {
    const std::u16string key = UpperKey(name);
    for (Record& r : records)
        if (UpperKey(r.script) == key)
            return r;
    records.push_back(Record{});
    records.back().script = name;
    return records.back();
}

// The bytes of `path`; none when the file is missing (`missing` set) or
// cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::u16string& path, bool& missing) {
    missing = !FileExists(path.c_str(), nullptr, nullptr);
    if (missing)
        return std::nullopt;
    platform::local_buffer block = ReadWholeFileOwned(path.c_str());
    if (!block.data())
        return std::nullopt;
    const auto* data = reinterpret_cast<const std::uint8_t*>(block.data());
    // Copied into a vector so that the bytes outlive `block`, which ends with this function.
    return std::vector<std::uint8_t>(data, data + block.size());
}

// Reads the record file `path` into `out` (a missing file leaves it empty).
// A file that cannot be read or parsed answers false, leaves `out` as it
// is and is logged once (`logged`): it stays unloaded, so it is never
// overwritten and the next call reads it again.
template <class Record, class Parse>
bool LoadRecordFile(const std::u16string& path, const char16_t* what, Parse parse,
                    std::vector<Record>& out, bool& logged) {
    bool missing = false;
    std::optional<std::vector<std::uint8_t>> bytes = ReadFile(path, missing);
    if (missing)
        return true;
    // This text stands when ReadFile gave no bytes. The parser replaces it with its own reason
    // when it fails.
    std::string error = "the file cannot be read";
    std::optional<std::vector<Record>> records;
    if (bytes)
        records = parse(*bytes, &error);
    if (!records) {
        if (!logged)
            LogPrintfW(u"error: %s: %s: %S", what, path.c_str(), error.c_str());
        logged = true;
        return false;
    }
    // Assigned only after the whole file has parsed, so a half-read list does not reach the store.
    out = std::move(*records);
    return true;
}

// No path gives an empty string. Save refuses that, and ReadPath and OptionPath ask again on their
// next call because they only test for empty.
std::u16string RecordPath(std::int32_t number) {
    const char16_t* path = CreateWriteFileName(GetWriteKindTable(), 1, number);
    return path ? std::u16string(path) : std::u16string();
}

bool Save(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
    return !path.empty() &&
           SaveBuffer(path, bytes.data(), static_cast<std::uint32_t>(bytes.size()), true) != 0;
}

}  // namespace

std::vector<std::uint8_t> WriteReadRecordFile(const std::vector<ReadRecord>& records) {
    std::vector<std::uint8_t> out;
    PutU32(out, static_cast<std::uint32_t>(records.size()));
    for (const ReadRecord& r : records) {
        PutName(out, r.script);
        PutU32(out, static_cast<std::uint32_t>(r.bits.size()));
        out.insert(out.end(), r.bits.begin(), r.bits.end());
    }
    return out;
}

std::optional<std::vector<ReadRecord>> ParseReadRecordFile(std::span<const std::uint8_t> bytes,
                                                           std::string* error) {
    Reader in(bytes);
    std::uint32_t count = 0;
    if (!in.U32(count))
        return Fail(error, "no entry count");
    // Every entry takes at least a zero and a byte count (6 bytes).
    if (count > in.Left() / 6)
        return Fail(error, "entry count beyond the file");
    // The check above bounds this allocation by the real file size. With 20 bytes, 16 are left
    // after the count, so at most 2 entries are accepted.
    std::vector<ReadRecord> records(count);
    for (ReadRecord& r : records) {
        std::uint32_t n = 0;
        if (!in.Name(r.script))
            return Fail(error, "script name without its end");
        if (!in.U32(n))
            return Fail(error, "no byte count");
        if (!in.Bytes(n, r.bits))
            return Fail(error, "byte count beyond the file");
    }
    return records;
}

std::vector<std::uint8_t> WriteOptionRecordFile(const std::vector<OptionRecord>& records) {
    std::vector<std::uint8_t> out;
    PutU32(out, static_cast<std::uint32_t>(records.size()));
    for (const OptionRecord& r : records) {
        PutName(out, r.script);
        PutU32(out, static_cast<std::uint32_t>(r.choices.size()));
        for (const std::vector<std::uint32_t>& values : r.choices) {
            PutU32(out, static_cast<std::uint32_t>(values.size()));
            for (std::uint32_t v : values)
                PutU32(out, v);
        }
    }
    return out;
}

std::optional<std::vector<OptionRecord>> ParseOptionRecordFile(std::span<const std::uint8_t> bytes,
                                                               std::string* error) {
    Reader in(bytes);
    std::uint32_t count = 0;
    if (!in.U32(count))
        return Fail(error, "no entry count");
    // An entry without choices still takes 6 bytes: the name's zero and the choice count.
    if (count > in.Left() / 6)
        return Fail(error, "entry count beyond the file");
    std::vector<OptionRecord> records(count);
    for (OptionRecord& r : records) {
        std::uint32_t choices = 0;
        if (!in.Name(r.script))
            return Fail(error, "script name without its end");
        if (!in.U32(choices))
            return Fail(error, "no choice count");
        // Each choice takes at least its own 4-byte value count, even when it has no values.
        if (choices > in.Left() / 4)
            return Fail(error, "choice count beyond the file");
        r.choices.resize(choices);
        for (std::vector<std::uint32_t>& values : r.choices) {
            std::uint32_t m = 0;
            if (!in.U32(m))
                return Fail(error, "no value count");
            if (m > in.Left() / 4)
                return Fail(error, "value count beyond the file");
            values.resize(m);
            // The check on `m` has already made sure that all these values are there, so the
            // result of U32 needs no test.
            for (std::uint32_t& v : values)
                in.U32(v);
        }
    }
    return records;
}

ReadRecordStore::ReadRecordStore(std::u16string read_path, std::u16string option_path)
    : read_path_(std::move(read_path)), option_path_(std::move(option_path)) {}

const std::u16string& ReadRecordStore::ReadPath() {
    if (read_path_.empty())
        read_path_ = RecordPath(kReadRecordFile);
    return read_path_;
}

const std::u16string& ReadRecordStore::OptionPath() {
    if (option_path_.empty())
        option_path_ = RecordPath(kOptionRecordFile);
    return option_path_;
}

bool ReadRecordStore::LoadRead() {
    if (read_loaded_)
        return true;
    // Runs on every attempt until one succeeds. It also resets the state of the current message,
    // so MarkMessageRead has to load before it sets that state.
    read_.clear();
    unread_ = false;
    last_marked_ = -1;
    if (!LoadRecordFile(ReadPath(), u"read records", ParseReadRecordFile, read_,
                        read_failure_logged_))
        return false;
    read_loaded_ = true;
    return true;
}

bool ReadRecordStore::LoadOptions() {
    if (options_loaded_)
        return true;
    options_.clear();
    if (!LoadRecordFile(OptionPath(), u"option records", ParseOptionRecordFile, options_,
                        option_failure_logged_))
        return false;
    options_loaded_ = true;
    return true;
}

bool ReadRecordStore::MarkMessageRead(std::u16string_view path, std::int32_t k) {
    // Cleared before any check, so that a refused call does not leave the answer for an earlier
    // message standing.
    unread_ = false;
    if (k < 0)
        return false;
    if (k >= kReadRecordMessageLimit) {
        // A number this large would allocate k / 8 bytes of bits.
        LogPrintfW(u"error: read records: message number %d is too large", k);
        return false;
    }
    if (!LoadRead())
        return false;
    ReadRecord& record = FindOrAdd(read_, ScriptNameOfPath(path));
    // For k = 17 this needs 3 bytes, and the mark is bit 1 (0x02) of byte 2. Growing fills with
    // zeros, so the messages in between count as unread.
    const std::size_t need = static_cast<std::size_t>(k) / 8 + 1;
    if (record.bits.size() < need)
        record.bits.resize(need, 0);
    std::uint8_t& byte = record.bits[static_cast<std::size_t>(k) / 8];
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (k % 8));
    // Only a bit that was still clear raises `changed_`; marking a message again leaves nothing
    // new to write.
    if (!(byte & bit)) {
        unread_ = true;
        changed_ = true;
    }
    byte |= bit;
    if (!Settings.MsgSkipUnseen && unread_)
        Scenario().Modes().skip_latch = false;
    last_marked_ = k;
    return unread_;
}

bool ReadRecordStore::WriteReadRecords() {
    // Before a load `read_` says nothing about the file, and writing it would wipe the records
    // stored there.
    if (!read_loaded_)
        return false;
    if (!Save(ReadPath(), WriteReadRecordFile(read_)))
        return false;
    changed_ = false;
    return true;
}

bool ReadRecordStore::MarkOptionChosen(std::u16string_view path, std::int32_t j,
                                       std::uint32_t value) {
    if (j < 0)
        return false;
    if (j >= kReadRecordMessageLimit) {
        LogPrintfW(u"error: option records: choice number %d is too large", j);
        return false;
    }
    if (!LoadOptions())
        return false;
    OptionRecord& record = FindOrAdd(options_, ScriptNameOfPath(path));
    const auto index = static_cast<std::size_t>(j);
    // A value already listed returns here, before any change or write, so a choice holds each
    // value once when built up by this method.
    if (index < record.choices.size()) {
        const std::vector<std::uint32_t>& values = record.choices[index];
        if (std::find(values.begin(), values.end(), value) != values.end())
            return true;
    }
    // Choices skipped over get empty lists, which keeps the index equal to `j`: the first mark
    // with j = 2 makes three lists, the first two empty.
    if (record.choices.size() < index + 1)
        record.choices.resize(index + 1);
    record.choices[index].push_back(value);
    Save(OptionPath(), WriteOptionRecordFile(options_));
    return false;
}

ReadRecordStore& GetReadRecords() {
    // Built on the first call with empty paths, so both file names are worked out when first
    // needed.
    static ReadRecordStore store;
    return store;
}
