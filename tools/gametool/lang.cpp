// gametool lang: language resource files ("lang_" + tag + ".bin") from
// readable JSON sources.

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Turns a JSON source into a CBOR file through a single verb. lang_build reads and checks the
// whole document, encodes it in memory and only then writes, so bad input leaves an existing
// output untouched. It needs the topic for its usage error while the topic needs its address,
// hence the declaration ahead.
const topic_t& lang_topic();

int lang_build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2)
        return usage_error(lang_topic(), lang_topic().verbs[0], err);
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        err << "gametool lang build: cannot read \"" << args[0] << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        err << "gametool lang build: " << args[0] << ": " << e.what() << "\n";
        return 1;
    }
    // Arrays, numbers and strings are valid JSON too and pass the parser, so the kind of the root
    // needs its own test.
    if (!doc.is_object()) {
        err << "gametool lang build: " << args[0] << ": the root must be an object\n";
        return 1;
    }
    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(doc);
    if (!write_output_file(args[1], cbor.data(), cbor.size(), "gametool lang build", err))
        return 1;
    out << args[1] << ": " << cbor.size() << " bytes\n";
    return 0;
}

const topic_t& lang_topic() {
    static const topic_t topic{
        "lang",
        "language resource files",
        {{"build", "IN.json OUT.bin", "encode a JSON language source as the CBOR resource file",
          lang_build}}};
    return topic;
}

const topic_registrar lang_registrar(lang_topic());

}  // namespace
}  // namespace gametool
