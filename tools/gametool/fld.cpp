// gametool fld: table files ("FLD0" and "FLD1", the containers of the
// game-data tables).

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "command.h"
#include "platform/path.h"
#include "tlib/fld_file.h"
#include "tlib/fld_record.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Reads a whole table file into memory, settles the record size, prints the header fields and then
// lists each record in hexadecimal. The size comes from --record-size or, failing that, from an
// FLD1 header, and it must be known before the header check can run. The fields are printed ahead
// of that check, so a rejected file still shows them. Results go to `out`, complaints to `err`.
// The topic table and the dump function refer to each other, which is why the function is declared
// first.
int dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The topic is built on the first call, so the registrar below and the usage message share one
// object whatever the order of static initialisation.
const topic_t& fld_topic() {
    static const topic_t topic{
        "fld",
        "table files of game data (\"FLD0\", \"FLD1\")",
        {{"dump", "FILE [--record-size N]",
          "check the table file FILE's header as the game does for records of N bytes (an "
          "FLD1 file's own record size by default) and print the header and every record in "
          "hexadecimal; the checks' own error and warning lines go to standard error, naming "
          "the table by the file's name without folder and extension; an empty file has no "
          "records and no line, as in the game",
          dump}}};
    return topic;
}

// Gives two lower-case digits per byte with single spaces between, so bytes 0A FF become "0a ff".
// The width has to be set again for each byte because a stream drops it after one output. With n =
// 0 the result is empty.
std::string Hex(const std::byte* p, std::size_t n) {
    std::ostringstream line;
    line << std::hex << std::setfill('0');
    for (std::size_t i = 0; i < n; ++i)
        line << (i ? " " : "") << std::setw(2) << static_cast<unsigned>(p[i]);
    return line.str();
}

int dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--record-size"}, "gametool fld dump", parsed, err))
        return 2;
    if (parsed.positional.size() != 1)
        return usage_error(fld_topic(), fld_topic().verbs[0], err);
    const std::string& path = parsed.positional[0];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "gametool fld dump: cannot read \"" << path << "\": " << errno_words(errno) << "\n";
        return 1;
    }
    std::vector<std::byte> bytes;
    // Stream buffer iterators do not skip white space, and binary mode leaves line ends alone, so
    // offsets in `bytes` equal offsets in the file.
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        bytes.push_back(static_cast<std::byte>(*it));

    if (bytes.empty()) {
        // The game reads no records from an empty table file and logs
        // nothing about it.
        out << "\"" << path << "\": 0 bytes\n0 records (an empty file)\n";
        return 0;
    }
    // The length is tested first, so the magic is not read past the end of a short file. The later
    // reads at offsets 8 and 12 depend on this flag too.
    const bool fld1 = bytes.size() >= tavrin::fld::fld1_header_size &&
                      tavrin::fld::load_u32(bytes.data()) == tavrin::fld::fld1_magic;
    const std::string size_text = parsed.option("--record-size");
    std::size_t record_size = 0;
    if (!size_text.empty()) {
        char* end = nullptr;
        // Text without digits, trailing characters ("16x"), 0 and values above 1048576 are
        // refused. A number too large for the type comes back as its maximum and fails the same
        // upper limit.
        const unsigned long n = std::strtoul(size_text.c_str(), &end, 10);
        if (end == size_text.c_str() || *end != '\0' || n == 0 || n > 1u << 20) {
            err << "gametool fld dump: --record-size takes 1 to 1048576\n";
            return 2;
        }
        record_size = n;
    } else if (fld1) {
        // The header's value is taken as stored; a stored 0 is caught by the next test.
        record_size = tavrin::fld::load_u32(bytes.data() + 8);
    }
    if (record_size == 0) {
        err << "gametool fld dump: \"" << path
            << "\" does not record a record size (FLD0, or too short); give --record-size\n";
        return 2;
    }

    out << "\"" << path << "\": " << bytes.size() << " bytes";
    if (bytes.size() >= tavrin::fld::fld0_header_size) {
        out << ", magic " << Hex(bytes.data(), 4) << ", file size "
            << tavrin::fld::load_u32(bytes.data() + 4);
    }
    if (fld1) {
        out << ", recorded record size " << tavrin::fld::load_u32(bytes.data() + 8)
            << ", recorded count " << tavrin::fld::load_u32(bytes.data() + 12);
    }
    out << "\n";

    // The checks log their reasons; they go to standard error, ending with
    // the table's name as the game's lines do ("data\\NAME.dat" gives NAME).
    SetLogDebuggerOutput(true);
    // Only the last extension is dropped, so "a.b.dat" gives "a.b".
    const std::u16string name = platform::from_native(std::filesystem::path(path).stem().string());
    const tavrin::fld::checked_records_t records =
        tavrin::fld::check_header(bytes.data(), bytes.data() + bytes.size(), name, record_size);
    SetLogDebuggerOutput(false);
    // A null pointer marks a failed check. A count of 0 with a valid pointer is no error: it
    // prints "0 records" and returns 0.
    if (records.records == nullptr) {
        err << "gametool fld dump: \"" << path << "\" gives no records of " << record_size
            << " bytes\n";
        return 1;
    }
    out << records.count << " records of " << record_size << " bytes\n";
    // Records lie back to back, so with 16-byte records number 2 starts 32 bytes after the first.
    for (std::size_t i = 0; i < records.count; ++i)
        out << i << ": " << Hex(records.records + i * record_size, record_size) << "\n";
    return 0;
}

const topic_registrar registrar(fld_topic());

}  // namespace
}  // namespace gametool
