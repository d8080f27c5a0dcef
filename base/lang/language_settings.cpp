/*
 * Finds the language files beside the program, merges their "settings" objects into one table and
 * chooses the entry that fills the settings object. Build drives the work: LoadSettings yields a
 * record per file read, or a single one when listing fails; the merged table feeds both the list
 * of playable languages and FindLanguageEntry, and the chosen entry goes to ReadLanguage. Problems
 * with single files travel as text inside the records and become warnings, or errors when the
 * merged table is empty. Exceptions thrown on the way end in SetDefaults.
 */
#include "base/lang/language_settings.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/error_text.h"
#include "base/lang/langid.h"
#include "base/lang/language_load.h"
#include "base/store/registry.h"
#include "base/trans_code_json.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/win32_types.h"

namespace INTERNATIONAL {
namespace {

using Json = nlohmann::json;

constexpr char16_t kPattern[] = u"lang_*.bin";
// Stands for a missing langid in Build's list of languages; an entry that really holds 65535 or -1
// is left out as well.
constexpr std::uint16_t kNoLangId = 0xFFFF;

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiLower(text[i]) != AsciiLower(prefix[i]))
            return false;
    }
    return true;
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
    // The length test comes first because the subtraction would wrap and substr would throw for a
    // text shorter than the suffix.
    return text.size() >= suffix.size() &&
           StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Matches "lang_*.bin" as the system's wildcard does (any case; the '*' may
// be empty).
bool IsLanguageFileName(std::u16string_view name) {
    return name.size() >= 9 && StartsWithNoCase(name, u"lang_") && EndsWithNoCase(name, u".bin");
}

// Code 0 would become S_OK and read as success, so it is reported as E_FAIL.
std::string ErrorOfWin32(std::uint32_t error) {
    return FormatErrorText(error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL);
}

LoadRecord EnumerationFailed(std::uint32_t error) {
    return LoadRecord{kPattern, ErrorOfWin32(error)};
}

// The names of the language files and folders in `native_folder`, in byte
// order of their UTF-16 names (the enumeration's own order is the file
// system's business), with a flag for folders.
struct FolderEntry {
    std::u16string name;
    bool is_folder;
};

bool ListLanguageEntries(const std::string& native_folder, std::vector<FolderEntry>& out,
                         std::uint32_t& error) {
    std::error_code ec;
    std::filesystem::directory_iterator it(native_folder, ec);
    if (ec) {
        error = ec.category() == std::generic_category() || ec.category() == std::system_category()
                    ? platform::win32_error_from_errno(ec.value())
                    : ERROR_GEN_FAILURE;
        return false;
    }
    for (const std::filesystem::directory_entry& entry : it) {
        std::u16string name = platform::from_native(entry.path().filename().native());
        if (!IsLanguageFileName(name))
            continue;
        std::error_code type_ec;
        out.push_back({std::move(name), entry.is_directory(type_ec)});
    }
    // In Build the first file to bring a language id keeps it, so this order decides between
    // duplicates.
    std::sort(out.begin(), out.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

// The text of a record's name for warnings: US-ASCII, '?' for the rest.
std::string AsciiName(const std::u16string& name) {
    return platform::from_utf16(20127, name).value_or(std::string());
}

std::u16string Utf8Member(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return platform::utf8_to_utf16(it->get_ref<const std::string&>()).value_or(std::u16string());
}

// True when the language's data lies beside the program: a folder
// "lang_<tag>", or else a file (not a folder) "game_<tag>.pak".
bool LanguageDataExists(const std::u16string& program_folder, const std::u16string& tag) {
    if (platform::resolve_path(program_folder + u"lang_" + tag + u"\\"))
        return true;
    const auto pak = platform::resolve_path(program_folder + u"game_" + tag + u".pak");
    std::error_code ec;
    return pak && !std::filesystem::is_directory(*pak, ec);
}

// A number alias's language id: integers taken modulo 2^16, floating values
// truncated toward zero first (fmod is exact for every double; NaN and
// infinities give 0).
std::uint16_t AliasLangId(const Json& number) {
    // Unsigned is tested first because is_number_integer is also true for unsigned numbers. 66569
    // becomes 1033, and so does -64503 in the signed branch.
    if (number.is_number_unsigned())
        return static_cast<std::uint16_t>(number.get<std::uint64_t>());
    if (number.is_number_integer())
        return static_cast<std::uint16_t>(number.get<std::int64_t>());
    const double d = number.get<double>();
    // fmod keeps the sign, so a negative result is moved up by 65536: -1.5 is cut to -1 and gives
    // 65535. The cast needs a value within range, since converting a double that does not fit is
    // undefined.
    double m = std::isfinite(d) ? std::fmod(std::trunc(d), 65536.0) : 0.0;
    if (m < 0)
        m += 65536.0;
    return static_cast<std::uint16_t>(m);
}

std::uint16_t Low16(std::int32_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

// The registry's "Language" when it can be read and lies in 1..65535. A
// value longer than four bytes is not read at all and counts as absent.
bool ReadRegistryLanguage(std::uint16_t& langid) {
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    if (!RegReadValue(u"main", u"Language", &value, sizeof value, &size))
        return false;
    // Values out of range are refused, not cut to 16 bits as number aliases are: 66569 does not
    // mean 1033 here.
    if (value < 1 || value > 65535)
        return false;
    langid = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

std::vector<LoadRecord> LocalizeInfoEx::LoadSettings() {
    std::vector<LoadRecord> records;
    const std::u16string folder = platform::program_folder();
    const auto native = platform::resolve_path(folder);
    if (!native) {
        records.push_back(EnumerationFailed(ERROR_PATH_NOT_FOUND));
        return records;
    }
    std::vector<FolderEntry> entries;
    std::uint32_t error = 0;
    if (!ListLanguageEntries(*native, entries, error)) {
        records.push_back(EnumerationFailed(error));
        return records;
    }
    if (entries.empty()) {
        records.push_back(EnumerationFailed(ERROR_FILE_NOT_FOUND));
        return records;
    }
    for (const FolderEntry& entry : entries) {
        if (entry.is_folder)
            continue;
        const std::u16string path = folder + entry.name;
        JsonOrError read = ReadBinaryJsonFile(path.c_str());
        if (Json* root = std::get_if<Json>(&read)) {
            const auto it = root->is_object() ? root->find("settings") : root->end();
            if (!root->is_object() || it == root->end()) {
                read = std::string("Language settings not found.");
            } else if (!it->is_object()) {
                read = std::string("Language setting is not object.");
            } else {
                // The object is moved out first because it lies inside the document that read
                // owns, and assigning to read replaces that document.
                Json settings = std::move(*it);
                read = std::move(settings);
            }
        }
        records.push_back(LoadRecord{entry.name, std::move(read)});
    }
    return records;
}

void LocalizeInfoEx::Clear() {
    *this = LocalizeInfoEx();
}

void LocalizeInfoEx::Build() {
    Clear();
    try {
        const std::vector<LoadRecord> records = LoadSettings();

        // chosen points into this table, so the table has to live until ReadLanguage returns.
        LanguageTable table;
        for (const LoadRecord& record : records) {
            const std::string name = AsciiName(record.name);
            if (const Json* settings = std::get_if<Json>(&record.result)) {
                // An object's members come in ascending byte order of their keys.
                for (const auto& [key, value] : settings->items()) {
                    // emplace never overwrites, so the entry from the file earlier in name order
                    // stays, and the warning names the later file.
                    if (!table.emplace(key, value).second) {
                        warnings.push_back(name + ":Language IDs must be unique.");
                    }
                }
            } else {
                const std::string& text = std::get<std::string>(record.result);
                warnings.push_back(name + ":" + (text.empty() ? FormatErrorText(E_FAIL) : text));
            }
        }

        if (table.empty()) {
            // Without a single entry no language can be chosen, so the per-file texts are promoted
            // from warnings to errors.
            errors = std::move(warnings);
            warnings.clear();
            // Reached when only folders matched or every "settings" object was empty, as neither
            // leaves a warning.
            if (errors.empty())
                errors.push_back(FormatErrorText(E_FAIL));
            SetDefaults();
            return;
        }

        const std::u16string program_folder = platform::program_folder();
        for (const auto& [key, value] : table) {
            // Aliases are strings or numbers, so a language is not listed again under an alias's
            // key.
            if (!value.is_object())
                continue;
            const std::uint16_t id = Low16(TRANS_CODE::JsonMemberInt32(value, "langid", kNoLangId));
            std::u16string entry_caption = Utf8Member(value, "caption");
            const std::u16string entry_tag = Utf8Member(value, "tag");
            if (id == kNoLangId || entry_caption.empty() || entry_tag.empty())
                continue;
            if (!LanguageDataExists(program_folder, entry_tag))
                continue;
            languages.push_back(LanguageEntry{std::move(entry_caption), id});
        }
        // Equal captions keep the table's order, which goes by key text: "1033" before "1041", but
        // also "10" before "9".
        std::stable_sort(
            languages.begin(), languages.end(),
            [](const LanguageEntry& a, const LanguageEntry& b) { return a.caption < b.caption; });

        // An id or alias target that is not in the table gives null, which lets the next candidate
        // be tried.
        const Json* chosen = nullptr;
        std::uint16_t registry_langid = 0;
        if (ReadRegistryLanguage(registry_langid)) {
            chosen = FindLanguageEntry(table, registry_langid);
        }
        if (!chosen)
            chosen = FindLanguageEntry(table, GetUserDefaultLangID());
        if (!chosen)
            chosen = FindLanguageEntry(table, 0x409);
        if (!chosen)
            chosen = FindLanguageEntry(table, 0x411);
        // The table is known not to be empty here. This entry is taken without following an alias,
        // so it may be a string or a number, which the object test below turns into an error and
        // the English defaults.
        if (!chosen)
            chosen = &table.begin()->second;

        // The misspelt text is the one this message has always had.
        if (!chosen->is_object())
            throw std::runtime_error("Localaize data is not object.");
        ReadLanguage(*chosen);
    } catch (const std::exception& e) {
        errors.push_back(e.what());
        // Overwrites whatever ReadLanguage had stored before the throw; warnings and languages
        // gathered so far remain.
        SetDefaults();
    } catch (...) {
        if (errors.empty())
            errors.push_back(FormatErrorText(E_FAIL));
        SetDefaults();
    }
}

}  // namespace INTERNATIONAL

// Keys are compared as text, so only the plain decimal form is found: 1033 matches "1033", not
// "01033". With "17": 1041 in the table, id 17 gives the entry under "1041". The pointer leads
// into the table and lasts only as long as its element.
const nlohmann::json* FindLanguageEntry(const LanguageTable& table, std::uint16_t langid) {
    const auto found = table.find(std::to_string(langid));
    if (found == table.end())
        return nullptr;
    const nlohmann::json& value = found->second;
    if (value.is_string()) {
        // One lookup without a further step, so aliases that name each other cannot loop.
        const auto alias = table.find(value.get_ref<const std::string&>());
        return alias == table.end() ? nullptr : &alias->second;
    }
    if (value.is_number()) {
        const std::uint16_t target = INTERNATIONAL::AliasLangId(value);
        const auto alias = table.find(std::to_string(target));
        return alias == table.end() ? nullptr : &alias->second;
    }
    // Values of other types, such as null or an array, are returned too, so callers must test for
    // an object.
    return &value;
}
