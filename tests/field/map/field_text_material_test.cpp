// The material extension file: blocks and their entries, the items with
// their arguments and messages, the lookup, copies of the loader and the
// file beside a mesh.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/log.h"
#include "field/map/xfile_extend.h"
#include "field_text_fixture.h"
#include "support/file_tree.h"

namespace field_text_material_test {
namespace {

using field_text_testing::code_page_scope_t;
using field_text_testing::material_t;
using field_text_testing::MaterialLine;
using field_text_testing::Utf8;

// The one entry a text gives, read without errors.
SXFileExtendEntry OneEntry(const std::string& text) {
    // EXPECT is used and not ASSERT because gtest's ASSERT macros return without a value and can't
    // be used in a function that returns an entry. A failed check is therefore recorded and the
    // function still runs to its end.
    material_t loader;
    EXPECT_TRUE(loader.Read(text)) << text;
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(loader.lines.empty()) << text << ": " << loader.lines.front();
    EXPECT_EQ(loader.Entries().size(), 1u) << text;
    // The entry is returned by value because the loader that holds it dies here. Without any entry
    // a default one is returned, so the caller's own checks still run on a valid object.
    return loader.Entries().empty() ? SXFileExtendEntry() : loader.Entries().front();
}

// The current reference count of `texture`.
std::int32_t Count(D3DTexture& texture) {
    // Release returns the count left after it, so this AddRef and Release pair reads the count and
    // leaves it unchanged.
    texture.AddRef();
    return texture.Release();
}

TEST(MaterialExtend, AnEmptyOrCommentOnlyFileGivesNoEntryAndSucceeds) {
    // The last text shows that commas separate tokens just as blanks do: a run of them holds no
    // token, so nothing is refused.
    for (const std::string text : {"", "// only a comment", "  \r\n//a\r\n\t// b", ",,,"}) {
        material_t loader;
        EXPECT_TRUE(loader.Read(text)) << text;
        EXPECT_TRUE(loader.Entries().empty()) << text;
        EXPECT_TRUE(loader.lines.empty()) << text;
    }
}

// Later tests rely on these defaults. In the flag word 0x3001, 0x1000 is the bit that "@caster 0"
// clears and 0x2000 the one that "@receiver 0" clears. 0x7FFFFFFF marks a mode that no item has
// set, which keeps it apart from 0, the value of "false".
TEST(MaterialExtend, AHeadAndANameGiveOneEntryWithEveryDefault) {
    const SXFileExtendEntry e = OneEntry("@texture wall01.bmp");
    EXPECT_EQ(e.kind, SXFileExtendEntry::kTexture);
    EXPECT_EQ(e.name, "wall01.bmp");
    EXPECT_EQ(e.blend, 1);
    EXPECT_EQ(e.layer, 0);
    EXPECT_EQ(e.flags, 0x3001u);
    EXPECT_EQ(e.z_enable, 0x7FFFFFFF);
    EXPECT_EQ(e.z_write, 0x7FFFFFFF);
    EXPECT_EQ(e.cull, 0x7FFFFFFF);
    EXPECT_EQ(e.z_bias, 0.0f);
    EXPECT_TRUE(e.bump_texture.empty());
    EXPECT_EQ(e.bump_strength, 255);
    EXPECT_TRUE(e.normal_map_texture.empty());
    EXPECT_EQ(e.normal_map_strength, 0.0f);
    EXPECT_TRUE(e.multi_texture.empty());
    EXPECT_EQ(e.multi_values[0], 1.0f);
    EXPECT_EQ(e.multi_values[1], 1.0f);
    EXPECT_EQ(e.scroll_mode, 0);
    for (float v : e.scroll_values)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(e.trans_value3, 0);
    for (float v : e.draw_box)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(e.draw_word, 0u);
    EXPECT_EQ(e.trans_value1, 4.0f);
    EXPECT_EQ(e.material_alpha, 1.0f);
    EXPECT_EQ(e.trans_value2, 0.4f);
    EXPECT_EQ(e.fade_level, 1.0f);
    EXPECT_TRUE(e.anime_frames.empty());
    EXPECT_EQ(e.anime_cycle, 0.0f);
    EXPECT_EQ(e.water_values[0], 0.06f);
    EXPECT_EQ(e.water_values[1], 0.02f);
    EXPECT_TRUE(e.cube_map_texture.empty());
    EXPECT_FALSE(e.cube_map);

    // Heads match in any case, and a quoted name keeps its blank but loses its quotes.
    const SXFileExtendEntry m = OneEntry("@MATERIAL \"stone wall\"");
    EXPECT_EQ(m.kind, SXFileExtendEntry::kMaterial);
    EXPECT_EQ(m.name, "stone wall");
}

TEST(MaterialExtend, BlocksFollowEachOtherInFileOrder) {
    material_t loader;
    // Each block starts from the defaults and takes nothing from the block before it: the first
    // one sets blend 13, yet the third has blend 1 again. The comment after "@zbias 3" must end at
    // the line break, or the third head would be lost.
    ASSERT_TRUE(
        loader.Read("@texture a.bmp @blend add @layer 2\n"
                    "@material m1 @zbias 3 // the second block\n"
                    "@texture b.bmp\n"));
    ASSERT_EQ(loader.Entries().size(), 3u);
    EXPECT_EQ(loader.Entries()[0].name, "a.bmp");
    EXPECT_EQ(loader.Entries()[0].blend, 13);
    EXPECT_EQ(loader.Entries()[0].layer, 2);
    EXPECT_EQ(loader.Entries()[1].kind, 2);
    EXPECT_EQ(loader.Entries()[1].z_bias, 3.0f);
    EXPECT_EQ(loader.Entries()[2].name, "b.bmp");
    EXPECT_EQ(loader.Entries()[2].blend, 1);
}

TEST(MaterialExtend, EveryBlendWordGivesItsNumberInAnyCase) {
    const char* const words[] = {"none",   "copy",   "copya", "copym",  "mask",
                                 "step",   "multi",  "anti",  "alpha0", "alpha",
                                 "alpha2", "alpha3", "add0",  "add",    "sub"};
    // The index is the expected number, so the order of the words matters: "none" is 0, "copy" is
    // 1 (the default blend), "add" is 13 and "sub" is 14. A word inserted in the middle of the
    // table would shift all that follow.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(OneEntry(std::string("@texture t @blend ") + words[i]).blend, i) << words[i];
    }
    EXPECT_EQ(OneEntry("@texture t @BLEND ADD").blend, 13);
    EXPECT_EQ(OneEntry("@Texture t @Blend Alpha2").blend, 10);
}

TEST(MaterialExtend, WordItemsSetTheirModes) {
    struct Case {
        const char* text;
        std::int32_t z_enable, z_write, cull;
    };
    constexpr std::int32_t unset = 0x7FFFFFFF;
    const Case cases[] = {
        {"@zenable false", 0, unset, unset}, {"@zenable TRUE", 1, unset, unset},
        {"@zenable usew", 2, unset, unset},  {"@zwrite false", unset, 0, unset},
        {"@zwrite true", unset, 1, unset},   {"@zwrite Only", unset, 2, unset},
        {"@cull none", unset, unset, 1},     {"@cull cw", unset, unset, 2},
        {"@cull ccw", unset, unset, 3},      {"@cull cw_ccw", unset, unset, 12},
        {"@cull CCW_CW", unset, unset, 13},
    };
    // All three modes are checked for each item, so an item that also wrote to a neighbouring mode
    // would fail here. The cull numbers are not consecutive: 1, 2 and 3 are followed by 12 and 13.
    for (const Case& k : cases) {
        const SXFileExtendEntry e = OneEntry(std::string("@texture t ") + k.text);
        EXPECT_EQ(e.z_enable, k.z_enable) << k.text;
        EXPECT_EQ(e.z_write, k.z_write) << k.text;
        EXPECT_EQ(e.cull, k.cull) << k.text;
    }
}

TEST(MaterialExtend, SwitchItemsSetAndClearTheirFlags) {
    struct Case {
        const char* text;
        std::uint32_t flags;
    };
    // Each value is the whole flag word, starting from 0x3001. "@poket", "@clip" and "@trans"
    // replace the low bit 0x1 with 0x2, 0x4 or 0x8, while "@reflect" only adds 0x20. "@trace" maps
    // its three numbers to 0x20000, 0x40000 and 0x80000: "1 0 7" adds 0xA0000, and a later "0 1 0"
    // clears the outer two and leaves 0x40000. For "@caster", 5 counts the same as 1.
    const Case cases[] = {
        {"@poket", 0x3002},
        {"@clip", 0x3004},
        {"@reflect", 0x3021},
        {"@effect_only", 0x7001},
        {"@normal_light", 0xB001},
        {"@fog_disable", 0x13001},
        {"@light_disable", 0x103001},
        {"@caster 0", 0x2001},
        {"@caster 5", 0x3001},
        {"@receiver 0", 0x1001},
        {"@caster 0 @caster 1", 0x3001},
        {"@trace 1 0 7", 0xA3001},
        {"@trace 1 1 1 @trace 0 1 0", 0x43001},
        {"@reflect_caster 0", 0x3401},
        {"@reflect_caster 3", 0x3201},
        // 0 then 1: 0x400 stays, 0x200 joins it.
        {"@reflect_caster 0 @reflect_caster 1", 0x3601},
        {"@bump b.bmp", 0x3081},
        {"@bumpmap b.bmp", 0x3081},
        {"@normalmap n.bmp", 0x3101},
        {"@multi m.bmp", 0x3041},
        {"@cubemap c.dds", 0x3801},
        {"@water", 0x4003011},
        {"@trans", 0x3008},
    };
    // The full word is compared without a mask, so a bit that an item sets or clears by mistake
    // shows up as well.
    for (const Case& k : cases)
        EXPECT_EQ(OneEntry(std::string("@texture t ") + k.text).flags, k.flags) << k.text;
}

TEST(MaterialExtend, TransAloneSetsItsFlagsAndKeepsTheDefaults) {
    const SXFileExtendEntry e = OneEntry("@texture t @trans");
    EXPECT_EQ(e.flags, 0x3008u);
    EXPECT_EQ(e.trans_value1, 4.0f);
    EXPECT_EQ(e.trans_value2, 0.4f);
    EXPECT_EQ(e.trans_value3, 0);
}

TEST(MaterialExtend, TransStopsAtTheNextDirectiveWhichIsReadNext) {
    // All the numbers of "@trans" are optional, so "@layer" ends its list without an error and
    // must still be there for the item loop to read. The second number is an integer divided by
    // 255 (128 gives about 0.502), whereas the default 0.4 is stored as it is.
    const SXFileExtendEntry e = OneEntry("@texture t @trans 2.5 128 @layer 3");
    EXPECT_EQ(e.trans_value1, 2.5f);
    EXPECT_EQ(e.trans_value2, 128.0f / 255.0f);
    EXPECT_EQ(e.trans_value3, 0);
    EXPECT_EQ(e.layer, 3);
    const SXFileExtendEntry all = OneEntry("@texture t @trans .5 255 7");
    EXPECT_EQ(all.trans_value1, 0.5f);
    EXPECT_EQ(all.trans_value2, 1.0f);
    EXPECT_EQ(all.trans_value3, 7);
}

TEST(MaterialExtend, WaterResetsItsValuesAndItsSecondValueDecidesTheMovingFlag) {
    const SXFileExtendEntry still = OneEntry("@texture t @water 0.1 0");
    // The mask picks the two water bits: 0x10 comes with any "@water" here, and 0x4000000 follows
    // the second value. A 0 leaves that bit clear; the default 0.02 sets it, even when no number
    // is written.
    EXPECT_EQ(still.flags & 0x4000010u, 0x10u);
    EXPECT_EQ(still.water_values[0], 0.1f);
    EXPECT_EQ(still.water_values[1], 0.0f);
    const SXFileExtendEntry alone = OneEntry("@texture t @water");
    EXPECT_EQ(alone.flags & 0x4000010u, 0x4000010u);
    EXPECT_EQ(alone.water_values[0], 0.06f);
    EXPECT_EQ(alone.water_values[1], 0.02f);
    // A second "@water" starts again from the defaults.
    const SXFileExtendEntry again = OneEntry("@texture t @water 0.5 0 @water 0.3");
    // The first "@water 0.5 0" leaves the moving bit clear. The second one gives only 0.3, so its
    // second value goes back to 0.02 instead of keeping 0, and the bit is set.
    EXPECT_EQ(again.flags & 0x4000010u, 0x4000010u);
    EXPECT_EQ(again.water_values[0], 0.3f);
    EXPECT_EQ(again.water_values[1], 0.02f);
}

TEST(MaterialExtend, DepthBiasIsClampedToZeroToSixteen) {
    // Values out of range are pulled to the nearest bound and still read as a success, unlike
    // "@layer", where 16 or -1 is an error.
    EXPECT_EQ(OneEntry("@texture t @zbias 20").z_bias, 16.0f);
    EXPECT_EQ(OneEntry("@texture t @zbias -3").z_bias, 0.0f);
    EXPECT_EQ(OneEntry("@texture t @zbias 2.5").z_bias, 2.5f);
}

TEST(MaterialExtend, TextureItemsTakeTheirNamesAndOptionalValues) {
    const SXFileExtendEntry e = OneEntry(
        "@texture t @bump b.bmp 128 @normalmap n.bmp 0.75 @multi m.bmp 0.5 2 @cubemap "
        "\"sky box.dds\" @scroll 2 0.1 -0.2 8 @anime 4 1.5");
    EXPECT_EQ(e.bump_texture, u"b.bmp");
    // The strength is kept as the integer written in the text; it is not divided by 255 as the
    // second "@trans" number is.
    EXPECT_EQ(e.bump_strength, 128);
    EXPECT_EQ(e.normal_map_texture, u"n.bmp");
    EXPECT_EQ(e.normal_map_strength, 0.75f);
    EXPECT_EQ(e.multi_texture, u"m.bmp");
    EXPECT_EQ(e.multi_values[0], 0.5f);
    EXPECT_EQ(e.multi_values[1], 2.0f);
    EXPECT_EQ(e.cube_map_texture, u"sky box.dds");
    EXPECT_EQ(e.scroll_mode, 2);
    EXPECT_EQ(e.scroll_values[0], 0.1f);
    EXPECT_EQ(e.scroll_values[1], -0.2f);
    EXPECT_EQ(e.scroll_values[2], 8.0f);
    // Parsing only sizes the list: four frames give four empty references, with no texture loaded
    // yet.
    EXPECT_EQ(e.anime_frames.size(), 4u);
    for (const Ref<D3DTexture>& frame : e.anime_frames)
        EXPECT_FALSE(frame);
    EXPECT_EQ(e.anime_cycle, 1.5f);

    // Values left out at the end keep their defaults, which differ by item: 1.0 for the second
    // "@multi" value and 0.0 for the rest of "@scroll".
    const SXFileExtendEntry partly = OneEntry("@texture t @multi m.bmp 3 @scroll 1 4");
    EXPECT_EQ(partly.multi_values[0], 3.0f);
    EXPECT_EQ(partly.multi_values[1], 1.0f);
    EXPECT_EQ(partly.scroll_mode, 1);
    EXPECT_EQ(partly.scroll_values[0], 4.0f);
    EXPECT_EQ(partly.scroll_values[1], 0.0f);
}

TEST(MaterialExtend, NamesAreWideTextFromTheAnsiCodePage) {
    // The code page has to be set before the text is parsed, since the conversion to wide text
    // happens while reading. The scope puts the old page back when the test ends, also after a
    // failure.
    const code_page_scope_t shift_jis(932);
    // "テクスチャ" in code page 932; its trail bytes include '\\' (0x5C).
    const SXFileExtendEntry e =
        OneEntry("@texture \x83\x65\x83\x4E\x83\x58\x83\x60\x83\x83 @bump \x95\x5C.bmp");
    // The block's name keeps its bytes as they stand in the file, while texture names are
    // converted to UTF-16. 0x95 0x5C must become the one character 表; read byte by byte, its
    // second half would be a backslash and split the path.
    EXPECT_EQ(e.name, "\x83\x65\x83\x4E\x83\x58\x83\x60\x83\x83");
    EXPECT_EQ(e.bump_texture, u"表.bmp");
}

TEST(MaterialExtend, NumbersAreReadFromTheirLeadingCharacters) {
    // Stored files rely on trailing characters being ignored.
    EXPECT_EQ(OneEntry("@texture t @layer 12abc").layer, 12);
    EXPECT_EQ(OneEntry("@texture t @layer +7").layer, 7);
    // The exponent belongs to the number and only the final "x" is dropped: 1.5e1 is 15.
    EXPECT_EQ(OneEntry("@texture t @zbias 1.5e1x").z_bias, 15.0f);
    // A lone sign passes as a number and reads as 0, where a word such as "high" is an error.
    EXPECT_EQ(OneEntry("@texture t @zbias -").z_bias, 0.0f);
    // Long digit runs saturate instead of overflowing.
    EXPECT_EQ(OneEntry("@texture t @bump b 99999999999999999999999").bump_strength,
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(OneEntry("@texture t @bump b -99999999999999999999999").bump_strength,
              std::numeric_limits<std::int32_t>::min());
    // 2147483648 is one more than the largest int32. It has to stop at 2147483647 before the
    // division; wrapping around would give a negative result.
    EXPECT_EQ(OneEntry("@texture t @trans 1 2147483648").trans_value2,
              static_cast<float>(std::numeric_limits<std::int32_t>::max()) / 255.0f);
    // Reals beyond the float range become infinite.
    EXPECT_EQ(OneEntry("@texture t @scroll 0 1e300").scroll_values[0],
              std::numeric_limits<float>::infinity());
}

TEST(MaterialExtend, AnimeCountsOutsideZeroToAThousandAreRefused) {
    // Both bounds are allowed: 0 gives an empty list and 1000 gives a thousand frames.
    EXPECT_EQ(OneEntry("@texture t @anime 0 1").anime_frames.size(), 0u);
    EXPECT_EQ(OneEntry("@texture t @anime 1000 1").anime_frames.size(), 1000u);
    for (const std::string count : {"-1", "1001", "2147483648", "-99999999999999"}) {
        material_t loader;
        // The cycle 2.0 is valid, so the count alone causes the refusal.
        EXPECT_FALSE(loader.Read("@texture t @anime " + count + " 2.0"));
        ASSERT_EQ(loader.lines.size(), 1u) << count;
        // The message repeats the token as written, so 2147483648 appears in full and not as the
        // saturated number.
        EXPECT_EQ(loader.lines[0], MaterialLine(1, "アニメーションの指定が間違ってます。" + count));
        // The entry exists because its name was read before "@anime" failed; only its frame list
        // stays empty.
        EXPECT_TRUE(loader.Entries().front().anime_frames.empty()) << count;
    }
}

TEST(MaterialExtend, EachErrorStopsWithItsMessageAndTheOffendingToken) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each message ends with the token that could not be used, or "null" when the text ended
    // first. A directive in place of a required value is that token, as in "@layer @blend add". An
    // integer can't start with a point, so ".5" is refused for "@layer" and for the second
    // "@trans" number, though the first "@trans" number accepts it. A stray word after a complete
    // item, as in "@reflect caster", gets the general message.
    const Case cases[] = {
        {"@texture", "名前の指定がありません。"},
        {"@texture t @layer 16", "レイヤーの指定が間違ってます。16"},
        {"@texture t @layer -1", "レイヤーの指定が間違ってます。-1"},
        {"@texture t @layer", "レイヤーの指定が間違ってます。null"},
        {"@texture t @layer @blend add", "レイヤーの指定が間違ってます。@blend"},
        {"@texture t @layer .5", "レイヤーの指定が間違ってます。.5"},
        {"@texture t @blend mix", "ブレンドの指定が間違ってます。mix"},
        {"@texture t @blend", "ブレンドの指定が間違ってます。null"},
        {"@texture t @zenable yes", "Ｚバッファチェックの指定が間違ってます。yes"},
        {"@texture t @zwrite usew", "Ｚバッファ書き込みの指定が間違ってます。usew"},
        {"@texture t @cull both", "カリングの指定が間違ってます。both"},
        {"@texture t @trans x", "トランスの指定が間違ってます。x"},
        {"@texture t @trans 1 .5", "トランスの指定が間違ってます。.5"},
        {"@texture t @water 0.1 y", "水面の指定が間違ってます。y"},
        {"@texture t @reflect_caster", "特殊な映り込み対象物の指定が間違ってます。null"},
        {"@texture t @bump @layer 1", "バンプの指定が間違ってます。@layer"},
        {"@texture t @bumpmap b x", "バンプの指定が間違ってます。x"},
        {"@texture t @cubemap", "キューブマップの指定が間違ってます。null"},
        {"@texture t @normalmap n z", "法線マップの指定が間違ってます。z"},
        {"@texture t @multi m 1 q", "マルチレイヤ－の指定が間違ってます。q"},
        {"@texture t @scroll 3", "スクロールの指定が間違ってます。3"},
        {"@texture t @scroll -1", "スクロールの指定が間違ってます。-1"},
        {"@texture t @scroll 1 1 1 z", "スクロールの指定が間違ってます。z"},
        {"@texture t @anime 3", "アニメーションの指定が間違ってます。null"},
        {"@texture t @anime x 1", "アニメーションの指定が間違ってます。x"},
        {"@texture t @caster", "キャスターの指定が間違ってます。null"},
        {"@texture t @receiver on", "レシーバーの指定が間違ってます。on"},
        {"@texture t @zbias high", "Ｚバイアスの指定が間違ってます。high"},
        {"@texture t @trace 1 0", "トレースの指定が間違ってます。null"},
        {"@texture t @bogus", "拡張データの記述が間違ってます。@bogus"},
        {"@texture t 12", "拡張データの記述が間違ってます。12"},
        {"@texture t @reflect caster", "拡張データの記述が間違ってます。caster"},
        {"12 @texture t", "拡張データの記述が間違ってます。12"},
        {"@layer 3", "拡張データの記述が間違ってます。@layer"},
    };
    for (const Case& k : cases) {
        material_t loader;
        EXPECT_FALSE(loader.Read(k.text)) << k.text;
        // Exactly one line is expected, because reading ends at the first error and reports
        // nothing further.
        ASSERT_EQ(loader.lines.size(), 1u) << k.text;
        EXPECT_EQ(loader.lines[0], MaterialLine(1, k.message)) << k.text;
    }
}

TEST(MaterialExtend, ValuesReadBeforeAnErrorStay) {
    material_t loader;
    // Values are stored as they are read, with no rollback. For b the flags, 2.5 and 128 / 255 are
    // in place when "x" fails, and "@layer 9" is never reached, so the layer stays 0.
    EXPECT_FALSE(loader.Read("@texture a @layer 4\n@texture b @trans 2.5 128 x @layer 9"));
    ASSERT_EQ(loader.Entries().size(), 2u);
    EXPECT_EQ(loader.Entries()[0].layer, 4);
    const SXFileExtendEntry& b = loader.Entries()[1];
    EXPECT_EQ(b.flags, 0x3008u);
    EXPECT_EQ(b.trans_value1, 2.5f);
    EXPECT_EQ(b.trans_value2, 128.0f / 255.0f);
    EXPECT_EQ(b.layer, 0);
    // A flag set before the name is read stays when the name is missing.
    material_t cube;
    EXPECT_FALSE(cube.Read("@texture t @cubemap"));
    EXPECT_EQ(cube.Entries()[0].flags, 0x3801u);
}

TEST(MaterialExtend, ATopLevelTokenOtherThanAHeadStopsAndEarlierEntriesStay) {
    material_t loader;
    // "oops" is neither an item nor a head. It ends the whole parse, so c is never added, while a
    // and b remain with what was read.
    EXPECT_FALSE(loader.Read("@texture a @material b @layer 1 oops @texture c"));
    ASSERT_EQ(loader.Entries().size(), 2u);
    EXPECT_EQ(loader.Entries()[1].layer, 1);
    material_t later;
    EXPECT_FALSE(later.Read("@texture a @layer 1 // fine\nbad @texture c"));
    ASSERT_EQ(later.Entries().size(), 1u);
    EXPECT_EQ(later.lines.at(0), MaterialLine(2, "拡張データの記述が間違ってます。bad"));
    // A quoted head is a head all the same.
    material_t quoted;
    // Quotes don't turn a head into plain text: the quoted "@texture" closes block a and opens a
    // new one named q, and "@poket" applies to q.
    EXPECT_TRUE(quoted.Read("@texture a \"@texture\" q @poket"));
    ASSERT_EQ(quoted.Entries().size(), 2u);
    EXPECT_EQ(quoted.Entries()[1].name, "q");
    EXPECT_EQ(quoted.Entries()[1].flags, 0x3002u);
}

TEST(MaterialExtend, TheErrorLineCountsLinesAtCrLfAndCrLf) {
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        material_t loader;
        EXPECT_FALSE(loader.Read("@texture a" + end + "@layer 3 // fine" + end + "  @layer 99" +
                                 end + "@layer 1"));
        ASSERT_EQ(loader.lines.size(), 1u);
        EXPECT_EQ(loader.lines[0], MaterialLine(3, "レイヤーの指定が間違ってます。99"));
    }
    // A missing argument at the end is reported on the last line.
    material_t last;
    EXPECT_FALSE(last.Read("@texture a\n\n@layer\n"));
    EXPECT_EQ(last.lines.at(0), MaterialLine(4, "レイヤーの指定が間違ってます。null"));
}

TEST(MaterialExtend, FindEntryTakesTheFirstOfAKindWhateverTheCase) {
    material_t loader;
    ASSERT_TRUE(
        loader.Read("@material Stone @layer 1\n@texture stone @layer 2\n"
                    "@material STONE @layer 3\n"));
    // Kind 2 is a material and kind 1 a texture. Two materials match "stone" without regard to
    // case and the earlier one wins, giving layer 1 and not 3; the texture of the same name is
    // passed over.
    const SXFileExtendEntry* material = loader.FindEntry(2, "stone");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->layer, 1);
    const SXFileExtendEntry* texture = loader.FindEntry(1, "sToNe");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->layer, 2);
    // Names must match over their full length: neither a longer name nor a shorter one finds
    // "stone". An unknown kind or a null name gives null as well.
    EXPECT_EQ(loader.FindEntry(1, "stones"), nullptr);
    EXPECT_EQ(loader.FindEntry(1, "ston"), nullptr);
    EXPECT_EQ(loader.FindEntry(3, "stone"), nullptr);
    EXPECT_EQ(loader.FindEntry(1, nullptr), nullptr);
}

TEST(MaterialExtend, FindEntryComparesDoubleByteCharactersAsTheyAre) {
    const code_page_scope_t shift_jis(932);
    material_t loader;
    // "ア" is 0x83 0x41 and "ャ" 0x83 0x61: their trail bytes differ only in
    // the case of an ASCII letter.
    ASSERT_TRUE(loader.Read("@texture \x83\x41.bmp"));
    // Case is ignored for ".BMP" but not inside a double-byte character. Folding each byte would
    // turn the trail byte 0x41 into 0x61 and make ア equal to ャ, which the next check rules out.
    EXPECT_NE(loader.FindEntry(1, "\x83\x41.BMP"), nullptr);
    EXPECT_EQ(loader.FindEntry(1, "\x83\x61.bmp"), nullptr);
    // A name ending in a lone lead byte is still found by itself.
    material_t cut;
    // 0x83 starts a double-byte character, but the name ends there. The compare must treat it as a
    // byte of its own and not look for a trail byte past the end; it still counts, so "a" alone
    // does not match.
    ASSERT_TRUE(cut.Read("@texture a\x83"));
    EXPECT_NE(cut.FindEntry(1, "A\x83"), nullptr);
    EXPECT_EQ(cut.FindEntry(1, "a"), nullptr);
}

TEST(MaterialExtend, CopiesShareTheTexturesWithAReferenceEach) {
    // adopt takes over the reference the new object starts with and adds none, so each texture
    // begins at a count of 1.
    Ref<D3DTexture> frame = Ref<D3DTexture>::adopt(new D3DTexture);
    Ref<D3DTexture> cube = Ref<D3DTexture>::adopt(new D3DTexture);
    SCommonMaterialExtend settings;
    settings.anime_frames = {frame, Ref<D3DTexture>(), frame};
    settings.cube_map = cube;
    // One reference is held by the local variable and one by each of the two filled slots, which
    // makes 3; the empty slot adds nothing. The cube map has the local one and the member.
    EXPECT_EQ(Count(*frame), 3);
    EXPECT_EQ(Count(*cube), 2);
    {
        const SCommonMaterialExtend copy = settings;
        EXPECT_EQ(Count(*frame), 5);
        EXPECT_EQ(Count(*cube), 3);
        // The copy above added two references to the frame, 3 to 5. The move only hands over those
        // of the source, so the counts stay the same.
        SCommonMaterialExtend moved = std::move(settings);
        EXPECT_EQ(Count(*frame), 5);
        EXPECT_EQ(moved.cube_map, cube);
    }
    // The copy and the moved object are gone and the moved-from settings hold nothing, so only the
    // local references remain. A higher count here would mean a leak.
    EXPECT_EQ(Count(*frame), 1);
    EXPECT_EQ(Count(*cube), 1);
}

TEST(MaterialExtend, ALoaderCopiesWithItsEntriesAndFileName) {
    file_testing::FileTree tree;
    tree.Write("mesh/map/floor.txt", "@texture a.bmp @blend add\n@material m @layer 7");
    // The path names the mesh; the loader opens the .txt beside it, and FileName gives that text
    // file and not the mesh.
    std::unique_ptr<CXFileExtend> loaded = LoadMaterialExtendFile(u"mesh\\map\\floor.x");
    ASSERT_TRUE(loaded);
    CXFileExtend copy = *loaded;
    // The original is destroyed before the copy is checked, so the copy has to own its entries and
    // file name and not point into the source.
    loaded.reset();
    ASSERT_EQ(copy.Entries().size(), 2u);
    EXPECT_EQ(copy.FindEntry(2, "M")->layer, 7);
    EXPECT_EQ(copy.FileName(), u"mesh\\map\\floor.txt");
    CXFileExtend assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Entries().size(), 2u);
    EXPECT_EQ(assigned.FileName(), u"mesh\\map\\floor.txt");
}

TEST(MaterialExtend, TheFileBesideAMeshHasItsNameWithTxt) {
    // Only what follows the last dot of the file name is replaced. Dots in folder names such as
    // "a.b" or "v1.0" don't count, so "plain" gets .txt appended, and "two.dots.x" loses just its
    // ".x".
    EXPECT_EQ(MaterialExtendPath(u"mesh\\map\\floor.x"), u"mesh\\map\\floor.txt");
    EXPECT_EQ(MaterialExtendPath(u"C:\\data\\a.b\\tile.X"), u"C:\\data\\a.b\\tile.txt");
    EXPECT_EQ(MaterialExtendPath(u"mesh\\v1.0\\plain"), u"mesh\\v1.0\\plain.txt");
    EXPECT_EQ(MaterialExtendPath(u"two.dots.x"), u"two.dots.txt");
}

TEST(MaterialExtend, LoadingGivesNoneForNoFileAndTheLoaderWhateverTheParse) {
    file_testing::FileTree tree;
    file_testing::LogLines log;
    // A mesh without a text file is a normal case: the result is null and nothing is logged, which
    // the line count further down confirms.
    EXPECT_FALSE(LoadMaterialExtendFile(u"mesh\\none.x"));
    EXPECT_FALSE(LoadMaterialExtendFile(nullptr));
    tree.Write("mesh/broken.txt", "@texture a @layer 1\r\n@texture b @blend mixed\r\n");
    std::unique_ptr<CXFileExtend> broken = LoadMaterialExtendFile(u"mesh\\broken.x");
    // A pointer means that the file was found, not that it was read without errors. The parse
    // stops at "mixed", yet the loader comes back with both entries, b having been added when its
    // name was read.
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Entries().size(), 2u);
    EXPECT_EQ(broken->Entries()[0].layer, 1);
    const std::vector<std::string> lines = log.Lines();
    // The log has been collecting since before the first load, so a count of one also proves that
    // the two loads without a file wrote nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "CXFileExtend: error: file(mesh\\broken.txt): line(2): "
              "ブレンドの指定が間違ってます。mixed");
    // An empty file is there: its loader holds no entries.
    tree.Write("mesh/empty.txt", "");
    std::unique_ptr<CXFileExtend> empty = LoadMaterialExtendFile(u"mesh\\empty.x");
    // An empty file gives a loader, unlike a missing one, so callers have to test the pointer and
    // the entries separately.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Entries().empty());
}

}  // namespace
}  // namespace field_text_material_test
