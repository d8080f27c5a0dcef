#include "platform/font_list.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/codepage.h"

namespace platform {

namespace {

struct pattern_deleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct object_set_deleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct font_set_deleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// The program's own font configuration, loaded on first use and released at
// exit (fontconfig's shared default configuration is never released).
class font_configuration {
public:
    font_configuration() : config_(FcInitLoadConfigAndFonts()) {}
    ~font_configuration() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (config_)
            FcConfigDestroy(config_);
        config_ = nullptr;
    }
    font_configuration(const font_configuration&) = delete;
    font_configuration& operator=(const font_configuration&) = delete;

    bool has_family(const std::string& utf8) {
        std::unique_ptr<FcPattern, pattern_deleter> pattern(FcPatternCreate());
        std::unique_ptr<FcObjectSet, object_set_deleter> objects(
            FcObjectSetBuild(FC_FAMILY, nullptr));
        if (!pattern || !objects)
            return false;
        if (!FcPatternAddString(pattern.get(), FC_FAMILY,
                                reinterpret_cast<const FcChar8*>(utf8.c_str()))) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (!config_)
            return false;
        std::unique_ptr<FcFontSet, font_set_deleter> fonts(
            FcFontList(config_, pattern.get(), objects.get()));
        return fonts && fonts->nfont > 0;
    }

private:
    std::mutex mutex_;
    FcConfig* config_;
};

font_configuration& configuration() {
    static font_configuration config;
    return config;
}

}  // namespace

bool font_family_installed(std::u16string_view family) {
    if (family.empty())
        return false;
    const std::optional<std::string> utf8 = utf16_to_utf8(family, true);
    if (!utf8 || utf8->find('\0') != std::string::npos)
        return false;
    return configuration().has_family(*utf8);
}

}  // namespace platform
