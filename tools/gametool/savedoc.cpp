// gametool savedoc: the game-data document of a save, section by section.

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/store/zip_block.h"
#include "base/trans_code.h"
#include "command.h"
#include "gamedata/sections/lazy_section.h"
#include "menu/save/save_image.h"
#include "platform/codepage.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_reader.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Turns a file into readable text, one line or more for each member of the document's root. print
// loads the file into memory, first tries it as a save and otherwise takes the raw bytes as the
// document. Each binary member is parsed by decoded as a document of its own, and print_nested
// then looks inside the result for the blobs some sections carry. Blobs are passed around as spans
// that own nothing, so the file, the snapshot and the parsed trees must outlive them. A bad root
// ends the run with an error, while a bad blob is only noted in its place in the output.
int print(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Built on the first call, which comes from the registrar at the end; print uses the same object
// for its usage message.
const topic_t& savedoc_topic() {
    static const topic_t topic{
        "savedoc",
        "the game-data document of a save, every section decoded",
        {{"print", "FILE [--codepage N]",
          "print each member of the document in order: \"inf\" and \"dung2\" as they stand, "
          "each section's blob decoded (the status record's valet states and the dungeon "
          "record's claims, the battle's \"marker\" and each enemy's \"npc\" too); FILE is a save "
          "file (\"save\\save%03d.dat\") or a bare "
          "document; texts pass through code page N (1252 by default)",
          print}},
        "print"};
    return topic;
}

// The tree writes UTF-16 and the tool prints UTF-8. Text that can't be converted comes out empty
// instead of stopping the listing.
std::string dumped(const tavrin::tdl::node_t& node) {
    std::basic_ostringstream<char16_t> text;
    node.dump(text);
    return platform::utf16_to_utf8(text.str()).value_or("");
}

// The blob decoded, or why it is no document.
std::string decoded(std::span<const std::uint8_t> blob, tavrin::tdl::node_t& root) {
    // The check must come before the parse: a failure returns the reason in parentheses and leaves
    // root as the caller passed it. Callers therefore detect failure from root, not from the
    // returned text.
    try {
        tavrin::data::check_document(blob.data(), blob.data() + blob.size());
    } catch (const std::exception& e) {
        return std::string("(not a document: ") + e.what() + ")";
    }
    const std::uint8_t* cursor = blob.data();
    root = tavrin::tdl::parse_tree(cursor, blob.data() + blob.size(), false);
    return dumped(root);
}

// Gives a view of the node's bytes, not a copy. A node of another type and a null range both give
// an empty span, so the caller can't tell them apart.
std::span<const std::uint8_t> binary_of(const tavrin::tdl::node_t& node) {
    if (!node.is_scalar() || tavrin::tdl::type_of(*node.value()) != tavrin::tdl::type_t::binary) {
        return {};
    }
    const tavrin::tdl::byte_range_t range = node.get_binary();
    if (range.first == nullptr) {
        return {};
    }
    return {range.first, range.second};
}

// The nested blobs of the battle's document: the marked units and each
// enemy's state image.
void print_battle_nested(const tavrin::tdl::node_t& root, std::ostream& out) {
    const tavrin::tdl::object_t* members = root.object();
    if (members == nullptr) {
        return;
    }
    // A battle without this member just prints no marker line; the units are still listed.
    if (const auto marker = members->find(tavrin::tdl::object_t::key_type("marker"));
        marker != members->end()) {
        tavrin::tdl::node_t marked;
        out << "  marker: " << decoded(binary_of(marker->second), marked) << "\n";
    }
    const auto units = members->find(tavrin::tdl::object_t::key_type("units"));
    if (units == members->end() || units->second.array() == nullptr) {
        return;
    }
    for (const tavrin::tdl::node_t& unit : *units->second.array()) {
        const tavrin::tdl::object_t* record = unit.object();
        if (record == nullptr) {
            continue;
        }
        const auto npc = record->find(tavrin::tdl::object_t::key_type("npc"));
        if (npc == record->end()) {
            continue;
        }
        // The "unit" member only labels the line, so an enemy without it is shown as "?" and its
        // image is still decoded.
        const auto serial = record->find(tavrin::tdl::object_t::key_type("unit"));
        tavrin::tdl::node_t image;
        out << "  npc " << (serial != record->end() ? dumped(serial->second) : std::string("?"))
            << ": " << decoded(binary_of(npc->second), image) << "\n";
    }
}

// The nested blobs: the valet states of "status", the claims of "dungeon",
// the battle's markers and enemy images.
void print_nested(const std::string& key, const tavrin::tdl::node_t& root, std::ostream& out) {
    // The battle's root is an object with named members; the other two sections are arrays read by
    // position, hence the separate path.
    if (key == "battle") {
        print_battle_nested(root, out);
        return;
    }
    const tavrin::tdl::array_t* elements = root.array();
    if (elements == nullptr) {
        return;
    }
    if (key == "status") {
        // Element 0 is no valet entry and is skipped. In each later entry, position 0 is the label
        // and position 1 the blob, so an array of three elements gives at most two valet lines.
        for (std::size_t i = 1; i < elements->size(); ++i) {
            const tavrin::tdl::array_t* entry = (*elements)[i].array();
            if (entry == nullptr || entry->size() < 2) {
                continue;
            }
            tavrin::tdl::node_t valet;
            out << "  valet " << dumped((*entry)[0]) << ": "
                << decoded(binary_of((*entry)[1]), valet) << "\n";
        }
    } else if (key == "dungeon" && elements->size() > 1) {
        tavrin::tdl::node_t claims;
        out << "  claims: " << decoded(binary_of((*elements)[1]), claims) << "\n";
    }
}

// Whether the bytes begin as the zipped blocks of save files do: the mark
// and version 1 (which the game does not check, but a document never starts
// with).
bool looks_zipped(std::span<const std::uint8_t> file) {
    // The size test comes first so that a shorter file is never indexed. The mark and the version
    // are each compared as two bytes, low byte first.
    return file.size() >= 4 && file[0] == (ZIP_BLOCK_MARK & 0xFF) &&
           file[1] == ZIP_BLOCK_MARK >> 8 && file[2] == ZIP_BLOCK_VERSION && file[3] == 0;
}

int print(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--codepage"}, "gametool savedoc print", parsed, err))
        return 2;
    if (parsed.positional.size() != 1)
        return usage_error(savedoc_topic(), savedoc_topic().verbs[0], err);
    unsigned code_page = 1252;
    if (!code_page_option(parsed, "gametool savedoc print", &code_page, err))
        return 2;
    // The code page is set before any text is read, because the conversions further down depend on
    // it.
    platform::set_ansi_code_page(code_page);
    TRANS_CODE::ClearThreadAnsiCodePage();
    const std::string& path = parsed.positional[0];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "gametool savedoc print: cannot read \"" << path << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    SaveSnapshot snapshot;
    // Starts as the whole file and is pointed at the snapshot's document if the file reads as a
    // save. Both owners live until the function returns.
    std::span<const std::uint8_t> document(file);
    std::string not_a_save;
    // On failure the reason stays in not_a_save. A file that doesn't look zipped goes on as a bare
    // document, and the reason is added to the message if that fails too.
    if (ReadSaveFileBytes(file, code_page, &snapshot, &not_a_save)) {
        if (snapshot.DataRejected()) {
            err << "gametool savedoc print: \"" << path << "\": the save's data are rejected\n";
            return 1;
        }
        document = snapshot.Document();
        out << "save file: document of " << document.size() << " bytes\n";
    } else if (looks_zipped(file)) {
        // A save file that does not read: its own reason, not what its
        // deflated bytes look like as a document.
        err << "gametool savedoc print: \"" << path
            << "\" is a save file the game cannot read: " << not_a_save << "\n";
        return 1;
    }
    tavrin::tdl::node_t root;
    const std::string text = decoded(document, root);
    // Catches bytes that are no document and also a valid document whose top is not an object. The
    // text then holds either the reason or the dumped tree, and finishes the message.
    if (!root.is_object()) {
        err << "gametool savedoc print: \"" << path << "\" holds no game-data document " << text;
        if (!not_a_save.empty())
            err << " and is no save file (" << not_a_save << ")";
        err << "\n";
        return 1;
    }
    for (const auto& [name, value] : *root.object()) {
        const std::string key(name.c_str(), name.length());
        // The scalar test must come first, since value() is dereferenced right after it.
        if (!value.is_scalar() ||
            tavrin::tdl::type_of(*value.value()) != tavrin::tdl::type_t::binary) {
            out << key << ": " << dumped(value) << "\n";
            continue;
        }
        const std::span<const std::uint8_t> blob = binary_of(value);
        tavrin::tdl::node_t section;
        // Decoding also fills section, so this statement has to finish before print_nested walks
        // the tree.
        out << key << " (" << blob.size() << " bytes): " << decoded(blob, section) << "\n";
        print_nested(key, section, out);
    }
    return 0;
}

// Constructed at program start, which is what makes the topic known to the tool.
const topic_registrar savedoc_registrar(savedoc_topic());

}  // namespace
}  // namespace gametool
