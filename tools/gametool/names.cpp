// gametool names: the speaker name table "mainName.dat" as the message
// window reads it.

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "command.h"
#include "script/stage/speaker_names.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Prints the records that LoadSpeakerNames returns, one line each, as the `list` verb of a topic
// that registers itself during static initialisation. The topic's verb table points at the
// handler, and the handler goes back to the topic for its usage text, hence this forward
// declaration. Arguments are checked first, then the game files are opened, then the records are
// loaded and printed.
int names_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& names_topic() {
    static const topic_t topic{
        "names",
        "the speaker name table \"data\\mainName.dat\"",
        {{"list", "[--program-folder DIR]",
          "print each record: its name, display format, indent in cells and colour; record 0 "
          "is the default of unmatched names",
          names_list}},
        "list"};
    return topic;
}

std::string names_narrow(const std::u16string& text) {
    // Copying into a string lets the two conversions in one output statement keep separate
    // results, whatever buffer the converter hands back.
    return reinterpret_cast<const char*>(WideToUtf8(text.c_str()));
}

int names_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool names list", parsed, err))
        return 2;
    if (!parsed.positional.empty())
        return usage_error(names_topic(), names_topic().verbs[0], err);
    // Must come before LoadSpeakerNames, which takes no folder of its own.
    open_game_files(parsed.option("--program-folder"));
    const std::vector<SpeakerName> records = LoadSpeakerNames();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SpeakerName& r = records[i];
        // "0x", eight digits and the terminator take 11 of the 16 bytes.
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%08X", r.colour);
        out << i << ": name \"" << names_narrow(r.name) << "\", format \"" << names_narrow(r.format)
            << "\", indent " << r.indent << ", colour " << colour;
        if (!IsSpeakerFormatUsable(r.format))
            out << " (format not used: the name is shown as it is)";
        out << "\n";
    }
    return 0;
}

const topic_registrar names_registrar(names_topic());

}  // namespace
}  // namespace gametool
