/*
 * Checks the menu code at two levels: the text helpers and the WindowMenu tree on their own, and
 * the complete menus built from the language texts. The MainMenu tests write an English resource
 * tree first and load a menu afterwards, because the labels are taken from that tree while the
 * menu is built. Entries absent from the tree fall back to built-in texts, so a test supplies just
 * the ones it wants to see change.
 */
#include "app/window_menu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/menu_states.h"
#include "base/text/product_info.h"
#include "base/text/product_info_testing.h"
#include "support/resource_tree.h"

namespace {

using json = nlohmann::json;

// One row of the table below. `append` set to true asks for the suffix form even when the letter
// occurs in the text, as the 'o' in "Go to Maker" does.
struct MnemonicCase {
    std::u16string text;
    char16_t letter;
    bool append;
    std::u16string expected;
};

TEST(MenuTextWithMnemonic, MarksTheLetterOrAppendsIt) {
    // With `append` false the search ignores case and marks the first match, writing it in upper
    // case; only a text without the letter gets the suffix. The empty text still gets the suffix
    // with its leading space.
    const std::vector<MnemonicCase> cases = {
        {u"Go to Maker", u'o', true, u"Go to Maker (&O)"},     // append
        {u"To Window Mode", u'w', false, u"To &Window Mode"},  // upper case found
        {u"To Fullscreen Mode", u'F', false, u"To &Fullscreen Mode"},
        {u"go home", u'h', false, u"go &Home"},  // lower case, upper-cased
        {u"Exit", u'q', false, u"Exit (&Q)"},    // neither
        {u"", u'W', false, u" (&W)"},
    };
    for (const MnemonicCase& c : cases) {
        EXPECT_EQ(MenuTextWithMnemonic(c.text, c.letter, c.append), c.expected)
            << std::string(c.text.begin(), c.text.end());
    }
}

TEST(MenuDisplayText, DropsTheMarkAndSplitsTheKeyText) {
    // Both outputs carry over from call to call on purpose: after "Exit" they hold 'X' and
    // "Alt+F4", so the second call must clear them itself when a text has neither mark nor tab.
    char16_t key = 0;
    std::u16string shortcut;
    EXPECT_EQ(MenuDisplayText(u"E&xit\tAlt+F4", &key, &shortcut), u"Exit");
    EXPECT_EQ(key, u'X');
    EXPECT_EQ(shortcut, u"Alt+F4");
    EXPECT_EQ(MenuDisplayText(u"Fish && Chips", &key, &shortcut), u"Fish & Chips");
    EXPECT_EQ(key, 0);
    EXPECT_EQ(shortcut, u"");
    // A mark with no letter after it is dropped, and the shortcut output may be left out.
    EXPECT_EQ(MenuDisplayText(u"Trailing&", &key), u"Trailing");
}

class MainMenu : public ::testing::Test {
protected:
    // Product info is process-wide state, so it is reset on both sides of a test.
    void SetUp() override { ResetProductInfoForTesting(); }
    void TearDown() override { ResetProductInfoForTesting(); }
    lang_testing::ResourceTree tree_;
};

TEST_F(MainMenu, HasTheCommandsOfTheFourMenus) {
    tree_.WriteEnglish(json::object());
    const auto menu = LoadMainMenu();
    ASSERT_EQ(menu->size(), 4u);
    for (std::uint32_t id :
         {40200u, 40299u, 40300u, 40309u, 40310u, 40400u, 40499u, 41000u, 41001u, 41002u, 41003u,
          41004u, 41005u, 41006u, 41007u, 41008u, 41010u, 41050u, 41017u, 41018u, 41019u, 41020u,
          41021u, 41022u, 41025u, 41040u, 41038u, 41039u, 41026u, 41027u, 41029u}) {
        EXPECT_NE(menu->Find(id), nullptr) << id;
    }
    // The File menu's positions that the menu states name.
    const WindowMenu& file = *menu->At(0)->sub;
    EXPECT_NE(file.At(0)->sub, nullptr);  // Load
    EXPECT_NE(file.At(1)->sub, nullptr);  // Save
    EXPECT_EQ(file.At(3)->id, kCmdQuickLoad);
    EXPECT_EQ(file.At(4)->id, kCmdQuickSave);
    EXPECT_EQ(file.At(6)->id, kCmdReturnToTitle);
    EXPECT_EQ(file.At(8)->id, 41003u);
}

TEST_F(MainMenu, PreparingNamesTheMakerAndTheProductAndDeletesSevenItems) {
    tree_.WriteEnglish(json::object());
    const auto menu = LoadMainMenu();
    EXPECT_EQ(menu->Find(kCmdOfficialSite)->text, u"Go to " + GetProductBrand() + u" (&O)");
    EXPECT_EQ(menu->Find(kCmdProductPage)->text, u"Go to Page: " + GetProductTitle() + u" (&P)");
    for (std::uint32_t id : {41023u, 41024u, 41028u, 41035u, 41037u, 41085u, 41086u})
        EXPECT_EQ(menu->Find(id), nullptr) << id;
}

TEST_F(MainMenu, TheLanguageRelabelsItemsAndItsTemplatesCannotReadMissingArguments) {
    // The "151" array pairs an id with its label. In template "230", %d meets a text argument and
    // at least one %s finds none left; both become visible markers. The mnemonic suffix is added
    // after formatting, so it survives a broken template.
    tree_.WriteEnglish({{"menu", {{"151", json::array({41003, "Leave"})}}},
                        {"system", {{"230", "Visit %d at %s %s"}}}});
    const auto menu = LoadMainMenu();
    EXPECT_EQ(menu->Find(41003)->text, u"Leave");
    const std::u16string site = menu->Find(kCmdOfficialSite)->text;
    EXPECT_NE(site.find(u"<bad argument>"), std::u16string::npos);
    EXPECT_NE(site.find(u"<missing>"), std::u16string::npos);
    EXPECT_TRUE(site.ends_with(u" (&O)"));
}

TEST_F(MainMenu, TheFullscreenPopupTakesTheMainTextsAndEndsWithBack) {
    // Both tables label 41003; for the popup the "main" table has to win over "151".
    tree_.WriteEnglish({{"menu",
                         {{"151", json::array({41003, "Bar exit"})},
                          {"main", json::array({41003, "Popup exit"})}}}});
    const auto popup = BuildFullscreenPopup();
    EXPECT_EQ(popup->Find(41003)->text, u"Popup exit");
    ASSERT_EQ(popup->size(), 6u);
    EXPECT_TRUE(popup->At(4)->separator);
    EXPECT_EQ(popup->At(5)->id, kCmdPopupBack);
    EXPECT_EQ(popup->At(5)->text, u"Back(&R)");
    EXPECT_EQ(popup->Find(41023), nullptr) << "prepared like the bar";
}

TEST_F(MainMenu, CaptionsComeFromTheApplicationTexts) {
    tree_.WriteEnglish({{"system", {{"235", "Fehler"}}}});
    EXPECT_EQ(GetErrorCaption(), u"Fehler");
    EXPECT_EQ(GetWarningCaption(), u"Warning");
    EXPECT_EQ(GetConfirmationCaption(), u"Confirmation");
    EXPECT_EQ(GetInformationCaption(), u"Information");
}

TEST(WindowMenuModel, DeletesChecksAndGreysByIdAndCopiesDeeply) {
    WindowMenu menu;
    WindowMenu& sub = menu.AppendSubmenu(u"&Sub");
    sub.AppendItem(7, u"Seven");
    menu.AppendSeparator();
    menu.AppendItem(8, u"Eight");
    EXPECT_TRUE(menu.Check(7, true));
    EXPECT_TRUE(menu.Gray(8, true));
    EXPECT_FALSE(menu.Check(9, true));
    // The copy is taken after the check and grey marks but before the deletion. If it shared the
    // submenu, item 7 would vanish from it too.
    const auto copy = menu.Clone();
    EXPECT_TRUE(menu.Delete(7));
    EXPECT_FALSE(menu.Delete(7));
    EXPECT_EQ(menu.Find(7), nullptr);
    ASSERT_NE(copy->Find(7), nullptr);
    EXPECT_TRUE(copy->Find(7)->checked);
    EXPECT_TRUE(copy->Find(8)->grayed);
    // With `true` the first argument is a position, not an id: 0 is the submenu, 1 the separator.
    EXPECT_FALSE(menu.set_item_text(1, true, u"a separator keeps no text"));
    EXPECT_TRUE(menu.set_item_text(0, true, u"&Renamed"));
    EXPECT_EQ(menu.At(0)->text, u"&Renamed");
    // Position 2 is the plain item "Eight" and 5 lies past the three entries; both give null.
    EXPECT_EQ(menu.sub_menu(2), nullptr);
    EXPECT_EQ(menu.sub_menu(5), nullptr);
}

}  // namespace
