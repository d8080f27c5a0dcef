// Language resource files (base/language_bin.h): the input is the CBOR file
// "lang_en-US.bin" beside the program, read at start-up for the language
// settings and then for every table, menu, dialog, keyboard, font and
// product text the interface takes from it.

#include <string_view>

#include "base/lang/language_bin.h"
#include "base/lang/language_bin_testing.h"
#include "base/lang/language_settings.h"
#include "base/lang/language_settings_testing.h"
#include "base/text/dialog_texts.h"
#include "base/text/font_descriptions.h"
#include "base/text/font_descriptions_testing.h"
#include "base/text/localized_text.h"
#include "base/text/localized_text_testing.h"
#include "base/text/menu_target.h"
#include "base/text/menu_texts.h"
#include "base/text/named_text.h"
#include "base/text/product_info.h"
#include "base/text/product_info_testing.h"
#include "fuzz/fuzz_support.h"

namespace {

// A menu bar with two submenus, the second holding one of its own.
class Menu final : public menu_target {
public:
    // The bar is made with depth 0 and each submenu with one more than its parent, which is what
    // ends the nesting in sub_menu.
    explicit Menu(int depth) : depth_(depth) {}
    bool set_item_text(std::uint32_t item, bool, std::u16string_view text) override {
        labels_ += text.size();
        // Items 0 to 3 are accepted and the rest refused, so the caller meets both answers.
        return item < 4;
    }
    menu_target* sub_menu(std::uint32_t position) override {
        // Menus at depth 0 and 1 offer positions 0 and 1; a menu at depth 2 offers none, so a file
        // with deep nesting cannot make the tree grow further.
        if (depth_ >= 2 || position > 1)
            return nullptr;
        // Made on first request and kept, so asking twice for a position gives the same menu. The
        // parent owns it, and the returned pointer lasts as long as the parent.
        if (!children_[position])
            children_[position] = std::make_unique<Menu>(depth_ + 1);
        return children_[position].get();
    }

private:
    int depth_;
    std::size_t labels_ = 0;
    std::unique_ptr<Menu> children_[2];
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    // Stands in for the installed fonts, so results do not depend on the machine. A family name of
    // even length counts as present: "DejaVu Sans" has 11 characters and is reported missing.
    SetFontFamilyCheckForTesting([](std::u16string_view family) { return family.size() % 2 == 0; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The new file is written before the resets, so whatever is loaded again afterwards comes from
    // this input and not from the one before.
    fuzz_support::WriteWorkFile("lang_en-US.bin", {data, size});
    ResetLocalizeInfoForTesting(true);
    ResetLanguageBinForTesting();
    ResetTextTablesForTesting();
    ResetKeyboardTextTableForTesting();
    ResetFontSpecsForTesting();
    ResetProductInfoForTesting();

    (void)GetLocalizeInfo();
    (void)IsJapaneseLanguage();
    (void)GetFallbackLanguageFolder();
    // Without a language document there are no sections to look up, so the run ends here.
    if (GetLanguageBin() == nullptr)
        return 0;
    for (int table = 0; table < kTextTableCount; ++table) {
        // The ids go past short sections on purpose, so the lookup of an absent id is run too.
        for (std::uint32_t id = 0; id < 48; ++id)
            (void)LocalizedTextTable::get(static_cast<TextTable>(table), id);
    }
    static const char* const kKeys[] = {"Yen", "_Vk13", "_Vk6E", "Esc", ""};
    for (const char* key : kKeys)
        (void)GetKeyboardText(key);
    DialogTextInfo dialog;
    LoadDialogText("dialog", false, dialog, "129");
    (void)MakeDialogFont(dialog);
    DialogTextInfo voices;
    LoadDialogText("product", true, voices, "voice_name");
    Menu bar(0);
    ApplyMenuTexts(&bar, "151");
    (void)GetMessageFontSpec();
    (void)GetInterfaceFontSpec();
    (void)GetDialogFontSpec();
    (void)GetProductTitle();
    (void)GetProductBrand();
    (void)GetProductInfo();
    return 0;
}
