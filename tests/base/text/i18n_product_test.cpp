/*
 * Checks how the product's title, brand, display name and legal notice are drawn from the language
 * resources and the version strings. The first tests search a VersionBlock by path and by
 * language; the Product tests install their own block, write English resources through
 * ResourceTree and then ask for the results. The names stay as they were at their first use, so
 * resources have to be written before the first question. A test that wants new names afterwards
 * calls ResetLanguageObjects and installs its block again.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/lang/language_bin_testing.h"
#include "base/module.h"
#include "base/text/product_info.h"
#include "base/text/product_info_testing.h"
#include "base/text/version_block.h"
#include "support/resource_tree.h"

namespace {

using lang_testing::ResourceTree;
using lang_testing::Utf8;
using nlohmann::json;

VersionStringTable Table(std::uint16_t language, std::uint16_t code_page,
                         std::vector<std::pair<std::u16string, std::u16string>> strings) {
    return VersionStringTable{{language, code_page}, std::move(strings)};
}

TEST(VersionBlock, SubBlockPathsNameATableAndAKey) {
    // A path names its table with eight hex digits, the language and then the code page: 0x0411
    // and 0x04B0 make 041104b0.
    const VersionBlock block{{Table(0x0411, 0x04B0, {{u"ProductName", u"Name"}})}, {}};
    // Letter case does not matter in any part of a path, but the leading backslash does, and the
    // path must end with a key and no further backslash.
    const struct {
        const char16_t* path;
        const char16_t* value;  // null: not found
    } cases[] = {
        {u"\\StringFileInfo\\041104b0\\ProductName", u"Name"},
        {u"\\stringfileinfo\\041104B0\\productname", u"Name"},
        {u"\\StringFileInfo\\040904b0\\ProductName", nullptr},
        {u"\\StringFileInfo\\041104b0\\CompanyName", nullptr},
        {u"\\StringFileInfo\\041104b0\\ProductName\\", nullptr},
        {u"\\StringFileInfo\\041104b0", nullptr},
        {u"StringFileInfo\\041104b0\\ProductName", nullptr},
        {u"\\VarFileInfo\\Translation", nullptr},
        {u"", nullptr},
    };
    for (const auto& c : cases) {
        const std::u16string* value = QueryVersionValue(block, c.path);
        if (c.value) {
            // Must be an ASSERT, since the next line dereferences the pointer.
            ASSERT_NE(value, nullptr) << Utf8(c.path);
            EXPECT_EQ(*value, c.value);
        } else {
            EXPECT_EQ(value, nullptr) << Utf8(c.path);
        }
    }
    // Code page 1200 is 0x04B0, so this asks the same table as the paths above. A missing string
    // comes back empty here, not as a null pointer.
    EXPECT_EQ(QueryVersionString(block, 0x0411, 1200, u"ProductName"), u"Name");
    EXPECT_EQ(QueryVersionString(block, 0x0409, 1200, u"ProductName"), u"");
}

class VersionStrings : public ::testing::Test {
protected:
    ResourceTree tree_;  // English settings: the current language is 1033
};

TEST_F(VersionStrings, DeclaredTranslationIsFoundWhenTheLanguagesTablesAreMissing) {
    // There is neither an English nor a neutral table, so the search gets as far as the declared
    // translation, which matches the Japanese table.
    const VersionBlock block{{Table(0x0411, 0x04B0, {{u"ProductName", u"Japanese name"}})},
                             {{0x0411, 0x04B0}}};
    EXPECT_EQ(FindVersionString(block, u"ProductName"), u"Japanese name");
    // Undeclared tables are not searched.
    const VersionBlock undeclared{{Table(0x0411, 0x04B0, {{u"ProductName", u"Japanese name"}})},
                                  {{0x0407, 0x04B0}}};
    EXPECT_EQ(FindVersionString(undeclared, u"ProductName"), u"");
}

TEST_F(VersionStrings, CurrentLanguageComesBeforeNeutralBeforeDeclaredOnes) {
    // Each table holds Key with a different value, so the result tells which table served. The
    // English one for code page 0x04E4 must not be used, even while the one for 0x04B0 is empty.
    VersionBlock block{{Table(0x0411, 0x04B0, {{u"Key", u"declared"}}),
                        Table(0x0000, 0x04B0, {{u"Key", u"neutral"}}),
                        Table(0x0409, 0x04B0, {{u"Key", u""}, {u"Other", u"x"}}),
                        Table(0x0409, 0x04E4, {{u"Key", u"wrong code page"}})},
                       {{0x0411, 0x04B0}}};
    EXPECT_EQ(FindVersionString(block, u"Key"), u"neutral");  // the empty English one is skipped
    // Index 2 is the English table for 0x04B0, and Key is its first string.
    block.string_tables[2].strings[0].second = u"English";
    EXPECT_EQ(FindVersionString(block, u"Key"), u"English");
    // Leaves just the Japanese table, which is reached through its declaration.
    block.string_tables.erase(block.string_tables.begin() + 1, block.string_tables.end());
    EXPECT_EQ(FindVersionString(block, u"Key"), u"declared");
    EXPECT_EQ(FindVersionString(block, u"Missing"), u"");
}

TEST_F(VersionStrings, ProgramCarriesItsOwnStrings) {
    EXPECT_EQ(ReadVersionString(u"CompanyName"), u"VelmarchWorks");
    EXPECT_FALSE(ReadVersionString(u"ProductName").empty());
    EXPECT_FALSE(ReadVersionString(u"FileDescription").empty());
    EXPECT_FALSE(ReadVersionString(u"CopyrightYear").empty());
    EXPECT_FALSE(ReadVersionString(u"LegalCopyright").empty());
    // With no block installed, the key that was found above reads as empty.
    SetVersionBlockForTesting(nullptr);
    EXPECT_EQ(ReadVersionString(u"CompanyName"), u"");
}

class Product : public ::testing::Test {
protected:
    // Hands over the address of `block_`, so a test can change the block later and the change is
    // seen, as the notice without a year relies on.
    void SetUp() override { SetVersionBlockForTesting(&block_); }

    VersionBlock block_{{Table(0x0409, 0x04B0,
                               {{u"ProductName", u"Version Title"},
                                {u"CompanyName", u"Version Maker"},
                                {u"FileDescription", u"Version Description"},
                                {u"CopyrightYear", u"1999"},
                                {u"LegalCopyright", u"Rights reserved"}})},
                        {{0x0409, 0x04B0}}};
    ResourceTree tree_;
};

TEST_F(Product, ProductSectionNamesTitleBrandAndEdition) {
    tree_.WriteEnglish({{"product", {{"title", "Orbit"}, {"brand", "Acme"}, {"edition", "Gold"}}}});
    EXPECT_EQ(GetProductString("title"), u"Orbit");
    EXPECT_EQ(GetProductTitle(), u"Orbit");
    EXPECT_EQ(GetProductBrand(), u"Acme");
    EXPECT_EQ(GetProductInfo(), u"Orbit Gold");
    EXPECT_EQ(std::u16string(GetProductInfoText()), u"Orbit Gold");
}

TEST_F(Product, EmptyEditionLeavesTheTitleAlone) {
    tree_.WriteEnglish({{"product", {{"title", "Orbit"}, {"edition", ""}}}});
    EXPECT_EQ(GetProductInfo(), u"Orbit");
}

TEST_F(Product, MembersThatAreNotStringsFallBackToTheVersionStrings) {
    // A number, a null and a boolean are each treated as if the member were absent.
    tree_.WriteEnglish({{"product", {{"title", 7}, {"brand", nullptr}, {"edition", true}}}});
    EXPECT_EQ(GetProductString("title"), u"");
    EXPECT_EQ(GetProductString("absent"), u"");
    EXPECT_EQ(GetProductString(nullptr), u"");
    EXPECT_EQ(GetProductTitle(), u"Version Title");
    EXPECT_EQ(GetProductBrand(), u"Version Maker");
    // The section exists, so the display name is the title.
    EXPECT_EQ(GetProductInfo(), u"Version Title");
}

TEST_F(Product, WithoutAResourceFileTheDisplayNameIsTheFileDescription) {
    // No resource file was written, so the display name comes from FileDescription while the title
    // comes from ProductName.
    EXPECT_EQ(GetProductInfo(), u"Version Description");
    EXPECT_EQ(GetProductTitle(), u"Version Title");
}

TEST_F(Product, WithoutAProductSectionTheEditionWordOfTheTextsIsAppended) {
    // The file now exists but has no product section, so text 148 is added to the file description
    // after a space.
    tree_.WriteEnglish({{"system", {{"148", "Deluxe"}}}});
    EXPECT_EQ(GetProductInfo(), u"Version Description Deluxe");
}

TEST_F(Product, WithoutVersionStringsTheProgramNameAndCompanyKeyServe) {
    SetVersionBlockForTesting(nullptr);
    // With no version strings, the title and the display name both come from the module's base
    // name. The notice has neither a year nor a rights string to use, so it is empty.
    EXPECT_EQ(GetProductTitle(), GetModuleBaseName());
    EXPECT_EQ(GetProductBrand(), u"VelmarchWorks");
    EXPECT_EQ(GetProductInfo(), GetModuleBaseName());
    EXPECT_EQ(GetLegalNotice().text, u"");
}

TEST_F(Product, NamesAreFixedAtTheirFirstUse) {
    tree_.WriteEnglish({{"product", {{"title", "First"}}}});
    const std::u16string* title = &GetProductTitle();
    EXPECT_EQ(*title, u"First");
    tree_.WriteEnglish({{"product", {{"title", "Second"}}}});
    // Drops the names fixed so far, so the next question reads the rewritten file and gets Second.
    lang_testing::ResetLanguageObjects();
    SetVersionBlockForTesting(&block_);
    EXPECT_EQ(GetProductTitle(), u"Second");
    tree_.WriteEnglish({{"product", {{"title", "Third"}}}});
    // This reloads the file but leaves the fixed names alone: the direct lookup sees Third while
    // GetProductTitle still answers Second.
    ResetLanguageBinForTesting();
    EXPECT_EQ(GetProductString("title"), u"Third");
    EXPECT_EQ(GetProductTitle(), u"Second");
}

TEST_F(Product, LegalNoticeFormatsTheYearAndBrand) {
    tree_.WriteEnglish({{"product", {{"brand", "Acme"}}}});
    // The year comes from the version strings, but the brand comes from the product section, which
    // goes before CompanyName.
    EXPECT_EQ(GetLegalNotice().text, u"\u00A9 1999 Acme");
}

TEST_F(Product, LegalNoticeTakesTheLanguagesFormatSafely) {
    // The year and the brand are the only arguments, in that order. The format asks for four, so
    // the third %s and the %d each print a placeholder for the missing value.
    tree_.WriteEnglish({{"system", {{"250", "(c) %s by %s, %s %d"}}}});
    EXPECT_EQ(GetLegalNotice().text, u"(c) 1999 by Version Maker, <missing> <missing>");
}

TEST_F(Product, LegalNoticeWithoutAYearIsTheRightsString) {
    block_.string_tables[0].strings[3].second = u"";
    EXPECT_EQ(GetLegalNotice().text, u"Rights reserved");
    // An empty format leads to the rights string as well, even though the year is set again to
    // 2001 below.
    tree_.WriteEnglish({{"system", {{"250", ""}}}});
    lang_testing::ResetLanguageObjects();
    SetVersionBlockForTesting(&block_);
    block_.string_tables[0].strings[3].second = u"2001";
    EXPECT_EQ(GetLegalNotice().text, u"Rights reserved");
}

TEST_F(Product, LegalNoticeCarriesTheProductVersion) {
    const FileVersionInfo* version = GetFileVersion();
    // The checks below dereference the pointer, so the test has to end here if it is null.
    ASSERT_NE(version, nullptr);
    const LegalNotice notice = GetLegalNotice();
    // The upper 16 bits hold the major number and the lower 16 the minor one, and the mask keeps
    // the low byte of each: a major of 0x0102 would give 2. The build is the upper half of the
    // second word, without a mask.
    EXPECT_EQ(notice.major, (version->product_version_ms >> 16) & 0xFF);
    EXPECT_EQ(notice.minor, version->product_version_ms & 0xFF);
    EXPECT_EQ(notice.build, version->product_version_ls >> 16);
}

}  // namespace
