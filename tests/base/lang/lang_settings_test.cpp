/*
 * Puts small trees of lang_*.bin files, language folders and archives, a user locale and sometimes
 * a registry value in place through LangTree, then checks what LocalizeInfoEx makes of them. Tests
 * of the whole path call Built(), which runs Build() on a fresh object, and look at the chosen
 * language's fields, the sorted language list, the errors and the warnings. The tree has to exist
 * before Built() runs, since it supplies the input. Later tests skip the disk and pass JSON
 * straight to FindLanguageEntry, ReadLanguage and ReadFontClass, starting from the built-in
 * English values where fields are checked.
 */
#include "base/lang/language_settings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/lang_tree.h"

namespace INTERNATIONAL {
// Readable failures for font lists and language lists.
void PrintTo(const FontEntry& e, std::ostream* os) {
    *os << "{" << std::string(e.face.begin(), e.face.end()) << ", " << e.weight << ", " << e.scale
        << "}";
}
// Captions are UTF-16, which a narrow stream cannot show as text, so the length and the id stand
// in for them. GoogleTest finds these printers by argument-dependent lookup, which is why they sit
// in INTERNATIONAL and not in the unnamed namespace below.
void PrintTo(const LanguageEntry& e, std::ostream* os) {
    *os << "{caption of " << e.caption.size() << " units, " << e.langid << "}";
}
}  // namespace INTERNATIONAL

namespace {

using INTERNATIONAL::FontClass;
using INTERNATIONAL::FontEntry;
using INTERNATIONAL::FontList;
using INTERNATIONAL::LanguageEntry;
using INTERNATIONAL::LocalizeInfoEx;
using lang_testing::Entry;
using lang_testing::LangTree;
using nlohmann::json;

// Uses weight 400 and scale 1.0, the same values ReadFontClass gives a face written as a plain
// string, so a result can be compared with a list of names alone.
FontList Faces(std::initializer_list<const char8_t*> faces) {
    FontList list;
    for (const char8_t* face : faces)
        list.push_back(FontEntry{face, 400, 1.0f});
    return list;
}

// Every field at its built-in English value, with the built-in fonts.
void ExpectBuiltInEnglish(const LocalizeInfoEx& info) {
    EXPECT_EQ(info.caption, u"English");
    EXPECT_EQ(info.tag, u"en-US");
    EXPECT_EQ(info.folder, u"lang_en-US");
    EXPECT_EQ(info.langid, 1033);
    EXPECT_EQ(info.lcid, 1033u);
    EXPECT_EQ(info.codepage, 1252);
    // The C locale name is the language part, a dot and the code page. The UTF-8 name shares the
    // first part and ends in UTF8 whatever the code page is.
    EXPECT_EQ(info.crt_locale, "ENU_USA.1252");
    EXPECT_EQ(info.crt_locale_utf8, "ENU_USA.UTF8");
    EXPECT_EQ(info.wrap[0], 1);
    EXPECT_EQ(info.wrap[1], 1);
    EXPECT_EQ(info.worddivider, 1);
    EXPECT_EQ(info.halfwidth, 0);
    EXPECT_EQ(info.monomessage, 0);
    EXPECT_EQ(info.monointerfacem, 0);
    EXPECT_EQ(info.condensedinterfacep, 1);
    EXPECT_EQ(info.density, 50);
    EXPECT_EQ(info.charset, 0);
    EXPECT_EQ(info.consolesize, 8.5f);
    // EXPECT_EQ compares floats exactly, so the built-in value must be the very float that 1.0f /
    // 6.0f gives; a rounded decimal such as 0.1667f would fail.
    EXPECT_EQ(info.space, 1.0f / 6.0f);
    EXPECT_EQ(info.menu_y, 0.15f);
    EXPECT_EQ(info.proportional(), Faces({u8"Verdana"}));
    EXPECT_EQ(info.dialogbox(), Faces({u8"Segoe UI"}));
    EXPECT_EQ(info.condensed(), Faces({u8"Segoe UI"}));
    EXPECT_EQ(info.traditional(), Faces({u8"Georgia"}));
    EXPECT_EQ(info.monospace(), Faces({u8"Lucida Console"}));
    EXPECT_EQ(info.console(), Faces({u8"Lucida Console"}));
    // These two classes have no built-in face and are not filled from the others, so empty is
    // their normal state.
    EXPECT_TRUE(info.monospace_wo_anti().empty());
    EXPECT_TRUE(info.monostep().empty());
}

// Starts from a new object each time, so a second call in one test shows the effect of a changed
// environment and carries nothing over from the first.
LocalizeInfoEx Built() {
    LocalizeInfoEx info;
    info.Build();
    return info;
}

const json kEnglish = Entry("English", "en-US", 1033, 1252);
// Built in a lambda because Entry's arguments do not cover clocale and font. The caption bytes are
// the UTF-8 form of U+65E5 U+672C U+8A9E, which the tests expect back as UTF-16.
const json kJapanese = [] {
    json e = Entry("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "ja-JP", 1041, 932);
    e["clocale"] = "JPN_JPN";
    e["font"] = {{"charset", 128}, {"monospace", {"MS Gothic"}}};
    return e;
}();

TEST(LanguageSettings, NoLanguageFilesGiveTheFileNotFoundErrorAndEnglish) {
    LangTree tree;
    const LocalizeInfoEx info = Built();
    // With no match there is no file to blame, so the message is prefixed with the search pattern
    // instead of a file name.
    EXPECT_EQ(info.errors,
              std::vector<std::string>{"lang_*.bin:The system cannot find the file specified."});
    EXPECT_TRUE(info.warnings.empty());
    EXPECT_TRUE(info.languages.empty());
    ExpectBuiltInEnglish(info);
}

TEST(LanguageSettings, FoldersNamedLikeLanguageFilesAreSkipped) {
    LangTree tree;
    // The folder's name matches the pattern, so the search does find something, yet there is no
    // file to read. That gives a different error from an empty search, and the built-in values
    // must still be complete.
    std::filesystem::create_directories(tree.path() / "lang_xx.bin");
    const LocalizeInfoEx info = Built();
    EXPECT_EQ(info.errors, std::vector<std::string>{"Unspecified error"});
    ExpectBuiltInEnglish(info);
}

TEST(LanguageSettings, UserLanguageIsChosenAndListedLanguagesAreSortedByCaption) {
    // The locale stands for the user's language: ja_JP leads to id 1041, which picks the entry
    // with that key from the table merged from the three files below.
    LangTree tree("ja_JP.UTF-8");
    tree.WriteSettings("en-US", {{"1033", kEnglish}});
    tree.WriteSettings("ja-JP", {{"1041", kJapanese}});
    json german = Entry("Deutsch (Schweiz)", "de-CH", 2055);
    // One file may hold several languages; the file's name does not limit which ids it can carry.
    tree.WriteSettings("de", {{"1031", Entry("Deutsch", "de-DE", 1031)}, {"2055", german}});
    tree.AddLanguageFolder("en-US");
    // Language data beside the program may be an archive or a folder; either is enough for the
    // language to be listed.
    tree.AddLanguageArchive("ja-JP");
    tree.AddLanguageFolder("de-DE");
    tree.AddLanguageFolder("de-CH");

    const LocalizeInfoEx info = Built();
    EXPECT_TRUE(info.errors.empty());
    EXPECT_TRUE(info.warnings.empty());
    EXPECT_EQ(info.caption, u"\u65E5\u672C\u8A9E");
    EXPECT_EQ(info.tag, u"ja-JP");
    EXPECT_EQ(info.folder, u"lang_ja-JP");
    EXPECT_EQ(info.langid, 1041);
    EXPECT_EQ(info.lcid, 1041u);
    EXPECT_EQ(info.codepage, 932);
    // Joined from the entry's clocale and code page: "JPN_JPN" and 932 give "JPN_JPN.932".
    EXPECT_EQ(info.crt_locale, "JPN_JPN.932");
    EXPECT_EQ(info.crt_locale_utf8, "JPN_JPN.UTF8");
    EXPECT_EQ(info.charset, 128);
    // A prefix sorts first; ASCII sorts before the CJK caption.
    const std::vector<LanguageEntry> expected = {{u"Deutsch", 1031},
                                                 {u"Deutsch (Schweiz)", 2055},
                                                 {u"English", 1033},
                                                 {u"\u65E5\u672C\u8A9E", 1041}};
    EXPECT_EQ(info.languages, expected);
}

TEST(LanguageSettings, LanguageWithoutDataBesideTheProgramIsNotListedButCanBeChosen) {
    LangTree tree("ja_JP.UTF-8");
    tree.WriteSettings("en-US", {{"1033", kEnglish}, {"1041", kJapanese}});
    tree.AddLanguageFolder("en-US");
    // The name is that of a language archive, but a folder must not count as one. Japanese
    // therefore drops out of the list, while the choice, which goes by the table and not by the
    // list, still lands on it.
    std::filesystem::create_directories(tree.path() / "game_ja-JP.pak");  // a folder, not a file

    const LocalizeInfoEx info = Built();
    EXPECT_EQ(info.languages, (std::vector<LanguageEntry>{{u"English", 1033}}));
    EXPECT_EQ(info.tag, u"ja-JP");
}

TEST(LanguageSettings, EntriesWithoutIdCaptionOrTagAreNotListed) {
    LangTree tree;
    // Each bad entry breaks one rule: this one has no langid, the next an empty caption, and the
    // third a langid that is a string instead of a number.
    json no_id = {{"caption", "A"}, {"tag", "aa"}};
    json empty_caption = Entry("", "bb", 2);
    json bad_id = Entry("C", "cc", 3);
    bad_id["langid"] = "3";
    tree.WriteSettings("x",
                       {{"1", no_id}, {"2", empty_caption}, {"3", bad_id}, {"1033", kEnglish}});
    // Every tag gets a folder, so missing data cannot be the reason an entry is left out; what
    // remains is the fault in the entry itself.
    for (const char* tag : {"aa", "bb", "cc", "en-US"})
        tree.AddLanguageFolder(tag);
    EXPECT_EQ(Built().languages, (std::vector<LanguageEntry>{{u"English", 1033}}));
}

TEST(LanguageSettings, DuplicateIdWarnsWithTheSecondFileAndTheFirstEntryIsUsed) {
    LangTree tree;
    tree.WriteSettings("lang_a.bin", {{"1033", Entry("First", "en-US", 1033)}});
    tree.WriteSettings("lang_b.bin", {{"1033", Entry("Second", "en-US", 1033)}});
    // lang_a.bin is taken before lang_b.bin, so "First" holds key 1033 when the second file brings
    // it again. The clash is a warning and the build goes on.
    const LocalizeInfoEx info = Built();
    EXPECT_EQ(info.warnings, std::vector<std::string>{"lang_b.bin:Language IDs must be unique."});
    EXPECT_TRUE(info.errors.empty());
    EXPECT_EQ(info.caption, u"First");
}

TEST(LanguageSettings, UnreadableFilesWarnAndTheOthersStillCount) {
    LangTree tree;
    // The length is given because the bytes contain a zero: FF, 00 and the seven letters make 9.
    // Built from the bare literal, the string would stop after its first byte.
    const std::string broken("\xFF\x00garbage", 9);
    // A complete CBOR value with one byte after it. The reader must refuse it instead of accepting
    // the valid part.
    const std::string trailing = lang_testing::Cbor({{"settings", json::object()}}) + "X";
    tree.WriteBytes("lang_1broken.bin", broken);
    tree.WriteBytes("lang_2trailing.bin", trailing);
    // The next three files decode well but have the wrong shape: no object at the top, no
    // "settings" key, and "settings" that is an array. The first two share a message, the third
    // has its own.
    tree.WriteBytes("lang_3array.bin", lang_testing::Cbor(json::array({1, 2})));
    tree.WriteBytes("lang_4nosettings.bin", lang_testing::Cbor({{"menu", json::object()}}));
    tree.WriteBytes("lang_5list.bin", lang_testing::Cbor({{"settings", json::array()}}));
    tree.WriteSettings("lang_6en.bin", {{"1033", kEnglish}});

    const LocalizeInfoEx info = Built();
    // The expected text below comes from the same helper, so this makes sure that its message
    // really is about the extra byte.
    ASSERT_NE(lang_testing::CborReaderMessage(trailing).find("expected end of input"),
              std::string::npos);
    const std::vector<std::string> expected = {
        "lang_1broken.bin:" + lang_testing::CborReaderMessage(broken),
        "lang_2trailing.bin:" + lang_testing::CborReaderMessage(trailing),
        "lang_3array.bin:Language settings not found.",
        "lang_4nosettings.bin:Language settings not found.",
        "lang_5list.bin:Language setting is not object.",
    };
    EXPECT_EQ(info.warnings, expected);
    EXPECT_TRUE(info.errors.empty());
    EXPECT_EQ(info.codepage, 1252);
    EXPECT_EQ(info.caption, u"English");
}

// With no usable language left, the reader's message for the empty file becomes an error and the
// warnings end up empty. In the test above one good file was enough to keep such messages as
// warnings.
TEST(LanguageSettings, OnlyUnreadableFilesMoveTheirWarningsToErrors) {
    LangTree tree;
    tree.WriteBytes("lang_x.bin", "");
    const LocalizeInfoEx info = Built();
    EXPECT_EQ(info.errors,
              std::vector<std::string>{"lang_x.bin:" + lang_testing::CborReaderMessage("")});
    EXPECT_TRUE(info.warnings.empty());
    ExpectBuiltInEnglish(info);
}

// One row of the choice test: the registry value, absent when nullopt, the user's locale, and the
// id that must win. The registry field is 32 bits wide so that a value too large for a language
// id, such as 70000, can be tried.
struct ChoiceCase {
    std::optional<std::uint32_t> registry;
    const char* user_locale;
    std::uint16_t expected;
};

// GoogleTest prints a parameter through this operator; without it a failing row would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const ChoiceCase& c) {
    return os << "registry " << (c.registry ? std::to_string(*c.registry) : "absent") << ", user "
              << c.user_locale;
}

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The candidates are tried in turn: the registry, the user's language, 1033, 1041. The table
// leaves out 1033 on purpose, so that rows whose first two candidates fail reach 1041.
TEST_P(LanguageChoice, FirstCandidateFoundInTheTableWins) {
    const ChoiceCase& c = GetParam();
    LangTree tree(c.user_locale);
    tree.WriteSettings("all", {{"1031", Entry("Deutsch", "de-DE", 1031)},
                               {"1041", Entry("Japanese", "ja-JP", 1041)},
                               {"2052", Entry("Chinese", "zh-CN", 2052)}});
    if (c.registry)
        tree.SetRegistryLanguage(*c.registry);
    EXPECT_EQ(Built().langid, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, LanguageChoice,
    ::testing::Values(ChoiceCase{2052, "de_DE.UTF-8", 2052},    // the registry first
                      ChoiceCase{0, "de_DE.UTF-8", 1031},       // 0 is ignored
                      ChoiceCase{70000, "de_DE.UTF-8", 1031},   // so is 70000
                      ChoiceCase{4444, "de_DE.UTF-8", 1031},    // absent from the table
                      ChoiceCase{std::nullopt, "zh_CN", 2052},  // the user's language
                      ChoiceCase{std::nullopt, "fr_FR", 1041},  // no 1033: 1041
                      ChoiceCase{std::nullopt, "C", 1041}));

TEST(LanguageSettings, TableFirstEntryIsTheLastCandidate) {
    // French is not in the table and neither are 1033 and 1041, so every earlier candidate fails.
    // Keys are ordered as strings, which puts "1031" ahead of "2052" although it is written
    // second.
    LangTree tree("fr_FR.UTF-8");
    tree.WriteSettings("x", {{"2052", Entry("Chinese", "zh-CN", 2052)},
                             {"1031", Entry("Deutsch", "de-DE", 1031)}});
    EXPECT_EQ(Built().langid, 1031);  // "1031" sorts first
}

TEST(LanguageSettings, AliasOfTheUserLanguageReadsItsTargetAndIsNotListed) {
    LangTree tree("en_GB.UTF-8");
    json english = kEnglish;
    english["caption"] = "English (US)";
    // An alias is an entry whose value is another id in place of an object, as a string or as a
    // number. A British user (2057) and a French one (1036) are both sent to 1033, and neither
    // alias adds a line to the language list.
    tree.WriteSettings("en-US", {{"1033", english}, {"2057", "1033"}, {"1036", 1033.0}});
    tree.AddLanguageFolder("en-US");
    const LocalizeInfoEx info = Built();
    EXPECT_EQ(info.caption, u"English (US)");
    EXPECT_EQ(info.languages, (std::vector<LanguageEntry>{{u"English (US)", 1033}}));
    EXPECT_TRUE(info.errors.empty());

    // Changes the locale under the same files; the next Built() reads it anew and goes through the
    // 1033.0 alias.
    tree.SetEnv("LANG", "fr_FR");
    EXPECT_EQ(Built().caption, u"English (US)");  // a number alias
}

TEST(LanguageSettings, AliasOfAnAliasFailsTheBuildAndLeavesEnglish) {
    LangTree tree("en_GB.UTF-8");
    json japanese = kJapanese;
    // Just one step is followed: 2057 leads to 3000, whose value is the string "1041" and not an
    // object, so reading the settings fails. The language list does not depend on that step and
    // keeps Japanese.
    tree.WriteSettings("x", {{"2057", "3000"}, {"3000", "1041"}, {"1041", japanese}});
    tree.AddLanguageFolder("ja-JP");
    const LocalizeInfoEx info = Built();
    EXPECT_EQ(info.errors, std::vector<std::string>{"Localaize data is not object."});
    EXPECT_EQ(info.languages.size(), 1u);  // the list stays
    ExpectBuiltInEnglish(info);
}

TEST(FindLanguageEntry, FollowsOneAliasOfAnyNumberType) {
    LanguageTable table;
    table["1033"] = json{{"caption", "English"}};
    table["2057"] = "1033";
    table["3081"] = 1033;
    // 1033 + 65536 is 66569, and its low 16 bits are 1033 again.
    table["4105"] = 1033u + 65536u;  // taken to 16 bits
    table["5129"] = 1033.9;          // truncated
    table["6153"] = -64503;          // -64503 + 65536 = 1033
    table["7177"] = "9999";          // target missing
    table["8201"] = "2057";          // an alias of an alias
    table["9225"] = true;            // neither: returned as found
    // Results are compared by address, so the function must return the entry inside the table, not
    // a copy. The pointer is taken after the last insertion.
    const json* english = &table["1033"];
    for (std::uint16_t id : {1033, 2057, 3081, 4105, 5129, 6153}) {
        EXPECT_EQ(FindLanguageEntry(table, id), english) << id;
    }
    EXPECT_EQ(FindLanguageEntry(table, 7177), nullptr);
    // 8201 names 2057, which is itself an alias; the search stops there and hands back the string
    // "1033" unfollowed, so a caller must check that it got an object.
    EXPECT_EQ(FindLanguageEntry(table, 8201), &table["2057"]);
    EXPECT_EQ(FindLanguageEntry(table, 9225), &table["9225"]);
    // An id with no key gives null, just like an alias whose target is missing.
    EXPECT_EQ(FindLanguageEntry(table, 1041), nullptr);
}

// ReadLanguage on the built-in values, as the build runs it.
LocalizeInfoEx Read(const json& entry) {
    LocalizeInfoEx info;
    info.ReadLanguage(entry);
    return info;
}

TEST(ReadLanguage, WrapTakesABooleanOrAnArrayOfTwoBooleans) {
    struct Case {
        json wrap;
        std::uint8_t first, second;
    };
    // A single boolean sets both values, and an array needs booleans in its first two places.
    // Extra elements are ignored, as with the 7. A bad second element discards the whole array:
    // {false, 1} leaves 1 and 1, not 0 and 1.
    const Case cases[] = {
        {json::array({true}), 1, 1},
        {"yes", 1, 1},
        {false, 0, 0},
        {json::array({false, true}), 0, 1},
        {json::array({true, false, 7}), 1, 0},
        {json::array({false, 1}), 1, 1},
    };
    for (const Case& c : cases) {
        const LocalizeInfoEx info = Read({{"wrap", c.wrap}});
        EXPECT_EQ(info.wrap[0], c.first) << c.wrap.dump();
        EXPECT_EQ(info.wrap[1], c.second) << c.wrap.dump();
    }
}

TEST(ReadLanguage, NumbersAreScaledTruncatedAndCut) {
    // Fractions are dropped, so 932.7 gives 932 and 75.9 gives 75. Oversized values keep their low
    // bits: 1041 + 65536 gives 1041 in 16 bits, and 128 + 256 gives 128 in 8. menu_y is a
    // percentage, so 20 becomes 0.2, while space is taken as it is.
    const LocalizeInfoEx info = Read({{"menu_y", 20},
                                      {"codepage", 932.7},
                                      {"langid", 1041 + 65536},
                                      {"density", 75.9},
                                      {"space", 0.25},
                                      {"font", {{"charset", 128 + 256}, {"consolesize", 10}}}});
    EXPECT_EQ(info.menu_y, 0.2f);
    EXPECT_EQ(info.codepage, 932);
    // A new code page changes the C locale name even when the entry has no clocale; the built-in
    // "ENU_USA" stays in front.
    EXPECT_EQ(info.crt_locale, "ENU_USA.932");
    EXPECT_EQ(info.langid, 1041);
    EXPECT_EQ(info.lcid, 1041u);
    EXPECT_EQ(info.density, 75);
    EXPECT_EQ(info.space, 0.25f);
    EXPECT_EQ(info.charset, 128);
    EXPECT_EQ(info.consolesize, 10.0f);
}

TEST(ReadLanguage, KeysOfOtherTypesKeepTheBuiltInValues) {
    // Types are not converted into one another: 0 is not false, "true" is not true, and "932" is
    // not a number. A key of the wrong type counts as absent.
    const LocalizeInfoEx info = Read({{"caption", 5},
                                      {"tag", true},
                                      {"codepage", "932"},
                                      {"worddivider", 0},
                                      {"halfwidth", "true"},
                                      {"menu_y", "20"},
                                      {"clocale", 1},
                                      {"font", "big"}});
    ExpectBuiltInEnglish(info);
}

TEST(ReadLanguage, FlagsAndTextsAreStored) {
    // The caption literal is split because a hex escape takes in every hex digit after it: the "a"
    // of "ais" would otherwise become part of \xA7.
    const LocalizeInfoEx info =
        Read({{"caption",
               "Fran\xC3\xA7"
               "ais"},
              {"tag", "fr-FR"},
              {"worddivider", false},
              {"halfwidth", true},
              {"clocale", "FRA_FRA"},
              {"font",
               {{"monomessage", true}, {"monointerfacem", true}, {"condensedinterfacep", false}}}});
    EXPECT_EQ(info.caption, u"Fran\u00E7ais");
    EXPECT_EQ(info.folder, u"lang_fr-FR");
    EXPECT_EQ(info.worddivider, 0);
    EXPECT_EQ(info.halfwidth, 1);
    EXPECT_EQ(info.crt_locale, "FRA_FRA.1252");
    EXPECT_EQ(info.crt_locale_utf8, "FRA_FRA.UTF8");
    EXPECT_EQ(info.monomessage, 1);
    EXPECT_EQ(info.monointerfacem, 1);
    EXPECT_EQ(info.condensedinterfacep, 0);
}

TEST(ReadLanguage, FontClassGivenAsAStringIsEmptiedThenCompleted) {
    // A class must be an array, so "Arial" is not used. The class is left empty and, as the
    // charset is still 0, the built-in face fills it.
    const LocalizeInfoEx info = Read({{"font", {{"proportional", "Arial"}}}});
    EXPECT_EQ(info.proportional(), Faces({u8"Verdana"}));
}

TEST(ReadLanguage, CharsetOtherThanZeroUsesNoBuiltInFace) {
    const LocalizeInfoEx bare = Read({{"font", {{"charset", 128}}}});
    // With another charset and no face in the entry there is nothing to fill from, so every class
    // stays empty.
    for (const FontList& list : bare.font_classes)
        EXPECT_TRUE(list.empty());

    // Classes fill from one another, in the documented order.
    const LocalizeInfoEx info = Read({{"font", {{"charset", 128}, {"monospace", {"Gothic"}}}}});
    const FontList gothic = Faces({u8"Gothic"});
    EXPECT_EQ(info.proportional(), gothic);
    EXPECT_EQ(info.condensed(), gothic);
    EXPECT_EQ(info.traditional(), gothic);
    EXPECT_EQ(info.dialogbox(), gothic);
    EXPECT_EQ(info.console(), gothic);
    EXPECT_TRUE(info.monospace_wo_anti().empty());
    EXPECT_TRUE(info.monostep().empty());
}

TEST(ReadLanguage, ConsolePrefersTheClassWithoutAntialiasing) {
    const LocalizeInfoEx info =
        Read({{"font", {{"monospace", {"Mono"}}, {"monospace_wo_anti", {"Pixel"}}}}});
    // An empty console class looks to monospace_wo_anti before monospace; the monospace class
    // itself is left as given.
    EXPECT_EQ(info.console(), Faces({u8"Pixel"}));
    EXPECT_EQ(info.monospace(), Faces({u8"Mono"}));
}

TEST(ReadLanguage, CondensedFillsProportionalBeforeTheBuiltInsWouldForOtherCharsets) {
    // The fill does not run from the proportional side to the fixed-width one: "Narrow" reaches
    // the dialog and traditional classes, but monospace stays empty and so does console. In the
    // charset test above, monospace did fill the proportional classes.
    const LocalizeInfoEx info = Read({{"font", {{"charset", 134}, {"condensed", {"Narrow"}}}}});
    EXPECT_EQ(info.proportional(), Faces({u8"Narrow"}));
    EXPECT_EQ(info.traditional(), Faces({u8"Narrow"}));
    EXPECT_EQ(info.dialogbox(), Faces({u8"Narrow"}));
    EXPECT_TRUE(info.monospace().empty());
    EXPECT_TRUE(info.console().empty());
}

TEST(ReadFontClass, TakesStringsAndObjectsWithAFace) {
    // A face is required and must be a string. A weight of the wrong type falls back to 400
    // without losing the entry, as "Light" shows. Elements that fit neither form are skipped and
    // do not end the list.
    const json value = json::array({"Plain",
                                    {{"face", "Heavy"}, {"weight", 700}, {"scale", 1.25}},
                                    {{"face", "Light"}, {"weight", "bold"}},
                                    {{"weight", 300}},
                                    {{"face", 12}},
                                    42,
                                    nullptr,
                                    json::array({"Nested"})});
    const FontList expected = {
        {u8"Plain", 400, 1.0f}, {u8"Heavy", 700, 1.25f}, {u8"Light", 400, 1.0f}};
    EXPECT_EQ(ReadFontClass(value), expected);
    EXPECT_TRUE(ReadFontClass(json("Plain")).empty());
    EXPECT_TRUE(ReadFontClass(json()).empty());
}

}  // namespace
