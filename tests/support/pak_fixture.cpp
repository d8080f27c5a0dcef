/*
 * Builds, takes apart and damages archives, and keeps a program folder with one language for the
 * tests that use them. Split cuts an archive into its pieces and inflates the index, EditRecord
 * changes a record in that index, and Join with `repack` deflates it again and puts the pieces
 * back in order. ProgramFolder changes process-wide state (program folder, archives, language
 * table), so only one should live at a time.
 */
#include "support/pak_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "base/files/pak_archive.h"
#include "base/files/pak_archive_testing.h"
#include "base/lang/language_settings_testing.h"
#include "base/store/zip_block.h"
#include "platform/codepage.h"
#include "platform/path.h"

namespace pak_testing {

namespace {

// The spare byte lets a stream longer than `size` come out as size + 1 bytes instead of being cut
// to fit.
Bytes RawInflate(const Bytes& packed, std::size_t size) {
    Bytes out(size + 1);
    _CZip zip(0);
    EXPECT_EQ(zip.BeginInflate(), Z_OK);
    zip.SetInput(packed.data(), static_cast<std::uint32_t>(packed.size()));
    zip.SetOutput(out.data(), static_cast<std::uint32_t>(out.size()));
    std::uint32_t produced = 0;
    zip.flush(Z_FINISH, &produced);
    out.resize(produced);
    return out;
}

Bytes RawDeflate(const Bytes& data) {
    _CZip zip(0);
    EXPECT_EQ(zip.BeginDeflate(6), Z_OK);
    Bytes out(zip.DeflateBound(static_cast<std::uint32_t>(data.size())));
    zip.SetInput(data.data(), static_cast<std::uint32_t>(data.size()));
    zip.SetOutput(out.data(), static_cast<std::uint32_t>(out.size()));
    std::uint32_t produced = 0;
    EXPECT_EQ(zip.flush(Z_FINISH, &produced), Z_STREAM_END);
    out.resize(produced);
    return out;
}

std::uint16_t LanguageId(std::string_view tag) {
    return tag == "ja-JP" ? 1041 : 1033;
}

}  // namespace

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Compressible(std::size_t size, std::uint32_t seed) {
    static const char* const words[] = {"slime ",  "dungeon ", "floor ", "battle ",
                                        "potion ", "\n",       "12345 ", "sword "};
    Bytes out;
    out.reserve(size);
    // The same seed gives the same bytes. Adding 1 keeps seed 0 from starting the shifts at zero,
    // a state they never leave. The last word is cut where `size` is reached.
    std::uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const char* w = words[x % 8];
        for (std::size_t i = 0; w[i] && out.size() < size; ++i)
            out.push_back(static_cast<std::uint8_t>(w[i]));
    }
    return out;
}

Bytes Noise(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    std::uint32_t x = seed * 2654435761u + 7;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 11);
    }
    return out;
}

std::u16string WindowsPath(const std::filesystem::path& native) {
    return platform::from_native(native.string());
}

Bytes Build(const PakWriter& writer) {
    auto bytes = writer.Build();
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(Bytes());
}

// The index offset counts from the end of the header, and the data area begins where the packed
// index ends. Offsets are used as read, so `archive` must be whole and undamaged; damage comes
// afterwards, on the parts.
PakParts Split(const Bytes& archive) {
    PakParts parts;
    parts.header = ReadPakHeader(archive.data());
    parts.block = ReadPakBlock(archive.data() + parts.header.header_size);
    const std::size_t packed_at = parts.header.header_size + parts.block.index_offset;
    const std::size_t data_at = packed_at + parts.block.packed_index_size;
    parts.packed.assign(archive.begin() + packed_at, archive.begin() + data_at);
    parts.data.assign(archive.begin() + data_at, archive.end());
    parts.index = RawInflate(parts.packed, parts.block.unpacked_index_size);
    return parts;
}

// Without `repack` the stored packed bytes go out and changes to `index` have no effect. With it,
// `packed` and both index sizes in `block` are replaced, so wrong sizes can be planted only
// without it.
Bytes Join(const PakParts& parts, bool repack) {
    PakBlock block = parts.block;
    Bytes packed = parts.packed;
    if (repack) {
        packed = RawDeflate(parts.index);
        block.unpacked_index_size = static_cast<std::uint32_t>(parts.index.size());
        block.packed_index_size = static_cast<std::uint32_t>(packed.size());
    }
    Bytes out(PAK_HEADER_SIZE + PAK_BLOCK_SIZE);
    WritePakHeader(parts.header, out.data());
    WritePakBlock(block, out.data() + PAK_HEADER_SIZE);
    out.insert(out.end(), packed.begin(), packed.end());
    out.insert(out.end(), parts.data.begin(), parts.data.end());
    return out;
}

// A record is PAK_ENTRY_SIZE bytes followed by a zero-ended name, so a name of 5 characters puts
// the next record PAK_ENTRY_SIZE + 6 bytes on. Names must match exactly, case included. A name not
// found fails the test and returns 0.
std::size_t FindRecord(const Bytes& index, std::string_view name) {
    for (std::size_t at = 0; at + PAK_ENTRY_SIZE < index.size();) {
        const char* text = reinterpret_cast<const char*>(index.data() + at + PAK_ENTRY_SIZE);
        const std::size_t length = std::strlen(text);
        if (std::string_view(text, length) == name)
            return at;
        at += PAK_ENTRY_SIZE + length + 1;
    }
    ADD_FAILURE() << "no entry named " << name;
    return 0;
}

void EditRecord(Bytes& index, std::string_view name, const std::function<void(PakEntry&)>& edit) {
    const std::size_t at = FindRecord(index, name);
    PakEntry entry = ReadPakEntryRecord(index.data() + at);
    edit(entry);
    WritePakEntryRecord(entry, index.data() + at);
}

ProgramFolder::ProgramFolder(std::string_view language_tag) {
    ResetPakArchivesForTesting();
    platform::set_program_folder(Windows());
    // The only language in the table is the one chosen, whatever the
    // registry or the user's default ask for.
    const std::string id = std::to_string(LanguageId(language_tag));
    nlohmann::json settings;
    // The key is the language id in decimal, "1041" for ja-JP; every other tag gets 1033.
    settings[id] = {{"caption", std::string(language_tag)},
                    {"tag", std::string(language_tag)},
                    {"langid", LanguageId(language_tag)}};
    nlohmann::json document;
    document["settings"] = settings;
    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(document);
    dir_.write("lang_" + std::string(language_tag) + ".bin", std::string(cbor.begin(), cbor.end()));
    // Comes after the file is written, so that a table built from now on can find it.
    ResetLocalizeInfoForTesting(true);
}

// Runs before dir_ is destroyed, so the archives are reset while their files still exist.
ProgramFolder::~ProgramFolder() {
    ResetPakArchivesForTesting();
    platform::set_program_folder(u"");
    ResetLocalizeInfoForTesting(true);
}

std::u16string ProgramFolder::Write(const std::string& name, const Bytes& bytes) const {
    return WindowsPath(dir_.write(name, std::string(bytes.begin(), bytes.end())));
}

std::u16string ProgramFolder::Windows() const {
    return WindowsPath(dir_.path()) + u"\\";
}

// The first call passes no buffer and asks only for the size; the second must deliver exactly that
// many bytes.
std::string ReadText(std::u16string_view path) {
    std::uint32_t size = 0;
    if (!ReadPakEntry(path, nullptr, 0, &size))
        return "<missing>";
    std::string text(size, '\0');
    std::uint32_t got = 0;
    if (!ReadPakEntry(path, text.data(), size, &got) || got != size)
        return "<failed>";
    return text;
}

}  // namespace pak_testing
