// gametool keys: the key configuration as the game loads it from the save
// folder.

#include <ostream>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "command.h"
#include "device/input/input_devices.h"
#include "gamedata/common/keycfg.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Prints the key configuration that the game's files hold, one line for each command position. The
// topic built below names this function as its handler, and the function asks that topic for its
// usage text, which is why it is declared ahead of both. The registrar at the end adds the topic
// during static initialisation.
int keys_show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& keys_topic() {
    static const topic_t topic{
        "keys",
        "the key configuration \"save\\save910.dat\"",
        {{"show", "[--program-folder DIR]",
          "print each command position's saved id, key name and pad button name", keys_show}},
        "show"};
    return topic;
}

std::string keys_narrow(const std::u16string& text) {
    // The text is copied into the string at once, so the converted buffer need not outlive this
    // call.
    return reinterpret_cast<const char*>(WideToUtf8(text.c_str()));
}

int keys_show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool keys show", parsed, err))
        return 2;
    if (!parsed.positional.empty())
        return usage_error(keys_topic(), keys_topic().verbs[0], err);
    open_game_files(parsed.option("--program-folder"));
    tavrin::data::KEYCFG config;
    config.load();
    // A position p is not what key_text takes: commands[p] supplies that, and the last argument
    // picks the key name (1) or the pad button name (2).
    for (int p = 0; p < tavrin::data::KEYCFG::command_count; ++p) {
        std::u16string key;
        std::u16string pad;
        config.key_text(key, config.commands[p], 1);
        config.key_text(pad, config.commands[p], 2);
        out << p << ": id " << tavrin::data::KEYCFG::saved_id(p) << ", key \"" << keys_narrow(key)
            << "\", pad \"" << keys_narrow(pad) << "\"\n";
    }
    return 0;
}

const topic_registrar keys_registrar(keys_topic());

}  // namespace
}  // namespace gametool
