// gametool save: what a save file and a slot thumbnail hold, as the game
// reads them.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "command.h"
#include "gamedata/common/script_variables.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_image.h"
#include "menu/save/thumbnail_record.h"
#include "platform/image.h"
#include "platform/png_writer.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Shows what save files contain, in three verbs: one save in detail, one thumbnail with its
// picture written as PNG, and a table of a whole folder. Each verb parses its arguments, takes the
// code page, reads the file into memory and leaves the decoding to the save readers, adding only
// the formatting. Texts from the files go through Escaped where they may hold control characters.
// Wrong arguments return 2, and input or output that fails returns 1.
int save_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int thumb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int slots(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& save_topic() {
    // The verbs find their own usage text by position (0 dump, 1 thumb, 2 slots), so a change of
    // order here must be followed in their usage_error calls.
    static const topic_t topic{
        "save",
        "save files \"save\\save%03d.dat\" and their \".bmp\" thumbnails",
        {{"dump", "FILE.dat [--codepage N]",
          "print the header, the \"SCR \" variables, the document size and the resume block",
          save_dump},
         {"thumb", "FILE.bmp OUT.png [--codepage N]",
          "print the thumbnail record and write the image without it as PNG", thumb},
         {"slots", "FOLDER [--codepage N]",
          "print the slot table of a save folder as the game reads it: for every slot file "
          "\"save%03d.dat\" (001-111) its slot, last-write time (UTC), title, script and label, "
          "or \"no save\" when it holds none",
          slots}}};
    return topic;
}

std::string save_narrow(std::u16string_view text) {
    // A string_view need not end in a null character, but the conversion is given a bare pointer.
    // The copy supplies the terminator; text after an embedded null is lost.
    const std::u16string copy(text);
    return reinterpret_cast<const char*>(WideToUtf8(copy.c_str()));
}

// The text with its control characters written as escapes ("\r", "\x01").
std::string Escaped(std::u16string_view text) {
    std::string out;
    // The loop runs over UTF-8 bytes, not characters.
    for (char c : save_narrow(text)) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::ostream& err,
               const char* command) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << command << ": cannot read " << path << "\n";
        return false;
    }
    // Replaces what the vector held. An empty file is no error here, so a caller that needs a
    // minimum length checks it itself.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

int save_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--codepage"}, "gametool save dump", parsed, err))
        return 2;
    if (parsed.positional.size() != 1)
        return usage_error(save_topic(), save_topic().verbs[0], err);
    // Code page 1252 applies unless the option gives another.
    unsigned code_page = 1252;
    if (!code_page_option(parsed, "gametool save dump", &code_page, err))
        return 2;
    std::vector<std::uint8_t> file;
    if (!ReadBytes(parsed.positional[0], file, err, "gametool save dump"))
        return 1;
    // The reads of the head below reach byte 11 and have no bounds check of their own, so shorter
    // files must stop here.
    if (file.size() < 12) {
        err << "gametool save dump: " << parsed.positional[0]
            << " is shorter than the 12-byte head of a zipped block\n";
        return 1;
    }
    // The zipped block's head; the game reads both lengths and checks
    // neither the mark nor the version.
    const auto u16 = [&](std::size_t at) { return file[at] | file[at + 1] << 8; };
    const auto u32 = [&](std::size_t at) {
        // Both halves become unsigned before the shift, as a high half of 0x8000 or more would not
        // fit a signed int once shifted.
        return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16;
    };
    // Computed in 64 bits, because a damaged length near the 32-bit limit would wrap: 0xFFFFFFF8 +
    // 12 would come out as 4 and look like a short block.
    const std::uint64_t whole = 12 + std::uint64_t{u32(8)};
    char mark[8];
    std::snprintf(mark, sizeof mark, "0x%04X", static_cast<unsigned>(u16(0)));
    // Printed before the save is decoded, so a damaged file still shows its head and whether it is
    // cut short.
    out << "container: mark " << mark << ", version " << u16(2) << ", image " << u32(4)
        << " bytes, deflated " << u32(8) << " bytes"
        << (whole == file.size()  ? ""
            : whole < file.size() ? " (bytes after the block)"
                                  : " (cut short)")
        << "\n";
    SaveSnapshot s;
    std::string why;
    if (!ReadSaveFileBytes(file, code_page, &s, &why)) {
        err << "gametool save dump: " << parsed.positional[0] << " is no save file: " << why
            << "\n";
        return 1;
    }
    const SaveHeader& h = s.header;
    // The product version packs three numbers, 8, 8 and 16 bits wide from the top: 0x01020003
    // prints as 1.2.3.
    out << "header: version " << h.version << ", image length " << h.image_length << ", marker "
        << Hex(h.marker) << ", product version " << (h.product_version >> 24) << "."
        << ((h.product_version >> 16) & 0xFF) << "." << (h.product_version & 0xFFFF)
        << ", product \"" << h.ProductName() << "\"\n";
    out << "title: \"" << Escaped(h.Title()) << "\"\n";
    out << "script: \"" << h.ScriptName() << "\", label: \"" << h.Label() << "\"\n";
    out << "data: " << s.data.size() << " bytes\n";
    // Rejected data is reported and not parsed, yet the resume block is still printed. Empty data
    // prints neither the variables nor the document.
    if (s.DataRejected()) {
        out << "SCR: rejected\n";
    } else if (!s.data.empty()) {
        ScriptVariableMap variables;
        const std::span<const std::uint8_t> block = s.ScriptBlock();
        LoadScriptVariableBlock(variables, block.data(), block.size());
        out << "SCR: " << block.size() << " bytes, " << variables.size() << " variables\n";
        for (const auto& [name, value] : variables)
            out << "  " << name << " = " << value.first << ", " << value.second << "\n";
        out << "document: " << s.Document().size() << " bytes\n";
    }
    // A missing resume block is a normal result and does not change the return value.
    if (const std::optional<SaveResume> resume = ParseResumeBlock(s.resume)) {
        out << "resume: step " << resume->step_count << ", " << resume->entries.size()
            << " entries\n";
        for (const auto& [a, b] : resume->entries)
            out << "  " << a << ", " << b << "\n";
    } else {
        out << "resume: none\n";
    }
    return 0;
}

int thumb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--codepage"}, "gametool save thumb", parsed, err))
        return 2;
    if (parsed.positional.size() != 2)
        return usage_error(save_topic(), save_topic().verbs[1], err);
    unsigned code_page = 1252;
    if (!code_page_option(parsed, "gametool save thumb", &code_page, err))
        return 2;
    std::vector<std::uint8_t> file;
    if (!ReadBytes(parsed.positional[0], file, err, "gametool save thumb"))
        return 1;
    ThumbnailFile found;
    // Everything printed below relies on `found`, which is used only once the reader has reported
    // no problem.
    const ThumbnailProblem problem = ReadThumbnailFile(file, std::nullopt, code_page, &found);
    if (problem != ThumbnailProblem::kNone) {
        err << "gametool save thumb: " << parsed.positional[0] << ": "
            << ThumbnailProblemText(problem) << "\n";
        return 1;
    }
    // The text appears twice, as stored and as cleaned for display, so the difference made by the
    // cleaning can be seen.
    out << "record: version " << found.record.version << ", slot " << found.record.slot
        << ", flags " << found.record.flags << ", at " << found.record_offset << ", text \""
        << Escaped(found.record.text) << "\" (shown as \""
        << Escaped(CleanThumbnailText(found.record.text)) << "\")\n";
    // The reader took the record only with a matching CRC.
    const std::size_t crc_at = found.record_offset + 0x80;
    const std::uint32_t crc = std::uint32_t{file[crc_at]} | std::uint32_t{file[crc_at + 1]} << 8 |
                              std::uint32_t{file[crc_at + 2]} << 16 |
                              std::uint32_t{file[crc_at + 3]} << 24;
    out << "crc: " << Hex(crc) << " (valid)\n";
    platform::image pixels;
    std::string why;
    // The record has already been printed at this point, so a picture that does not decode still
    // leaves that output.
    if (!platform::decode_image(found.bmp, &pixels, &why)) {
        err << "gametool save thumb: the image does not decode: " << why << "\n";
        return 1;
    }
    if (!platform::write_png(parsed.positional[1], pixels.width, pixels.height, pixels.argb, false,
                             &why)) {
        err << "gametool save thumb: " << why << "\n";
        return 1;
    }
    out << "wrote " << parsed.positional[1] << " (" << pixels.width << "x" << pixels.height
        << ")\n";
    return 0;
}

// A FILETIME as "YYYY-MM-DD hh:mm:ss UTC".
std::string UtcText(std::uint64_t file_time) {
    // A FILETIME counts steps of 100 ns from 1601, and this is its value at the start of 1970.
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
    // The subtraction below is unsigned, so an earlier time would wrap to a huge number instead of
    // going negative.
    if (file_time < kUnixEpoch)
        return "(before 1970)";
    // Ten million steps make a second, and fractions are dropped: the epoch plus 15000000 gives
    // 1970-01-01 00:00:01.
    const std::time_t seconds = static_cast<std::time_t>((file_time - kUnixEpoch) / 10000000);
    std::tm parts{};
    // Converts without a time zone and into the caller's own structure, not into a shared static
    // one.
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

int slots(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--codepage"}, "gametool save slots", parsed, err))
        return 2;
    if (parsed.positional.size() != 1)
        return usage_error(save_topic(), save_topic().verbs[2], err);
    unsigned code_page = 1252;
    if (!code_page_option(parsed, "gametool save slots", &code_page, err))
        return 2;
    const std::filesystem::path folder(parsed.positional[0]);
    std::error_code error;
    // The error_code form does not throw, so a missing or unreachable path also ends in this
    // message.
    if (!std::filesystem::is_directory(folder, error)) {
        err << "gametool save slots: " << parsed.positional[0] << " is no folder\n";
        return 1;
    }
    // Counts the slot files present, including those later listed as "no save".
    int found = 0;
    for (std::int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        char name[32];
        // Slots count from 0, while the number in the file name comes from SlotFileNumber.
        std::snprintf(name, sizeof name, "save%03d.dat", SlotFileNumber(slot));
        const std::filesystem::path path = folder / name;
        // Missing files are passed over silently, and so is a path whose status cannot be read.
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        ++found;
        std::vector<std::uint8_t> file;
        // One unreadable file ends the whole listing, though the lines already printed remain.
        if (!ReadBytes(path.string(), file, err, "gametool save slots"))
            return 1;
        const auto written = std::filesystem::last_write_time(path, error);
        // The file clock's epoch depends on the library, so the time is moved to the system clock,
        // which counts from 1970.
        const auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
        // Nanoseconds divided by 100 are FILETIME steps: one second after 1970 gives 10000000,
        // which UtcText turns back into 1 second. A time before 1970 is negative, but the unsigned
        // sum wraps back to the right value.
        const std::uint64_t time =
            116444736000000000ull +
            static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
        const SaveSlotInfo entry = ReadSlotEntry(file, time, code_page);
        out << "slot " << slot << ": ";
        // A file that holds no valid save keeps its line in the table, so its slot number is still
        // shown.
        if (!entry.valid) {
            out << "no save\n";
            continue;
        }
        out << UtcText(entry.time) << ", \"" << Escaped(entry.header.Title()) << "\", script \""
            << entry.header.ScriptName() << "\", label \"" << entry.header.Label() << "\"\n";
    }
    out << found << " slot files\n";
    return 0;
}

// Registers the topic at program start. The call builds the static topic first, so the order of
// initialization between source files does not matter.
const topic_registrar save_registrar(save_topic());

}  // namespace
}  // namespace gametool
