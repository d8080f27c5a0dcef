// gametool tdl: value-format documents.

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/trans_code.h"
#include "command.h"
#include "platform/codepage.h"
#include "tlib/tdl_reader.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Reads a whole document file into memory, parses it into a value tree and prints that tree as one
// line of UTF-8. The code page has to be set before the parse, because keys and string-table
// entries are converted through it. The topic points at the dump function, and the dump function
// goes back to the topic for its usage text, so the function is declared ahead of both.
int tdl_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& tdl_topic() {
    static const topic_t topic{
        "tdl",
        "value-format documents (save data, battle configuration, texts, motions)",
        {{"dump", "FILE [--codepage N] [--lowercase-keys]",
          "print the document's value tree as one line of text (\"(empty)\" and a failing exit "
          "code when it holds none); keys and string-table entries pass through code page N "
          "as the game's ANSI code page (1252 by default, 932 for Japanese), and "
          "--lowercase-keys reads the keys lowercased as the game's lowercase-keys requests do",
          tdl_dump}}};
    return topic;
}

int tdl_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--codepage"}, "gametool tdl dump", parsed, err,
                         {"--lowercase-keys"}))
        return 2;
    if (parsed.positional.size() != 1)
        return usage_error(tdl_topic(), tdl_topic().verbs[0], err);
    // The page in force is the starting value handed to the option reader.
    unsigned code_page = platform::ansi_code_page();
    if (!code_page_option(parsed, "gametool tdl dump", &code_page, err))
        return 2;
    platform::set_ansi_code_page(code_page);
    TRANS_CODE::ClearThreadAnsiCodePage();  // this thread reads it again
    const std::string& path = parsed.positional[0];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "gametool tdl dump: cannot read \"" << path << "\": " << errno_words(errno) << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::uint8_t* cursor = bytes.data();
    // The range ends one past the last byte, so an empty file gives equal start and end pointers.
    const tavrin::tdl::node_t root = tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(),
                                                             parsed.flag("--lowercase-keys"));
    std::basic_ostringstream<char16_t> text;
    root.dump(text);
    // Text that cannot be converted to UTF-8 comes out as a blank line and does not change the
    // exit code.
    out << platform::utf16_to_utf8(text.str()).value_or("") << "\n";
    // Tested after printing, so a document without values still gets its line on standard output
    // before the message and exit code 1.
    if (root.is_empty()) {
        err << "gametool tdl dump: \"" << path << "\" holds no value tree\n";
        return 1;
    }
    return 0;
}

const topic_registrar tdl_registrar(tdl_topic());

}  // namespace
}  // namespace gametool
