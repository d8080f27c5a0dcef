/*
 * Loads system libraries by bare name and reports the running program's path, folder, base name
 * and version. Folder and base name are both derived from GetModulePath, and each value is kept in
 * a local static, so the returned references stay valid while the program runs. A failed path
 * lookup yields an empty string, not an exception, and the folder then becomes "./".
 */
#include "base/module.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/codepage.h"
#include "platform/win32_types.h"
#include "version.h"

platform::shared_library LoadSystemLibrary(const char16_t* name) {
    if (!name || name[0] == u'\0') {
        platform::set_last_error(ERROR_BAD_ARGUMENTS);
        return {};
    }
    const std::u16string_view view(name);
    if (view.find_first_of(u"/\\") != std::u16string_view::npos) {
        platform::set_last_error(ERROR_BAD_PATHNAME);
        return {};
    }
    // A name that cannot be converted is reported like a library that was not found.
    const std::optional<std::string> native = platform::utf16_to_utf8(view, true);
    if (!native) {
        platform::set_last_error(ERROR_MOD_NOT_FOUND);
        return {};
    }
    return platform::shared_library::open(*native);
}

const std::u16string& GetModulePath() {
    static const std::u16string path = [] {
        std::error_code ec;
        // On Linux this link points to the running executable. The overload with an error code
        // reports failure without throwing.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            return std::u16string();
        return platform::utf8_to_utf16(exe.native()).value_or(std::u16string());
    }();
    return path;
}

const std::u16string& GetModuleFolder() {
    static const std::u16string folder = [] {
        const std::u16string& path = GetModulePath();
        const std::size_t slash = path.rfind(u'/');
        return slash == std::u16string::npos ? std::u16string(u"./") : path.substr(0, slash + 1);
    }();
    return folder;
}

const std::u16string& GetModuleBaseName() {
    static const std::u16string name = BaseNameWithoutExtension(GetModulePath());
    return name;
}

std::u16string BaseNameWithoutExtension(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // The dot is searched for only after the folders are cut off, so "/opt/v1.2/run" gives "run".
    // "a.tar.gz" gives "a.tar" and ".profile" gives an empty name.
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos)
        name = name.substr(0, dot);
    return std::u16string(name);
}

const FileVersionInfo* GetFileVersion() {
    // An empty tweak number in the generated header counts as 0.
    static constexpr std::uint32_t kMajor = ORBELLE_VERSION_MAJOR + 0;
    static constexpr std::uint32_t kMinor = ORBELLE_VERSION_MINOR + 0;
    static constexpr std::uint32_t kPatch = ORBELLE_VERSION_PATCH + 0;
    static constexpr std::uint32_t kTweak = ORBELLE_VERSION_TWEAK + 0;
    // The masks stop a part above 65535 from spilling into its neighbour: a minor number of 65537
    // is stored as 1.
    static const FileVersionInfo info{
        (kMajor & 0xFFFFu) << 16 | (kMinor & 0xFFFFu),
        (kPatch & 0xFFFFu) << 16 | (kTweak & 0xFFFFu),
        (kMajor & 0xFFFFu) << 16 | (kMinor & 0xFFFFu),
        (kPatch & 0xFFFFu) << 16 | (kTweak & 0xFFFFu),
    };
    return &info;
}
