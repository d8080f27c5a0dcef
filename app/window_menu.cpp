/*
 * Builds the main menu as a tree in memory and turns menu texts with "&" marks into what is shown.
 * LoadMainMenu sets the order of work: the built-in tree, then the language texts, which reach
 * items by id or position, and last the step that fills in brand and title and deletes items.
 * Commands, separators and submenu openers share one item type, told apart by the separator flag
 * and `sub`. Each item owns its submenu, so changing an item list spoils pointers to its items but
 * not references to the submenus that remain.
 */
#include "app/window_menu.h"

#include <utility>

#include "base/text/localized_text.h"
#include "base/text/menu_texts.h"
#include "base/text/product_info.h"
#include "platform/format.h"

namespace {

const char16_t* AppText(std::uint32_t id) {
    return LocalizedTextTable::get(TextTable::system, id);
}

char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string Number(int n) {
    std::u16string text;
    const std::string digits = std::to_string(n);
    text.assign(digits.begin(), digits.end());
    return text;
}

// Ten submenus of ten slot items from `first`, labelled by slot number.
void AppendSlotMenus(WindowMenu& menu, std::uint32_t first) {
    // Group 3 is labelled "Slots 30-39"; its item i = 7 is slot 37 and, with `first` at 40200,
    // gets id 40237, so id minus `first` gives the slot back.
    for (int group = 0; group < 10; ++group) {
        WindowMenu& sub =
            menu.AppendSubmenu(u"Slots " + Number(group * 10) + u"-" + Number(group * 10 + 9));
        for (int i = 0; i < 10; ++i) {
            const int slot = group * 10 + i;
            sub.AppendItem(first + static_cast<std::uint32_t>(slot), u"Slot " + Number(slot));
        }
    }
}

// Menu 151 with its built-in labels.
std::unique_ptr<WindowMenu> BuildMenu151() {
    auto menu = std::make_unique<WindowMenu>();
    WindowMenu& file = menu->AppendSubmenu(u"&File");
    WindowMenu& load = file.AppendSubmenu(u"&Load");
    AppendSlotMenus(load, kCmdLoadFirst);
    WindowMenu& automatic = load.AppendSubmenu(u"&Auto");
    // The Auto ids 40300 to 40309 follow directly on the slot ids 40200 to 40299 and end just
    // before kCmdLoadSuspend, so neither range has room to grow.
    for (int i = 0; i < 10; ++i)
        automatic.AppendItem(kCmdLoadFirst + 100u + static_cast<std::uint32_t>(i),
                             u"Auto " + Number(i));
    load.AppendItem(kCmdLoadSuspend, u"Suspend Data");
    WindowMenu& save = file.AppendSubmenu(u"&Save");
    AppendSlotMenus(save, kCmdSaveFirst);
    file.AppendSeparator();
    file.AppendItem(kCmdQuickLoad, u"Quick L&oad");
    file.AppendItem(kCmdQuickSave, u"Quick Sa&ve");
    file.AppendSeparator();
    file.AppendItem(kCmdReturnToTitle, u"Return to &Title");
    file.AppendSeparator();
    file.AppendItem(41003, u"E&xit\tAlt+F4");

    WindowMenu& view = menu->AppendSubmenu(u"&View");
    view.AppendItem(41004, u"Switch &Screen Mode\tAlt+Enter");
    view.AppendSeparator();
    view.AppendItem(41005, u"Save Screens&hot\tF12");
    view.AppendItem(41006, u"Save and &Upload Screenshot\tCtrl+F12");
    WindowMenu& format = view.AppendSubmenu(u"Image &Format Type");
    format.AppendItem(kCmdCaptureJpeg, u"&JPEG");
    format.AppendItem(kCmdCapturePng, u"&PNG");
    view.AppendItem(kCmdOpenImageFolder, u"&Open Image Folder");

    WindowMenu& options = menu->AppendSubmenu(u"&Options");
    options.AppendItem(kCmdSettings, u"&Settings");
    options.AppendSeparator();
    options.AppendItem(41017, u"&Fast Forward Mode\tF3");
    options.AppendItem(41018, u"&Automatic Feed Mode\tF4");
    options.AppendItem(41019, u"&Re-Reading\tF5");
    options.AppendItem(41020, u"S&ystem Menu\tF6");

    WindowMenu& help = menu->AppendSubmenu(u"&Help");
    WindowMenu& web = help.AppendSubmenu(u"&Go to Website");
    web.AppendItem(kCmdOfficialSite, u"Official Website");
    web.AppendItem(kCmdProductPage, u"Product Page");
    web.AppendItem(41023, u"Product Page 2");
    web.AppendItem(41024, u"Product Page 3");
    web.AppendSeparator();
    web.AppendItem(41025, u"Online Store");
    web.AppendItem(41040, u"Online Store 2");
    web.AppendItem(41038, u"Digital Store");
    web.AppendItem(41039, u"Digital Store 2");
    web.AppendItem(41037, u"Store 3");
    web.AppendItem(41085, u"Store 4");
    web.AppendItem(41086, u"Store 5");
    help.AppendItem(kCmdManual, u"&Manual");
    help.AppendItem(41035, u"&Update");
    help.AppendItem(kCmdSupportMail, u"Send a Support &Email");
    help.AppendItem(41027, u"&Disguise the Screen\tF1");
    help.AppendSeparator();
    help.AppendItem(kCmdAboutVersion, u"&About Version");
    return menu;
}

// The item `id` becomes `format` filled with `value`, access key `letter`
// appended; a language without the text leaves the label.
void RelabelWithValue(WindowMenu& menu, std::uint32_t id, std::uint32_t text_id,
                      const std::u16string& value, char16_t letter) {
    const char16_t* format = AppText(text_id);
    WindowMenuItem* item = menu.Find(id);
    if (!item || !format)
        return;
    // The template comes from the language file: the typed formatter never
    // reads an argument that was not given.
    item->text = MenuTextWithMnemonic(platform::format(format, value), letter, true);
}

}  // namespace

void WindowMenu::AppendItem(std::uint32_t id, std::u16string text) {
    WindowMenuItem item;
    item.id = id;
    item.text = std::move(text);
    items_.push_back(std::move(item));
}

void WindowMenu::AppendSeparator() {
    WindowMenuItem item;
    item.separator = true;
    items_.push_back(std::move(item));
}

WindowMenu& WindowMenu::AppendSubmenu(std::u16string text) {
    WindowMenuItem item;
    item.text = std::move(text);
    item.sub = std::make_unique<WindowMenu>();
    items_.push_back(std::move(item));
    // The submenu lives on the heap, owned by its item, so this reference stays good when later
    // appends make `items_` move its items.
    return *items_.back().sub;
}

WindowMenuItem* WindowMenu::At(std::size_t position) {
    return position < items_.size() ? &items_[position] : nullptr;
}

const WindowMenuItem* WindowMenu::At(std::size_t position) const {
    return position < items_.size() ? &items_[position] : nullptr;
}

WindowMenuItem* WindowMenu::Find(std::uint32_t id) {
    return const_cast<WindowMenuItem*>(static_cast<const WindowMenu*>(this)->Find(id));
}

const WindowMenuItem* WindowMenu::Find(std::uint32_t id) const {
    if (id == 0)
        return nullptr;
    for (const WindowMenuItem& item : items_) {
        if (item.id == id && !item.separator && !item.sub)
            return &item;
        // A submenu is searched before the items after its opener, so a command inside it wins
        // over a later item with the same id at this level.
        if (item.sub) {
            if (const WindowMenuItem* found = item.sub->Find(id))
                return found;
        }
    }
    return nullptr;
}

bool WindowMenu::Delete(std::uint32_t id) {
    if (id == 0)
        return false;
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->id == id && !it->separator && !it->sub) {
            // Erasing invalidates `it` and shifts the later items, so the loop must end here.
            // Pointers taken earlier from At or Find into this list may no longer hold.
            items_.erase(it);
            return true;
        }
        // The opener stays even when its submenu loses its last item.
        if (it->sub && it->sub->Delete(id))
            return true;
    }
    return false;
}

bool WindowMenu::Check(std::uint32_t id, bool checked) {
    WindowMenuItem* item = Find(id);
    if (!item)
        return false;
    item->checked = checked;
    return true;
}

bool WindowMenu::Gray(std::uint32_t id, bool grayed) {
    WindowMenuItem* item = Find(id);
    if (!item)
        return false;
    item->grayed = grayed;
    return true;
}

std::unique_ptr<WindowMenu> WindowMenu::Clone() const {
    auto copy = std::make_unique<WindowMenu>();
    for (const WindowMenuItem& item : items_) {
        // The unique_ptr member means an item can't be copied whole, so the fields are copied one
        // by one. A field added to WindowMenuItem must be added here too, or clones lose it.
        WindowMenuItem c;
        c.id = item.id;
        c.text = item.text;
        c.separator = item.separator;
        c.checked = item.checked;
        c.grayed = item.grayed;
        if (item.sub)
            c.sub = item.sub->Clone();
        copy->items_.push_back(std::move(c));
    }
    return copy;
}

bool WindowMenu::set_item_text(std::uint32_t item, bool by_position, std::u16string_view text) {
    // A position counts within this menu only, separators included, and can reach a submenu
    // opener. An id is searched through the submenus and can't reach one.
    WindowMenuItem* target = by_position ? At(item) : Find(item);
    if (!target || target->separator)
        return false;
    target->text.assign(text);
    return true;
}

menu_target* WindowMenu::sub_menu(std::uint32_t position) {
    WindowMenuItem* item = At(position);
    return item ? item->sub.get() : nullptr;
}

std::unique_ptr<WindowMenu> LoadMainMenu(const char* texts) {
    std::unique_ptr<WindowMenu> menu = BuildMenu151();
    // The texts go in before PrepareMainMenu deletes items: a deletion would shift the positions
    // that set_item_text and sub_menu count by, and a text applied later could overwrite the
    // labels filled with brand and title.
    ApplyMenuTexts(menu.get(), texts);
    PrepareMainMenu(*menu);
    return menu;
}

void PrepareMainMenu(WindowMenu& menu) {
    RelabelWithValue(menu, kCmdOfficialSite, 230, GetProductBrand(), u'O');
    RelabelWithValue(menu, kCmdProductPage, 231, GetProductTitle(), u'P');
    // Delete's result is ignored, so an id that is already gone changes nothing. The separator
    // below the product page still divides the list, since four store items remain after it.
    for (std::uint32_t id : {41023u, 41024u, 41028u, 41035u, 41037u, 41085u, 41086u})
        menu.Delete(id);
}

std::unique_ptr<WindowMenu> BuildFullscreenPopup() {
    std::unique_ptr<WindowMenu> popup = LoadMainMenu("main");
    popup->AppendSeparator();
    const char16_t* back = AppText(226);
    // Without text 226 the label is just "(&R)", so the item keeps its access key.
    popup->AppendItem(kCmdPopupBack, platform::format(u"%s(&R)", back ? back : u""));
    return popup;
}

std::u16string MenuTextWithMnemonic(std::u16string_view text, char16_t letter, bool append) {
    const char16_t upper = Upper(letter);
    std::u16string result(text);
    // "Exit" with letter x: there is no "X", "x" is found at 1, and the result is "E&Xit". With no
    // match the code falls through to the appended form, so "Save" with x gives "Save (&X)".
    if (!append) {
        std::size_t at = result.find(upper);
        if (at == std::u16string::npos)
            at = result.find(Lower(upper));
        if (at != std::u16string::npos) {
            result.replace(at, 1, std::u16string{u'&', upper});
            return result;
        }
    }
    result += u" (&";
    result += upper;
    result += u")";
    return result;
}

std::u16string MenuDisplayText(std::u16string_view text, char16_t* key, std::u16string* shortcut) {
    if (key)
        *key = 0;
    // "E&xit\tAlt+F4" comes back as "Exit", with key X and shortcut "Alt+F4".
    const std::size_t tab = text.find(u'\t');
    if (shortcut)
        shortcut->assign(tab == std::u16string_view::npos ? std::u16string_view{}
                                                          : text.substr(tab + 1));
    const std::u16string_view label = text.substr(0, tab);
    std::u16string shown;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != u'&') {
            shown += label[i];
            continue;
        }
        // A lone "&" at the very end marks nothing and is dropped. The test also keeps label[i]
        // below from reading past the end.
        if (i + 1 >= label.size())
            break;
        ++i;
        // Only the first marked character becomes the key, though later single marks are removed
        // as well. The second half of "&&" is shown but is no key: "A && &B" gives "A & B" with
        // key B.
        if (label[i] != u'&' && key && *key == 0)
            *key = Upper(label[i]);
        shown += label[i];
    }
    return shown;
}

std::u16string GetErrorCaption() {
    // A string can't be built from a null pointer, so this and the three captions below turn a
    // missing text into an empty one.
    const char16_t* text = AppText(235);
    return text ? text : u"";
}
std::u16string GetWarningCaption() {
    const char16_t* text = AppText(236);
    return text ? text : u"";
}
std::u16string GetConfirmationCaption() {
    const char16_t* text = AppText(237);
    return text ? text : u"";
}
std::u16string GetInformationCaption() {
    const char16_t* text = AppText(238);
    return text ? text : u"";
}
