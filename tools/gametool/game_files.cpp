/*
 * Holds the helpers the verbs lean on: splitting and checking arguments, wording system errors,
 * writing an output file and opening the game's folder. The parsing functions report failure
 * through their return value and leave the exit status to the caller. open_game_files has to run
 * before tables or pictures are looked up, since it sets the folder and waits for the archives.
 */
#include "tools/gametool/game_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#include "base/error_text.h"
#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "platform/codepage.h"
#include "platform/event.h"
#include "platform/path.h"

namespace gametool {

// The fallback stands in only for an option that was not given; one given with an empty value
// returns the empty text.
std::string parsed_arguments::option(const std::string& name, const std::string& fallback) const {
    const auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
}

bool parse_arguments(const std::vector<std::string>& args,
                     std::initializer_list<std::string_view> known, std::string_view command,
                     parsed_arguments& parsed, std::ostream& err,
                     std::initializer_list<std::string_view> switches) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only a double dash marks an option, so a negative number such as "-5" stays positional.
        if (!arg.starts_with("--")) {
            parsed.positional.push_back(arg);
            continue;
        }
        // Switches are matched before options, so a name in both lists would take no value.
        if (std::find(switches.begin(), switches.end(), arg) != switches.end()) {
            parsed.flags.insert(arg);
            continue;
        }
        if (std::find(known.begin(), known.end(), arg) == known.end()) {
            err << command << ": unexpected option \"" << arg << "\"\n";
            return false;
        }
        if (i + 1 >= args.size()) {
            err << command << ": option \"" << arg << "\" needs a value\n";
            return false;
        }
        // Stepping `i` keeps the value from being read as an argument of its own, even if it
        // begins with "--". A repeated option keeps its last value.
        parsed.options[arg] = args[++i];
    }
    return true;
}

bool parse_int32_argument(const std::string& text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    // from_chars accepts neither leading spaces nor a plus sign. For "12x" it stores 12 and stops
    // at the x, so `value` may have changed although the result is false.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

std::string error_words(std::uint32_t error) {
    return FormatErrorText(static_cast<HRESULT>(error)) + " (error " + std::to_string(error) + ")";
}

std::string errno_words(int error) {
    if (error == 0)
        return "the system gave no reason";
    return std::generic_category().message(error) + " (errno " + std::to_string(error) + ")";
}

bool write_output_file(const std::string& path, const void* data, std::size_t size,
                       std::string_view command, std::ostream& err) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a disk that fills up late shows only now. A failed open also
    // leaves the stream in a failed state, which lets the single test below cover opening, writing
    // and closing.
    file.close();
    if (file)
        return true;
    // Saved before the removal, which may set errno itself.
    const int error = errno;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    err << command << ": cannot write \"" << path << "\": " << errno_words(error) << "\n";
    return false;
}

bool code_page_option(const parsed_arguments& parsed, std::string_view command, unsigned* code_page,
                      std::ostream& err) {
    const std::string text = parsed.option("--codepage");
    if (text.empty())
        return true;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // The range is checked before the value is narrowed to unsigned, so a large number cannot wrap
    // round to a valid page.
    if (end == text.c_str() || *end != '\0' || value == 0 || value > 65535 ||
        !platform::is_valid_code_page(static_cast<unsigned>(value))) {
        err << command << ": \"" << text << "\" is not a code page this system can convert\n";
        return false;
    }
    *code_page = static_cast<unsigned>(value);
    return true;
}

bool starts_with_no_case(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        // Only `text` is lowered, 'A' (65) becoming 'a' (97). A capital in `prefix` would
        // therefore never match, and letters outside ASCII must be equal as they are.
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        if (c != prefix[i])
            return false;
    }
    return true;
}

std::u16string game_path_argument(const std::string& argument) {
    std::u16string path = platform::from_native(argument);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

void open_game_files(const std::string& program_folder) {
    if (!program_folder.empty()) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::absolute(program_folder, ec);
        platform::set_program_folder(platform::from_native(folder.string()));
    }
    // The folder is set before this point because the archive pattern is built from it. No
    // separator is added there, so program_folder() has to end with one.
    InitFileKindTables(u"VelmarchWorks\\orbelle_4");
    MountPakArchives(platform::program_folder() + u"*.pak");
    // Blocks until each archive's event is set; with no archives the loop does nothing.
    for (platform::event* parsed : GetPakArchiveEvents())
        parsed->wait();
}

}  // namespace gametool
