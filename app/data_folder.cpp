/*
 * Decides which folder the game plays from by testing candidates in order and keeping the first
 * that holds data. ChooseDataFolder returns the folders it was to look in along with the choice,
 * so that NoDataMessage can list them when nothing was found.
 */
#include "app/data_folder.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "base/module.h"
#include "install_paths.h"
#include "platform/codepage.h"
#include "platform/path.h"

namespace {

// The sizes must be compared first, because std::equal reads as many characters from `b` as `a`
// has. The casts are needed because std::tolower is undefined for negative char values.
bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool HoldsGameData(const std::filesystem::path& folder) {
    std::error_code ec;
    // A folder that is missing or cannot be opened sets `ec` and counts as holding no data.
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (const std::filesystem::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        if (entry.is_directory(kind)) {
            // Only direct entries are looked at. A folder named like an archive does not count,
            // and neither does a file called just ".pak", since the name must be longer than the
            // ending.
            if (SameLetters(name, "script"))
                return true;
        } else if (entry.is_regular_file(kind) && name.size() > 4 &&
                   SameLetters(std::string_view(name).substr(name.size() - 4), ".pak")) {
            return true;
        }
    }
    return false;
}

DataFolderChoice ChooseDataFolder(const std::filesystem::path& given,
                                  const std::filesystem::path& executable_folder,
                                  const std::filesystem::path& installed_folder) {
    DataFolderChoice choice;
    if (!given.empty()) {
        choice.looked_in = {given};
    } else {
        // Normalising works on the text alone: "/games/app/../data" becomes "/games/data" without
        // asking the disk.
        choice.looked_in = {executable_folder,
                            (executable_folder / ".." / "data").lexically_normal(),
                            installed_folder};
    }
    // When no candidate holds data, `choice.folder` stays empty, and the caller must check it
    // before use.
    for (const std::filesystem::path& folder : choice.looked_in) {
        if (HoldsGameData(folder)) {
            choice.folder = folder;
            break;
        }
    }
    return choice;
}

std::filesystem::path ExecutableFolder() {
    const std::filesystem::path executable(platform::to_native(GetModulePath()));
    return executable.parent_path();
}

std::filesystem::path InstalledDataFolder() {
    return ORBELLE_INSTALLED_DATA_FOLDER;
}

std::u16string NoDataMessage(const std::vector<std::filesystem::path>& looked_in) {
    std::u16string text = u"The game data (packed archives \"*.pak\") was not found. Looked in:";
    for (const std::filesystem::path& folder : looked_in) {
        text += u"\n  ";
        // A path that cannot be converted to UTF-16 is listed as "?", so the message still has a
        // line for it.
        text += platform::utf8_to_utf16(folder.string()).value_or(u"?");
    }
    text += u"\nName the folder that holds the data with --data FOLDER.";
    return text;
}
