// gametool gallery: the seen picture names of a title gallery flag file.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "menu/title/title_gallery.h"
#include "platform/codepage.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Turns a flag file and its scramble code into a list of names, one per line in UTF-8. The code is
// settled first, from a number or from a small file, then the flag file is read whole and handed
// to ReadTitleFlagFile, which fills the names, an error text and the length of an unfinished tail.
// Names found before such a tail are still printed, though the result is then 1.
int names(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Built on first use, so the registrar and the usage message get the same object.
const topic_t& gallery_topic() {
    static const topic_t topic{
        "gallery",
        "the title gallery's flag file \"save\\save%03d.dat\"",
        {{"names", "FLAG.dat CODE [--codepage N]",
          "print the seen picture names; CODE is the scramble code (a number, 0x for hex) or "
          "the scramble data file whose first 4 bytes hold it",
          names}}};
    return topic;
}

// Replaces whatever `bytes` held. An empty file counts as success and leaves it empty, so callers
// check the length themselves.
bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The code as a number, else from the file's first 4 bytes.
bool ReadCode(const std::string& text, std::uint32_t* code, std::ostream& err) {
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0x1F" is 31, "31" is 31 and "010" is octal 8.
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // The number must use up the whole text. "12" is therefore always a number, even if a file has
    // that name, while "12.dat" stops at the dot and is tried as a file. Empty text would also end
    // at the terminator, hence the separate test.
    if (!text.empty() && end && *end == '\0') {
        // Input too large for 64 bits is returned as the largest value, so it is refused here as
        // well.
        if (value > 0xFFFFFFFFull) {
            err << "gametool gallery names: the code " << text << " is above 32 bits\n";
            return false;
        }
        *code = static_cast<std::uint32_t>(value);
        return true;
    }
    std::vector<std::uint8_t> file;
    if (!ReadBytes(text, file)) {
        err << "gametool gallery names: " << text << " is neither a number nor a readable file\n";
        return false;
    }
    // Four bytes must exist before they are indexed. They are joined lowest first: 78 56 34 12
    // gives 0x12345678. Each is widened before shifting so the top byte does not reach the sign
    // bit of an int.
    if (file.size() < 4) {
        err << "gametool gallery names: " << text << " holds fewer than 4 bytes\n";
        return false;
    }
    *code = std::uint32_t{file[0]} | std::uint32_t{file[1]} << 8 | std::uint32_t{file[2]} << 16 |
            std::uint32_t{file[3]} << 24;
    return true;
}

int names(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--codepage"}, "gametool gallery names", parsed, err))
        return 2;
    if (parsed.positional.size() != 2)
        return usage_error(gallery_topic(), gallery_topic().verbs[0], err);
    // This default stays in force when --codepage is absent, because code_page_option then leaves
    // the variable untouched.
    unsigned code_page = 1252;
    if (!code_page_option(parsed, "gametool gallery names", &code_page, err))
        return 2;
    std::uint32_t code = 0;
    if (!ReadCode(parsed.positional[1], &code, err))
        return 2;
    // ReadCode accepts 0 from either source, so it is refused here, before the flag file is
    // opened.
    if (code == 0) {
        err << "gametool gallery names: a code of 0 means no scramble data was loaded\n";
        return 1;
    }
    std::vector<std::uint8_t> file;
    if (!ReadBytes(parsed.positional[0], file)) {
        err << "gametool gallery names: cannot read " << parsed.positional[0] << "\n";
        return 1;
    }
    // ReadTitleFlagFile is called only with at least a full header.
    if (file.size() < kTitleFlagHeaderSize) {
        err << "gametool gallery names: " << parsed.positional[0]
            << " is shorter than the 8-byte header\n";
        return 1;
    }
    std::vector<std::string> seen;
    std::string error;
    std::size_t cut = 0;
    if (!ReadTitleFlagFile(file.data(), file.size(), code, &seen, &error, &cut)) {
        err << "gametool gallery names: " << parsed.positional[0] << ": " << error << "\n";
        return 1;
    }
    for (const std::string& name : seen) {
        // The name is in the bytes of the chosen code page, so it passes through UTF-16 on its way
        // to UTF-8.
        const std::u16string wide = platform::to_utf16(code_page, name).value_or(u"");
        out << platform::utf16_to_utf8(wide).value_or(name) << "\n";
    }
    // This comes after the loop, so a result of 1 can go with usable names on `out`.
    if (cut > 0) {
        // The whole names are printed; the unfinished one is not a name.
        err << "gametool gallery names: " << parsed.positional[0]
            << " ends inside a name: its last " << cut
            << " byte(s) have no terminator and are left out, as the game leaves them\n";
        return 1;
    }
    return 0;
}

const topic_registrar registrar(gallery_topic());

}  // namespace
}  // namespace gametool
