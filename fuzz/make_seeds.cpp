// Writes the seed inputs of every fuzz target, made by the project's own
// writers and test fixtures, into <folder>/<target>/ (fuzz/corpus in the
// checkout), given the checkout (for the fixture files kept there) and the
// folder; in the checkout:
//   fuzz_make_seeds . fuzz/corpus
// Run it again after a writer changes (fuzz.seeds_regenerate_as_committed
// fails until then); the files are kept in the repository so that the test
// suite replays them (fuzz.<target>_seeds) without this step.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cursor_table.h"
#include "base/crc32.h"
#include "base/files/pak_format.h"
#include "base/files/pak_writer.h"
#include "base/store/settings_file.h"
#include "base/store/zip_block.h"
#include "battle/rules/unit/kinds/enemy_state.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/state/saved_logic.h"
#include "battle/state/data/stratum_desc.h"
#include "device/collision_fixtures.h"
#include "device/model/x_file.h"
#include "device/model/x_file_writer.h"
#include "device/sound_fixtures.h"
#include "device/sprite_fixture.h"
#include "field/floor/create_rogue_map.h"
#include "field/floor/layout_blob.h"
#include "field/floor/layout_tables.h"
#include "gamedata/common/keycfg.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/saves/reset.h"
#include "gamedata/saves/save_document.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/drops.h"
#include "menu/save/save_image.h"
#include "menu/save/thumbnail_record.h"
#include "menu/title/staff_roll.h"
#include "menu/title/title_gallery.h"
#include "menu/title/title_records.h"
#include "platform/image_writers.h"
#include "platform/local_memory.h"
#include "script/backlog/read_records.h"
#include "script/host/transfer_info.h"
#include "script/menus/main_frame.h"
#include "script/stage/speaker_names.h"
#include "support/image_fixtures.h"
#include "support/pak_fixture.h"
#include "tlib/fld_record.h"
#include "tlib/fld_writer.h"
#include "tlib/tdl_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Set by main before the first seed function runs, because Put builds each path from it.
fs::path g_out;
fs::path g_source;  // the checkout, for the fixture files kept there

// Truncates a file that is already there, so a repeated run replaces the seeds. Two calls with the
// same target and name leave just the later one; the same name under different targets is fine, as
// each target has its own folder.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = g_out / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A string literal passed here ends at its first NUL, because the view measures it like a C
// string. Seeds with NUL bytes inside are built as a Bytes list or as a string with an explicit
// length.
Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Many targets read their first byte as a selector or a set of option bits and the rest as the
// file, so one file can be stored under several leading bytes.
Bytes Prefixed(std::uint8_t first, const Bytes& rest) {
    Bytes out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Gives an empty vector when the file cannot be opened, so a wrong checkout folder shows up as
// empty seeds or as a parse failure in the callers.
Bytes ReadSource(const std::string& relative) {
    std::ifstream in(g_source / relative, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the low byte first whatever the host's byte order: U+20AC becomes AC 20. It adds neither
// a byte order mark nor a terminator; callers that need one put it in themselves.
void PutLE16(Bytes& out, std::u16string_view text) {
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

// ---- packed archives and zipped blocks

std::vector<Bytes> Archives() {
    // One constant for each entry instead of the clock, so that the time does not change the
    // archive bytes from run to run.
    constexpr std::uint64_t kTime = 133'000'000'000'000'000;
    std::vector<Bytes> out;
    {
        // Nested folders beside a file at the root give the index several levels, and a small file
        // beside a compressible one gives the data part entries of different kinds.
        PakWriter writer;
        writer.AddFile(u"data\\small.txt", Text("small"), kTime);
        writer.AddFile(u"data\\more.bin", pak_testing::Compressible(3000, 3), kTime);
        writer.AddFile(u"lang_en-US\\bmp\\title.txt", Text("title"), kTime);
        writer.AddFile(u"top.txt", Text("top"), kTime);
        out.push_back(*writer.Build());
    }
    {
        // The accented name is one that code page 1252 can hold, as the single byte E9. The deep
        // path adds folders that contain nothing but another folder, and the noise is data that
        // hardly compresses.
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

// Each archive is used twice: whole for pak_archive, and taken apart for pak_index, whose input
// carries the index without the archive's header around it.
void PakSeeds() {
    const std::vector<Bytes> archives = Archives();
    for (std::size_t i = 0; i < archives.size(); ++i) {
        Put("pak_archive", "archive" + std::to_string(i), archives[i]);
        const pak_testing::PakParts parts = pak_testing::Split(archives[i]);
        // The seed below stores the index length in two bytes, so an index over 65535 bytes cannot
        // be described and gets no pak_index seed.
        if (parts.index.size() > 0xFFFF)
            continue;
        // Layout of a pak_index seed: the names flag, the root count in four bytes, the index
        // length in two, then the index and the data. Numbers go low byte first, so an index of
        // 300 bytes (0x012C) is stored as 2C 01.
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

// The inputs cover no bytes at all, a short text, data that compresses well and data that hardly
// does.
void ZipSeeds() {
    const Bytes inputs[] = {Bytes(), Text("a zipped block"), pak_testing::Compressible(5000, 1),
                            pak_testing::Noise(300, 2)};
    int n = 0;
    for (const Bytes& input : inputs) {
        std::uint32_t total = 0;
        void* block = ByteToZip(-1, input.data(), static_cast<std::uint32_t>(input.size()), &total);
        // The number in the name goes up just for blocks that were made, so the names stay without
        // gaps even if one of the inputs gives no block.
        if (!block)
            continue;
        const auto* p = static_cast<const std::uint8_t*>(block);
        // The bytes are copied out before the block is released; the caller owns the block and has
        // to give it back with LocalFree.
        Put("zip_block", "block" + std::to_string(n++), Bytes(p, p + total));
        LocalFree(block);
    }
}

// ---- value-format documents and table files

void TdlSeeds() {
    using namespace tavrin::tdl;
    const Bytes small = ReadSource("tests/tlib/fixtures/small_document.dat");
    // The same document is stored behind 0 and behind 3, so the target meets it with the low two
    // option bits both clear and both set.
    Put("tdl_document", "small_document", Prefixed(0, small));
    Put("tdl_document", "small_document_required_lower", Prefixed(3, small));
    auto w = writer_t::open_object();
    w.put_string("Name");
    w.put_string(u8"caf\u00e9");
    w.put_string("numbers");
    {
        // The value returned by begin_array or begin_object closes its container when it goes out
        // of scope. The braces therefore decide the nesting: inner ends before list does, and both
        // end before "blob" is written as the next key. Dropping a pair of braces would move what
        // follows into the container.
        auto list = w.begin_array();
        w.put_int(-1);
        w.put_uint(70000);
        // These two need the 64-bit forms: -5000000000 lies below the 32-bit minimum of
        // -2147483648, and 0xFFFFFFFFFFFF takes 48 bits.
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
    // The range is given as begin and end pointers, so blob + 4 is one past the last of the four
    // bytes. Zero and bytes with the top bit set are included, as binary data need not be text.
    w.put_binary(blob, blob + 4);
    Put("tdl_document", "rich", Prefixed(1, w.finish()));
}

void MainFrameSeeds() {
    menu2::SMainFrame frame;
    const std::int32_t values[16] = {12, 10, 4, 4, 4, 4, -3, 2, 0, -6, 0, 6, 0, 0, 0, 0};
    // Copies all 16 numbers without a bounds check, so the frame must have room for at least as
    // many values as the list here.
    std::copy(std::begin(values), std::end(values), frame.values.begin());
    const Bytes bytes = menu2::WriteMainFrame(frame);
    Put("main_frame", "frame_metrics", bytes);
    Put("main_frame", "zeros", menu2::WriteMainFrame(menu2::SMainFrame{}));
    // This seed and the longer one miss the exact size by one byte on either side. The target then
    // takes its other branch, where the parsed values must be those of a default-made frame.
    Put("main_frame", "one_byte_short", Bytes(bytes.begin(), bytes.end() - 1));
    Bytes longer = bytes;
    longer.push_back(0);
    Put("main_frame", "one_byte_long", longer);
}

void CursorSeeds() {
    CursorRecord arrow;
    arrow.display_name = u"Standard";
    arrow.image_name = u"cursor";
    arrow.cell_width = 32;
    arrow.cell_height = 32;
    // Index 1 is set and index 0 left as made, so a reader that mixes up the positions would give
    // a different record.
    arrow.hot_spots[1] = CursorHotSpot{4, 2};
    arrow.animations[1] = CursorAnimation{3, 100};
    CursorRecord system;
    system.display_name = u"System";
    system.image_name = u"*";
    // Each seed starts with the "CursorImage" value, 32-bit little-endian.
    const auto with_image = [](std::uint8_t image, const Bytes& table) {
        // The value fits one byte, so the other three are zero: 5 is stored as 05 00 00 00. The
        // table follows directly, without a length.
        Bytes out{image, 0, 0, 0};
        out.insert(out.end(), table.begin(), table.end());
        return out;
    };
    const Bytes two = WriteCursorTable({arrow, system});
    Put("cursor_table", "two_images", with_image(5, two));
    // One extra byte leaves a length that is no longer that of the written table, to run the
    // reader's handling of a tail.
    Bytes with_tail = two;
    with_tail.push_back(0);
    Put("cursor_table", "two_images_and_a_byte", with_image(1, with_tail));
    Put("cursor_table", "empty", with_image(3, Bytes{}));
}

void FldSeeds() {
    using tavrin::fld::file_version_t;
    // Record sizes 12, 76 and 88 are the typed tables' (race numbers, units,
    // skills); the first byte is the size and picks the table by its value
    // modulo 3.
    for (const std::uint32_t record_size : {12u, 76u, 88u, 4u}) {
        // Five records for each size, so the file holds more than one record and its length is a
        // multiple of the record size.
        Bytes records(record_size * 5);
        // Fills the records with a repeatable pattern. For size 12 the first bytes are 12, 49, 86;
        // the remainder is at most 250, so the cast loses nothing, and the pattern repeats after
        // 251 bytes, which none of the record sizes divides.
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i] = static_cast<std::uint8_t>((i * 37 + record_size) % 251);
        // Four sizes in two file versions give eight seeds, named like "fld0_12" and "fld1_88".
        // The size also goes into the leading byte, so a size added here has to stay below 256.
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
    // The place in the array is the id, and id % 9 picks the kind, so each of the nine kinds turns
    // up ten times at ids spread over the whole range.
    for (int id = 0; id < 90; ++id) {
        switch (id % 9) {
            case 0:
                // Zero first, then negative numbers: ids 0, 9, 18 up to 81 hold 0, -9, -18 down to
                // -81.
                w.put_int(-id);
                break;
            case 1:
                w.put_uint(0xfeebbeefu);
                break;
            case 2:
                // 0.5 has an exact binary form and 0.1 in the next case has not, so the two
                // doubles can be treated differently by a writer that shortens exact values.
                w.put_double(0.5);
                break;
            case 3:
                w.put_double(0.1);
                break;
            case 4:
                // The ids here are 4, 13, 22 and so on, which are even and odd in turn, so both
                // true and false are written.
                w.put_bool(id % 2 == 0);
                break;
            case 5:
                w.put_string("text");
                break;
            case 6:
                w.put_null();
                break;
            // The case has its own braces so that the inner array is closed before the loop goes
            // on; the next ids would otherwise land inside it.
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
    // A well-formed document with an object at its root, where the cells are kept in an array.
    writer_t object = writer_t::open_object();
    object.put_string("6");
    object.put_int(100);
    Put("config_document", "not_array", object.finish());
}

// ---- the skill range table: plain, directional and derived rows

void RangeTableSeeds() {
    using tavrin::tdl::writer_t;
    // The outer key is an id and the key below it a size. Entry "10" has plain rows; "11" and "12"
    // hold objects that point at another id in place of a row.
    writer_t w = writer_t::open_object();
    {
        w.put_string("10");
        auto sizes = w.begin_object();
        w.put_string("1");
        {
            auto row = w.begin_array();
            w.put_uint(0x1000);
            // Declared after row, so it is closed first: the row is the number followed by one
            // list of six integers. The order of these declarations is the order of nesting.
            auto list = w.begin_array();
            for (const std::int32_t n : {0, -1, 1, -1, 1, 0})
                w.put_int(n);
        }
        w.put_string("2");
        {
            auto row = w.begin_array();
            // 0x30000 has two bits set, 16 and 17, and two lists follow it. The first holds
            // integers; the second holds a fraction and a number written as text, to run the
            // reader's conversions.
            w.put_uint(0x30000);
            {
                auto north = w.begin_array();
                for (const std::int32_t n : {0, -1, 1, -1})
                    w.put_int(n);
            }
            auto north_east = w.begin_array();
            w.put_double(2.5);
            w.put_string("-1");
        }
    }
    {
        // Names id 10 and volume 2, and an entry "10" with a key "2" is written above. The next
        // entry, "12", names id 11 in turn, so resolving it means following a chain from 12 to 11
        // to 10.
        w.put_string("11");
        auto sizes = w.begin_object();
        w.put_string("2");
        auto row = w.begin_object();
        w.put_string("id");
        w.put_int(10);
        w.put_string("volume");
        w.put_int(2);
        w.put_string("option");
        w.put_uint(0x103);
    }
    {
        w.put_string("12");
        auto sizes = w.begin_object();
        w.put_string("1");
        // Gives an id and nothing else, so the reader has to do without "volume" and "option".
        auto row = w.begin_object();
        w.put_string("id");
        w.put_int(11);
    }
    Put("range_table", "rows", w.finish());
}

// ---- the puppet definitions: the sample of the puppet tests, the odd keys
// stored files hold, and a document cut short

void PuppetDefinitionSeeds() {
    using tavrin::tdl::writer_t;
    const Bytes sample = ReadSource("tests/puppet/fixtures/btPuppet.dat");
    Put("puppet_definitions", "sample", sample);
    Put("puppet_definitions", "sample_cut",
        Bytes(sample.begin(), sample.begin() + sample.size() / 2));
    writer_t w = writer_t::open_object();
    // Repeats one definition under five keys: two that differ in case, a third letter, a key of
    // two letters and an empty key. The guards made in the loop body close in reverse order at the
    // end of each pass, so the next key is written at the root again.
    for (const char* letter : {"m", "M", "E", "mm", ""}) {
        w.put_string(letter);
        auto kind = w.begin_object();
        w.put_string("p");
        auto definition = w.begin_object();
        w.put_string(".l");
        w.put_string("frame");
        w.put_string(".x");
        w.put_int(1);
        w.put_string(".xy");
        {
            auto parts = w.begin_array();
            auto part = w.begin_array();
            // The cast makes the value negative, -2147483617, so the top bit arrives by way of the
            // signed form of the number.
            w.put_int(static_cast<std::int32_t>(0x8000001Fu));
            w.put_string("t");
            w.put_null();
        }
        w.put_string("walk");
        {
            auto anime = w.begin_object();
            w.put_string(".L");
            w.put_double(-0.5);
            w.put_string(".E");
            auto events = w.begin_array();
            // Ten events with the kinds -1 to 8, each an array of four elements.
            for (std::int32_t k = -1; k <= 8; ++k) {
                auto event = w.begin_array();
                w.put_int(k);
                // Kind 1 gets a time that is not a number. It compares false with everything,
                // itself included, so sorting or range checks on times have to cope with it.
                w.put_double(k == 1 ? std::numeric_limits<double>::quiet_NaN() : 0.25);
                w.put_int(-1);
                w.put_string("a");
            }
        }
        // Differs from the key "walk" just in case and holds an array where that one holds an
        // object, so a lookup that ignores case would find two entries of different shape.
        w.put_string("WALK");
        {
            auto parts = w.begin_array();
            auto part = w.begin_array();
            w.put_int(10);
            w.put_int(2);
            w.put_string("walk");
        }
        w.put_string(".f");
        {
            // Three faces of different kinds: a name, a null, and an array of a name followed by
            // its list of steps.
            auto faces = w.begin_array();
            w.put_string("face");
            w.put_null();
            auto anime = w.begin_array();
            w.put_string("img");
            auto steps = w.begin_array();
            auto step = w.begin_array();
            w.put_double(0.5);
            w.put_int(0);
            w.put_string("x");
        }
    }
    Put("puppet_definitions", "odd_keys", w.finish());
}

// ---- game-data records

template <std::size_t N>
using Rec = tavrin::fld::record_bytes_t<N>;

// The record size N comes from the vector's type and goes into the file through the span, so a
// table with the wrong size cannot be written by passing a wrong number.
template <std::size_t N>
Bytes Table(const std::vector<Rec<N>>& records) {
    return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                         std::span<const Rec<N>>(records));
}

// Builds a record of zeros with 32-bit values at the given byte offsets. N has to be written out
// at the call, as it cannot be deduced from the list. Each value covers four bytes, so {40, 7}
// sets bytes 40 to 43, and of two overlapping fields the later one wins.
template <std::size_t N>
Rec<N> Ints(std::initializer_list<std::pair<std::size_t, std::int32_t>> fields) {
    Rec<N> r{};
    for (const auto& [offset, value] : fields)
        r.set_i32_at(offset, value);
    return r;
}

// A level byte, an unlock word, then each table file of the target's list
// with its 32-bit length.
Bytes RecordsInput(std::uint8_t level, std::uint32_t unlock, const std::vector<Bytes>& files) {
    // This must match how gamedata_records_fuzz.cpp splits its input. Numbers go low byte first:
    // an unlock word of 0x1000 is stored as 00 10 00 00. The files carry no names, so their order
    // in the vector decides which table each one becomes.
    Bytes out{level};
    const auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    u32(unlock);
    for (const Bytes& file : files) {
        u32(static_cast<std::uint32_t>(file.size()));
        out.insert(out.end(), file.begin(), file.end());
    }
    return out;
}

void GamedataRecordsSeeds() {
    // Units: spoofers 1233 and 4563, a valet with growth 7, a weapon, an item
    // used with its skill row.
    std::vector<Rec<76>> units{Ints<76>({{0, 1233}, {40, 7}}), Ints<76>({{0, 4563}}),
                               Ints<76>({{0, 10}, {12, 1}, {20, 0x0A}, {40, 7}}),
                               Ints<76>({{0, 0x03000001}, {12, 7}, {24, 0x02}}),
                               Ints<76>({{0, 0x02000001}, {12, 6}, {24, 5}, {32, 3}, {36, 1}})};
    // Bit 0x08 at byte 74 is set on the first two units, 1233 and 4563, and on none of the others.
    units[0].set_u8_at(74, 0x08);
    units[1].set_u8_at(74, 0x08);
    // Fills four consecutive floats, at offsets 44, 48, 52 and 56, by their bit pattern.
    for (std::size_t i = 0; i < 4; ++i)
        units[2].set_u32_at(44 + 4 * i, 0x41200000);  // 10.0f
    // Skills: deviltry skills 100 and 200, a kept-DP skill 300, a money row,
    // a condition row, the item's own row.
    std::vector<Rec<88>> skills{Ints<88>({{0, 200}, {28, 1}}),
                                Ints<88>({{0, 100}, {28, 1}}),
                                Ints<88>({{0, 300}, {28, 1}}),
                                Ints<88>({{0, 100}, {28, 62}, {32, 1}, {36, 2}, {52, 0x3F000000}}),
                                Ints<88>({{0, 100}, {28, 4}, {32, 0x24000001}, {72, 0x23}}),
                                Ints<88>({{0, 0x02000001}, {28, 15}})};
    // The rows are not in id order: row 0 has id 200 and row 1 has id 100. Three rows share the id
    // 100, so lookups by id also meet a group that is not contiguous.
    skills[0].set_u16_at(6, 20);
    skills[1].set_u16_at(6, 10);
    skills[1].set_u8_at(4, 0xFB);
    skills[2].set_u8_at(80, 0x20);
    std::vector<Rec<72>> grow{Ints<72>({{0, 7}})};
    // The row's id 7 is the value two of the units hold at offset 40, which is what connects them
    // to this growth row.
    grow[0].set_f64_at(8, 0.5);
    grow[0].set_f64_at(40, 1.0);
    // The values at offset 8 rise from 0 over 10 to the largest signed 32-bit number, so adding
    // anything to the last one would overflow.
    std::vector<Rec<12>> levels{Ints<12>({{8, 0}}), Ints<12>({{8, 10}}),
                                Ints<12>({{8, 0x7FFFFFFF}})};
    // Unit 10's record has two entries, 12 bytes apart: skill 100 at offset 8 and skill 200 at
    // offset 20. Each has two 16-bit values after the id, 0x7FFF with 3 and 5 with 0x7FFF, so the
    // extreme value is met in both places.
    Rec<128> master = Ints<128>({{0, 10}, {8, 100}, {20, 200}});
    master.set_u16_at(12, 0x7FFF);
    master.set_u16_at(14, 3);
    master.set_u16_at(24, 5);
    master.set_u16_at(26, 0x7FFF);
    // The id 1233 is also the first unit's, so the target's query for that unit has a capture row
    // to find. 0x3E800000 is the bit pattern of 0.25f.
    std::vector<Rec<32>> captures{Ints<32>({{0, 1233}, {4, 4561}, {28, 0x3E800000}})};
    // Ids 100, 200 and 300 have skill rows above and 500 has none, so one entry points nowhere.
    // The second row sets its value from byte 10, two bytes before the field the first row sets at
    // 12.
    std::vector<Rec<28>> deviltries{Ints<28>({{0, 100}, {12, 1}}), Ints<28>({{0, 200}, {10, 3}}),
                                    Ints<28>({{0, 300}, {12, 1}}), Ints<28>({{0, 500}})};
    // The id is the one a skill row above holds at offset 32, so a lookup from that skill arrives
    // at this condition.
    std::vector<Rec<54>> conditions{Ints<54>({{0, 0x24000001}})};
    conditions[0].set_u8_at(51, 1);
    std::vector<Rec<4>> expansions{Ints<4>({{0, 100}}), Ints<4>({{0, 200}})};
    std::vector<Rec<20>> shops{Ints<20>({{0, 5}, {4, 10}, {8, 0x03000001}, {12, 10}})};
    std::vector<Rec<12>> race{Ints<12>({{0, 0x40002}, {4, 10}, {8, 20}})};
    // Twelve files in the order of the target's table_names. The shop records appear twice,
    // because btShop and btExchange are separate names that are given the same content here.
    const std::vector<Bytes> files{Table(units),
                                   Table(skills),
                                   Table(grow),
                                   Table(levels),
                                   Table(std::vector<Rec<128>>{master}),
                                   Table(captures),
                                   Table(deviltries),
                                   Table(conditions),
                                   Table(expansions),
                                   Table(shops),
                                   Table(shops),
                                   Table(race)};
    Put("gamedata_records", "tables", RecordsInput(10, 0x1000, files));
    // Level 0 with each bit from 12 upwards set, the opposite of the single bit in the seed
    // before.
    Put("gamedata_records", "tables_level_0", RecordsInput(0, 0xFFFFF000u, files));
    // Twelve empty files still need their lengths: the seed is 1 + 4 + 12 x 4 = 53 bytes long.
    Put("gamedata_records", "no_files", RecordsInput(1, 0, std::vector<Bytes>(12)));
    // The unit and skill tables swapped: each record size is the other's.
    std::vector<Bytes> swapped = files;
    std::swap(swapped[0], swapped[1]);
    Put("gamedata_records", "wrong_sizes", RecordsInput(99, 0x3000, swapped));
}

// The image file length, the image table file, then the image-font table.
Bytes ImageTablesInput(const Bytes& images, const Bytes& fonts) {
    // Just the image file has a length in front of it; the targets take everything after it as the
    // font table. An empty font table therefore adds no bytes.
    Bytes out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(images.size() >> (8 * i)));
    out.insert(out.end(), images.begin(), images.end());
    out.insert(out.end(), fonts.begin(), fonts.end());
    return out;
}

// Actor-table rows: a model row climbing out of its folder, an effect row,
// the battle item, and a row whose texts fill their fields without a NUL.
void ActorRowSeeds() {
    // Lays out a row of 132 bytes: the kind at 4, the number at 8 and the model text at 12. The
    // text is limited to its 32 bytes, so it ends before offset 44, where the next text begins. A
    // shorter one is followed by zeros; one of 32 characters has no NUL.
    const auto row = [](std::int32_t kind, std::int32_t number, std::string_view model) {
        Bytes r(132, 0);
        std::memcpy(r.data() + 4, &kind, 4);
        std::memcpy(r.data() + 8, &number, 4);
        std::memcpy(r.data() + 12, model.data(), std::min<std::size_t>(model.size(), 32));
        return r;
    };
    Bytes rows;
    for (const Bytes& r :
         {row('M', 0, "..\\mesh\\enemy\\x"), row('E', 7, ""), row('S', -1, ""), row('Q', 1234, "")})
        rows.insert(rows.end(), r.begin(), r.end());
    Put("actor_row", "rows", rows);
    Bytes full = row('M', 0, std::string(32, 'm'));
    // Fills the 12-byte text at offset 44 to its end as well, so a reader that looks for a NUL
    // instead of counting would run on into the following bytes.
    std::memset(full.data() + 44, 'i', 12);
    Put("actor_row", "texts_without_nul", full);
    // 20 bytes reach eight characters into the model text, so not even one row is complete.
    Put("actor_row", "short_row", Bytes(rows.begin(), rows.begin() + 20));
}

void ImageTablesSeeds() {
    // Images: a sprite, a picture, a duplicate id, a name filling its field.
    std::vector<Rec<64>> images{Ints<64>({{0, 0x21100001}, {4, 0x0a}}),
                                Ints<64>({{0, 0x21000002}, {4, 3}}),
                                Ints<64>({{0, 0x21000002}, {4, 4}}), Ints<64>({{0, 7}})};
    const std::string names[] = {"..\\SPRITE\\menu", "icons", "icons2", std::string(32, 'n')};
    // The names go to offset 32 and have 32 bytes, which is the end of the 64-byte record. The
    // last name uses them all, so its length has to come from the field and not from a NUL. The
    // second and third records share an id, and image_tables_fuzz.cpp expects a lookup to find one
    // at or before the record it asks for.
    for (std::size_t i = 0; i < images.size(); ++i)
        std::memcpy(images[i].bytes + 32, names[i].data(),
                    std::min<std::size_t>(names[i].size(), 32));
    images[1].set_u32_at(24, 0x7FC00000);  // NaN right edge
    // A font of two records: glyphs, a kerning pair and an empty pair.
    std::vector<Rec<124>> fonts{Ints<124>({{0, 3}, {4, 0}, {8, 0x21000002}, {24, -1}, {44, -1}}),
                                Ints<124>({{0, 1}, {4, 5}}), Ints<124>({{0, 3}, {4, 1}, {8, 7}})};
    // Sets the pair 0 and 1 in the entry that starts with -1 at offset 24. The entries are 20
    // bytes apart, so the next one starts at 44; it is also -1 but keeps zeros in its pair. Font 3
    // has its two records on either side of font 1's, so the records have to be grouped when they
    // are loaded.
    fonts[0].set_u16_at(28, 0);
    fonts[0].set_u16_at(30, 1);
    Put("image_tables", "tables", ImageTablesInput(Table(images), Table(fonts)));
    // Leaves nothing after the image file, so btChCode.dat is written empty.
    Put("image_tables", "no_fonts", ImageTablesInput(Table(images), Bytes{}));
    // Each file holds the other's records.
    Put("image_tables", "wrong_sizes", ImageTablesInput(Table(fonts), Table(images)));
    // The text widgets' image fonts read the same two tables.
    Put("image_fonts", "tables", ImageTablesInput(Table(images), Table(fonts)));
    Put("image_fonts", "wrong_sizes", ImageTablesInput(Table(fonts), Table(images)));
    // A damaged font: glyph indices far beyond any real font.
    std::vector<Rec<124>> damaged{Ints<124>({{0, 9}, {4, 5000}, {24, 0x7FFFFFFF}, {44, 2}})};
    // The indices 5000 and 0x7FFFFFFF stand beside an ordinary 2. image_fonts_fuzz.cpp requires
    // the glyph array to stay within max_image_glyph_index + 1, so a large index must not decide
    // the array's size.
    Put("image_fonts", "huge_indices", ImageTablesInput(Table(images), Table(damaged)));
}

void TextSeeds() {
    using tavrin::tdl::writer_t;
    // The root's keys are group numbers and a group's keys are text ids. The long id 570425349 is
    // 0x22000005 in decimal. Its value is a list with a null in the middle, so a missing text has
    // to leave the positions of its neighbours alone.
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
        // Id 7 holds a number where a text belongs, and the root key "3" below holds a text where
        // a group belongs.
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

// The saved layout description: one of each type, a name outside ASCII,
// members of other kinds and an array where the object belongs.
// ASCII floors: two rooms joined by a passage (CRLF lines, a blank line),
// one open room, and the refusals: ragged rows, an unknown character, two
// doorways on one side, a field of passages too open to walk, and one
// whose rooms are scattered cells around it; lines ending in two carriage
// returns.
void AsciiFloorSeeds() {
    // The blank line stands between two rows of the floor, so it has to be skipped and not taken
    // as the floor's end or as a row of width 0.
    Put("ascii_floor", "two_rooms",
        Text("#########\r\n#11#.#22#\r\n#11...22#\r\n\r\n#11#.#22#\r\n#########\r\n"));
    Put("ascii_floor", "open_room", Text("#####\n#111#\n#111#\n#####\n"));
    Put("ascii_floor", "ragged", Text("####\n#11\n####\n"));
    Put("ascii_floor", "unknown_cell", Text("###\n#x#\n###\n"));
    Put("ascii_floor", "two_doorways", Text("#..#\n#11#\n####\n"));
    Put("ascii_floor", "open_field",
        Text("##########################\n##......................##\n"
             "#1......................2#\n##......................##\n"
             "##########################\n"));
    // Taking a single carriage return off a line still leaves another, which would count as one
    // more cell and make the row longer.
    Put("ascii_floor", "double_returns", Text("#####\r\r\n#1.2#\r\r\n#####\r\r\n"));
    Put("ascii_floor", "scattered_rooms",
        Text("#############5#45#########\n##......................##\n"
             "#5............1........47#\n##................##....##\n"
             "##########################\n"));
}

// Battle documents written by hand: an empty root, one that holds every
// member with odd values (a short seed block, an infinite factor, a bad
// marker, a self-hug, a unit record without a row, a floor object off the
// floor), and a root that is an array.
void BattleDocumentSeeds() {
    using tavrin::tdl::writer_t;
    // An object without members: each part of the battle has to come from its default.
    writer_t empty = writer_t::open_object();
    Put("battle_document", "empty", empty.finish());
    writer_t full = writer_t::open_object();
    full.put_string("turn");
    {
        auto turn = full.begin_array();
        full.put_uint(3);
        full.put_uint(1);
        full.put_bool(false);
    }
    full.put_string("general");
    {
        auto general = full.begin_array();
        // The largest unsigned 32-bit number, which does not fit a signed one. With the six
        // integers and the flag after it the array has eight elements.
        full.put_uint(0xFFFFFFFFu);
        for (int i = 0; i < 6; ++i) {
            full.put_int(i);
        }
        full.put_bool(true);
    }
    full.put_string("gacnd");
    {
        // Two columns of unequal length: two ids, 4 and 5, but a single flag word. A reader that
        // walks both by the first one's length would step past the second.
        auto columns = full.begin_array();
        {
            auto ids = full.begin_array();
            full.put_int(4);
            full.put_int(5);
        }
        auto flags = full.begin_array();
        full.put_uint(0x10);
    }
    full.put_string("alert");
    {
        auto alert = full.begin_array();
        full.put_int(2);
        full.put_float(2.0f);
    }
    full.put_string("anacoustic");
    {
        auto alert = full.begin_array();
        full.put_int(1);
        // An infinite factor turns products into infinity, or into a value that is not a number
        // when multiplied by zero.
        full.put_double(std::numeric_limits<double>::infinity());
        full.put_int(3);
    }
    full.put_string("hi");
    {
        // The first id is that of the first unit written below; 0 and 0x20000077 belong to no unit
        // in this document.
        auto queue = full.begin_array();
        full.put_int(0x20000001);
        full.put_int(0);
        full.put_int(0x20000077);
    }
    full.put_string("dkfh");
    {
        auto dark = full.begin_array();
        full.put_float(0.6f);
        full.put_string("dark");
    }
    full.put_string("seeds");
    // 15 bytes: 1, 2, 3 and then zeros, since the initialiser leaves the rest at zero. It is one
    // byte less than the 16-byte block that SeedBattle writes under the same key.
    const std::uint8_t short_block[15] = {1, 2, 3};
    full.put_binary(short_block, short_block + 15);
    full.put_string("renemy");
    {
        auto races = full.begin_array();
        full.put_uint64(0x0123456789ABCDEFull);
    }
    full.put_string("stratum");
    {
        auto desc = full.begin_object();
        full.put_string("type");
        full.put_int(9);
    }
    full.put_string("marker");
    const std::uint8_t bad_marker[3] = {0xFF, 0x01, 0x02};
    full.put_binary(bad_marker, bad_marker + 3);
    full.put_string("units");
    {
        auto list = full.begin_array();
        {
            auto record = full.begin_object();
            full.put_string("unit");
            full.put_int(0x20000001);
            full.put_string("race");
            full.put_int(10);
            full.put_string("type");
            full.put_uint(1);
            full.put_string("dir");
            full.put_int(9);
            full.put_string("hug2");
            // The unit's own id 0x20000001 stands in both places of the pair, so code that follows
            // the partner comes back to the same unit.
            auto hug = full.begin_array();
            full.put_int(0x20000001);
            full.put_int(0x20000001);
            full.put_int(12);
        }
        {
            auto record = full.begin_object();
            full.put_string("race");
            // No "unit" member is written for this record, so it has a race and a type but no id,
            // and its companion tail has just one element.
            full.put_int(4242);
            full.put_string("type");
            full.put_uint(2);
            full.put_string("valet");
            auto tail = full.begin_array();
            full.put_uint(3);
        }
        auto record = full.begin_object();
        full.put_string("type");
        full.put_uint(0x100);
        full.put_string("npc");
        // Uses the three marker bytes again, as a block too odd to be a sensible "npc" value.
        full.put_binary(bad_marker, bad_marker + 3);
    }
    full.put_string("lowers");
    {
        auto list = full.begin_array();
        auto record = full.begin_object();
        full.put_string("race");
        full.put_int(600);
        full.put_string("x");
        // x is negative and there is no z, so the object's place cannot be turned into a cell
        // without a check.
        full.put_int(-1);
        full.put_string("rem");
        full.put_int(2);
    }
    Put("battle_document", "every_member", full.finish());
    writer_t array = writer_t::open_array();
    array.put_int(1);
    Put("battle_document", "array_root", array.finish());
}

void StratumDescSeeds() {
    using tavrin::tdl::writer_t;
    // Wraps a description in an object of its own, because write puts keys and values and needs an
    // open object to put them into.
    const auto written = [](const tavrin::battle::stratum_desc_t& desc) {
        writer_t w = writer_t::open_object();
        desc.write(w);
        return w.finish();
    };
    Put("stratum_desc", "by_rank", written({.type = 1, .version = 2, .rank = 14, .name = "B07"}));
    Put("stratum_desc", "by_size",
        written({.type = 2, .version = 1, .x = 48, .z = -3, .name = "\xE5\xB1\xA4"}));
    Put("stratum_desc", "other_type", written({.type = 7, .version = 1, .name = ""}));
    // Each member has an unexpected kind or size: a fractional type, an x of 1048576, a z written
    // as text and an array for the name.
    writer_t odd = writer_t::open_object();
    odd.put_string("type");
    odd.put_double(2.5);
    odd.put_string("x");
    odd.put_int(1 << 20);
    odd.put_string("z");
    odd.put_string("9");
    odd.put_string("name");
    {
        auto list = odd.begin_array();
        odd.put_int(1);
    }
    Put("stratum_desc", "odd_types", odd.finish());
    // Key and value stand next to each other as plain elements, so a reader that skips the check
    // of the root's kind would seem to find the member.
    writer_t list = writer_t::open_array();
    list.put_string("type");
    list.put_int(1);
    Put("stratum_desc", "array_root", list.finish());
}

// Saved unit records with logic states as the states write them: fresh,
// with every field set, an old version and mistyped elements.
void LogicStateSeeds() {
    using tavrin::tdl::writer_t;
    namespace logic = tavrin::battle::logic;
    // Takes plain pointers and keeps nothing; pc and ai stay owned by the function and can be
    // changed between two calls.
    const auto record = [](const logic::pc_t* pc, const logic::ai_t* ai) {
        writer_t w = writer_t::open_object();
        logic::write_controllers(w, pc, ai);
        return w.finish();
    };
    logic::pc_t pc;
    logic::ai_t ai;
    Put("logic_state", "fresh", record(&pc, &ai));
    pc.recent_cells = {12, 11};
    // The streams start from fixed numbers, so the record has the same bytes at each run.
    pc.skill_stream = std::make_shared<logic::stream_t>(0x1111222233334444ull);
    pc.last_cell = 300;
    ai.extra_stream = std::make_unique<logic::stream_t>(0xABCDEF0012345678ull);
    ai.step_memory = std::make_unique<logic::ai_t::step_memory_t>();
    ai.recent_entries = {9, 8};
    ai.special_cells = {33};
    ai.set_enabled = true;
    ai.seen_set = {5, -2};
    ai.plan_a = {10, 3, 20};
    ai.hiding = true;
    Put("logic_state", "full", record(&pc, &ai));
    // The list for "pc" stops after one number, where the states write more.
    writer_t odd = writer_t::open_object();
    odd.put_string("pc");
    {
        auto list = odd.begin_array();
        odd.put_int(2);
    }
    odd.put_string("ai");
    {
        auto list = odd.begin_array();
        odd.put_int(1);
        odd.put_string("yes");
        odd.put_double(2.5);
        // Pads with 44 nulls. After the three elements above they take the positions 3 to 46, so
        // the array that follows is element 47. Changing either bound moves it to another field's
        // position.
        for (int i = 3; i < 47; ++i) {
            odd.put_null();
        }
        auto plans = odd.begin_array();
        odd.put_int(9);
    }
    Put("logic_state", "odd_types", odd.finish());
}

// Saved images of enemies: fresh, full (three items, money, groups), the
// older form that ends after the transformation, and odd element types.
void EnemyStateSeeds() {
    using tavrin::tdl::writer_t;
    namespace unit = tavrin::battle::unit;
    unit::enemy_state_t state;
    // Written before anything is set, so this image shows the defaults. The same object is then
    // filled for the "full" image.
    Put("enemy_state", "fresh", unit::write_enemy_image(state));
    state.levels = {12, 15, 0};
    state.spawn_level = 10;
    state.hp = 77.5;
    state.transform = 3;
    state.groups.insert(tavrin::data::make_condition_entry(0x24000019, 1, 2.0));
    // Three carried items with different ids and the same count, so they stay three entries.
    for (std::int32_t id : {4, 5, 6}) {
        tavrin::data::item_t item;
        item.id = id;
        item.stack = 2;
        state.carried.push_back(item);
    }
    state.has_money = true;
    state.money = 900;
    Put("enemy_state", "full", unit::write_enemy_image(state));
    // Six elements: an empty group list and five numbers. It is written by hand, since the writer
    // above produces the longer form.
    writer_t legacy = writer_t::open_array();
    { auto groups = legacy.begin_array(); }
    legacy.put_int(3);
    legacy.put_int(4);
    legacy.put_double(20.0);
    legacy.put_int(4);
    legacy.put_int(0);
    Put("enemy_state", "legacy", legacy.finish());
    // Texts, a null and a flag stand among the leading elements. The item list mixes a text, a
    // number and an array that holds just an id, and 1e300 at the end is beyond any integer type.
    writer_t odd = writer_t::open_array();
    odd.put_string("groups");
    odd.put_double(2.5);
    odd.put_null();
    odd.put_string("hp");
    odd.put_int(1);
    odd.put_bool(true);
    {
        auto items = odd.begin_array();
        odd.put_string("");
        odd.put_int(7);
        auto item = odd.begin_array();
        odd.put_int(8);
    }
    odd.put_null();
    odd.put_double(1e300);
    Put("enemy_state", "odd_types", odd.finish());
}

// Saved records of companions: the tail as a companion writes it (a party
// order past the signed range included), a short tail, and odd types.
void ValetTailSeeds() {
    using tavrin::tdl::writer_t;
    namespace unit = tavrin::battle::unit;
    writer_t full = writer_t::open_object();
    full.put_string("serial");
    full.put_uint(0x20000005u);
    full.put_string("valet");
    unit::write_valet_tail({-2, true, 77}, full);
    Put("valet_tail", "full", full.finish());
    writer_t short_tail = writer_t::open_object();
    // One element where write_valet_tail is given three values, so the other two have to come from
    // defaults.
    short_tail.put_string("valet");
    {
        auto tail = short_tail.begin_array();
        short_tail.put_uint(3);
    }
    Put("valet_tail", "short", short_tail.finish());
    writer_t odd = writer_t::open_object();
    odd.put_string("valet");
    {
        auto tail = odd.begin_array();
        // The elements stand in the places of the tail's values but with other kinds, followed by
        // one element more than three.
        odd.put_double(-1.5);
        odd.put_string("yes");
        odd.put_null();
        odd.put_int(4);
    }
    Put("valet_tail", "odd_types", odd.finish());
}

// Saved records of floor objects as the objects write them, and records
// whose values take other types.
void FloorObjectSeeds() {
    using tavrin::tdl::writer_t;
    namespace unit = tavrin::battle::unit;
    // The objects are given a pointer to this record and not a copy, so it has to exist as long as
    // they do. It is all zeros, so nothing from a unit table gets into the seeds.
    static const tavrin::info::unitinf_t record{};
    const auto written = [](const unit::object_t& object) {
        writer_t w = writer_t::open_object();
        object.serialize(w);
        return w.finish();
    };
    unit::trap_init_record_t trap;
    trap.serial = 0x20000004;
    trap.record = &record;
    trap.x = 3;
    trap.y = 8;
    Put("floor_objects", "default_trap", written(unit::ltrap_t(trap)));
    // The same start record is extended after the default trap was written, so the two seeds
    // differ just in the fields set from here on.
    trap.no = 7;
    trap.ext = true;
    trap.rem = 2;
    Put("floor_objects", "trap", written(unit::ltrap_t(trap)));
    unit::lower_init_record_t plain;
    plain.record = &record;
    // One coordinate is negative and the other the largest signed 32-bit number, so y + 1 or y
    // times a width would overflow.
    plain.x = -5;
    plain.y = 0x7FFFFFFF;
    Put("floor_objects", "plain", written(unit::lower_t(plain)));
    writer_t odd = writer_t::open_object();
    odd.put_string("x");
    // Far outside the 32-bit range, so converting it to an integer without a check would be
    // undefined. The fraction, the number written as text and the array below need conversions of
    // their own.
    odd.put_double(-1e300);
    odd.put_string("z");
    odd.put_float(2.75f);
    odd.put_string("ext");
    odd.put_int(3);
    odd.put_string("rem");
    odd.put_string("12");
    odd.put_string("no");
    {
        auto list = odd.begin_array();
        odd.put_int(1);
    }
    Put("floor_objects", "odd_types", odd.finish());
    writer_t list = writer_t::open_array();
    list.put_string("x");
    list.put_int(4);
    Put("floor_objects", "array_root", list.finish());
}

// ---- the sections of the saved game state

void SavedSectionSeeds() {
    namespace data = tavrin::data;
    using tavrin::tdl::writer_t;
    // The leading byte tells the target which section's reader gets the blob. The numbers stand in
    // the calls below, so a change to the target's numbering has to be made there as well.
    const auto put = [](std::uint8_t which, const char* name, const Bytes& blob) {
        Put("saved_section", name, Prefixed(which, blob));
    };
    // Fills the saved state shared by the whole program and does not put it back.
    // SaveDocumentSeeds, which runs later, starts with a full reset for that reason.
    data::set_int_value(3, 500);
    data::set_int_value(8, 1);
    data::set_int_value(9, 2);
    data::set_int_value(10, 3);
    data::set_int_value(11, 4);
    put(0, "ivalue", data::saved_state().ivalue.blob());
    data::set_real_value(1, 0.5);
    data::set_real_value(2, 0.1);
    put(1, "fvalue", data::saved_state().fvalue.blob());
    data::DAT_SetString(1, u8"name");
    put(2, "svalue", data::saved_state().svalue.blob());
    data::saved_state().kill.get_for_change() = {3, 9, 12};
    put(3, "id_set", data::saved_state().kill.blob());
    data::saved_state().bexp.get_for_change() = {{3, 30}, {9, -1}};
    put(4, "id_map", data::saved_state().bexp.blob());
    // Both generators get fixed states, as random ones would change the seed at each run.
    data::drop_random_state_t& drop = data::drop_random_state_for_change();
    drop.a.flag = true;
    drop.a.generator.set_state(0x1234567890ull);
    drop.b.generator.set_state(88172645463325252ull);
    put(5, "rdrp", data::saved_state().rdrp.blob());
    data::latest_result_for_change() = {2, 5, 0x200, true};
    put(6, "result", data::saved_state().result.blob());
    data::saved_state().shortcut.get_for_change()[1][2] = {7, 8};
    put(7, "shortcut", data::saved_state().shortcut.blob());
    // Nothing in this function changes the "pc" section, so its blob is the one of an untouched
    // state. It goes behind the same leading byte as the shortcuts.
    put(7, "pc", data::saved_state().pc.blob());

    data::status_state_t& status = data::status_state();
    // Loads the state before the fields are set, so that the values below are written over a
    // loaded state and not the other way round.
    status.ensure_loaded();
    status.hp = 20.5;
    status.conditions.insert(data::make_condition_entry(0x24000001, 1, 3.0));
    data::valet_state_t& valet = status.valets[1001];
    valet.parts.loaded = 1;
    valet.conditions.insert(data::make_condition_entry(0x24000002, 0, 2.0));
    // The fields were changed directly, so the stored blob no longer matches them. Clearing the
    // mark makes blob() write the state again.
    status.parts.blob_valid = 0;
    put(8, "status", status.blob());

    data::dungeon_state_t& dungeon = data::dungeon_state_for_change();
    dungeon.pair_map[4] = {1, 2};
    // make_unique sets the eight integers to zero, so the member is present without holding stray
    // memory.
    dungeon.extra = std::make_unique<std::array<std::int32_t, 8>>();
    (void)dungeon.claim(5);
    put(9, "dungeon", dungeon.blob());
    put(10, "claims", dungeon.claim_map.blob());

    data::dungeon2_state_t& dungeon2 = data::dungeon2_state();
    dungeon2.id_list.push_back({5, 6});
    dungeon2.queue.push_back(3);
    dungeon2.step_map[2] = {};
    // Two reservations of different types, the first with a value and the second as made.
    // Ownership passes to the list, so `one` is empty after the move.
    auto one = std::make_unique<data::reserve_t<1>>();
    one->a = 1;
    data::add_reservation(dungeon2.reservations, std::move(one));
    data::add_reservation(dungeon2.reservations, std::make_unique<data::reserve_t<3>>());
    // write_dungeon2 puts its array into a container that is already open, so an outer array is
    // needed here just to have one.
    writer_t w = writer_t::open_array();
    data::write_dungeon2(dungeon2, w);
    const Bytes inline_array = w.finish();
    // The selector reads the inline array itself: strip the outer array.
    put(11, "dung2", Bytes(inline_array.begin() + 1, inline_array.end() - 1));
    // Three raw bytes behind the same selector, where the reader expects an array.
    put(11, "not_document", Bytes{0x08, 0x34, 0x01});
}

// ---- the item lists: a bag holding an entry of every kind, a delivery box
// saved with a limit, a list whose first element is an entry, and a list of
// odd elements

void ItemListSeeds() {
    namespace data = tavrin::data;
    using tavrin::tdl::writer_t;
    // In item_list_fuzz.cpp the low two bits pick the reader and the rest the unit: (byte >> 2) %
    // 3 * 10.
    const auto put = [](std::uint8_t which, const char* name, const Bytes& blob) {
        Put("item_list", name, Prefixed(which, blob));
    };
    // All lists are written with item_list_codec, whichever reader the leading byte picks later,
    // so the seeds also show how the other readers take this form.
    const auto blob_of = [](const data::item_list_t& list) {
        data::item_list_section_t section(u"seed", data::item_list_codec);
        section.get_mutable() = list;
        return section.blob();
    };
    data::item_t armour;
    armour.id = 0x04000001;
    armour.flags = data::item_unique | data::item_identified | data::item_cursed;
    armour.owner = 10;
    armour.level = -2;
    armour.appends = {3, 4};
    data::item_t potions;
    potions.id = 0x02000001;
    potions.flags = data::item_identified;
    potions.stack = 3;
    // A copy of the potions, so the identified flag comes along and just the fields below differ.
    data::item_t herbs = potions;
    herbs.id = 0x02000002;
    herbs.stack = 2;
    herbs.rot = 0.5f;
    data::item_t sword;
    sword.id = 0x03000001;
    sword.flags = data::item_unique | data::item_unidentified | data::item_extra_append;
    data::item_list_t bag;
    bag.limit = 5;
    // Five entries for a limit of 5, so the bag is exactly full. The potions are in it twice with
    // equal fields, which gives consolidate() something to merge.
    bag.entries = {armour, potions, herbs, sword, potions};
    put(0, "bag", blob_of(bag));
    // 5 is binary 101. Its low two bits are 1, which picks the second reader, storage, and (5 >>
    // 2) % 3 * 10 gives unit 10. With a leading 0 the rules ask for unit 0.
    put(5, "bag_unit_10", blob_of(bag));
    data::item_list_t delivery;
    delivery.limit = 5;
    delivery.entries = {herbs, armour};
    put(2, "delivery", blob_of(delivery));
    // The array starts with an entry and no limit comes before it, so the reader must not swallow
    // the first element.
    writer_t first = writer_t::open_array();
    {
        auto entry = first.begin_array();
        first.put_int(0x02000001);
        first.put_uint(0x10);
        first.put_int(4);
    }
    put(3, "first_element_entry", first.finish());
    // Texts, a bare id, an empty array and a null stand where entries belong, with one entry whose
    // id is a text.
    writer_t odd = writer_t::open_array();
    odd.put_string("limit");
    odd.put_int(0x02000001);
    { auto empty = odd.begin_array(); }
    {
        auto entry = odd.begin_array();
        odd.put_string("id");
        odd.put_uint(0x57);
        odd.put_int(20);
    }
    odd.put_null();
    put(1, "odd_elements", odd.finish());
    put(0, "not_document", Bytes{0x08, 0x34, 0x01});
}

// The parameter document: an entry of every parameter form, with weights and
// ids of every kind in its deliverable sets, a key that is not a number and
// one that is 0; and a document whose root is an array.
void ParamSeeds() {
    using tavrin::tdl::writer_t;
    // The key is the id as decimal text; 8388613 is 0x800005. Below it, "life" is an array with a
    // text in the middle, "distance" a single number and "area-ratio" an empty array, so the
    // reader meets each form a parameter can take.
    writer_t w = writer_t::open_object();
    w.put_string("8388613");
    {
        auto entry = w.begin_object();
        w.put_string("life");
        {
            auto a = w.begin_array();
            w.put_int(3);
            w.put_string("x");
            w.put_double(5.5);
        }
        w.put_string("distance");
        w.put_uint(4);
        w.put_string("area-ratio");
        { auto a = w.begin_array(); }
        w.put_string("deliverable");
        auto sets = w.begin_array();
        // A number among the sets, where an object is expected.
        w.put_int(5);
        {
            auto set = w.begin_object();
            // In a set the key is the weight and the value an id or a list of ids, so weight 2
            // belongs to 1001. The list under "0.5" also holds a zero and an id written as text.
            w.put_string("2");
            w.put_int(1001);
            w.put_string("0.5");
            auto ids = w.begin_array();
            w.put_int(1002);
            w.put_int(0);
            w.put_string("1003");
        }
        {
            auto set = w.begin_object();
            // Weights that upset a sum: not a number, negative, and two of 1e308. The trailing
            // space makes the last key a different one with the same number. Added as doubles,
            // 1e308 + 1e308 is above the maximum of about 1.8e308 and becomes infinity.
            w.put_string("nan");
            w.put_int(1004);
            w.put_string("-1");
            w.put_int(1005);
            w.put_string("1e308");
            w.put_int(1006);
            w.put_string("1e308 ");
            w.put_int(1007);
        }
    }
    w.put_string("abc");
    {
        auto entry = w.begin_object();
        w.put_string("life");
        w.put_int(1);
    }
    w.put_string("0");
    { auto entry = w.begin_object(); }
    // A negative id whose value is a number and not an object.
    w.put_string("-7");
    w.put_int(2);
    Put("para_document", "entries", w.finish());
    writer_t list = writer_t::open_array();
    {
        auto entry = list.begin_object();
        list.put_string("life");
        list.put_int(1);
    }
    Put("para_document", "array_root", list.finish());
}

// ---- language resource files, text files, the settings store

void LanguageSeeds() {
    const Bytes source = ReadSource("data/lang/lang_en-US.json");
    // parse throws on text that is not JSON, an empty file included. Nothing here catches it, so a
    // missing language source ends the run instead of leaving bad seeds.
    nlohmann::json english = nlohmann::json::parse(source.begin(), source.end());
    Put("language_file", "lang_en-US", nlohmann::json::to_cbor(english));
    // The sections are put on top of the real language file, so the seed still has its settings. A
    // braced list turns into an object when each element is a pair that starts with a string, and
    // into an array otherwise; this one is an array with a null and a number among its texts.
    english["system"] = {"Yes", "No", "Cancel", nullptr, 5, "OK"};
    english["config"] = {{"0", "Sound"}, {"7", "Voice"}, {"70000", "too far"}};
    english["keyboard"] = {{"Yen", "\u00a5"}, {"_Vk13", "Pause"}};
    // The keys "129", "voice_name" and "151" are the ones language_file_fuzz.cpp asks for. With
    // other keys its lookups would find nothing and the readers behind them would not run.
    english["dialog"] = {{"129", {{"caption", "About"}, {"height", 10.5}, {"text", {1, "a", 2}}}}};
    english["product"] = {{"voice_name", {1, "Aki", 2, "Bo"}}};
    english["menu"] = {{"151", {"file", "File", 100, "Open", "edit", "Edit"}}};
    english["font"] = {{"message", {{"face", "DejaVu Sans"}, {"height", 18}}}};
    Put("language_file", "lang_en-US_sections", nlohmann::json::to_cbor(english));
    Put("language_file", "not_an_object", nlohmann::json::to_cbor(nlohmann::json::array({1, 2})));

    // The text tables' check reads the numbered sections id by id.
    nlohmann::json tables = nlohmann::json::parse(source.begin(), source.end());
    Put("language_texts", "settings_only", nlohmann::json::to_cbor(tables));
    // The position in the array is the text id, so the null is id 0 and "one" is id 1. The inner
    // braces make an array of two texts, not an object, because their elements are not pairs.
    tables["app"] = {nullptr, "one", nlohmann::json::array(), {"two", "three"}, 4, true};
    // Keys that test how an id is read from text: plain, with spaces around it, not a number, and
    // negative.
    tables["pad_xinput"] = {{"0", "Accept"}, {" 1 ", "Back out"}, {"x", "y"}, {"-2", "z"}};
    tables["pad_dinput"] = "not a section";
    tables["saveload"] = {{"62", "past the texts"}, {"6", {{"a", 1}}}};
    Put("language_texts", "numbered_sections", nlohmann::json::to_cbor(tables));
}

void TextFileSeeds() {
    // The first byte: default code page (low three bits) and, with 8, the
    // code-page pattern.
    Put("text_file", "plain_1252", Prefixed(0, Text("caf\xe9 au lait\r\nline two\r\n")));
    Put("text_file", "codepage_line", Prefixed(8, Text("// codepage 932\r\n\x82\xa0\x82\xa2\r\n")));
    Put("text_file", "utf8_bom", Prefixed(5, Text("\xef\xbb\xbfutf-8 \xe2\x82\xac\n")));
    // The byte order mark is put in by hand, since PutLE16 writes just the text. The mark has to
    // win over the default code page in the leading byte.
    Bytes le{0xFF, 0xFE};
    PutLE16(le, u"utf-16 \u20ac\r\n");
    Put("text_file", "utf16le_bom", Prefixed(0, le));
    Bytes be{0xFE, 0xFF};
    // The high byte goes first here, the reverse of PutLE16: U+20AC becomes 20 AC.
    for (char16_t c : std::u16string_view(u"big \u20ac")) {
        be.push_back(static_cast<std::uint8_t>(c >> 8));
        be.push_back(static_cast<std::uint8_t>(c));
    }
    Put("text_file", "utf16be_bom", Prefixed(0, be));
    Put("text_file", "utf7", Prefixed(0, Text("+/v8-Hi Mom -+Jjo--!")));
    // The first two bytes are also the UTF-16 little-endian mark. Just the two zeros after them
    // tell UTF-32 apart, so the reader has to look at four bytes before it decides.
    Put("text_file", "utf32_refused", Prefixed(0, Bytes{0xFF, 0xFE, 0, 0, 'a', 0, 0, 0}));
}

void TextLoaderSeeds() {
    Put("text_loader", "se001", Prefixed(0, ReadSource("data/sounds/se001.txt")));
    Put("text_loader", "about", Prefixed(0, ReadSource("data/demo/text/about.txt")));
    Put("text_loader", "tokens",
        Prefixed(0, Text("@include \"a b\", 12 -3 +4 .5 // comment , x\r\nname,\t\"\" end")));
    // The second byte of 83 5C is the code of a backslash, and so is that of 95 5C right before
    // the closing quote. Read byte by byte, it would look like an escape; the loader has to step
    // over whole characters.
    Put("text_loader", "shift_jis",
        Prefixed(1, Text("\x83\x5c\x83\x8b, \"\x95\x5c\" // \x83\x5c\n7")));
}

// The field's text formats: byte 0 (bit 0) picks the material extension
// file (0) or the environment file (1) and code page 1252; 3 picks the
// environment file in code page 932.
void FieldTextSeeds() {
    Put("field_text", "material_blocks",
        Prefixed(0, Text("// floor materials\r\n@texture floor01.bmp\r\n  @blend add @layer 3\r\n"
                         "  @trans 2.5 128\r\n@material \"stone wall\" @zenable usew @zwrite only "
                         "@cull ccw_cw @zbias 20\r\n  @bump b.bmp 128 @normalmap n.bmp 0.5 "
                         "@multi m.bmp 1 2 @cubemap c.dds\r\n  @scroll 2 0.1 -0.2 8 @anime 4 1.5 "
                         "@water 0.1 0 @caster 0 @receiver 1 @trace 1 0 1\r\n  @reflect_caster 0 "
                         "@poket @clip @reflect @effect_only @normal_light @fog_disable "
                         "@light_disable\r\n")));
    Put("field_text", "material_error",
        Prefixed(0, Text("@texture a.bmp\n@layer 2\n@layer 16\n@anime -1 2\n")));
    // Code page 936: the name ends in a lead byte without its trail byte.
    Put("field_text", "material_lone_lead_byte", Prefixed(4, Text("@texture a.bmp\x8a@t(\x96")));
    Put("field_text", "environment_items",
        Prefixed(1,
                 Text("@title \"Stage\" 1 2 3 4 5 6 7 8 9 10 11 12 x\n"
                      "@bg_color 10 20 30 @bg_image bg.png 2 3 @bg_form landscape -1\n"
                      "@sky sky.dds 0.1 0.2\n@camera 0 5 0 30 40 120 @camera_pos -5 0 -5 5 9 5\n"
                      "@camera_axis 300 30 @camera_angle 10 80 @camera_zoom 50 300\n"
                      "@camera_speed 2 2 2 3 3 3 @camera_offset 0 1 0 @perspective 25 1 2000\n"
                      "@light 255 255 255 0 45 @light_diffuse 200 200 200 @light_specular 1 2 3\n"
                      "@light_ambient 4 5 6 @light_dir 90 30 @ambient 16 32 48 @specular\n"
                      "@fog 100 900 64 96 128 @shadow 0.5 0.25 @shadowmap @glare 0.5\n")));
    // The image name and the title hold two-byte characters; 83 5C ends in the code of a
    // backslash. The axis values of 1e30 and -1e30 are far beyond a 32-bit integer.
    Put("field_text", "environment_shift_jis",
        Prefixed(3, Text("@bg_image \"\x94\x77\x8c\x69.png\" 1 1 @camera_axis 1e30 -1e30 "
                         "@title \x83\x5c 1 2 3 4 5\n")));
}

// Field maps: byte 0 the device's limits (7: every shader and a stencil),
// four bytes the material file's length, the material file, then the mesh.
Bytes FieldMapInput(std::uint8_t limits, std::string_view materials, const Bytes& mesh) {
    // The material text has its length in front, low byte first, and the mesh is simply the rest,
    // so an empty text gives four zero bytes and then the mesh.
    Bytes out{limits};
    const auto length = static_cast<std::uint32_t>(materials.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    out.insert(out.end(), materials.begin(), materials.end());
    out.insert(out.end(), mesh.begin(), mesh.end());
    return out;
}

// Two textured quads side by side in the materials "pool" and "glass".
constexpr char kFieldMapMesh[] = R"(xof 0303txt 0032
Frame Tiles {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh {
  6;
  0;0;0;, 0;0;1;, 1;0;1;, 1;0;0;, 2;-1;1;, 2;-1;0;;
  2;
  4; 0,1,2,3;,
  4; 3,2,4,5;;
  MeshNormals { 1; 0;1;0;; 2; 4; 0,0,0,0;, 4; 0,0,0,0;; }
  MeshTextureCoords { 6; 0;0;, 1;0;, 1;1;, 0;1;, 1;2;, 0;2;; }
  MeshMaterialList {
   2; 2; 0, 1;;
   Material pool { 0.2;0.4;0.8;0.75;; 8; 0;0;0;; 0;0;0;; TextureFilename { "water07.png"; } }
   Material glass { 1;1;1;0.5;; 8; 0;0;0;; 0;0;0;; }
  }
 }
}
)";

void FieldMapSeeds() {
    const std::string materials =
        "@material pool\n  @water 0.1 0.5 @reflect @normalmap n.png 1 @multi m.png 2 2\n"
        "  @anime 3 1 @cubemap c.dds\n@material glass\n  @trans 2 128 @poket\n";
    Put("field_map", "pool_and_glass", FieldMapInput(7, materials, Text(kFieldMapMesh)));
    // The same materials with all limits at 0, so effects that need shaders or a stencil have to
    // be replaced or left out.
    Put("field_map", "pool_and_glass_no_shaders", FieldMapInput(0, materials, Text(kFieldMapMesh)));
    Put("field_map", "no_material_file", FieldMapInput(3, "", Text(kFieldMapMesh)));
    XFile reader;
    // The mesh text declares no templates of its own, so the reader needs the standard ones before
    // Open.
    reader.RegisterStandardTemplates();
    std::unique_ptr<XFileDocument> doc;
    XFileError error;
    const Bytes text = Text(kFieldMapMesh);
    Bytes binary;
    // The binary seed is made from the text one, so both describe the same mesh. When a step
    // fails, the reason goes to stderr and the run continues without this seed.
    if (SUCCEEDED(reader.Open(text.data(), text.size(), &doc, &error)) && doc &&
        SUCCEEDED(XWriteBinary(*doc, &binary)))
        Put("field_map", "pool_and_glass_binary", FieldMapInput(5, materials, binary));
    else
        std::fprintf(stderr, "field_map: %s\n", error.text.c_str());
}

void SettingsSeeds() {
    settings_file::document_t doc;
    auto& main = doc.make_section(u"main");
    settings_file::entry_t language;
    language.name = u"Language";
    language.type = settings_file::kTypeDword;
    // The number 17 with its low byte first, the same value that the hand-edited file below writes
    // as dword:00000011.
    language.data = {0x11, 0, 0, 0};
    main.entries.push_back(language);
    settings_file::entry_t rect;
    rect.name = u"WindowRect";
    rect.type = settings_file::kTypeBinary;
    // Sixteen bytes of value 7. The parentheses matter: with braces this would be the two bytes 16
    // and 7.
    rect.data = Bytes(16, 7);
    main.entries.push_back(rect);
    auto& custom = doc.make_section(u"custom");
    settings_file::entry_t keys;
    keys.name = u"KeyCustom";
    keys.type = settings_file::kTypeBinary;
    // Twelve 32-bit numbers, 0x41 to 0x4C, low byte first, 48 bytes in all.
    for (int i = 0; i < 12; ++i)
        keys.data.insert(keys.data.end(), {static_cast<std::uint8_t>(0x41 + i), 0, 0, 0});
    custom.entries.push_back(keys);
    auto& voice = doc.make_section(u"voice");
    settings_file::entry_t name;
    name.name = u"Name";
    name.type = settings_file::kTypeSz;
    // The length 4 keeps the terminating NUL in the view, so the stored text is eight bytes.
    // Without the length the view would stop before the NUL.
    PutLE16(name.data, std::u16string_view(u"Aki\0", 4));
    voice.entries.push_back(name);
    Put("settings_file", "written", Text(settings_file::write(doc)));
    // Has what a person may leave in such a file and the writer does not produce here: a value
    // before the first section, an escaped bracket in a section name, escapes inside a value's
    // name and text, a line that is no entry, and a section with no name.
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
    // Stores a file for three targets at once. The leading byte grows by 0x0B from file to file:
    // 0x00, 0x0B, 0x16, 0x21. The fourth, grey.jpg, so gets format 1, filter 0 and the colour key.
    // An image put in the middle of the list shifts the byte of all that follow, so a new one is
    // better added at the end.
    const auto PutImage = [&pick](const std::string& name, const Bytes& bytes) {
        Put("image", name, bytes);
        Put("texture", name, Prefixed(pick, bytes));
        Put("effect_texture", name, Prefixed(pick, bytes));
        pick = static_cast<std::uint8_t>(pick + 0x0B);
    };
    // 5 x 3 has odd edges, so row padding and partial blocks come into play; 8 x 8 divides evenly
    // into the 4 x 4 blocks of the compressed formats.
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
    // Bytes 16 to 23 are the width and height, each 00 00 40 00, high byte first, which is 16384.
    // At four bytes a pixel such a picture takes 1 GiB, although the file has just a few dozen
    // bytes.
    PutImage("regression_huge_png", huge_png);
    Bytes huge_jpeg = JpegBytes(square);
    // Looks for the baseline frame header FF C0. After the marker come two length bytes and one
    // precision byte, so the height is at +5 and the width at +7. The bound at + 9 keeps the last
    // byte written, at + 8, inside the file, and the search ends at the first match.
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
    // Six faces of 4 x 4, so in the block-compressed file each face is a single block.
    const platform::image face = Pattern(4, 4);
    PutImage("cube_dxt1.dds", DdsBytes({face, face, face, face, face, face}, DdsKind::dxt1));
    PutImage("cube_argb8.dds", DdsBytes({face, face, face, face, face, face}, DdsKind::argb8, 2));
}

// The information page's "back.jpg": pictures of our JPEG and PNG writers,
// a frame header that says 0 rows, one cut short and a header alone.
void InfoPageSizeSeeds() {
    using namespace image_testing;
    const Bytes wide = JpegBytes(Pattern(16, 9));
    Put("info_page_size", "wide.jpg", wide);
    Put("info_page_size", "square.png", PngBytes(Pattern(8, 8), false));
    // A copy, because the whole picture is needed again for the cut seed below.
    Bytes flat = wide;
    for (std::size_t at = 0; at + 8 < flat.size(); ++at) {
        if (flat[at] == 0xFF && flat[at + 1] == 0xC0) {
            // Just the height is set to zero and the width of 16 stays, so a reader that checks
            // one edge alone would let it through. info_page_size_fuzz.cpp accepts no size with a
            // zero edge.
            flat[at + 5] = 0;
            flat[at + 6] = 0;
            break;
        }
    }
    Put("info_page_size", "zero_rows.jpg", flat);
    Put("info_page_size", "cut_short.jpg", Bytes(wide.begin(), wide.begin() + wide.size() / 3));
    // The start of image, then a frame header that states a length of 17 bytes (0x0011) and ends
    // there, so the size fields would be read past the end.
    Put("info_page_size", "marker_only.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11});
}

// Takes the length from the string, so NUL bytes inside sound data are kept.
Bytes FromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void SoundSeeds() {
    namespace sf = sound_fixtures;
    const auto mono = sf::Sine(400, 1, 22050, 440);
    const auto stereo = sf::Sine(300, 2, 44100, 660);
    Put("sound_wav", "mono16",
        Prefixed(0, FromString(sf::WavFile(sf::PcmFormat(1, 22050, 16), sf::Bytes(mono)))));
    // A leading 1 announces four more bytes before the sound, and 0 means that the sound follows
    // directly. The length 4 is needed because the literal begins with a NUL. Low byte first the
    // number is 512 here, 256 for the ogg seed and 1024 for the mp3 one.
    Put("sound_wav", "stereo16_limit",
        Prefixed(1, FromString(std::string("\x00\x02\x00\x00", 4) +
                               sf::WavFile(sf::PcmFormat(2, 44100, 16), sf::Bytes(stereo)))));
    // 8-bit samples are unsigned, so 0x80 is the middle of the range and these 200 samples are
    // silence.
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
    // Ends the stream after a third of its bytes, most likely in the middle of a frame.
    Bytes cut(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(mp3.size() / 3));
    Put("sound_mp3", "cut", Prefixed(0, cut));
}

// ---- .x models and text tags

void XSeeds() {
    XFile reader;
    // Must come before the first Open: the reader needs the standard templates to understand model
    // files that do not declare them.
    reader.RegisterStandardTemplates();
    for (const char* name : {"tests/device/fixtures/two_bone_bar.x", "tests/device/fixtures/cube.x",
                             "data/demo/mesh/walker.x"}) {
        const Bytes text = ReadSource(name);
        const std::string stem = fs::path(name).stem().string();
        Put("x_file", stem + "_text", text);
        Put("x_model", stem + "_text", text);
        std::unique_ptr<XFileDocument> doc;
        XFileError error;
        // The text seeds are already stored at this point, so a file that cannot be parsed keeps
        // those and loses just the forms made from the parsed document.
        if (FAILED(reader.Open(text.data(), text.size(), &doc, &error)) || !doc) {
            std::fprintf(stderr, "%s: %s\n", name, error.text.c_str());
            continue;
        }
        Bytes binary;
        if (SUCCEEDED(XWriteBinary(*doc, &binary))) {
            Put("x_file", stem + "_binary", binary);
            Put("x_model", stem + "_binary", binary);
            // Compresses the binary form; the text form is compressed further down and goes to
            // x_file alone.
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
    // Combines tags that are complete with ones that are not quite: colours of eight and six
    // digits, a negative number in a colour's place, a hexadecimal code, and an angle whose
    // offsets are left empty.
    const std::u16string_view texts[] = {
        u"[FFFF0000]red[] plain {3} icon <45:10,-20>turned<>",
        u"[80FFFFFF]half {0x10}<-90:5>[0x123456][-1]",
        u"\u3042[ffeeddcc]\u3044{+7}<1e3:,>",
    };
    int n = 0;
    for (const std::u16string_view text : texts) {
        Bytes bytes;
        // The target's input is plain UTF-16 with the low byte first and without a terminator, so
        // the length of the file is the length of the text.
        PutLE16(bytes, text);
        Put("font_tags", "text" + std::to_string(n++), bytes);
    }
}

// ---- sprite files, collision meshes, the script-variable block

void SpriteSeeds() {
    using namespace sprite_testing;
    // The target keeps the images "a.tga" and "b.tga" beside the file.
    for (const char* magic : {"SPA2", "SPA3", "SPA4", "SPA5", "SPX0", "SPX3", "SPX4", "SPX5"}) {
        // A fresh file for each signature, so nothing is carried over from the version before.
        SpriteFile f;
        f.magic = magic;
        f.textures = {{"a.tga", 0}, {"b.tga", 2}};
        // The third list is empty, so a part or an animation step can refer to a list that has no
        // points.
        f.lists = {{Point(3, -4)}, {Point(1, 2), Point(-7, 9)}, {}};
        f.parts = {{0, 1, 2, 3, 10, 12, -5, -6}, {1, 2, 0, 0, 4, 4, 1, 1}, {0, 2}, {1, 3}};
        f.attributes = {{2, 1, {0.5f, 0.25f, 1.5f}, {2.0f, 3.0f, 4.0f}}, {9, 0}};
        // The third character tells the two families apart: 'A' in "SPA2" and 'X' in "SPX0". The
        // move step of the first animation has three coordinates for the X files and two for the
        // others.
        const bool world = magic[2] == 'X';
        f.animations = {{"Walk", world ? "p1-2m1,2.5,-3" : "p1-3m8,-4"},
                        {"stand", "s10p1(se)2b3"},
                        {"act", "s0p1a2c3"},
                        {"gone", "p3-1!"}};
        Put("sprite_file", magic, SpriteBytes(f));
    }
    // No textures, lists, parts or animations, and the attribute section is left out altogether,
    // so the reader has to accept its absence.
    SpriteFile bare;
    bare.magic = "SPA5";
    bare.attribute_section = false;
    Put("sprite_file", "SPA5_empty", SpriteBytes(bare));
}

// Replaces the count of 2 materials with 4294967289, which is 2^32 - 7 and becomes -7 when kept in
// a signed 32-bit number. The first match is changed and no other. If the header's spelling
// changes, the text comes back as it was and the seed loses its purpose.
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
        // Stored before the parse, so the damaged mesh is kept as a seed even when the reader
        // refuses it; in that case it has no binary forms.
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
    // The other values are pairs of integers; this one goes through FromReal, so the block also
    // holds a record of the real kind.
    map["Speed"] = ScriptVariableValue::FromReal(1.5);
    // An empty name is a valid key of the map, and its value is the largest 32-bit integer.
    map[""] = {0x7FFFFFFF, -1};
    // The bytes E9 74 E9 are not valid UTF-8, so the reader must not assume that names are.
    map["\xe9t\xe9"] = {42, 0};
    const Bytes block = WriteScriptVariableBlock(map);
    Put("script_block", "variables", block);
    // A block cut inside its last record, and one whose stated size is short.
    Put("script_block", "cut", Bytes(block.begin(), block.end() - 3));
    Bytes short_size = block;
    // Sets the 32-bit number at offset 8, low byte first, to 30. The records are all still there,
    // so the stated size ends before they do.
    short_size[8] = 30;
    short_size[9] = short_size[10] = short_size[11] = 0;
    Put("script_block", "short_size", short_size);
}

// Save images made by the save writer: a whole ".dat" file (prefix 0) and
// raw images (prefix 1), one with a version-5 header.
void SaveImageSeeds() {
    SaveSnapshot s;
    s.header.marker = kSaveHeaderMarker;
    s.header.SetProductName(kSaveProductName);
    s.header.SetTitle(u"Chapter 1");
    s.header.SetScriptName("story");
    s.header.SetLabel("top");
    ScriptVariableMap vars;
    vars["SystemFlag"] = {1, 0};
    vars["Gold"] = {500, 0};
    // The variable block comes first and the document follows directly, so the reader has to learn
    // from the block itself where the document begins.
    s.data = WriteScriptVariableBlock(vars);
    const std::string document = "document";
    s.data.insert(s.data.end(), document.begin(), document.end());
    s.resume = MakeResumeBlock({3, {{1, 2}, {5, 6}}});
    const Bytes image = BuildSaveImage(s);
    // The ".dat" form is the raw image as one zipped block, so this seed also runs the unpacking,
    // which the seeds behind 1 leave out.
    std::uint32_t total = 0;
    void* block = ByteToZip(-1, image.data(), static_cast<std::uint32_t>(image.size()), &total);
    auto* p = static_cast<std::uint8_t*>(block);
    Put("save_image", "file", Prefixed(0, Bytes(p, p + total)));
    // Prefixed and Put have copied the bytes by now, so the block can be given back.
    LocalFree(block);
    Put("save_image", "image", Prefixed(1, image));
    SaveSnapshot empty;
    Put("save_image", "empty", Prefixed(1, BuildSaveImage(empty)));
    // A version-5 header: 208 bytes, an ANSI title.
    Bytes v5(208, 0);
    // Built by hand because the save writer makes the current header. The version is at offset 4,
    // and the bytes that are not set stay zero.
    v5[4] = 5;
    v5[8] = v5[9] = v5[10] = v5[11] = 0xFF;
    const std::string title = "Caf\xE9";
    // The title begins at 0x50, one byte for each character, and E9 is an accented letter in the
    // ANSI code page. The zeros after it end the text.
    std::copy(title.begin(), title.end(), v5.begin() + 0x50);
    const Bytes data = WriteScriptVariableBlock(vars);
    // The header is followed by the length of the variable block, low byte first, and then the
    // block.
    for (int i = 0; i < 4; ++i)
        v5.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
    v5.insert(v5.end(), data.begin(), data.end());
    v5.insert(v5.end(), 4, 0);
    Put("save_image", "v5", Prefixed(1, v5));
}

// Slot thumbnails as the thumbnail writer makes them (prefix: the slot).
void SaveThumbnailSeeds() {
    std::vector<std::uint32_t> argb(6 * 4);
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0A0B0C);
    Bytes bmp;
    platform::encode_bmp(6, 4, argb, true, &bmp);
    const auto record = MakeThumbnailRecord(5, 1, u"{\u6f22/\u304b\u3093}[c]text\r\n");
    Put("save_thumbnail", "slot5", Prefixed(5, *InsertThumbnailRecord(bmp, record)));
    // The record was made for slot 5 but is offered as slot 200, so the target sees a thumbnail
    // whose own number differs from the one asked for.
    Put("save_thumbnail", "any_slot", Prefixed(200, *InsertThumbnailRecord(bmp, record)));
    // A version-2 record with a narrow text, its CRC made again.
    Bytes v2 = *InsertThumbnailRecord(bmp, MakeThumbnailRecord(9, 0, u""));
    // 54 is the size of a bitmap's two headers, 14 + 40 bytes, and the record begins right after
    // them. The version is the byte at 8 within the record.
    v2[54 + 8] = 2;
    const std::string narrow = "Caf\xE9";
    std::copy(narrow.begin(), narrow.end(), v2.begin() + 54 + 0x14);
    // Has to come after the version and the text are in place, as it covers all 128 bytes of the
    // record. The result goes right behind them, at 0x80, low byte first; with the old sum the
    // reader could reject the record before it reached the narrow text.
    const std::uint32_t crc = Crc32Of128(std::span<const std::uint8_t, 128>(v2.data() + 54, 128));
    for (int i = 0; i < 4; ++i)
        v2[54 + 0x80 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    Put("save_thumbnail", "v2", Prefixed(9, v2));
}

// `_setanime` step texts as the scripts write them, in UTF-16LE.
void KeyConfigSeeds() {
    tavrin::data::KEYCFG config;
    Put("key_config", "defaults", config.save_document());
    // One command is changed in key and button and the others keep their defaults, so the document
    // shows a mixture.
    config.commands[3].set_key(0xA1);
    config.commands[3].set_button(9);
    config.extra_keys = {'A', 'S', 'D', 'F'};
    Put("key_config", "changed", config.save_document());
    Bytes cut = config.save_document();
    // Half of the "changed" document, so it ends inside the structure instead of at a clean
    // border.
    cut.resize(cut.size() / 2);
    Put("key_config", "cut", cut);
}

void ValetSectionSeeds() {
    namespace data = tavrin::data;
    const auto put = [](std::uint8_t which, const char* name, const Bytes& blob) {
        Put("valet_sections", name, Prefixed(which, blob));
    };
    // The reference points into the shared saved state, so the records put in below are what
    // blob() writes.
    data::valet_map_t& valets = data::saved_state().dvalet.get_for_change();
    data::valet_record_t valet;
    valet.unit_id = 1001;
    valet.level = {12, 15, 1440};
    valet.youkon = {0, 10, 20, 5};
    valets[1001] = valet;
    // The record is used again: the level is replaced, while the youkon values of the first
    // companion stay.
    valet.unit_id = 1233;
    // Two values at the signed 32-bit maximum and a negative one, so adding to a level or counting
    // up would overflow.
    valet.level = {2147483647, 2147483647, -5};
    valets[1233] = valet;
    put(0, "dvalet", data::saved_state().dvalet.blob());
    data::build_map_t& builds = data::saved_state().build.get_for_change();
    builds[7] = {300, 4, 2, {30, 30, 5}};
    // A negative key and values at both ends, beside an ordinary entry.
    builds[-2] = {-1, 2147483647, -3, {0, 0, 0}};
    put(1, "build", data::saved_state().build.blob());
    data::saved_state().ryriki.get_for_change() = {{1001, 3}, {1233, -2147483647}};
    put(2, "ryriki", data::saved_state().ryriki.blob());
    // Takes the three sections out again, so that these extreme companions do not stay in the
    // shared state for whatever runs next.
    data::saved_state().dvalet.reset();
    data::saved_state().build.reset();
    data::saved_state().ryriki.reset();
}

// ---- the game-data document of a save file

class SeedBattle : public tavrin::data::battle_document_port_t {
public:
    bool battle_exists() override { return true; }
    // Writes a key and its value straight away, so the caller must have an object open. The block
    // has the full 16 bytes, one for each position, so a shift or a swap would show.
    bool serialize(tavrin::tdl::writer_t& writer) override {
        writer.put_string("seeds");
        const std::uint8_t seeds[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        writer.put_binary(seeds, seeds + sizeof seeds);
        return true;
    }
};

void SaveDocumentSeeds() {
    namespace data = tavrin::data;
    // Saves whatever the shared state holds at the time of the call, so the three seeds differ by
    // the changes made between the calls.
    const auto put = [](const char* name) {
        Bytes document;
        data::save_game_data(document);
        Put("save_document", name, Prefixed(1, document));
    };
    // Gives each reset hook an empty function before reset_all runs, so a reset here touches the
    // saved state and none of the parts that would normally be called.
    for (std::size_t i = 0; i < data::reset_hook_count; ++i) {
        data::set_reset_hook(static_cast<data::reset_hook_t>(i), [] {});
    }
    // A new game seeds its drop generators from fresh random identifiers;
    // fixed ones make the same seeds at every run.
    data::saved_state().random_id_source = [] {
        return RandomId128{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    };
    data::reset_all();
    put("new_game");

    data::saved_state_t& s = data::saved_state();
    data::set_int_value(3, 12345);
    // The values follow the index: 8000, 9000, 10000 and 11000 for 8 to 11.
    for (std::uint32_t n = 8; n <= 11; ++n) {
        data::set_int_value(n, static_cast<std::int32_t>(n * 1000));
    }
    data::set_real_value(1, 0.1);
    data::DAT_SetString(2, u8"caf\u00e9");
    s.pc.get_for_change() = {12, 15, 9000};
    s.exist.get_for_change() = {10, 20};
    // Companion 100 is entered in three sections here and once more in the status below, so the
    // saved parts refer to one another consistently.
    s.dvalet.get_for_change()[100] = data::make_valet_record(100);
    s.avalet.get_for_change().insert(100);
    s.cvalet.get_for_change()[100] = 2;
    s.build.get_for_change()[7].youriki = 11;
    s.shortcut.get_for_change()[1][9] = {0x22000005, -1};
    s.kill.get_for_change().insert(300);
    s.notimport.get_for_change().insert(-4);
    data::item_t potion;
    potion.id = 0x02000001;
    potion.stack = 3;
    s.items.get_for_change().push_back(potion);
    data::status_state_t& status = data::status_state();
    status.ensure_loaded();
    status.mp = 12;
    data::valet_state_t& valet = status.valets[100];
    valet.ensure_loaded();
    valet.hp = 33.5;
    // The companion's state is part of the status, so both marks are cleared: the inner one for
    // the hp just set, and the outer one because the status contains it.
    valet.parts.blob_valid = 0;
    status.parts.blob_valid = 0;
    data::dungeon_state_t& dungeon = data::dungeon_state_for_change();
    dungeon.pair_map[5] = {6, 7};
    dungeon.extra = std::make_unique<std::array<std::int32_t, 8>>();
    (void)dungeon.claim(44);
    data::dungeon2_state_t& dungeon2 = data::dungeon2_state();
    dungeon2.id_list.push_back({3, 4});
    dungeon2.queue.push_back(9);
    dungeon2.step_map[2] = {};
    data::latest_result_for_change().result = 2;
    data::set_dungeon_mode(1, 2, 5, true);
    put("whole_game");

    SeedBattle battle;
    // The state is left as it was for "whole_game", so the battle part is all that this seed adds.
    InstallPort<data::battle_document_port_t>(&battle);
    put("with_battle");
    // The port was given as a plain pointer to a local object, so it has to be taken out before
    // the function returns.
    InstallPort<data::battle_document_port_t>(nullptr);
    // Runs while the empty hooks are still in place; they are removed in the loop after it.
    data::reset_all();
    for (std::size_t i = 0; i < data::reset_hook_count; ++i) {
        data::set_reset_hook(static_cast<data::reset_hook_t>(i), nullptr);
    }
}

void AnimeStepSeeds() {
    const auto put = [](const char* name, std::u16string_view text) {
        Bytes bytes;
        PutLE16(bytes, text);
        Put("anime_steps", name, bytes);
    };
    // Pages as a rising range, a single page and a falling range, 6-5, so the reader cannot take
    // the first number for the smaller one.
    put("pages", u"s50p1-4,8,6-5");
    put("waits", u"w500-1500p2w");
    put("actions", u"p1a[idle,blink]a[look]");
    // The first number is past the signed 64-bit range, and the range names two billion pages, so
    // a reader that expands it page by page would run out of time or memory.
    put("huge", u"s99999999999999999999p1-2000000000");
    // Lists with no name, with two empty names, and an action without brackets at the very end of
    // the text.
    put("empty_action", u"a[]a[,]a");
}

// Files of both record kinds as the records write them, one cut short and
// one whose entry count runs past its end. The 900 and 901 files are also
// what "gametool records dump" is tested on.
void ReadRecordSeeds() {
    // The third record has no flag bytes and a name outside ASCII, so lengths counted in
    // characters and in bytes differ.
    const std::vector<ReadRecord> read = {
        {u"prologue", {0xFF, 0x01}}, {u"chapter1", {0x00, 0x00, 0x10}}, {u"\u65e5\u8a18", {}}};
    const Bytes read_file = WriteReadRecordFile(read);
    Put("read_records", "save900.dat", read_file);
    const std::vector<OptionRecord> options = {{u"prologue", {{1, 2}, {}, {0xFFFFFFFFu}}},
                                               {u"chapter1", {}}};
    Put("read_records", "save901.dat", WriteOptionRecordFile(options));
    Put("read_records", "empty900.dat", WriteReadRecordFile({}));
    Bytes cut = read_file;
    // Takes three bytes off the end, so a record that was promised is not complete.
    cut.resize(cut.size() - 3);
    Put("read_records", "cut900.dat", cut);
    Bytes counted = read_file;
    // Sets the low half of the entry count to FFFF, so it promises at least 65535 entries in a
    // file that has three.
    counted[0] = 0xFF;
    counted[1] = 0xFF;
    Put("read_records", "count900.dat", counted);
}

}  // namespace

void SpeakerNameSeeds() {
    const std::vector<SpeakerName> records = {
        DefaultSpeakerName(),
        {u"Mirelle", u"[%s]", -2, 0xFF80C0FFu},
        {u"Tavisha", u"", 3, 0xFFFFE0A0u},
        {u"Narrator", u"%d%s", 0, 0xFFFFFFFFu},
    };
    Bytes table = WriteSpeakerNames(records);
    Put("speaker_names", "four_records", table);
    // Two whole records and a part of a third: 300 modulo the record size is smaller than one
    // record. With a size of 128, for example, it would be 44 + 256 = 300 bytes.
    table.resize(300 % kSpeakerNameRecordSize + 2 * kSpeakerNameRecordSize);
    Put("speaker_names", "two_records_and_a_remainder", table);
    Put("speaker_names", "short", Bytes(table.begin(), table.begin() + 100));
    Put("speaker_names", "empty", {});
}

void StaffRollSeeds() {
    // The numbers are not in rising order, since it is the order of the rows that counts. One row
    // has the letter 'X' in place of C, L or R, and the picture "logo.png" is named twice.
    const std::vector<StaffRecord> roll = {
        {0, 1000, 'C', ""},
        {1, 60000, 'C', ""},
        {23, 500, 'C', "logo.png"},
        {10, 0, 'C', "Staff"},
        {11, 0, 'L', "Direction"},
        {12, 0, 'R', "Mirelle Oak"},
        {13, 0, 'X', "bad letter"},
        {100, 120, 'C', ""},
        {20, 0, 'C', "still.png"},
        {26, 700, 'C', "logo.png"},
        {21, 0, 'C', "xmissing.png"},
        {14, 0, 'C', "Thanks"},
        {7, 0, 'C', ""},
        {101, 360, 'C', ""},
    };
    const Bytes file = WriteStaffRecords(roll);
    Put("staff_roll", "roll", Prefixed(12, file));
    Put("staff_roll", "no_final_gap", Prefixed(0, Bytes(file.begin(), file.end() - 265)));
    // 531 is 2 x 265 + 1, one byte more than two of the 265-byte steps by which the seed above was
    // shortened, so the length fits no whole number of rows.
    Put("staff_roll", "bad_length", Prefixed(3, Bytes(file.begin(), file.begin() + 531)));
    Put("staff_roll", "empty", Prefixed(0, {}));
}

void TitleDataSeeds() {
    Put("title_data", "names",
        WriteTitleNameRecords({"cg01.png+cg02.png", "*", "ev01.png", "a+b+c+d+e+f+g+h+i"}));
    // The names are joined with a NUL after each one, added as characters because a literal would
    // end there. Both names have eight letters, which makes 18 bytes.
    const std::string seen = std::string("cg02.png") + '\0' + "ev01.png" + '\0';
    Bytes flags = WriteTitleFlagFile(Bytes(seen.begin(), seen.end()), 0x0BADF00Du, 0x12345678u);
    Put("title_data", "flag_file", flags);
    // Changes the copy in memory after the valid file is stored. The header-only seed below is cut
    // from the same bytes, so it also starts with 7.
    flags[0] = 7;
    Put("title_data", "flag_file_unknown_mode", flags);
    Put("title_data", "flag_file_header_only", Bytes(flags.begin(), flags.begin() + 9));
    TitleItemRecord item;
    item.id = 4;
    item.images = {"cell.png", "hover.png", "*"};
    item.cells_x = 3;
    item.cells_y = 2;
    // Four cells are allowed in a grid of 3 x 2 = 6, so the limit comes into effect before the
    // grid is full.
    item.max_cells = 4;
    item.cell_width = 100;
    item.cell_height = 50;
    item.script = "*";
    item.label = "pick";
    item.left_result = 0;
    item.gallery_condition = 2;
    item.page_condition = -2;
    // The same record twice, so the table has two items with one id.
    Put("title_data", "items", WriteTitleItemRecords({item, item}));
    TitleAnimRecord anim;
    anim.id = 4;
    anim.flags = 3;
    anim.delay = 0.5f;
    anim.duration = 2.0f;
    anim.type = kTitleAnimRotate;
    anim.curve = 22;
    anim.reverse = 1;
    anim.p = {1.0f, 2.0f, 0.5f, 0.25f};
    Put("title_data", "animations", WriteTitleAnimRecords({anim, anim, anim}));
    Put("title_data", "pages", WriteTitlePageRecords({3, 1, 12}));
    Put("title_data", "balloons", WriteTitleBalloonRecords({u"First entry", u"Second"}));
    Put("title_data", "short", Bytes{1, 2, 3});
    Put("title_data", "empty", {});
}

void TransferInfoSeeds() {
    const std::vector<ProductTransferRecord> products = {
        {"ORB4", "Orbelle trial", 4, {1, 0}, {2, 3}},
        {std::string(16, 'C'), std::string(58, 'N'), 0xFFFF, {255, 255}, {0, 0}},
    };
    Bytes bytes = WriteProductTransfer(products);
    Put("transfer_info", "two_products", bytes);
    // Growing the vector keeps the two products at the front and adds 17 bytes of 0xAB, so the
    // rest is not mistaken for zero padding.
    bytes.resize(bytes.size() + 17, 0xAB);
    Put("transfer_info", "products_and_a_remainder", bytes);
    Put("transfer_info", "series", WriteSeriesTransfer({"First series", std::string(32, 'S')}));
    Put("transfer_info", "editions",
        WriteEditionTransfer(
            {{"E1", "Standard", 1}, {std::string(16, 'e'), std::string(44, 'n'), -7}}));
    Put("transfer_info", "empty", {});
}

// Layout blobs of an open room and of a generated floor with radar flags,
// and the refused kinds: cut short, a cell count that is not the size.
void LayoutBlobSeeds() {
    ROGUE::CRogueMap open;
    tavrin::stratum::make_open_room(open, 6, 4);
    open.cells[30].set_flags(7);
    const Bytes open_blob = tavrin::stratum::write_layout_blob(open);
    Put("layout_blob", "open_room", open_blob);
    ROGUE::CRogueMap generated;
    // The four numbers fix the random layout, so the generated floor is the same at each run.
    CreateRogueMap(generated, ROGUE::kBuiltInLayout, {1, 2, 3, 4});
    // Marks each fifth cell. The flags run 0, 5, 2, 7, 4, 1, 6, 3 and then repeat, so all eight
    // combinations of three bits occur.
    for (std::size_t i = 0; i < generated.cells.size(); i += 5) {
        generated.cells[i].set_flags(static_cast<std::uint8_t>(i % 8));
    }
    Put("layout_blob", "generated", tavrin::stratum::write_layout_blob(generated));
    // The cells start at 104 + 4 = 108, so a blob of 200 bytes has its head and cell count whole
    // and ends within the cells.
    Put("layout_blob", "cut_in_cells", Bytes(open_blob.begin(), open_blob.begin() + 200));
    Bytes wrong_count = open_blob;
    // The cell count after head, block, rooms and size: 16 + 60 + 20 + 8.
    tavrin::fld::store_i32(wrong_count.data() + 104, 99);
    Put("layout_blob", "cell_count_not_the_size", wrong_count);
}

// ---- online text: a code page byte (an index into 1252, 932, 936, 949,
// 950, 65001), then the text

void HttpTextSeeds() {
    Put("http_text", "update_answer", Prefixed(0, Text("101\r\nname=Update\nmajor=1\nfile=x")));
    // Has a valid escape for a space, two with letters that are no hexadecimal digits, the byte
    // E9, a plus sign and a percent sign with nothing after it.
    Put("http_text", "query_escapes", Prefixed(0, Text("a%20b%zz%4g%e9+%")));
    // Index 1 is code page 932. The text ends in 82, a lead byte without its second byte, so an
    // encoder that steps by characters must not read past the end.
    Put("http_text", "shift_jis_text", Prefixed(1, Text("\x82\xA0 &=\x82")));
    Put("http_text", "url",
        Prefixed(5, Text("http://user:pw@info.example:8080/orbelle_4/../p.php?x=1&y=%20#f")));
    // Not even the code page byte is there, so the target has to cope with input that is empty
    // from the start.
    Put("http_text", "empty", Bytes{});
}

// update_answer: the text.
void UpdateAnswerSeeds() {
    Put("update_answer", "two_files",
        Text("101\r\nNAME=Update\nmajor=1\nminor=5\nrevision=2\nfile=http://h/a.exe\n"
             "file=http://h/b.dat?v=2\nexec=http://h/a.exe\nname=Second\nmajor=3\n"));
    // File names that would lead out of the download folder, through a backslash or as a bare
    // "..", and an empty name.
    Put("update_answer", "refused_names", Text("101 file=http://h/..\\x.exe\nfile=..\nexec=\n"));
    Put("update_answer", "upload_thanks", Text("100 Thanks\r\n"));
    Put("update_answer", "upload_refusal", Text("403 \x82\xa0\n"));
    Put("update_answer", "empty", Bytes{});
}

// Each seed function is called once from here; one that is not in the list writes nothing. The
// order matters for those that use the shared saved state: SavedSectionSeeds stores the "pc"
// section as it finds it, so it has to run before SaveDocumentSeeds changes that section.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds SOURCE-FOLDER OUTPUT-FOLDER\n");
        return 2;
    }
    // Both folders are set before the first call, as ReadSource and Put use them without checking.
    // Relative paths count from the folder the program is started in.
    g_source = argv[1];
    g_out = argv[2];
    PakSeeds();
    AnimeStepSeeds();
    ZipSeeds();
    TdlSeeds();
    FldSeeds();
    CursorSeeds();
    MainFrameSeeds();
    ConfigSeeds();
    GamedataRecordsSeeds();
    TextSeeds();
    FloorObjectSeeds();
    EnemyStateSeeds();
    ValetTailSeeds();
    LogicStateSeeds();
    StratumDescSeeds();
    BattleDocumentSeeds();
    AsciiFloorSeeds();
    SavedSectionSeeds();
    ItemListSeeds();
    ImageTablesSeeds();
    ActorRowSeeds();
    ParamSeeds();
    LanguageSeeds();
    TextFileSeeds();
    TextLoaderSeeds();
    FieldTextSeeds();
    FieldMapSeeds();
    SettingsSeeds();
    ImageSeeds();
    InfoPageSizeSeeds();
    SoundSeeds();
    XSeeds();
    FontTagSeeds();
    SpriteSeeds();
    CollisionSeeds();
    ScriptBlockSeeds();
    KeyConfigSeeds();
    SaveImageSeeds();
    SaveThumbnailSeeds();
    ValetSectionSeeds();
    SaveDocumentSeeds();
    SpeakerNameSeeds();
    ReadRecordSeeds();
    TransferInfoSeeds();
    TitleDataSeeds();
    StaffRollSeeds();
    LayoutBlobSeeds();
    RangeTableSeeds();
    PuppetDefinitionSeeds();
    HttpTextSeeds();
    UpdateAnswerSeeds();
    return 0;
}
