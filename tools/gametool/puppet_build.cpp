// gametool puppet build: the puppet definitions "btPuppet" written from
// their JSON source (tools/screen_kit/puppet_source.h).

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command.h"
#include "tools/content/json_source.h"
#include "tools/gametool/game_files.h"
#include "tools/gametool/puppet_verbs.h"
#include "tools/screen_kit/puppet_source.h"

namespace gametool {

namespace {

// Converts a JSON source into the binary puppet definitions, held in memory until the whole
// document is built and then written in one go. The handler and the verb's accessor refer to each
// other: the accessor registers the handler, and the handler takes its usage line from the
// accessor. Status 2 stands for wrong arguments and 1 for a failed read, build or write.
constexpr const char* kPuppetBuildCommand = "gametool puppet build";

int puppet_build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << kPuppetBuildCommand << ": wrong arguments\nusage: " << kPuppetBuildCommand << " "
            << puppet_build_verb().usage << "\n";
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        err << kPuppetBuildCommand << ": cannot read \"" << args[0] << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> bytes;
    // Two unrelated exception types can report a bad source: the JSON library's own, read through
    // what(), and source_error, which carries its text in `message`. Both end before the output
    // step, so an existing OUT.dat stays as it was.
    try {
        bytes = screen_kit::build_puppet_document(text);
    } catch (const nlohmann::json::exception& e) {
        err << kPuppetBuildCommand << ": " << args[0] << ": " << e.what() << "\n";
        return 1;
    } catch (const content::json_source::source_error& e) {
        err << kPuppetBuildCommand << ": " << args[0] << ": " << e.message << "\n";
        return 1;
    }
    // The command name and `err` are handed over for the failure message, so none is printed here.
    if (!write_output_file(args[1], bytes.data(), bytes.size(), kPuppetBuildCommand, err))
        return 1;
    out << "wrote " << args[1] << " (" << bytes.size() << " bytes)\n";
    return 0;
}

}  // namespace

// Outside the unnamed namespace because the puppet topic in another source file calls it. The
// static object keeps the returned reference valid.
const verb_t& puppet_build_verb() {
    static const verb_t verb{
        "build", "SRC.json OUT.dat",
        "write the puppet definitions (\"data\\btPuppet.dat\") that the JSON source SRC "
        "describes ({\"<kind letter>\": {\"<puppet>\": {\".l\": ..., \".a\": ..., \".s\": ..., "
        "\".r\": ..., \".f\": ..., \"<ANIMATION>\": [parts] or {\".A\": [parts], \".L\", \".H\", "
        "\".D\", \".P\": numbers, \".E\": [events]}}}}; flags words and trail colours may be "
        "written \"0x...\"; comments allowed)",
        puppet_build};
    return verb;
}

}  // namespace gametool
