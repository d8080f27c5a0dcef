// gametool tdl: value-format documents.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "platform/codepage.h"
#include "tlib/tdl_reader.h"

namespace gametool {
namespace {

int dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& tdl_topic() {
    static const topic_t topic{
        "tdl",
        "value-format documents (save data, battle configuration, texts, motions)",
        {{"dump", "FILE", "print the document's value tree as one line of text", dump}}};
    return topic;
}

int dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        return usage_error(tdl_topic(), tdl_topic().verbs[0], err);
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        err << "gametool tdl dump: cannot read \"" << args[0] << "\"\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::uint8_t* cursor = bytes.data();
    const tavrin::tdl::node_t root =
        tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    if (root.is_empty()) {
        err << "gametool tdl dump: \"" << args[0] << "\" holds no value tree\n";
        return 1;
    }
    std::basic_ostringstream<char16_t> text;
    root.dump(text);
    out << platform::utf16_to_utf8(text.str()).value_or("") << "\n";
    return 0;
}

const topic_registrar registrar(tdl_topic());

}  // namespace
}  // namespace gametool
