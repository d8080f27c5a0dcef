// Writes the seed inputs of every fuzz target, made by the project's own
// writers and test fixtures, into <folder>/<target>/ (fuzz/corpus in the
// checkout):
//   fuzz_make_seeds fuzz/corpus
// Run it again after a writer changes; the files are kept in the repository
// so that the test suite replays them (fuzz.<target>_seeds) without this step.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files/pak_format.h"
#include "base/files/pak_writer.h"
#include "base/store/settings_file.h"
#include "base/store/zip_block.h"
#include "device/collision_fixtures.h"
#include "device/model/x_file.h"
#include "device/model/x_file_writer.h"
#include "device/sound_fixtures.h"
#include "device/sprite_fixture.h"
#include "platform/local_memory.h"
#include "script/script_variables.h"
#include "support/image_fixtures.h"
#include "support/pak_fixture.h"
#include "tlib/fld_writer.h"
#include "tlib/tdl_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

fs::path g_out;
fs::path g_source;  // the checkout, for the fixture files kept there

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = g_out / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Prefixed(std::uint8_t first, const Bytes& rest) {
    Bytes out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

Bytes ReadSource(const std::string& relative) {
    std::ifstream in(g_source / relative, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutLE16(Bytes& out, std::u16string_view text) {
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

// ---- packed archives and zipped blocks

std::vector<Bytes> Archives() {
    constexpr std::uint64_t kTime = 133'000'000'000'000'000;
    std::vector<Bytes> out;
    {
        PakWriter writer;
        writer.AddFile(u"data\\small.txt", Text("small"), kTime);
        writer.AddFile(u"data\\more.bin", pak_testing::Compressible(3000, 3), kTime);
        writer.AddFile(u"lang_en-US\\bmp\\title.txt", Text("title"), kTime);
        writer.AddFile(u"top.txt", Text("top"), kTime);
        out.push_back(*writer.Build());
    }
    {
        PakWriter writer(1252, 9);
        writer.AddFile(u"caf\u00e9.txt", Text("ansi names"), kTime);
        writer.AddFile(u"a\\b\\c\\d\\deep.txt", pak_testing::Noise(200, 5), kTime);
        out.push_back(*writer.Build());
    }
    {
        PakWriter writer;
        out.push_back(*writer.Build());  // no entries
    }
    return out;
}

void PakSeeds() {
    const std::vector<Bytes> archives = Archives();
    for (std::size_t i = 0; i < archives.size(); ++i) {
        Put("pak_archive", "archive" + std::to_string(i), archives[i]);
        const pak_testing::PakParts parts = pak_testing::Split(archives[i]);
        if (parts.index.size() > 0xFFFF)
            continue;
        Bytes seed{static_cast<std::uint8_t>(parts.header.names_flag ? 1 : 0)};
        for (int b = 0; b < 4; ++b)
            seed.push_back(static_cast<std::uint8_t>(parts.block.root_count >> (8 * b)));
        seed.push_back(static_cast<std::uint8_t>(parts.index.size()));
        seed.push_back(static_cast<std::uint8_t>(parts.index.size() >> 8));
        seed.insert(seed.end(), parts.index.begin(), parts.index.end());
        seed.insert(seed.end(), parts.data.begin(), parts.data.end());
        Put("pak_index", "archive" + std::to_string(i), seed);
    }
}

void ZipSeeds() {
    const Bytes inputs[] = {Bytes(), Text("a zipped block"), pak_testing::Compressible(5000, 1),
                            pak_testing::Noise(300, 2)};
    int n = 0;
    for (const Bytes& input : inputs) {
        std::uint32_t total = 0;
        void* block = ByteToZip(-1, input.data(), static_cast<std::uint32_t>(input.size()), &total);
        if (!block)
            continue;
        const auto* p = static_cast<const std::uint8_t*>(block);
        Put("zip_block", "block" + std::to_string(n++), Bytes(p, p + total));
        LocalFree(block);
    }
}

// ---- value-format documents and table files

void TdlSeeds() {
    using namespace tavrin::tdl;
    const Bytes small = ReadSource("tests/tlib/fixtures/small_document.dat");
    Put("tdl_document", "small_document", Prefixed(0, small));
    Put("tdl_document", "small_document_required_lower", Prefixed(3, small));
    auto w = writer_t::open_object();
    w.put_string("Name");
    w.put_string(u8"caf\u00e9");
    w.put_string("numbers");
    {
        auto list = w.begin_array();
        w.put_int(-1);
        w.put_uint(70000);
        w.put_int64(-5000000000LL);
        w.put_uint64(0xFFFFFFFFFFFFULL);
        w.put_float(1.25f);
        w.put_double(0.1);
        w.put_null();
        w.put_bool(true);
        {
            auto inner = w.begin_object();
            w.put_string("x");
            w.put_string("");
        }
    }
    w.put_string("blob");
    const std::uint8_t blob[] = {0, 0x80, 0xFF, 0x09};
    w.put_binary(blob, blob + 4);
    Put("tdl_document", "rich", Prefixed(1, w.finish()));
}

void FldSeeds() {
    using tavrin::fld::file_version_t;
    // Record sizes 12, 76 and 88 are the typed tables' (race numbers, units,
    // skills); the first byte is the size and picks the table by its value
    // modulo 3.
    for (const std::uint32_t record_size : {12u, 76u, 88u, 4u}) {
        Bytes records(record_size * 5);
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i] = static_cast<std::uint8_t>((i * 37 + record_size) % 251);
        for (const file_version_t version : {file_version_t::fld0, file_version_t::fld1}) {
            const Bytes file = tavrin::fld::write_table_file(version, records, record_size);
            Put("fld_table",
                (version == file_version_t::fld0 ? "fld0_" : "fld1_") + std::to_string(record_size),
                Prefixed(static_cast<std::uint8_t>(record_size), file));
        }
    }
}

// ---- battle configuration and battle texts

void ConfigSeeds() {
    using tavrin::tdl::writer_t;
    // Every kind of cell, a checker holding the mark, elements of other kinds.
    writer_t w = writer_t::open_array();
    for (int id = 0; id < 90; ++id) {
        switch (id % 9) {
            case 0:
                w.put_int(-id);
                break;
            case 1:
                w.put_uint(0xfeebbeefu);
                break;
            case 2:
                w.put_double(0.5);
                break;
            case 3:
                w.put_double(0.1);
                break;
            case 4:
                w.put_bool(id % 2 == 0);
                break;
            case 5:
                w.put_string("text");
                break;
            case 6:
                w.put_null();
                break;
            case 7: {
                auto inner = w.begin_array();
                w.put_double(1e300);
            } break;
            default:
                w.put_int64(-5000000000LL);
                break;
        }
    }
    Put("config_document", "cells", w.finish());
    writer_t object = writer_t::open_object();
    object.put_string("6");
    object.put_int(100);
    Put("config_document", "not_array", object.finish());
}

void TextSeeds() {
    using tavrin::tdl::writer_t;
    writer_t w = writer_t::open_object();
    w.put_string("1");
    {
        auto group = w.begin_object();
        w.put_string("10");
        w.put_string(u8"Hero \u52c7\u8005");
        w.put_string("570425349");
        auto list = w.begin_array();
        w.put_string("Fire");
        w.put_null();
        w.put_string("Burns <item> for <num>");
    }
    w.put_string("2");
    {
        auto group = w.begin_object();
        w.put_string("30");
        w.put_string("<wHero> hits <unit><d> with <item> and <item2>!<s1>");
        w.put_string("7");
        w.put_int(5);
    }
    w.put_string("3");
    w.put_string("not a group");
    Put("battle_texts", "groups", w.finish());
    writer_t list = writer_t::open_array();
    list.put_string("not an object");
    Put("battle_texts", "array_root", list.finish());
}

// ---- language resource files, text files, the settings store

void LanguageSeeds() {
    const Bytes source = ReadSource("data/lang/lang_en-US.json");
    nlohmann::json english = nlohmann::json::parse(source.begin(), source.end());
    Put("language_file", "lang_en-US", nlohmann::json::to_cbor(english));
    english["system"] = {"Yes", "No", "Cancel", nullptr, 5, "OK"};
    english["config"] = {{"0", "Sound"}, {"7", "Voice"}, {"70000", "too far"}};
    english["keyboard"] = {{"Yen", "\u00a5"}, {"_Vk13", "Pause"}};
    english["dialog"] = {{"129", {{"caption", "About"}, {"height", 10.5}, {"text", {1, "a", 2}}}}};
    english["product"] = {{"voice_name", {1, "Aki", 2, "Bo"}}};
    english["menu"] = {{"151", {"file", "File", 100, "Open", "edit", "Edit"}}};
    english["font"] = {{"message", {{"face", "DejaVu Sans"}, {"height", 18}}}};
    Put("language_file", "lang_en-US_sections", nlohmann::json::to_cbor(english));
    Put("language_file", "not_an_object", nlohmann::json::to_cbor(nlohmann::json::array({1, 2})));
}

void TextFileSeeds() {
    // The first byte: default code page (low three bits) and, with 8, the
    // code-page pattern.
    Put("text_file", "plain_1252", Prefixed(0, Text("caf\xe9 au lait\r\nline two\r\n")));
    Put("text_file", "codepage_line", Prefixed(8, Text("// codepage 932\r\n\x82\xa0\x82\xa2\r\n")));
    Put("text_file", "utf8_bom", Prefixed(5, Text("\xef\xbb\xbfutf-8 \xe2\x82\xac\n")));
    Bytes le{0xFF, 0xFE};
    PutLE16(le, u"utf-16 \u20ac\r\n");
    Put("text_file", "utf16le_bom", Prefixed(0, le));
    Bytes be{0xFE, 0xFF};
    for (char16_t c : std::u16string_view(u"big \u20ac")) {
        be.push_back(static_cast<std::uint8_t>(c >> 8));
        be.push_back(static_cast<std::uint8_t>(c));
    }
    Put("text_file", "utf16be_bom", Prefixed(0, be));
    Put("text_file", "utf7", Prefixed(0, Text("+/v8-Hi Mom -+Jjo--!")));
    Put("text_file", "utf32_refused", Prefixed(0, Bytes{0xFF, 0xFE, 0, 0, 'a', 0, 0, 0}));
}

void TextLoaderSeeds() {
    Put("text_loader", "se001", Prefixed(0, ReadSource("data/sounds/se001.txt")));
    Put("text_loader", "about", Prefixed(0, ReadSource("data/demo/text/about.txt")));
    Put("text_loader", "tokens",
        Prefixed(0, Text("@include \"a b\", 12 -3 +4 .5 // comment , x\r\nname,\t\"\" end")));
    Put("text_loader", "shift_jis",
        Prefixed(1, Text("\x83\x5c\x83\x8b, \"\x95\x5c\" // \x83\x5c\n7")));
}

void SettingsSeeds() {
    settings_file::document_t doc;
    auto& main = doc.make_section(u"main");
    settings_file::entry_t language;
    language.name = u"Language";
    language.type = settings_file::kTypeDword;
    language.data = {0x11, 0, 0, 0};
    main.entries.push_back(language);
    settings_file::entry_t rect;
    rect.name = u"WindowRect";
    rect.type = settings_file::kTypeBinary;
    rect.data = Bytes(16, 7);
    main.entries.push_back(rect);
    auto& custom = doc.make_section(u"custom");
    settings_file::entry_t keys;
    keys.name = u"KeyCustom";
    keys.type = settings_file::kTypeBinary;
    for (int i = 0; i < 12; ++i)
        keys.data.insert(keys.data.end(), {static_cast<std::uint8_t>(0x41 + i), 0, 0, 0});
    custom.entries.push_back(keys);
    auto& voice = doc.make_section(u"voice");
    settings_file::entry_t name;
    name.name = u"Name";
    name.type = settings_file::kTypeSz;
    PutLE16(name.data, std::u16string_view(u"Aki\0", 4));
    voice.entries.push_back(name);
    Put("settings_file", "written", Text(settings_file::write(doc)));
    Put("settings_file", "hand_edited",
        Text("; note\n\"Odd\"=hex(1):41,00\n[main]\n\"Language\"=dword:00000011\n"
             "[voice\\]x]\n\"N\\u0041me\"=\"t\\\"ext\"\nbroken line\n@=dword:00000000\n[]\n"));
}

// ---- images and sounds

void ImageSeeds() {
    using namespace image_testing;
    // The texture target's seeds are the same files behind a byte that picks
    // the format (low two bits), the filter (next two), a 16-texel edge (16)
    // and a colour key (32); the picks vary from file to file.
    std::uint8_t pick = 0;
    const auto PutImage = [&pick](const std::string& name, const Bytes& bytes) {
        Put("image", name, bytes);
        Put("texture", name, Prefixed(pick, bytes));
        pick = static_cast<std::uint8_t>(pick + 0x0B);
    };
    const platform::image pattern = Pattern(5, 3);
    const platform::image square = Pattern(8, 8);
    PutImage("pattern.png", PngBytes(pattern, true));
    PutImage("opaque.png", PngBytes(pattern, false));
    PutImage("pattern.jpg", JpegBytes(square));
    PutImage("grey.jpg", JpegBytes(square, true));
    PutImage("pattern24.bmp", BmpBytes(pattern, 24));
    PutImage("pattern32_top.bmp", BmpBytes(pattern, 32, true));
    PutImage("pattern24.tga", TgaBytes(pattern, 24));
    PutImage("pattern32_rle.tga", TgaBytes(pattern, 32, true, true));
    PutImage("argb8.dds", DdsBytes({square}, DdsKind::argb8, 2));
    PutImage("xrgb8.dds", DdsBytes({pattern}, DdsKind::xrgb8));
    PutImage("dxt1.dds", DdsBytes({square}, DdsKind::dxt1, 3));
    PutImage("dxt3.dds", DdsBytes({square}, DdsKind::dxt3));
    PutImage("dxt5.dds", DdsBytes({square}, DdsKind::dxt5));
    // Faults found by fuzzing, kept: a few bytes claiming 16384 x 16384
    // pictures (tests/platform/image_decode_test.cpp has them too).
    const Bytes huge_png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                            0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00,
                            0x08, 0x06, 0x00, 0x00, 0x00, 0xA9, 0xC8, 0x10, 0x84, 0x00, 0x00, 0x00,
                            0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x02, 0x00,
                            0x00, 0x05, 0x00, 0x01, 0x7A, 0x5E, 0xAB, 0x3F, 0x00, 0x00, 0x00, 0x00,
                            0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    PutImage("regression_huge_png", huge_png);
    Bytes huge_jpeg = JpegBytes(square);
    for (std::size_t at = 0; at + 9 < huge_jpeg.size(); ++at) {
        if (huge_jpeg[at] == 0xFF && huge_jpeg[at + 1] == 0xC0) {
            for (const std::size_t field : {at + 5, at + 7}) {
                huge_jpeg[field] = 0x40;  // 16384, big-endian
                huge_jpeg[field + 1] = 0x00;
            }
            break;
        }
    }
    PutImage("regression_huge_jpeg", huge_jpeg);
    const platform::image face = Pattern(4, 4);
    PutImage("cube_dxt1.dds", DdsBytes({face, face, face, face, face, face}, DdsKind::dxt1));
    PutImage("cube_argb8.dds", DdsBytes({face, face, face, face, face, face}, DdsKind::argb8, 2));
}

Bytes FromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void SoundSeeds() {
    namespace sf = sound_fixtures;
    const auto mono = sf::Sine(400, 1, 22050, 440);
    const auto stereo = sf::Sine(300, 2, 44100, 660);
    Put("sound_wav", "mono16",
        Prefixed(0, FromString(sf::WavFile(sf::PcmFormat(1, 22050, 16), sf::Bytes(mono)))));
    Put("sound_wav", "stereo16_limit",
        Prefixed(1, FromString(std::string("\x00\x02\x00\x00", 4) +
                               sf::WavFile(sf::PcmFormat(2, 44100, 16), sf::Bytes(stereo)))));
    std::string eight(200, '\x80');
    Put("sound_wav", "mono8",
        Prefixed(0, FromString(sf::WavFile(sf::PcmFormat(1, 8000, 8), eight))));
    Put("sound_ogg", "mono", Prefixed(0, FromString(sf::OggFile(mono, 1, 22050))));
    Put("sound_ogg", "stereo_limit",
        Prefixed(1,
                 FromString(std::string("\x00\x01\x00\x00", 4) + sf::OggFile(stereo, 2, 44100))));
    const Bytes mp3 = ReadSource("tests/device/fixtures/sine_440_660_stereo.mp3");
    Put("sound_mp3", "stereo", Prefixed(0, mp3));
    Put("sound_mp3", "stereo_limit",
        Prefixed(1, FromString(std::string("\x00\x04\x00\x00", 4) +
                               std::string(mp3.begin(), mp3.end()))));
    Bytes cut(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(mp3.size() / 3));
    Put("sound_mp3", "cut", Prefixed(0, cut));
}

// ---- .x models and text tags

void XSeeds() {
    XFile reader;
    reader.RegisterStandardTemplates();
    for (const char* name : {"tests/device/fixtures/two_bone_bar.x", "tests/device/fixtures/cube.x",
                             "data/demo/mesh/walker.x"}) {
        const Bytes text = ReadSource(name);
        const std::string stem = fs::path(name).stem().string();
        Put("x_file", stem + "_text", text);
        Put("x_model", stem + "_text", text);
        std::unique_ptr<XFileDocument> doc;
        XFileError error;
        if (FAILED(reader.Open(text.data(), text.size(), &doc, &error)) || !doc) {
            std::fprintf(stderr, "%s: %s\n", name, error.text.c_str());
            continue;
        }
        Bytes binary;
        if (SUCCEEDED(XWriteBinary(*doc, &binary))) {
            Put("x_file", stem + "_binary", binary);
            Put("x_model", stem + "_binary", binary);
            const Bytes zipped = XCompressFile(binary.data(), binary.size());
            Put("x_file", stem + "_binary_zipped", zipped);
            Put("x_model", stem + "_binary_zipped", zipped);
        }
        const Bytes zipped_text = XCompressFile(text.data(), text.size());
        Put("x_file", stem + "_text_zipped", zipped_text);
    }
    Put("x_file", "templates", Text(XStandardTemplates()));
}

void FontTagSeeds() {
    const std::u16string_view texts[] = {
        u"[FFFF0000]red[] plain {3} icon <45:10,-20>turned<>",
        u"[80FFFFFF]half {0x10}<-90:5>[0x123456][-1]",
        u"\u3042[ffeeddcc]\u3044{+7}<1e3:,>",
    };
    int n = 0;
    for (const std::u16string_view text : texts) {
        Bytes bytes;
        PutLE16(bytes, text);
        Put("font_tags", "text" + std::to_string(n++), bytes);
    }
}

// ---- sprite files, collision meshes, the script-variable block

void SpriteSeeds() {
    using namespace sprite_testing;
    // The target keeps the images "a.tga" and "b.tga" beside the file.
    for (const char* magic : {"SPA2", "SPA3", "SPA4", "SPA5", "SPX0", "SPX3", "SPX4", "SPX5"}) {
        SpriteFile f;
        f.magic = magic;
        f.textures = {{"a.tga", 0}, {"b.tga", 2}};
        f.lists = {{Point(3, -4)}, {Point(1, 2), Point(-7, 9)}, {}};
        f.parts = {{0, 1, 2, 3, 10, 12, -5, -6}, {1, 2, 0, 0, 4, 4, 1, 1}, {0, 2}, {1, 3}};
        f.attributes = {{2, 1, {0.5f, 0.25f, 1.5f}, {2.0f, 3.0f, 4.0f}}, {9, 0}};
        const bool world = magic[2] == 'X';
        f.animations = {{"Walk", world ? "p1-2m1,2.5,-3" : "p1-3m8,-4"},
                        {"stand", "s10p1(se)2b3"},
                        {"act", "s0p1a2c3"},
                        {"gone", "p3-1!"}};
        Put("sprite_file", magic, SpriteBytes(f));
    }
    SpriteFile bare;
    bare.magic = "SPA5";
    bare.attribute_section = false;
    Put("sprite_file", "SPA5_empty", SpriteBytes(bare));
}

Bytes MaterialCountDamage(std::string text) {
    const std::string header = "  2; 1;\n";
    const std::size_t at = text.find(header);
    if (at != std::string::npos)
        text.replace(at, header.size(), "  4294967289; 1;\n");
    return Text(text);
}

void CollisionSeeds() {
    XFile reader;
    reader.RegisterStandardTemplates();
    const std::pair<const char*, Bytes> floors[] = {
        {"square", Text(collision_fixtures::Square())},
        {"l_room", Text(collision_fixtures::LRoom())},
        {"red_pit", Text(collision_fixtures::RedPit())},
        {"l_room_file", ReadSource("tests/device/fixtures/l_room.x")},
        // Found by fuzzing: a material list naming about four billion
        // materials (tests/device/model_collision_test.cpp has it too).
        {"regression_material_count", MaterialCountDamage(collision_fixtures::Square())},
    };
    for (const auto& [stem, bytes] : floors) {
        Put("collision_mesh", std::string(stem) + "_text", bytes);
        std::unique_ptr<XFileDocument> doc;
        XFileError error;
        if (FAILED(reader.Open(bytes.data(), bytes.size(), &doc, &error)) || !doc) {
            std::fprintf(stderr, "%s: %s\n", stem, error.text.c_str());
            continue;
        }
        Bytes binary;
        if (SUCCEEDED(XWriteBinary(*doc, &binary))) {
            Put("collision_mesh", std::string(stem) + "_binary", binary);
            Put("collision_mesh", std::string(stem) + "_binary_zipped",
                XCompressFile(binary.data(), binary.size()));
        }
    }
}

void ScriptBlockSeeds() {
    Put("script_block", "empty", WriteScriptVariableBlock({}));
    ScriptVariableMap map;
    map["SystemFlag"] = {1, 0};
    map["MazeID"] = {-7, 3};
    map["Speed"] = ScriptVariableValue::FromReal(1.5);
    map[""] = {0x7FFFFFFF, -1};
    map["\xe9t\xe9"] = {42, 0};
    const Bytes block = WriteScriptVariableBlock(map);
    Put("script_block", "variables", block);
    // A block cut inside its last record, and one whose stated size is short.
    Put("script_block", "cut", Bytes(block.begin(), block.end() - 3));
    Bytes short_size = block;
    short_size[8] = 30;
    short_size[9] = short_size[10] = short_size[11] = 0;
    Put("script_block", "short_size", short_size);
}

// `_setanime` step texts as the scripts write them, in UTF-16LE.
void AnimeStepSeeds() {
    const auto put = [](const char* name, std::u16string_view text) {
        Bytes bytes;
        PutLE16(bytes, text);
        Put("anime_steps", name, bytes);
    };
    put("pages", u"s50p1-4,8,6-5");
    put("waits", u"w500-1500p2w");
    put("actions", u"p1a[idle,blink]a[look]");
    put("huge", u"s99999999999999999999p1-2000000000");
    put("empty_action", u"a[]a[,]a");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds SOURCE-FOLDER OUTPUT-FOLDER\n");
        return 2;
    }
    g_source = argv[1];
    g_out = argv[2];
    PakSeeds();
    AnimeStepSeeds();
    ZipSeeds();
    TdlSeeds();
    FldSeeds();
    ConfigSeeds();
    TextSeeds();
    LanguageSeeds();
    TextFileSeeds();
    TextLoaderSeeds();
    SettingsSeeds();
    ImageSeeds();
    SoundSeeds();
    XSeeds();
    FontTagSeeds();
    SpriteSeeds();
    CollisionSeeds();
    ScriptBlockSeeds();
    return 0;
}
