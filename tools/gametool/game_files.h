#pragma once

// What the topics that read the game's own files share: their command-line
// options, game paths typed on the command line, and opening the program
// folder with its packed archives.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gametool {

struct parsed_arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--name" -> value
    std::set<std::string> flags;                 // "--name" given without a value

    // The option's value, `fallback` when it was not given. A copy: a
    // reference could outlive a temporary fallback.
    std::string option(const std::string& name, const std::string& fallback = {}) const;
    bool flag(const std::string& name) const { return flags.contains(name); }
};

// Splits ARGS into positional arguments, "--name VALUE" options taken from
// `known` and "--name" switches taken from `switches`. An unknown option, or
// a known one without its value, is reported on `err` as "COMMAND: ..." and
// gives false.
bool parse_arguments(const std::vector<std::string>& args,
                     std::initializer_list<std::string_view> known, std::string_view command,
                     parsed_arguments& parsed, std::ostream& err,
                     std::initializer_list<std::string_view> switches = {});

// A whole decimal argument ("-12") as a 32-bit number; false for anything
// else, and for a number out of range.
bool parse_int32_argument(const std::string& text, std::int32_t& value);

// Whether `text` starts with the lower-case ASCII `prefix`, ignoring the case
// of ASCII letters in `text`.
bool starts_with_no_case(std::u16string_view text, std::u16string_view prefix);

// A system error number in words for a message: "Access is denied. (error
// 5)". The numbers are the Windows error codes the file layer reports.
std::string error_words(std::uint32_t error);

// The C library's error number in words for a message: "No such file or
// directory (errno 2)"; for failures of the standard streams and other
// calls that set errno. 0 (nothing set) says so.
std::string errno_words(int error);

// Writes `size` bytes to the file `path`, replacing it. On failure the
// half-written file is removed and "COMMAND: cannot write "PATH": REASON"
// goes to `err`.
bool write_output_file(const std::string& path, const void* data, std::size_t size,
                       std::string_view command, std::ostream& err);

// Reads "--codepage N" of `parsed` into *code_page (left as it is when the
// option is absent). False, with the reason on `err`, when N is not a code
// page this system can convert.
bool code_page_option(const parsed_arguments& parsed, std::string_view command, unsigned* code_page,
                      std::ostream& err);

// A game path typed on the command line, in the game's own form ('/' becomes
// '\').
std::u16string game_path_argument(const std::string& argument);

// Makes `program_folder` (when not empty) the program folder, sets up the
// file kinds and mounts every packed archive there, waiting for their
// indexes.
void open_game_files(const std::string& program_folder);

}  // namespace gametool
