// gametool screendata build: the title screen's item, animation and page
// files, the frame metrics file "mainFrame" and the speaker name table
// "mainName", written from their readable sources
// (tools/content/screen_data_source.h).

#include <cerrno>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "tools/content/screen_data_source.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Turns one readable JSON source into one binary data file: the source is read whole,
// content::build_screen_data converts it in memory, and the output is written only after that
// succeeded, so a bad source leaves an existing output file alone. Declared ahead because the
// topic names this function and the function needs the topic for its usage message.
int screendata_build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Built on first use, so the registrar below can ask for it during static initialisation.
const topic_t& screendata_topic() {
    static const topic_t topic{
        "screendata",
        "the title screen's \"data\\*.dat\" files, the frame metrics file \"mainFrame\" and "
        "the speaker name table \"mainName\"",
        {{"build", "SRC.json OUT.dat",
          "write the item, animation or page file of the title screen, the frame metrics "
          "file or the speaker name table that SRC describes ({\"items\": [...]}, "
          "{\"animations\": [...]}, {\"pages\": [...]}, {\"frame\": {...}} or "
          "{\"speakers\": [...]})",
          screendata_build}},
        "build"};
    return topic;
}

int screendata_build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2)
        return usage_error(screendata_topic(), screendata_topic().verbs[0], err);
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        err << "gametool screendata build: cannot read \"" << args[0]
            << "\": " << errno_words(errno) << "\n";
        return 1;
    }
    std::ostringstream text;
    // An empty source inserts nothing and sets the stream's fail bit, but str() still gives an
    // empty string, so the builder decides what an empty source means.
    text << in.rdbuf();
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!content::build_screen_data(text.str(), bytes, why)) {
        err << "gametool screendata build: " << args[0] << ": " << why << "\n";
        return 1;
    }
    // Given err and the command's name so that it can report a failure itself; nothing is added
    // here.
    if (!write_output_file(args[1], bytes.data(), bytes.size(), "gametool screendata build", err))
        return 1;
    out << "wrote " << args[1] << " (" << bytes.size() << " bytes)\n";
    return 0;
}

const topic_registrar screendata_registrar(screendata_topic());

}  // namespace
}  // namespace gametool
