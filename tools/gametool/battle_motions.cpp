// gametool battle motions build: the battle motion definitions "btMotion"
// written from their JSON source (tools/content/motion_source.h).
// gametool battle motions dump: a "btMotion" document read as the battle
// reads it, printed motion by motion with every part's fields.

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/presentation/motion/dump.h"
#include "battle/presentation/motion/motion.h"
#include "command.h"
#include "tools/content/json_source.h"
#include "tools/content/motion_source.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {

namespace {

// Carries battle motion definitions from JSON to the binary document, and from the document to
// readable lines. battle_motions picks the direction by the first argument, which stays in the
// list, so file paths start at index 1. Both directions load their input whole through
// read_motion_file and return 0 on success, 1 on a reported failure and 2 for wrong arguments.
constexpr const char* kMotionsCommand = "gametool battle motions";

int motions_usage_error(std::ostream& err) {
    err << kMotionsCommand << ": wrong arguments\nusage: " << kMotionsCommand << " "
        << battle_motions_verb().usage << "\n";
    return 2;
}

// Writes the error line itself, so callers just return 1. An empty file counts as read and gives
// an empty string.
bool read_motion_file(const std::string& path, std::string& bytes, std::ostream& err) {
    // Binary mode keeps every byte as stored; text mode on Windows would alter line ends and
    // corrupt a document.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << kMotionsCommand << ": cannot read \"" << path << "\": " << errno_words(errno)
            << "\n";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int motions_build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The count includes the word "build" itself: build, source, output.
    if (args.size() != 3)
        return motions_usage_error(err);
    std::string text;
    if (!read_motion_file(args[1], text, err))
        return 1;
    std::vector<std::uint8_t> bytes;
    try {
        // ordered_json keeps the keys in the order the source lists them, where plain json would
        // sort them. Both share one exception type, so the handler below also catches its parse
        // errors.
        bytes = content::motion_source::build_motion_document(nlohmann::ordered_json::parse(text));
    } catch (const nlohmann::json::exception& e) {
        err << kMotionsCommand << " build: " << args[1] << ": " << e.what() << "\n";
        return 1;
    } catch (const content::json_source::source_error& e) {
        err << kMotionsCommand << " build: " << args[1] << ": " << e.message << "\n";
        return 1;
    }
    // Reached only once the whole document is built, so a faulty source never touches the output
    // file.
    if (!write_output_file(args[2], bytes.data(), bytes.size(), "gametool battle motions build",
                           err))
        return 1;
    out << "wrote " << args[2] << " (" << bytes.size() << " bytes)\n";
    return 0;
}

int motions_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2)
        return motions_usage_error(err);
    std::string bytes;
    if (!read_motion_file(args[1], bytes, err))
        return 1;
    tavrin::battle::act::motion_table_t table;
    // The span views the string's storage without copying it, so bytes must stay alive and
    // unchanged while the table is loaded.
    tavrin::battle::act::load_motion_table(
        table, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size()));
    for (const std::string& line : tavrin::battle::act::dump_motion_table(table))
        out << line << "\n";
    return 0;
}

int battle_motions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Has to come before args[0] is read, which an empty list does not have.
    if (args.empty())
        return motions_usage_error(err);
    if (args[0] == "build")
        return motions_build(args, out, err);
    if (args[0] == "dump")
        return motions_dump(args, out, err);
    // Any other first word ends here; the argument count is left to each direction to check.
    return motions_usage_error(err);
}

}  // namespace

const verb_t& battle_motions_verb() {
    static const verb_t verb{
        "motions", "build SRC.json OUT.dat | dump FILE",
        "\"build\": write the battle motion definitions (\"data\\btMotion.dat\") that the JSON "
        "source SRC describes ({\"<motion id>\": {\"<variant>\": [options, \"name\", [flags, "
        "arguments...], ...]}}; flags words may be written \"0x...\"); \"dump\": read FILE as "
        "the battle reads btMotion and print each motion (id, variant, name, options, own time, "
        "list flags, summary flags) and its parts by list, anchor and offset with every field",
        battle_motions};
    return verb;
}

}  // namespace gametool
