#pragma once

// A temporary program folder for the language-settings tests: language
// files made with nlohmann-json's CBOR writer, language data markers, a
// settings store of its own, and the locale environment under the test's
// control. Everything is put back when the object goes.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace lang_testing {

// A "settings" entry with caption, tag and langid (and the code page when
// not 0).
nlohmann::json Entry(const std::string& caption, const std::string& tag, std::uint16_t langid,
                     unsigned codepage = 0);

std::string Cbor(const nlohmann::json& value);

// The CBOR reader's own message for `bytes` ("<parsed>" when they parse).
std::string CborReaderMessage(const std::string& bytes);

class LangTree {
public:
    // Sets LANG to `user_locale` and clears LC_ALL and LC_MESSAGES.
    explicit LangTree(const std::string& user_locale = "en_US.UTF-8");
    ~LangTree();
    LangTree(const LangTree&) = delete;
    LangTree& operator=(const LangTree&) = delete;

    // "lang_<name>.bin" (or `file` as given when it ends with ".bin") holding
    // {"settings": settings}.
    void WriteSettings(const std::string& file, const nlohmann::json& settings) const;
    void WriteBytes(const std::string& file, const std::string& bytes) const;
    // The language's data beside the program: the folder "lang_<tag>".
    void AddLanguageFolder(const std::string& tag) const;
    // ... or the archive "game_<tag>.pak".
    void AddLanguageArchive(const std::string& tag) const;
    // The registry value "Language" of section "main" (a DWORD).
    void SetRegistryLanguage(std::uint32_t value) const;
    void SetEnv(const char* name, const char* value) const;

    const std::filesystem::path& path() const { return program_.path(); }
    std::u16string windows_folder() const;

private:
    testing_support::temp_dir program_;
    testing_support::temp_dir config_;
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved_[4];
};

}  // namespace lang_testing
