/*
 * Sets up the program folder, locale variables and settings folder that language tests run in, and
 * undoes it afterwards. The constructor saves the variables before it changes them, then points
 * the program at its temporary folders; the file and folder helpers drop the path cache after each
 * change so that later lookups see it. Program folder and environment belong to the whole process,
 * so two objects must not be alive at once.
 */
#include "support/lang_tree.h"

#include <cstdlib>
#include <filesystem>

#include "base/lang/language_settings_testing.h"
#include "base/store/registry.h"
#include "platform/path.h"

namespace lang_testing {

nlohmann::json Entry(const std::string& caption, const std::string& tag, std::uint16_t langid,
                     unsigned codepage) {
    nlohmann::json entry = {{"caption", caption}, {"tag", tag}, {"langid", langid}};
    if (codepage != 0)
        entry["codepage"] = codepage;
    return entry;
}

std::string Cbor(const nlohmann::json& value) {
    const std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(value);
    return std::string(bytes.begin(), bytes.end());
}

std::string CborReaderMessage(const std::string& bytes) {
    try {
        const nlohmann::json parsed = nlohmann::json::from_cbor(bytes);
        (void)parsed;
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
    return "<parsed>";
}

LangTree::LangTree(const std::string& user_locale)
    : saved_{{"LANG", {}}, {"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"XDG_CONFIG_HOME", {}}} {
    // An unset variable stays without a value, unlike an empty one, so the destructor can unset
    // the first and restore the second.
    for (Saved& s : saved_) {
        if (const char* v = std::getenv(s.name))
            s.value = v;
    }
    setenv("LANG", user_locale.c_str(), 1);
    // Both outrank LANG and would hide the locale just set.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    platform::set_program_folder(windows_folder());
    platform::invalidate_path_cache();
    SetLocalizeInfoBuildHookForTesting({});
    ResetLocalizeInfoForTesting(true);
}

LangTree::~LangTree() {
    for (const Saved& s : saved_) {
        if (s.value) {
            setenv(s.name, s.value->c_str(), 1);
        } else {
            unsetenv(s.name);
        }
    }
    platform::set_program_folder(u"");
    platform::invalidate_path_cache();
    SetLocalizeInfoBuildHookForTesting({});
    ResetLocalizeInfoForTesting(true);
}

void LangTree::WriteSettings(const std::string& file, const nlohmann::json& settings) const {
    WriteBytes(file, Cbor({{"settings", settings}}));
}

void LangTree::WriteBytes(const std::string& file, const std::string& bytes) const {
    // At least one character must come before the ending: "a.bin" is kept, while "ja-JP" becomes
    // "lang_ja-JP.bin" and ".bin" alone "lang_.bin.bin".
    const bool named = file.size() > 4 && file.compare(file.size() - 4, 4, ".bin") == 0;
    program_.write(named ? file : "lang_" + file + ".bin", bytes);
    platform::invalidate_path_cache();
}

void LangTree::AddLanguageFolder(const std::string& tag) const {
    std::filesystem::create_directories(program_.path() / ("lang_" + tag));
    platform::invalidate_path_cache();
}

void LangTree::AddLanguageArchive(const std::string& tag) const {
    program_.write("game_" + tag + ".pak", "PAK");
    platform::invalidate_path_cache();
}

void LangTree::SetRegistryLanguage(std::uint32_t value) const {
    RegWriteDword(value, u"main", u"Language");
}

// Null unsets the variable. Only the four names saved by the constructor are put back at the end.
void LangTree::SetEnv(const char* name, const char* value) const {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

std::u16string LangTree::windows_folder() const {
    return platform::from_native(program_.path().string()) + u"\\";
}

}  // namespace lang_testing
