/*
 * Builds an archive in memory from files and folders added by path, and can write it to disk.
 * AddFile and AddFolder find or create nodes through Walk, and file contents are deflated as they
 * are added. Build then emits the tree in pre-order into an index and a data area, deflates the
 * index and joins header, block, index and data. The node tree is the shared state; Build only
 * reads it, so more entries can be added afterwards and the archive built again.
 */
#include "base/files/pak_writer.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/files/pak_format.h"
#include "base/files/pak_tree.h"
#include "base/store/cfile.h"
#include "base/store/zip_block.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/win32_types.h"

// One file or folder. `children` owns the nodes and fixes the order in which they are emitted,
// while `by_key` points to the same nodes for lookup without regard to case. Each node is
// allocated on its own, so those pointers stay valid when `children` grows.
struct PakWriter::Node {
    std::string name;  // in the names' code page
    bool folder = true;
    std::uint64_t time = 0;
    std::uint64_t size = 0;            // files: bytes before deflating
    std::vector<std::uint8_t> packed;  // files: raw deflate stream
    std::vector<std::unique_ptr<Node>> children;
    std::unordered_map<std::u16string, Node*> by_key;  // upper-cased wide name
};

namespace {

// The raw deflate stream of `data`; nullopt when zlib fails.
std::optional<std::vector<std::uint8_t>> Deflate(std::span<const std::uint8_t> data, int level) {
    _CZip zip(0);
    if (zip.BeginDeflate(level) != Z_OK)
        return std::nullopt;
    const auto size = static_cast<std::uint32_t>(data.size());
    // The output is sized for the worst case so that a single Z_FINISH call can end the stream;
    // any result but Z_STREAM_END is a failure. The vector is cut to the bytes produced
    // afterwards.
    std::vector<std::uint8_t> packed(zip.DeflateBound(size));
    zip.SetInput(data.data(), size);
    zip.SetOutput(packed.data(), static_cast<std::uint32_t>(packed.size()));
    std::uint32_t produced = 0;
    if (zip.flush(Z_FINISH, &produced) != Z_STREAM_END)
        return std::nullopt;
    packed.resize(produced);
    return packed;
}

// Empty components are kept for Walk to refuse: "a\b" gives "a" and "b", while "a\" gives "a" and
// an empty one. The views point into the caller's text.
std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    for (;;) {
        const std::size_t sep = path.find(u'\\');
        parts.push_back(path.substr(0, sep));
        if (sep == std::u16string_view::npos)
            return parts;
        path.remove_prefix(sep + 1);
    }
}

}  // namespace

PakWriter::PakWriter(unsigned names_code_page, int level)
    : code_page_(names_code_page), level_(level), root_(std::make_unique<Node>()) {}

// Defined here because destroying the tree needs the complete Node type.
PakWriter::~PakWriter() = default;

// Returns the node at `path`, adding the missing components, or null with the tree unchanged. With
// only "a" present, "a\b\c" finds "a", stops looking at "b", still checks "c", and then the second
// loop adds "b" and "c". Folders created on the way keep time 0 until AddFolder names them.
PakWriter::Node* PakWriter::Walk(std::u16string_view path, bool last_is_folder, bool* created) {
    *created = false;
    if (path.empty())
        return nullptr;
    const std::vector<std::u16string_view> parts = SplitPath(path);
    // Everything is checked before anything is added.
    std::vector<std::string> names;
    std::vector<std::u16string> keys;
    Node* node = root_.get();
    std::size_t existing = 0;  // components that exist already
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto encoded = code_page_ == platform::CP_UTF8
                                 ? platform::utf16_to_utf8(parts[i], true)
                                 : platform::from_utf16(code_page_, parts[i], true);
        // A zero byte inside a name would end it early in the index, and the reader would take the
        // rest for the next record.
        if (parts[i].empty() || !encoded || encoded->find('\0') != std::string::npos)
            return nullptr;
        names.push_back(*encoded);
        keys.push_back(PakUpperCase(parts[i]));
        // Lookup goes on only while every earlier component was found; after the first miss,
        // `node` stays at the deepest existing folder, where the new nodes are attached.
        if (node && existing == i) {
            const auto it = node->by_key.find(keys.back());
            if (it != node->by_key.end()) {
                const bool last = i + 1 == parts.size();
                // An existing last component is accepted only when a folder is asked for and a
                // folder is there. AddFile therefore fails on a path already taken, while
                // AddFolder on an existing folder just sets its time.
                if (!it->second->folder || (last && !last_is_folder))
                    return nullptr;  // through a file, or a file over an entry
                node = it->second;
                ++existing;
            }
        }
    }
    for (std::size_t i = existing; i < parts.size(); ++i) {
        auto child = std::make_unique<Node>();
        child->name = std::move(names[i]);
        child->folder = i + 1 < parts.size() || last_is_folder;
        // Taken before ownership moves into `children`, which leaves `child` null.
        Node* raw = child.get();
        node->by_key.emplace(std::move(keys[i]), raw);
        node->children.push_back(std::move(child));
        node = raw;
        *created = true;
    }
    return node;
}

bool PakWriter::AddFile(std::u16string_view path, std::span<const std::uint8_t> data,
                        std::uint64_t last_write_time) {
    // The reader reads sizes and packed sizes as 32-bit counts.
    if (data.size() >= std::numeric_limits<std::uint32_t>::max())
        return false;
    // Deflating before Walk means a failure here leaves no empty node in the tree.
    auto packed = Deflate(data, level_);
    if (!packed || packed->size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    bool created = false;
    Node* node = Walk(path, false, &created);
    if (!node)
        return false;
    node->time = last_write_time;
    node->size = data.size();
    node->packed = std::move(*packed);
    return true;
}

bool PakWriter::AddFolder(std::u16string_view path, std::uint64_t last_write_time) {
    bool created = false;
    Node* node = Walk(path, true, &created);
    if (!node)
        return false;
    node->time = last_write_time;
    return true;
}

// Appends the node's record and name, then its children at once, which is the order WalkPakIndex
// expects. It recurses once for each folder level.
void PakWriter::Emit(const Node& node, std::vector<std::uint8_t>& index,
                     std::vector<std::uint8_t>& data) {
    PakEntry entry;
    entry.last_write_time = node.time;
    if (node.folder) {
        entry.attributes = PAK_DIRECTORY_ATTRIBUTE;
        // The reader relies on this count to know where the folder ends, so it must equal the
        // number of children emitted below.
        entry.size = node.children.size();
    } else {
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
        // Taken before the bytes are appended, so offsets count from the start of the data area:
        // if the first file packs to 10 bytes, it gets offset 0 and the second gets 10.
        entry.data_offset = data.size();
        entry.size = node.size;
        entry.packed_size = static_cast<std::uint32_t>(node.packed.size());
        data.insert(data.end(), node.packed.begin(), node.packed.end());
    }
    const std::size_t at = index.size();
    index.resize(at + PAK_ENTRY_SIZE);
    WritePakEntryRecord(entry, index.data() + at);
    index.insert(index.end(), node.name.begin(), node.name.end());
    index.push_back(0);
    for (const auto& child : node.children)
        Emit(*child, index, data);
}

std::optional<std::vector<std::uint8_t>> PakWriter::Build() const {
    std::vector<std::uint8_t> index;
    std::vector<std::uint8_t> data;
    // The root node has no record of its own; its children are the root entries, and their number
    // goes into the block.
    for (const auto& child : root_->children)
        Emit(*child, index, data);
    if (index.size() >= std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    auto packed_index = Deflate(index, level_);
    if (!packed_index || packed_index->size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;

    PakHeader header;
    header.names_flag = code_page_ == platform::CP_UTF8 ? 1 : 0;
    PakBlock block;
    block.root_count = static_cast<std::uint32_t>(root_->children.size());
    block.unpacked_index_size = static_cast<std::uint32_t>(index.size());
    block.packed_index_size = static_cast<std::uint32_t>(packed_index->size());

    // The default header size of 16 and index offset of 24 describe this layout: the packed index
    // begins at byte 40 and the data area directly after it. Putting anything in between would
    // shift every entry's data.
    std::vector<std::uint8_t> out(PAK_HEADER_SIZE + PAK_BLOCK_SIZE);
    WritePakHeader(header, out.data());
    WritePakBlock(block, out.data() + PAK_HEADER_SIZE);
    out.reserve(out.size() + packed_index->size() + data.size());
    out.insert(out.end(), packed_index->begin(), packed_index->end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool PakWriter::WriteFile(std::u16string_view path) const {
    // Built before the file is opened, because CREATE_ALWAYS empties an existing file; a failed
    // build leaves that file as it was.
    const auto bytes = Build();
    if (!bytes) {
        platform::set_last_error(ERROR_INVALID_DATA);
        return false;
    }
    _CFile file;
    if (!file.open(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL))
        return false;
    // Each write's count is a 32-bit number, so larger archives go out in pieces of at most 1 GiB:
    // 2.5 GiB takes three writes.
    for (std::size_t at = 0; at < bytes->size();) {
        const auto n = static_cast<std::uint32_t>(
            std::min<std::size_t>(bytes->size() - at, std::uint32_t{1} << 30));
        if (!file.write(bytes->data() + at, n, nullptr))
            return false;
        at += n;
    }
    file.close();
    return true;
}
