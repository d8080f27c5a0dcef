/*
 * Passes script calls on to one title screen, its gallery and the staff roll, adding the checks
 * that must hold before a call goes through. Gallery items are indices into the gallery's entries,
 * and each entry splits into a list of file names that serve as script labels or script names.
 * MeMenu stores the item it is given, and MeCall later resolves its index against that stored
 * item, so MeMenu has to come first. Script calls and screen captures leave through the title's
 * ports, which are tested before use because calling an empty std::function throws.
 */
#include "menu/title/title_script_link.h"

#include "base/files/file_kinds.h"
#include "base/log.h"
#include "platform/codepage.h"

namespace {

constexpr std::int32_t kScriptKind = 6;

std::u16string ScriptPath(std::u16string_view name) {
    // A string_view need not end in a null, so it is copied before its c_str() is handed on.
    const std::u16string n(name);
    const char16_t* path = CreateFileName(GetReadKindTable(), kScriptKind, n.c_str());
    return path ? std::u16string(path) : std::u16string();
}

}  // namespace

bool TitleScriptLink::LoadTitleScranbleData(std::u16string_view name) {
    const std::u16string n(name);
    return title_.Gallery().LoadTitleScranbleData(n.c_str());
}

bool TitleScriptLink::LoadTitleNameData(std::u16string_view name) {
    const std::u16string n(name);
    if (!title_.Gallery().LoadTitleNames(n.c_str())) {
        LogLineA("Title: LoadName error.");
        return false;
    }
    return true;
}

bool TitleScriptLink::LoadTitleBalloonData(std::u16string_view name) {
    return title_.LoadTitleBalloonData(name);
}

bool TitleScriptLink::LoadTitlePageData(std::u16string_view name) {
    return title_.LoadTitlePageData(name);
}

bool TitleScriptLink::LoadTitleFlagData(std::int32_t number) {
    return title_.Gallery().LoadFlag(number);
}

void TitleScriptLink::ExecTitle() {
    if (title_.Process())
        return;
    title_._ExecTitle();
}

void TitleScriptLink::CaptureTitle() {
    // The state does not exist until InitTitle has made it.
    if (!title_.State())
        return;
    // The capture copies the back buffer, so the title has to be drawn into it first.
    title_.DrawTitle();
    if (title_.Ports().capture_title_layer)
        title_.Ports().capture_title_layer();
}

bool TitleScriptLink::AddTitleItem(std::u16string_view first, std::int32_t index,
                                   std::u16string_view second) {
    if (!title_.State())
        return false;
    return title_._AddTitleItem(first, index, second);
}

std::vector<std::string> TitleScriptLink::ItemFiles(std::int32_t item) const {
    const std::vector<std::string>& entries = title_.Gallery().Entries();
    std::vector<std::string> files;
    if (item < 0 || static_cast<std::size_t>(item) >= entries.size())
        return files;
    // Each name is copied into its own string, so the result does not depend on the gallery's
    // entry staying unchanged.
    for (std::string_view name : SplitTitleNameList(entries[static_cast<std::size_t>(item)]))
        files.emplace_back(name);
    return files;
}

void TitleScriptLink::CallVisual(std::int32_t item) {
    const std::vector<std::string>& entries = title_.Gallery().Entries();
    if (item < 0 || static_cast<std::size_t>(item) >= entries.size())
        return;
    title_.CloseHoverBalloon();
    TitlePorts& ports = title_.Ports();
    const std::u16string script = ScriptPath(u"title_cg");
    // An empty path must stop here, since call_label would take it as the current script. The
    // script must define "normal" even when the item has a label of its own.
    if (script.empty() || !ports.label_exists || !ports.label_exists(script, "normal"))
        return;
    const std::vector<std::string> files = ItemFiles(item);
    std::string label = "normal";
    // Only the first file picks the label: for files "a" and "b", label "a" runs if the script
    // defines it, otherwise "normal".
    if (!files.empty() && ports.label_exists(script, files[0]))
        label = files[0];
    if (ports.call_label)
        ports.call_label(script, label);
}

void TitleScriptLink::MeMenu(std::int32_t item, const std::vector<std::u16string>& texts) {
    // Stored before the checks, so MeCall works on this item even when no menu opens, as with a
    // single file.
    current_item_ = item;
    const std::vector<std::string> files = ItemFiles(item);
    if (files.size() <= 1 || files.size() > static_cast<std::size_t>(kTitleNamesPerEntry))
        return;
    // A negative item has no files and has already returned above, so the cast cannot wrap.
    if (static_cast<std::size_t>(item) >= title_.Gallery().Flags().size())
        return;
    title_.OpenTitleMeMenu(item, texts);
}

void TitleScriptLink::MeCall(std::int32_t index, const char* label) {
    // Before any MeMenu the stored item is -1, which gives no files, so every index is refused.
    const std::vector<std::string> files = ItemFiles(current_item_);
    if (index < 0 || static_cast<std::size_t>(index) >= files.size())
        return;
    title_.CloseHoverBalloon();
    if (!label) {
        LogLineA("Title: MeCall: no label is given; nothing is called.");
        return;
    }
    const std::optional<std::u16string> name =
        platform::utf8_to_utf16(files[static_cast<std::size_t>(index)]);
    const std::u16string script = name ? ScriptPath(*name) : std::u16string();
    if (script.empty())
        return;
    if (title_.Ports().call_label)
        title_.Ports().call_label(script, label);
}

std::uint8_t TitleScriptLink::GetSave99Flag(std::int32_t item) {
    return title_.Gallery().GetSave99Flag(item);
}

void TitleScriptLink::SetSave99Flag(std::int32_t item, std::uint8_t value) {
    TitleGallery& gallery = title_.Gallery();
    if (item < 0 || static_cast<std::size_t>(item) >= gallery.Flags().size())
        return;
    gallery.SetSave99Flag(item, value);
    // Each accepted change is saved at once; an item outside the flags returns earlier and saves
    // nothing.
    gallery.SaveTitleFlags();
}

bool TitleScriptLink::CheckFlag(std::string_view name) {
    // The empty test comes first because front() on an empty view is undefined. Names starting
    // with '*' report false without a lookup.
    if (name.empty() || name.front() == '*')
        return false;
    return title_.Gallery().FindFlag(name);
}

void TitleScriptLink::SetMemory(std::string_view name) {
    title_.Gallery().SetMeFlag(name, true);
}

bool TitleScriptLink::SetFullCompFlag(bool save) {
    return title_.Gallery().SetFullCompFlag(save);
}

bool TitleScriptLink::CheckFullCompFlag() {
    return title_.Gallery().CheckFullCompFlag();
}

bool TitleScriptLink::BeginStaffroll(std::u16string_view name, bool dark) {
    return staff_._BeginStaffroll(name, dark);
}

void TitleGalleryLink::MarkSeen(std::u16string_view name) {
    title_.Gallery().SetMeFlag(name, false);
}
