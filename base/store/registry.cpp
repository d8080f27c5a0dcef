#include "base/store/registry.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/log.h"
#include "base/store/save_file.h"
#include "base/store/settings_file.h"
#include "platform/path.h"
#include "platform/win32_types.h"

namespace {

constexpr char16_t kCompanyKey[] = u"VelmarchWorks";
constexpr char16_t kProductKey[] = u"orbelle_4_trial";
constexpr char kSettingsFileName[] = "settings.ini";
// Characters of the key path buffer, terminator included.
constexpr std::size_t kKeyPathCapacity = 32768;
// A settings file holds a few kilobytes; anything far larger is not ours and
// is neither read nor overwritten.
constexpr std::uintmax_t kMaxSettingsFileSize = 16u << 20;

// Serialises read-modify-write of the file within the process, so that two
// threads writing different values do not lose one of them.
std::mutex& store_mutex() {
    static std::mutex m;
    return m;
}

std::u16string_view section_name(const char16_t* section) {
    return section ? std::u16string_view(section) : std::u16string_view();
}

std::u16string_view value_name(const char16_t* name) {
    return name ? std::u16string_view(name) : std::u16string_view();
}

// "Software\<company>\<product>[\<section>]" must fit the key path buffer; a
// section too long for it names no key.
bool key_path_fits(const char16_t* section) {
    const std::size_t software = std::char_traits<char16_t>::length(u"Software\\");
    std::size_t n = software + std::char_traits<char16_t>::length(kCompanyKey) + 1 +
                    std::char_traits<char16_t>::length(kProductKey) + 1;  // separator, NUL
    const std::u16string_view s = section_name(section);
    if (!s.empty())
        n += 1 + s.size();
    return n <= kKeyPathCapacity;
}

std::string settings_folder() {
    const std::string base = platform::user_config_folder();
    if (base.empty())
        return {};
    return base + "/" + platform::to_native(kCompanyKey) + "/" + platform::to_native(kProductKey);
}

// Logs the problems of a settings text once per distinct text, so a store
// read every frame does not repeat them.
void report_problems(const std::string& path, std::string_view text,
                     const std::vector<settings_file::problem_t>& problems) {
    if (problems.empty())
        return;
    static std::mutex m;
    static std::size_t last_hash = 0;
    const std::size_t h = std::hash<std::string_view>()(text) ^ std::hash<std::string>()(path);
    {
        std::lock_guard g(m);
        if (h == last_hash)
            return;
        last_hash = h;
    }
    for (const auto& p : problems) {
        LogPrintfU8(u8"Settings file \"%s\" line %u: %s; line skipped.", path,
                    static_cast<std::uint64_t>(p.line), p.reason);
    }
}

// The store as one read of the file. `error` is ERROR_SUCCESS, or
// ERROR_FILE_NOT_FOUND when there is no file (the product key does not
// exist), or another error when the file cannot be read.
struct store_t {
    std::uint32_t error = ERROR_SUCCESS;
    std::string path;
    settings_file::document_t doc;
};

store_t read_store() {
    store_t st;
    const std::string folder = settings_folder();
    if (folder.empty()) {
        st.error = ERROR_PATH_NOT_FOUND;
        return st;
    }
    st.path = folder + "/" + kSettingsFileName;
    std::error_code ec;
    const auto status = std::filesystem::status(st.path, ec);
    if (ec || !std::filesystem::exists(status)) {
        st.error = (!ec || ec == std::errc::no_such_file_or_directory) ? ERROR_FILE_NOT_FOUND
                                                                       : ERROR_ACCESS_DENIED;
        return st;
    }
    if (!std::filesystem::is_regular_file(status)) {
        st.error = ERROR_ACCESS_DENIED;
        return st;
    }
    const std::uintmax_t size = std::filesystem::file_size(st.path, ec);
    if (ec || size > kMaxSettingsFileSize) {
        static std::atomic<bool> logged{false};
        if (!ec && !logged.exchange(true)) {
            LogPrintfU8(u8"Settings file \"%s\" is too large to be read.", st.path);
        }
        st.error = ec ? ERROR_CANTREAD : ERROR_INVALID_DATA;
        return st;
    }
    std::ifstream f(st.path, std::ios::binary);
    if (!f) {
        st.error = ERROR_ACCESS_DENIED;
        return st;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (f.bad()) {
        st.error = ERROR_CANTREAD;
        return st;
    }
    text.resize(static_cast<std::size_t>(f.gcount()));
    std::vector<settings_file::problem_t> problems;
    st.doc = settings_file::parse(text, &problems);
    report_problems(st.path, text, problems);
    return st;
}

// A fresh store starts with a line that tells a reader what the file is.
settings_file::document_t new_document() {
    settings_file::document_t doc;
    settings_file::entry_t note;
    note.is_value = false;
    note.line =
        "; Settings of orbelle_4_trial. Values: \"name\"=dword:0000002a, \"name\"=hex:01,02, "
        "\"name\"=\"text\"";
    doc.sections().front().entries.push_back(std::move(note));
    return doc;
}

bool save_store(const store_t& st) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(st.path).parent_path(), ec);
    if (ec)
        return false;
    const std::string text = settings_file::write(st.doc);
    // A file the store would refuse to read back is not written.
    if (text.size() > kMaxSettingsFileSize)
        return false;
    return SaveBuffer(platform::from_native(st.path), text.data(),
                      static_cast<std::uint32_t>(text.size()), true) != 0;
}

// The section for reading: null when the store or the section does not exist.
const settings_file::section_t* open_section(const store_t& st, const char16_t* section) {
    if (st.error != ERROR_SUCCESS || !key_path_fits(section))
        return nullptr;
    return st.doc.find_section(section_name(section));
}

// The custom key table: the copy of "KeyCustom" once read, and the defaults.
struct key_custom_t {
    std::mutex mutex;
    std::uint32_t keys[kKeyCustomCount] = {};
    std::uint32_t read = 0;
};

key_custom_t& key_custom() {
    static key_custom_t table;
    return table;
}

// Virtual-key codes: Z decides, X cancels, C fast-forwards; Down (1) also
// turns a page; the arrows and a few letters fill the rest.
constexpr std::uint32_t kDefaultKeyCustom[kKeyCustomCount] = {
    0x26, 0x28, 0x25, 0x27, 'Z', 'X', 'C', 'A', 'S', 'D', 'Q', 'W',
};

}  // namespace

bool RegValueExists(const char16_t* section, const char16_t* name) {
    const store_t st = read_store();
    const settings_file::section_t* s = open_section(st, section);
    return s && settings_file::document_t::find_value(*s, value_name(name)) != nullptr;
}

bool RegReadValue(const char16_t* section, const char16_t* name, void* buffer,
                  std::uint32_t max_size, std::uint32_t* out_size) {
    if (out_size)
        *out_size = 0;
    const store_t st = read_store();
    const settings_file::section_t* s = open_section(st, section);
    if (!s)
        return false;
    const settings_file::entry_t* v = settings_file::document_t::find_value(*s, value_name(name));
    if (!v)
        return false;
    const std::uint32_t size = static_cast<std::uint32_t>(v->data.size());
    if (buffer) {
        // Room for the read is the smaller of the value's size and the
        // maximum, so a value larger than the maximum is not read at all.
        const std::uint32_t room = max_size != 0 && max_size < size ? max_size : size;
        if (size > room)
            return false;
        if (size)
            std::memcpy(buffer, v->data.data(), size);
    }
    if (out_size)
        *out_size = size;
    return true;
}

bool RegWriteValue(const char16_t* section, const char16_t* name, std::uint32_t type,
                   const void* data, std::uint32_t size) {
    if (!data && size != 0)
        return false;
    if (!key_path_fits(section))
        return false;
    try {
        std::lock_guard g(store_mutex());
        store_t st = read_store();
        if (st.error == ERROR_FILE_NOT_FOUND) {
            st.doc = new_document();
        } else if (st.error != ERROR_SUCCESS) {
            return false;  // never overwrite a file that could not be read
        }
        settings_file::section_t& s = st.doc.make_section(section_name(section));
        settings_file::entry_t* v = settings_file::document_t::find_value(s, value_name(name));
        if (!v) {
            s.entries.emplace_back();
            v = &s.entries.back();
            v->name = std::u16string(value_name(name));
        }
        v->type = type;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        v->data.assign(bytes, bytes + size);
        return save_store(st);
    } catch (const std::exception&) {
        return false;
    }
}

bool RegWriteDword(std::uint32_t value, const char16_t* section, const char16_t* name) {
    return RegWriteValue(section, name, REG_DWORD, &value, sizeof(value));
}

std::optional<std::uint32_t> RegReadDword(const char16_t* section, const char16_t* name) {
    std::uint8_t bytes[4] = {};
    std::uint32_t size = 0;
    if (!RegReadValue(section, name, bytes, sizeof bytes, &size) || size != sizeof bytes)
        return std::nullopt;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

int RegWriteDwordUnlessDefault(RegDwordWithDefault value, const char16_t* section,
                               const char16_t* name) {
    if (value.value == value.default_value && !RegValueExists(section, name))
        return -1;
    return RegWriteDword(value.value, section, name) ? 1 : 0;
}

bool RegDeleteSetting(const char16_t* section, const char16_t* name) {
    try {
        std::lock_guard g(store_mutex());
        store_t st = read_store();
        if (st.error != ERROR_SUCCESS)
            return st.error == ERROR_FILE_NOT_FOUND;
        if (!key_path_fits(section))
            return false;
        settings_file::section_t* s = st.doc.find_section(section_name(section));
        if (!s)
            return true;  // the key does not exist
        auto& entries = s->entries;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->is_value && settings_file::names_equal(it->name, value_name(name))) {
                entries.erase(it);
                return save_store(st);
            }
        }
        return true;  // the value does not exist
    } catch (const std::exception&) {
        return false;
    }
}

std::uint32_t GetKeyCustom(int index) {
    if (index < 0 || index >= kKeyCustomCount)
        return 0;
    key_custom_t& t = key_custom();
    std::lock_guard g(t.mutex);
    if (t.read)
        return t.keys[index];
    if (RegReadValue(u"custom", u"KeyCustom", t.keys, sizeof(t.keys))) {
        t.read = 1;
        return t.keys[index];
    }
    return kDefaultKeyCustom[index];
}

void ResetKeyCustom() {
    key_custom_t& t = key_custom();
    std::lock_guard g(t.mutex);
    t.read = 0;
    std::memset(t.keys, 0, sizeof(t.keys));
}

std::u16string RegStoreFolder() {
    const std::string folder = settings_folder();
    return folder.empty() ? std::u16string() : platform::from_native(folder);
}
