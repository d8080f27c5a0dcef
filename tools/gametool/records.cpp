// gametool records: the read-message and chosen-option records
// ("save\save900.dat" and "save\save901.dat").

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "platform/codepage.h"
#include "script/backlog/read_records.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Prints the bit sets of read messages or the lists of chosen options, script by script. The kind
// comes from --kind or else from the file name, and it decides which of the two parsers sees the
// bytes, as the content itself is not probed. The function is declared ahead of its body because
// the topic's table points to it, while its body looks up its own usage text in that table. Wrong
// arguments return 2, and an unreadable or malformed file returns 1.
int records_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& records_topic() {
    static const topic_t topic{
        "records",
        "the read-message (900) and chosen-option (901) records",
        {{"dump", "FILE [--kind read|option]",
          "print every script's read messages (a 900 file) or chosen options (a 901 file); the "
          "kind follows the file name's number unless given",
          records_dump}}};
    return topic;
}

std::string records_utf8(const std::u16string& text) {
    // A text that cannot be converted is shown as a single "?", so one bad name does not stop the
    // listing.
    return platform::utf16_to_utf8(text).value_or(std::string("?"));
}

// "0-3,20": the set bits as ranges.
std::string ReadMessages(const std::vector<std::uint8_t>& bits) {
    std::string text;
    const std::size_t total = bits.size() * 8;
    for (std::size_t k = 0; k < total;) {
        // Message k is bit k % 8 of byte k / 8, lowest bit first. The bytes 0F 00 10 have bits 0
        // to 3 and 20 set and give "0-3,20".
        if (!(bits[k / 8] & (1u << (k % 8)))) {
            ++k;
            continue;
        }
        std::size_t end = k;
        // The bound is tested before the bit, so a run reaching the last bit does not read past
        // the vector.
        while (end + 1 < total && (bits[(end + 1) / 8] & (1u << ((end + 1) % 8))))
            ++end;
        if (!text.empty())
            text += ",";
        text += std::to_string(k);
        // A run of one message is written as a single number, without a dash.
        if (end > k)
            text += "-" + std::to_string(end);
        k = end + 1;
    }
    return text.empty() ? "none" : text;
}

// "read" or "option" from a name whose number is 900 or 901; "" otherwise.
std::string KindOfName(const std::string& path) {
    // Both separators are searched for, so a path with backslashes is cut correctly on any
    // platform.
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    // Only the end of the name counts, after its last extension is removed: "save900.dat" and
    // "old900" are both read records.
    if (name.ends_with("900"))
        return "read";
    if (name.ends_with("901"))
        return "option";
    return {};
}

int records_dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const verb_t& verb = records_topic().verbs[0];
    // The option is taken only after the file name, so the arguments number exactly one or three.
    if (args.size() != 1 && !(args.size() == 3 && args[1] == "--kind"))
        return usage_error(records_topic(), verb, err);
    // A given kind wins over the file name, which is then not looked at.
    std::string kind = args.size() == 3 ? args[2] : KindOfName(args[0]);
    if (kind != "read" && kind != "option") {
        err << "gametool records dump: cannot tell the kind of \"" << args[0]
            << "\"; give --kind read or --kind option\n";
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        err << "gametool records dump: cannot read \"" << args[0] << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::string error;
    if (kind == "read") {
        const auto records = ParseReadRecordFile(bytes, &error);
        if (!records) {
            err << "gametool records dump: \"" << args[0] << "\" is no read-record file: " << error
                << "\n";
            return 1;
        }
        out << records->size() << " script(s)\n";
        for (std::size_t i = 0; i < records->size(); ++i) {
            const ReadRecord& r = (*records)[i];
            out << "[" << i << "] \"" << records_utf8(r.script) << "\" " << r.bits.size()
                << " byte(s), read: " << ReadMessages(r.bits) << "\n";
        }
        return 0;
    }
    const auto records = ParseOptionRecordFile(bytes, &error);
    if (!records) {
        err << "gametool records dump: \"" << args[0] << "\" is no option-record file: " << error
            << "\n";
        return 1;
    }
    out << records->size() << " script(s)\n";
    for (std::size_t i = 0; i < records->size(); ++i) {
        const OptionRecord& r = (*records)[i];
        out << "[" << i << "] \"" << records_utf8(r.script) << "\" " << r.choices.size()
            << " choice(s)\n";
        for (std::size_t j = 0; j < r.choices.size(); ++j) {
            // Empty choices are left out, but j still counts them, so the printed numbers remain
            // the positions in the record.
            if (r.choices[j].empty())
                continue;
            out << "  choice " << j << ":";
            for (std::uint32_t v : r.choices[j])
                out << " " << v;
            out << "\n";
        }
    }
    return 0;
}

// Registers the topic during static initialization. The topic is a static inside a function, so it
// is built by this call and does not depend on initialization order.
const topic_registrar records_registrar(records_topic());

}  // namespace
}  // namespace gametool
