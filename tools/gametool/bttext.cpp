// gametool bttext: battle texts by group and key, read as the game reads
// them from the program folder.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "gamedata/tables/bttext.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Looks up one battle text by two numbers and an optional index and prints it. The function is
// declared ahead of the topic because the two need each other: the topic's table points to it, and
// it takes its usage message from the topic.
int find(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& bttext_topic() {
    static const topic_t topic{
        "bttext",
        "battle texts by group and key",
        {{"find", "GROUP KEY [INDEX] [--program-folder DIR]",
          "print the text (index 0: the single text; 1 and up: the key's string list)", find}},
        "find"};
    return topic;
}

int find(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool bttext find", parsed, err)) {
        return 2;
    }
    // An index left out stays 0, which asks for the single text.
    std::int32_t numbers[3] = {0, 0, 0};
    const std::size_t count = parsed.positional.size();
    bool ok = count == 2 || count == 3;
    // A wrong count skips the loop, so a fourth argument is never written past the three numbers.
    for (std::size_t i = 0; ok && i < count; ++i) {
        ok = parse_int32_argument(parsed.positional[i], numbers[i]);
    }
    if (!ok) {
        return usage_error(bttext_topic(), bttext_topic().verbs[0], err);
    }
    open_game_files(parsed.option("--program-folder"));
    const tavrin::bttext::text_t* found =
        tavrin::bttext::find_indexed(numbers[0], numbers[1], numbers[2]);
    if (found == nullptr) {
        err << "gametool bttext find: no text for group " << numbers[0] << " key " << numbers[1]
            << " index " << numbers[2] << "\n";
        return 1;
    }
    out << reinterpret_cast<const char*>(found->c_str()) << "\n";
    return 0;
}

// Built during static initialization; the topic is a function-local static, so it exists by the
// time it is passed here.
const topic_registrar bttext_registrar(bttext_topic());

}  // namespace
}  // namespace gametool
