#include "shell/disguise_memo.h"

#include <cstdint>
#include <vector>

#include "base/files/file_find_data.h"
#include "base/files/file_kinds.h"
#include "base/files/path_exists.h"
#include "base/files/text_file.h"
#include "base/log.h"
#include "base/store/save_file.h"

namespace shell {

namespace {

constexpr char16_t kMark = u'\uFEFF';

// Longest file whose text may rightly be empty: a byte-order mark alone.
constexpr std::uint64_t kMarkOnlySize = 3;

}  // namespace

std::u16string MemoPath() {
    return CreateWriteFileName(GetWriteKindTable(), 0, u"memo.txt");
}

std::u16string LoadMemoText(PendingMemo& pending, const std::u16string& path, bool* protect) {
    *protect = pending.file_unreadable;
    if (pending.held) {
        std::u16string text = pending.text;
        if (!text.empty() && text.front() == kMark)
            text.erase(0, 1);
        return text;
    }
    FileFindData find;
    int in_archive = 0;
    if (path.empty() || !TestPathExists(path.c_str(), &find, &in_archive, false))
        return u"";
    std::u16string text = ReadTextFile(path.c_str(), 0, nullptr);
    // Mend: a memo that exists but cannot be read was shown empty and then
    // overwritten on close; it is kept, and the typed text stays pending.
    if (text.empty() && find.size > kMarkOnlySize) {
        *protect = true;
        pending.file_unreadable = true;
        LogPrintfW(u"Error: TDISGUISE_NOTEPAD: %s", u"The memo cannot be read.");
    }
    return text;
}

bool SaveMemoText(PendingMemo& pending, const std::u16string& path, const std::u16string& text,
                  bool protect) {
    pending.text.assign(1, kMark);
    pending.text += text;
    pending.held = true;
    if (protect)
        return false;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pending.text.size() * 2);
    for (char16_t c : pending.text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (!path.empty() &&
        SaveBuffer(path, bytes.data(), static_cast<std::uint32_t>(bytes.size()), true) != 0) {
        pending.text.clear();
        pending.held = false;
        return true;
    }
    LogPrintfW(u"Error: TDISGUISE_NOTEPAD: %s", u"The memo cannot be written.");
    return false;
}

}  // namespace shell
