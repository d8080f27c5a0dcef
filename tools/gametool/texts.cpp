// gametool texts: the text tables' built-in lists, checked against the
// reference texts and for ids that have no text.

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/lang/binary_json.h"
#include "command.h"
#include "tools/gametool/game_files.h"
#include "tools/text_check/reference_texts.h"
#include "tools/text_check/text_check.h"

namespace gametool {
namespace {

const topic_t& texts_topic();

// "[--missing] [LANGFILE]": every reference text the lists do not hold word
// for word, then per table the ids with no text in the lists nor in
// LANGFILE (a language resource file, CBOR). Exit 1 when there is any.
int texts_missing(const std::vector<std::string>& all_args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = all_args;
    if (!args.empty() && args.front() == "--missing")
        args.erase(args.begin());
    if (args.size() > 1)
        return usage_error(texts_topic(), texts_topic().verbs[0], err);

    nlohmann::json document;
    const nlohmann::json* language = nullptr;
    if (!args.empty()) {
        std::ifstream in(args[0], std::ios::binary);
        if (!in) {
            err << "gametool texts missing: cannot read \"" << args[0]
                << "\": " << errno_words(errno) << "\n";
            return 1;
        }
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        JsonOrError parsed = ParseBinaryJson(bytes.data(), bytes.size());
        if (const std::string* why = std::get_if<std::string>(&parsed)) {
            err << "gametool texts missing: " << args[0] << ": " << *why << "\n";
            return 1;
        }
        document = std::move(std::get<nlohmann::json>(parsed));
        if (!document.is_object()) {
            err << "gametool texts missing: " << args[0] << ": the root is not a map\n";
            return 1;
        }
        language = &document;
    }

    return ReportTextProblems(ProgramTextTables(), ReferenceTexts(), language, out);
}

const topic_t& texts_topic() {
    static const topic_t topic{
        "texts",
        "the text tables' built-in lists",
        {{"missing", "[--missing] [LANGFILE]",
          "report reference texts the built-in lists do not hold word for word, and ids with "
          "no text in the lists nor in LANGFILE (a language resource file); exit 1 when any",
          texts_missing}},
        "missing"};
    return topic;
}

const topic_registrar texts_registrar(texts_topic());

}  // namespace
}  // namespace gametool
