/*
 * Answers two questions about installed fonts by querying fontconfig: whether a family exists, and
 * which families and styles there are. Both public functions go through one function-local static
 * object, which loads the configuration on first use and keeps it until exit. A mutex in that
 * object covers the fontconfig list queries and the final release. The listing groups fonts by
 * family in an ordered map, drops repeated style names and sorts each family's styles.
 */
#include "platform/font_list.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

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

    // Lists the fonts that match a pattern holding just this family name, so one hit is enough for
    // true. A failed allocation or a configuration that did not load gives false.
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

    std::vector<font_family_entry> families(bool scalable_only) {
        std::unique_ptr<FcPattern, pattern_deleter> pattern(FcPatternCreate());
        std::unique_ptr<FcObjectSet, object_set_deleter> objects(
            FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SCALABLE, nullptr));
        if (!pattern || !objects)
            return {};
        // Declared outside the locked block because FcFontList hands back a set the caller owns,
        // so the loop below can read it after the mutex is released.
        std::unique_ptr<FcFontSet, font_set_deleter> fonts;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!config_)
                return {};
            fonts.reset(FcFontList(config_, pattern.get(), objects.get()));
        }
        if (!fonts)
            return {};
        std::map<std::u16string, std::vector<font_style_entry>> found;
        for (int i = 0; i < fonts->nfont; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcBool scalable = FcFalse;
            // A font that does not state whether it is scalable counts as a bitmap font here and
            // is skipped.
            if (scalable_only &&
                (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)) {
                continue;
            }
            FcChar8* family = nullptr;
            if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family)
                continue;
            const std::optional<std::u16string> name =
                utf8_to_utf16(reinterpret_cast<const char*>(family));
            if (!name || name->empty() || name->front() == u'@')
                continue;
            font_style_entry style;
            FcChar8* style_name = nullptr;
            // A style name that is missing or does not convert stays empty and gets a default name
            // further down.
            if (FcPatternGetString(font, FC_STYLE, 0, &style_name) == FcResultMatch && style_name)
                style.name = utf8_to_utf16(reinterpret_cast<const char*>(style_name)).value_or(u"");
            int weight = FC_WEIGHT_REGULAR;
            if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch) {
                const int open_type = FcWeightToOpenType(weight);
                // A conversion that gives zero or less becomes 400, then the result is held to the
                // documented scale, so 950 becomes 900.
                style.weight = std::clamp(open_type > 0 ? open_type : 400, 100, 900);
            }
            int slant = FC_SLANT_ROMAN;
            if (FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch)
                style.italic = slant != FC_SLANT_ROMAN;
            if (style.name.empty())
                style.name = style.italic ? u"Italic" : u"Regular";
            std::vector<font_style_entry>& styles = found[*name];
            // Styles are told apart by name alone: when two fonts of a family both say "Bold", the
            // first one listed is kept, even if their weights differ.
            if (std::find_if(styles.begin(), styles.end(), [&](const font_style_entry& s) {
                    return s.name == style.name;
                }) == styles.end()) {
                styles.push_back(std::move(style));
            }
        }
        std::vector<font_family_entry> list;
        list.reserve(found.size());
        for (auto& [family, styles] : found) {
            // False sorts before true, so at equal weight upright comes before italic: Regular
            // 400, Italic 400, Bold 700.
            std::sort(styles.begin(), styles.end(), [](const auto& a, const auto& b) {
                return std::tie(a.weight, a.italic, a.name) < std::tie(b.weight, b.italic, b.name);
            });
            list.push_back({family, std::move(styles)});
        }
        return list;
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
    // has_family passes the name on as a C string, which ends at the first NUL; without this test
    // "Arial", NUL, "x" would be looked up as "Arial".
    if (!utf8 || utf8->find('\0') != std::string::npos)
        return false;
    return configuration().has_family(*utf8);
}

std::vector<font_family_entry> list_font_families(bool scalable_only) {
    return configuration().families(scalable_only);
}

}  // namespace platform
