#pragma once

// Which messages the reader has read and which options of each choice were
// taken, across all saves and runs. Each kind lives in one file (write kind
// 1: number 900 the read records, 901 the option records), loaded on first
// use and written atomically:
//   read records:   u32 entry count; per entry the script name in UTF-16
//                   with its terminating zero, u32 byte count n, n bytes of
//                   bits (bit k of byte k / 8, lowest first: message k read)
//   option records: u32 entry count; per entry the script name in UTF-16
//                   with its zero, u32 choice count; per choice u32 value
//                   count m and m u32 values
// All numbers little-endian. A file whose counts or names run past its end
// is unreadable: nothing is marked, the file is left as it is, and the next
// call tries again.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ReadRecord {
    std::u16string script;
    std::vector<std::uint8_t> bits;
    bool operator==(const ReadRecord&) const = default;
};

struct OptionRecord {
    std::u16string script;
    std::vector<std::vector<std::uint32_t>> choices;
    bool operator==(const OptionRecord&) const = default;
};

// The file layouts. The readers give none, with `error` set, for bytes that
// do not hold a whole file of the layout (trailing bytes are ignored).
std::vector<std::uint8_t> WriteReadRecordFile(const std::vector<ReadRecord>& records);
std::optional<std::vector<ReadRecord>> ParseReadRecordFile(std::span<const std::uint8_t> bytes,
                                                           std::string* error = nullptr);
std::vector<std::uint8_t> WriteOptionRecordFile(const std::vector<OptionRecord>& records);
std::optional<std::vector<OptionRecord>> ParseOptionRecordFile(std::span<const std::uint8_t> bytes,
                                                               std::string* error = nullptr);

// Message numbers from this one on are refused (their bit array would be
// out of all proportion).
inline constexpr std::int32_t kReadRecordMessageLimit = 1 << 24;

class ReadRecordStore {
public:
    // The files; empty paths are taken from write kind 1 (900 and 901) at
    // first use.
    ReadRecordStore(std::u16string read_path = {}, std::u16string option_path = {});

    // Marks message `k` of the script at `path` (its file name without
    // folder and extension names the entry, without regard to case) as read.
    // True when it was unread. A negative or too large number, or an
    // unreadable file, gives false without marking. When "MsgSkipUnseen" is
    // off, an unread message ends the skip latch.
    bool MarkMessageRead(std::u16string_view path, std::int32_t k);
    // Writes the read records; true when written (nothing to write before
    // they are loaded counts as a failure). The changed flag is cleared on
    // success.
    bool WriteReadRecords();
    // Remembers option `value` of choice `j` of the script at `path`; true
    // when it had been taken before. A new option is written at once.
    bool MarkOptionChosen(std::u16string_view path, std::int32_t j, std::uint32_t value);

    // The current message counts as read and no message as marked last
    // (the scenario's shut-down).
    void ForgetCurrentMessage() {
        unread_ = false;
        last_marked_ = -1;
    }

    bool changed() const { return changed_; }
    bool unread() const { return unread_; }
    std::int32_t last_marked() const { return last_marked_; }
    const std::vector<ReadRecord>& read_records() const { return read_; }
    const std::vector<OptionRecord>& option_records() const { return options_; }

private:
    bool LoadRead();
    bool LoadOptions();
    const std::u16string& ReadPath();
    const std::u16string& OptionPath();

    std::u16string read_path_;
    std::u16string option_path_;
    std::vector<ReadRecord> read_;
    std::vector<OptionRecord> options_;
    bool read_loaded_ = false;
    bool options_loaded_ = false;
    bool changed_ = false;
    bool unread_ = false;
    std::int32_t last_marked_ = -1;
    bool read_failure_logged_ = false;
    bool option_failure_logged_ = false;
};

// The scenario's records (the scenario's snapshot port answers from them).
ReadRecordStore& GetReadRecords();
