// gametool puppet dump: the puppet definitions "btPuppet" read as the
// puppets read them (a given file, or the program folder's document) and
// printed per kind and puppet: flags, frame names, accessory slots, shadow
// frames, trail and faces; per animation its parts, times, pull and events.

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "command.h"
#include "puppet/definitions.h"
#include "puppet/definitions_dump.h"
#include "puppet/system.h"
#include "tools/gametool/game_files.h"
#include "tools/gametool/puppet_verbs.h"

namespace gametool {

namespace {

// Fills a definition store from one of two sources and prints it line by line. A FILE argument is
// read whole and parsed into a new store; without one, the program folder is opened and the
// process-wide puppet system supplies its shared store. Both ways end in the same dump, so their
// outputs can be compared directly. Wrong arguments return 2, an unreadable file 1 and success 0.
constexpr const char* kPuppetDumpCommand = "gametool puppet dump";

int puppet_dump_usage_error(std::ostream& err) {
    err << kPuppetDumpCommand << ": wrong arguments\nusage: " << kPuppetDumpCommand << " "
        << puppet_dump_verb().usage << "\n";
    return 2;
}

int puppet_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, kPuppetDumpCommand, parsed, err))
        return 2;
    // One FILE at most. With a FILE the --program-folder option is accepted but not used.
    if (parsed.positional.size() > 1)
        return puppet_dump_usage_error(err);
    using tavrin::puppet::implement_t;
    std::shared_ptr<implement_t::shared_t> store;
    if (parsed.positional.size() == 1) {
        const std::string& path = parsed.positional[0];
        // Binary mode keeps the bytes as they are, without line-end translation on platforms that
        // do it.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            err << kPuppetDumpCommand << ": cannot read \"" << path << "\": " << errno_words(errno)
                << "\n";
            return 1;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        store = std::make_shared<implement_t::shared_t>();
        tavrin::puppet::load_definitions(
            *store, std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    } else {
        // The folder has to be opened before the shared store is asked for, because the
        // definitions are then read from it.
        open_game_files(parsed.option("--program-folder"));
        store = implement_t::shared_t::get(tavrin::puppet::process_system());
    }
    for (const std::string& line : tavrin::puppet::dump_definitions(*store))
        out << line << "\n";
    return 0;
}

}  // namespace

const verb_t& puppet_dump_verb() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const verb_t verb{
        "dump", "[FILE] [--program-folder DIR]",
        "read FILE, or the program folder's \"data\\btPuppet.dat\" (the language folder first), "
        "as the puppets read the definitions, and print per kind and puppet its flags, frame "
        "names (.l), accessory slots (.a), shadow frames (.s), trail (.r) and faces (.f), and "
        "per animation its parts, times, pull and events",
        puppet_dump};
    return verb;
}

}  // namespace gametool
