// Rows of the presentation's tables by named fields, their table files read
// back by the game's own table, and documents written through the value
// format's writer.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "tlib/fld_lookup.h"
#include "tlib/tdl_reader.h"
#include "tools/screen_kit/footer_gauges.h"
#include "tools/screen_kit/table_rows.h"
#include "tools/screen_kit/tdl_tree.h"

namespace screen_kit_tables_test {

using screen_kit::tdl_value_t;

// Copies four bytes out with memcpy, which works at whatever alignment the offset has and breaks
// no aliasing rule. The caller keeps offset + 4 within the row.
float F32(const std::uint8_t* bytes, std::size_t offset) {
    float v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
}

// Reads like F32, but as a signed 32-bit integer in the machine's own byte order.
std::int32_t I32(const std::uint8_t* bytes, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
}

// Builds one row with distinct values and then reads the raw bytes at fixed offsets, so two
// swapped or shifted fields show up as a mismatch. Going through the row's own accessors would not
// pin the layout down.
TEST(ActorRow, NamedFieldsLandAtTheirOffsets) {
    const tavrin::Interface::actorinf_t row = screen_kit::actor_row({.id = 501,
                                                                     .kind = 'S',
                                                                     .number = 12,
                                                                     .model = "slime_blue",
                                                                     .idle = "IDLE",
                                                                     .param1 = -1.0f,
                                                                     .param2 = 2.5f,
                                                                     .scale = 1.25f,
                                                                     .shadow = 3.0f,
                                                                     .lift = 0.5f,
                                                                     .depth = 0.25f,
                                                                     .puppet_value = 7.0f,
                                                                     .width = 1.5f,
                                                                     .height = 9.0f,
                                                                     .figure_x = 10.0f,
                                                                     .figure_y = -20.0f,
                                                                     .figure_scale = 0.75f,
                                                                     .flags = 0x05,
                                                                     .flags2 = 0x18});
    // The highest byte read below is 131, so this size also keeps the reads inside the row. A
    // changed layout size stops the build instead of failing at run time.
    static_assert(sizeof(row) == 132);
    const std::uint8_t* b = row.bytes;
    EXPECT_EQ(I32(b, 0), 501);
    // The kind is a character held in a full 32-bit integer: 'S' must read back as 83, with the
    // other three bytes zero.
    EXPECT_EQ(I32(b, 4), 'S');
    EXPECT_EQ(I32(b, 8), 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 12), "slime_blue");
    // The model field runs from 12 up to 44. "slime_blue" takes bytes 12 to 21, so 22 to 43 must
    // be zero. The string comparison above stops at the first terminator and would not notice
    // leftovers behind it.
    for (std::size_t i = 12 + 10; i < 44; ++i)
        EXPECT_EQ(b[i], 0) << "model byte " << i;
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 44), "IDLE");
    // All these values are exact in binary floating point, so plain equality is enough and no
    // tolerance is needed.
    const struct {
        std::size_t offset;
        float value;
    } floats[] = {{56, -1.0f}, {60, 2.5f}, {64, 1.25f}, {68, 3.0f},   {72, 0.5f},    {76, 0.25f},
                  {80, 7.0f},  {84, 1.5f}, {88, 9.0f},  {112, 10.0f}, {116, -20.0f}, {120, 0.75f}};
    for (const auto& f : floats)
        EXPECT_EQ(F32(b, f.offset), f.value) << "offset " << f.offset;
    // The twenty bytes between the height (88 to 91) and figure_x (from 112) belong to no named
    // field and must come out as zero.
    for (std::size_t i = 92; i < 112; ++i)
        EXPECT_EQ(b[i], 0) << "unnamed byte " << i;
    // The two flag sets are single bytes, not integers, and the two bytes that finish the row stay
    // zero.
    EXPECT_EQ(b[128], 0x05);
    EXPECT_EQ(b[129], 0x18);
    EXPECT_EQ(b[130], 0);
    EXPECT_EQ(b[131], 0);
}

// Only the id is given here, so everything checked is what the row builder fills in by itself:
// kind 'M', scale 1, and NaN for width and height.
TEST(ActorRow, DefaultsAreAPlainModelOfScaleOneAndDefaultGeometry) {
    const tavrin::Interface::actorinf_t row = screen_kit::actor_row({.id = 7});
    EXPECT_EQ(I32(row.bytes, 4), 'M');
    EXPECT_EQ(F32(row.bytes, 64), 1.0f);
    // NaN stands for a width or height that was not given, which keeps it distinct from a real 0.
    // It needs isnan because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(F32(row.bytes, 84)));
    EXPECT_TRUE(std::isnan(F32(row.bytes, 88)));
}

TEST(ActorRow, ATextLongerThanItsFieldIsRefused) {
    // The longest texts that fit: 31 characters and a terminator fill the 32 bytes of the model,
    // and 11 and a terminator fill the 12 bytes from 44 to 56 for the idle name.
    EXPECT_NO_THROW(screen_kit::actor_row({.model = std::string(31, 'm'), .idle = "ELEVEN_CHAR"}));
    // One character more leaves no room for the terminator. The builder has to throw and not cut
    // the text, since a shortened name would point at something else.
    EXPECT_THROW(screen_kit::actor_row({.model = std::string(32, 'm')}), std::length_error);
    EXPECT_THROW(screen_kit::actor_row({.idle = "TWELVE_CHARS"}), std::length_error);
}

TEST(SinglyAndEffectRows, NamedFieldsLandAtTheirOffsets) {
    // The effect 0x10000 needs 17 bits, so a field stored in only 16 would read back as 0.
    const tavrin::Interface::singlyinf_t s = screen_kit::singly_row({.id = 3,
                                                                     .effect = 0x10000,
                                                                     .height = 1.0f,
                                                                     .relative_scale = 0.5f,
                                                                     .aura_forward = 2.0f,
                                                                     .flags = 2});
    static_assert(sizeof(s) == 32);
    EXPECT_EQ(I32(s.bytes, 0), 3);
    EXPECT_EQ(I32(s.bytes, 4), 0x10000);
    EXPECT_EQ(F32(s.bytes, 8), 1.0f);
    // The fields at 12 and 16 are not named in the initializer above and come out as NaN, not as
    // zero.
    EXPECT_TRUE(std::isnan(F32(s.bytes, 12)));
    EXPECT_TRUE(std::isnan(F32(s.bytes, 16)));
    EXPECT_EQ(F32(s.bytes, 20), 0.5f);
    EXPECT_EQ(F32(s.bytes, 24), 2.0f);
    EXPECT_EQ(s.bytes[28], 2);

    const tavrin::Interface::effectinf_t e =
        screen_kit::effect_row({.id = 9,
                                .effect = 409,
                                .flags_a = 1,
                                .flags_b = 8,
                                .flags_c = 32,
                                .scale = 2.0f,
                                .z_offset = 0.5f,
                                .source_angle = 0.25f,
                                .source_distance = 1.0f,
                                .source_height = 2.0f,
                                .target_angle = -0.25f,
                                .target_distance = 3.0f,
                                .target_height = 4.0f,
                                .param1 = 5.0f,
                                .param2 = 6.0f,
                                .moments = {0.1, 0.2, 0.3, 0.4}});
    // The last field is four doubles from offset 60, and 60 + 4 * 8 = 92.
    static_assert(sizeof(e) == 92);
    EXPECT_EQ(I32(e.bytes, 4), 409);
    // Three separate flag bytes and one zero byte fill the four bytes before the scale at 12.
    EXPECT_EQ(e.bytes[8], 1);
    EXPECT_EQ(e.bytes[9], 8);
    EXPECT_EQ(e.bytes[10], 32);
    EXPECT_EQ(e.bytes[11], 0);
    // The offsets are not evenly spaced: 28 is followed by 36, and 44 by 52. A row packed without
    // those gaps would fail from target_angle on.
    const struct {
        std::size_t offset;
        float value;
    } floats[] = {{12, 2.0f},   {16, 0.5f}, {20, 0.25f}, {24, 1.0f}, {28, 2.0f},
                  {36, -0.25f}, {40, 3.0f}, {44, 4.0f},  {52, 5.0f}, {56, 6.0f}};
    for (const auto& f : floats)
        EXPECT_EQ(F32(e.bytes, f.offset), f.value) << "offset " << f.offset;
    const double moments[] = {0.1, 0.2, 0.3, 0.4};
    for (std::size_t i = 0; i < 4; ++i) {
        // The moments lie at 60, 68, 76 and 84, none of them a multiple of 8, so they are copied
        // out and not read through a double pointer. Exact equality also shows they are kept as
        // doubles: 0.1 passed through a float would no longer equal 0.1.
        double moment;
        std::memcpy(&moment, e.bytes + 60 + 8 * i, 8);
        EXPECT_EQ(moment, moments[i]) << i;
    }
}

TEST(TableFiles, TheGamesTablesReadTheRowsBackById) {
    file_testing::FileTree tree("en-US");
    // The lambda is called on the spot so that begin and end come from the same vector. Building
    // the string from a range keeps the zero bytes of the binary rows, where a C string would end
    // at the first one.
    tree.Write("data/btActor.dat", [] {
        // Row 20 is listed before row 10, so the lookups below also show that the caller need not
        // list the rows by id.
        const auto bytes = screen_kit::actor_table(
            {{.id = 20, .model = "second"}, {.id = 10, .kind = 'E', .number = 409}});
        return std::string(bytes.begin(), bytes.end());
    }());
    tree.Write("data/btSingly.dat", [] {
        const auto bytes = screen_kit::singly_table({{.id = 4, .effect = 77}});
        return std::string(bytes.begin(), bytes.end());
    }());
    tree.Write("data/btEffect.dat", [] {
        const auto bytes = screen_kit::effect_table({{.id = 5, .effect = 88}});
        return std::string(bytes.begin(), bytes.end());
    }());
    // Constructed only after the three files are written. It is given no path, so it relies on the
    // file tree set up above.
    tavrin::info::game_tables_t tables;
    ASSERT_EQ(tables.actor.size(), 2u);
    const tavrin::Interface::actorinf_t* first = tavrin::fld::find_by_id(tables.actor, 10);
    // An assertion that ends the test, because the next lines dereference the pointer.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->i32_at(4), 'E');
    EXPECT_EQ(first->i32_at(8), 409);
    const tavrin::Interface::actorinf_t* second = tavrin::fld::find_by_id(tables.actor, 20);
    ASSERT_NE(second, nullptr);
    // Offset 12 and length 32 are the model field; the text must come back without its zero
    // padding.
    EXPECT_EQ(second->text_at(12, 32), "second");
    const tavrin::Interface::singlyinf_t* singly = tavrin::fld::find_by_id(tables.singly, 4);
    ASSERT_NE(singly, nullptr);
    EXPECT_EQ(singly->i32_at(4), 77);
    const tavrin::Interface::effectinf_t* effect = tavrin::fld::find_by_id(tables.effect, 5);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->i32_at(4), 88);
}

// Unset fields do not all share one default: offset_x, right and bottom read as NaN, while top
// reads as 0.
TEST(ImageRow, NamedFieldsLandAtTheirOffsetsAndUnsetOnesAreNaN) {
    const tavrin::imageinf_t row = screen_kit::image_row(
        {.id = 1212, .icon_code = 7, .offset_y = -2.0f, .left = 4.0f, .file = "gauge_1212"});
    EXPECT_EQ(row.id(), 1212);
    EXPECT_EQ(row.icon_code(), 7);
    EXPECT_TRUE(std::isnan(row.offset_x()));
    EXPECT_EQ(row.offset_y(), -2.0f);
    EXPECT_EQ(row.left(), 4.0f);
    EXPECT_EQ(row.top(), 0.0f);
    EXPECT_TRUE(std::isnan(row.right()));
    EXPECT_TRUE(std::isnan(row.bottom()));
    EXPECT_EQ(row.file_name(), "gauge_1212");
    // A 32-character file name is refused with the same exception as an overlong actor model.
    EXPECT_THROW(screen_kit::image_row({.id = 1, .file = std::string(32, 'x')}), std::length_error);
}

// The footer gauges' program folder: twenty rows (frames 1212..1221, bars
// 1222..1231) read back by the game's image table, each naming a picture
// that is there.
TEST(FooterGauges, TheImageTableHoldsEveryFrameAndBarWithItsPicture) {
    file_testing::FileTree tree("en-US");
    std::string why;
    // Everything after this needs the written files, so a failure ends the test here and prints
    // the reason.
    ASSERT_TRUE(screen_kit::write_footer_gauges(tree.Path(), why)) << why;
    tavrin::info::game_tables_t tables;
    // Exactly twenty rows, together with the loop finding each of the twenty ids, leaves no room
    // for an extra or repeated row.
    ASSERT_EQ(tables.image.size(), 20u);
    for (std::int32_t id = 1212; id <= 1231; ++id) {
        const tavrin::imageinf_t* row = tavrin::fld::find_by_id(tables.image, id);
        ASSERT_NE(row, nullptr) << id;
        // The row holds the bare name; the folder "bmp" and the extension ".png" are not part of
        // it.
        EXPECT_EQ(row->file_name(), "gauge_" + std::to_string(id));
        EXPECT_TRUE(
            std::filesystem::exists(tree.Path() / "bmp" / ("gauge_" + std::to_string(id) + ".png")))
            << id;
    }
}

// A frame: a 1-pixel light rim around a dark inside (its highlighted rows a
// white rim); a bar: the kind's colour two pixels in from the edge,
// transparent around it (its highlighted rows halfway to white).
TEST(FooterGauges, FramesAndBarsArePaintedAsDescribed) {
    // Pixels are stored row by row, so [w + 1] is the pixel at column 1, row 1, and [2 * w + 2]
    // the one at column 2, row 2.
    const std::uint32_t w = screen_kit::kFooterGaugeWidth;
    const auto frame = screen_kit::footer_gauge_picture(1214);
    ASSERT_EQ(frame.size(), std::size_t{w} * screen_kit::kFooterGaugeHeight);
    EXPECT_EQ(frame[0], 0xFFB0B0B0u);
    EXPECT_EQ(frame[w + 1], 0xFF181818u);
    EXPECT_EQ(screen_kit::footer_gauge_picture(1219)[0], 0xFFFFFFFFu);
    const auto bar = screen_kit::footer_gauge_picture(1224);
    // Column 1, row 1 is still outside the bar, which starts two pixels in, so it must be fully
    // transparent.
    EXPECT_EQ(bar[w + 1], 0u);
    EXPECT_EQ(bar[2 * w + 2], 0xFF40C060u);
    EXPECT_EQ(screen_kit::footer_bar_colour(1224), 0xFF40C060u);
    // Bar 1229 is the colour of 1224 moved halfway to white, rounded down in each channel: 0x40
    // gives (64 + 255) / 2 = 159 = 0x9F, 0xC0 gives 0xDF and 0x60 gives 0xAF.
    EXPECT_EQ(screen_kit::footer_bar_colour(1229), 0xFF9FDFAFu);
    EXPECT_EQ(screen_kit::footer_bar_colour(1225), 0xFF4080E0u);
    EXPECT_EQ(screen_kit::footer_bar_colour(1222), 0xFFE04040u);
    // 1221 is the last frame, not a bar, so it has no bar colour and gives 0.
    EXPECT_EQ(screen_kit::footer_bar_colour(1221), 0u);
    // The ids just outside 1212 to 1231 give an empty picture, not an exception.
    EXPECT_TRUE(screen_kit::footer_gauge_picture(1211).empty());
    EXPECT_TRUE(screen_kit::footer_gauge_picture(1232).empty());
}

// Parses the written bytes with the game's own reader and prints the tree as text, so the tests
// compare content and order without fixing the byte encoding.
std::u16string Dump(const std::vector<std::uint8_t>& document) {
    const std::uint8_t* cursor = document.data();
    const tavrin::tdl::node_t tree =
        tavrin::tdl::parse_tree(cursor, document.data() + document.size(), false);
    std::basic_ostringstream<char16_t> out;
    tree.dump(out);
    return out.str();
}

// The keys are in no sorted order ("m" stands before "E", "STAND" before "DAMAGE"), so the
// expected text holds only if the writer keeps the order in which they were given.
TEST(PuppetDocument, WritesTheTreeWithItsKeysInOrder) {
    const auto document = screen_kit::puppet_document(tdl_value_t::object(
        {{"m",
          tdl_value_t::object(
              {{"slime",
                tdl_value_t::object(
                    {{".l", tdl_value_t::array({"root", "head"})},
                     {".s", tdl_value_t::array({0})},
                     {"STAND", tdl_value_t::array({tdl_value_t::array({10, 2, "stand"})})},
                     {"DAMAGE", tdl_value_t::object(
                                    {{".A", tdl_value_t::array({tdl_value_t::array({8, "damage"}),
                                                                tdl_value_t::array({1, 0.5})})},
                                     {".E", tdl_value_t::array({tdl_value_t::array(
                                                {0, 0.25, "ef060", 1.0, true, nullptr})})}})}})}})},
         {"E", tdl_value_t::object({})}}));
    // Numbers appear as the reader prints them: the 1.0 given above shows as 1, while 0.25 and 0.5
    // keep their fractions.
    EXPECT_EQ(Dump(document),
              u"{\"m\":{\"slime\":{\".l\":[\"root\",\"head\"],\".s\":[0],\"STAND\":[[10,2,"
              u"\"stand\"]],\"DAMAGE\":{\".A\":[[8,\"damage\"],[1,0.5]],\".E\":[[0,0.25,"
              u"\"ef060\",1,true,null]]}}},\"E\":{}}");
}

// A puppet document accepts only an object at its root. The general writer also takes an array,
// but both refuse the wrong root with invalid_argument; a bare number is too little for either.
TEST(PuppetDocument, TheRootIsAnObject) {
    EXPECT_THROW(screen_kit::puppet_document(tdl_value_t::array({1})), std::invalid_argument);
    EXPECT_THROW(screen_kit::write_tdl_document(tdl_value_t(3)), std::invalid_argument);
    EXPECT_EQ(Dump(screen_kit::write_tdl_document(tdl_value_t::array({-2, "x"}))), u"[-2,\"x\"]");
}

}  // namespace screen_kit_tables_test
