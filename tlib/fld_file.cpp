#include "tlib/fld_file.h"

#include <algorithm>
#include <string>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "tlib/fld_record.h"

namespace tavrin::fld {
namespace {

// The read kind of data files: "data\%s" with the extension ".dat", below
// the language placeholder.
constexpr std::int32_t data_file_kind = 4;

// Where the header checks report from, in the "file(line): " form that the
// validating readers share; the line numbers are fixed parts of the messages.
constexpr char16_t source_path[] = u"tlib/tdlFLD";
constexpr int line_format = 129;
constexpr int line_file_size = 134;
constexpr int line_header_size = 154;
constexpr int line_element_size = 162;
constexpr int line_element_count = 167;
constexpr int line_version = 175;

void append_decimal(std::u16string& out, std::uint64_t value) {
    const std::string digits = std::to_string(value);
    out.append(digits.begin(), digits.end());
}

// A message made of a text, then pairs of a label and a decimal number.
class message_t {
public:
    explicit message_t(std::u16string_view text) : text_(text) {}
    message_t& number(std::u16string_view label, std::uint64_t value) {
        text_ += label;
        append_decimal(text_, value);
        text_ += u' ';
        return *this;
    }
    const std::u16string& text() const { return text_; }

private:
    std::u16string text_;
};

void report(int line, bool error, const message_t& message, std::u16string_view name) {
    std::u16string text = source_path;
    text += u'(';
    append_decimal(text, static_cast<std::uint64_t>(line));
    text += error ? u"): error: " : u"): warning: ";
    text += message.text();
    text += name;
    LogPrintfW(u"%s", text);
}

}  // namespace

checked_records_t check_header(std::byte* buffer, const std::byte* end, std::u16string_view name,
                               std::size_t record_size) {
    if (record_size == 0) {
        return {};
    }
    const std::size_t read_size = static_cast<std::size_t>(end - buffer);
    if (read_size < fld0_header_size) {
        report(line_format, true, message_t(u"unknown file format. "), name);
        return {};
    }
    const std::uint32_t wrote_size = load_u32(buffer + 4);
    if (wrote_size != read_size) {
        report(line_file_size, true,
               message_t(u"file size.")
                   .number(u" read size:", read_size)
                   .number(u"wrote size:", wrote_size),
               name);
        return {};
    }
    const std::uint32_t magic = load_u32(buffer);
    if (magic == fld0_magic) {
        return {buffer + fld0_header_size, (read_size - fld0_header_size) / record_size};
    }
    if (magic != fld1_magic) {
        report(line_version, true, message_t(u"unknown file version. "), name);
        return {};
    }
    if (read_size < fld1_header_size) {
        report(line_header_size, true,
               message_t(u"header size.")
                   .number(u" read size:", read_size)
                   .number(u"header size:", fld1_header_size),
               name);
        return {};
    }
    checked_records_t result{buffer + fld1_header_size,
                             (read_size - fld1_header_size) / record_size};
    const std::uint32_t recorded_size = load_u32(buffer + 8);
    const std::uint32_t recorded_count = load_u32(buffer + 12);
    if (recorded_size != record_size && result.count != 0) {
        report(line_element_size, true,
               message_t(u"element size.")
                   .number(u" request size:", record_size)
                   .number(u"recorded size:", recorded_size),
               name);
        result.records = nullptr;
    }
    if (recorded_count != result.count) {
        report(line_element_count, false,
               message_t(u"element count.")
                   .number(u" read count:", result.count)
                   .number(u"recorded count:", recorded_count),
               name);
        // Compared unsigned: a stored count of 2^31 or more is a large count,
        // never a negative one that would make the table's end precede its
        // start.
        result.count = std::min<std::size_t>(result.count, recorded_count);
    }
    return result;
}

loaded_file_t load_file(std::u16string_view name, bool has_header, std::size_t record_size) {
    loaded_file_t result;
    const char16_t* path = CreateFileName(GetReadKindTable(), data_file_kind, name);
    std::uint32_t size = 0;
    void* block = LoadLocalizedFile(path, &size, 0);
    if (block == nullptr) {
        return result;
    }
    // The block holds the file and the 4 zero bytes the read appends.
    result.buffer = platform::local_buffer::adopt(block, std::size_t{size} + 4);
    if (size == 0) {
        return result;
    }
    std::byte* const first = result.buffer.data();
    checked_records_t records;
    if (has_header) {
        records = check_header(first, first + size, name, record_size);
    } else if (record_size != 0) {
        records = {first, size / record_size};
    }
    if (records.records != nullptr && records.count >= 1) {
        result.begin = records.records;
        result.end = records.records + records.count * record_size;
    }
    return result;
}

}  // namespace tavrin::fld
