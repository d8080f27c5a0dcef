#pragma once

// The language settings: which language the program plays in, decided once
// per process, and every per-language setting that other parts read.
//
// The settings come from the "settings" sections of all language resource
// files "lang_*.bin" in the program's folder (platform::program_folder()),
// merged into one table keyed by Windows language id in decimal ("1033"). The
// language is the first of these found in the table: the registry value
// "Language" of section "main" (1..65535), the user's default language id,
// 1033, 1041, the table's first entry. The object always ends up usable:
// when nothing can be read it holds the built-in English settings and
// `errors` says why.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace INTERNATIONAL {

// One font family of a font class's preference list.
struct FontEntry {
    std::u8string face;  // family name
    std::int32_t weight = 400;
    float scale = 1.0f;

    friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

using FontList = std::vector<FontEntry>;

// A language the player can choose.
struct LanguageEntry {
    std::u16string caption;
    std::uint16_t langid = 0;

    friend bool operator==(const LanguageEntry&, const LanguageEntry&) = default;
};

// The font classes, in the order of LocalizeInfo's operations and of
// LocalizeInfoEx::font_classes.
enum class FontClass : int {
    proportional,
    dialogbox,
    condensed,
    traditional,
    monospace,
    monospace_wo_anti,
    console,
    monostep,
};
inline constexpr int kFontClassCount = 8;

struct LoadRecord;  // base/language_load.h

// The font classes of the current language; callers only read the lists.
class LocalizeInfo {
public:
    virtual const FontList& proportional() const = 0;
    virtual const FontList& dialogbox() const = 0;
    virtual const FontList& condensed() const = 0;
    virtual const FontList& traditional() const = 0;
    virtual const FontList& monospace() const = 0;
    virtual const FontList& monospace_wo_anti() const = 0;
    virtual const FontList& console() const = 0;
    virtual const FontList& monostep() const = 0;

protected:
    ~LocalizeInfo() = default;
};

// The settings object. Its fields start with the built-in English values;
// after Build they are only read.
class LocalizeInfoEx final : public LocalizeInfo {
public:
    const FontList& proportional() const override;
    const FontList& dialogbox() const override;
    const FontList& condensed() const override;
    const FontList& traditional() const override;
    const FontList& monospace() const override;
    const FontList& monospace_wo_anti() const override;
    const FontList& console() const override;
    const FontList& monostep() const override;

    // Why no language could be chosen; filled only then.
    std::vector<std::string> errors;
    // Per-file problems met while merging: "<file name>:<text>".
    std::vector<std::string> warnings;
    // Languages that can be played, sorted by caption (UTF-16 units).
    std::vector<LanguageEntry> languages;

    std::u16string caption = u"English";
    std::u16string tag = u"en-US";
    std::uint16_t langid = 1033;
    std::uint32_t lcid = 1033;                     // langid widened, for 32-bit ids
    std::uint16_t codepage = 1252;                 // the language's ANSI code page
    std::string crt_locale = "ENU_USA.1252";       // "%s.%d" of clocale, codepage
    std::string crt_locale_utf8 = "ENU_USA.UTF8";  // "%s.UTF8" of clocale
    std::array<std::uint8_t, 2> wrap{1, 1};        // message layout, first and second
    std::u16string folder = u"lang_en-US";         // "lang_" + tag
    std::uint8_t worddivider = 1;                  // words are separated by spaces
    std::uint8_t halfwidth = 0;
    std::uint8_t monomessage = 0;     // message text in the monospace set
    std::uint8_t monointerfacem = 0;  // interface text in the monospace set
    std::uint8_t condensedinterfacep = 1;
    std::int32_t density = 50;  // percent
    std::uint8_t charset = 0;   // Windows character set of every font
    float consolesize = 8.5f;   // points
    float space = 1.0f / 6.0f;  // glyph origin shift, in font heights
    float menu_y = 0.15f;       // menu text offset, in font sizes
    std::array<FontList, kFontClassCount> font_classes;

    FontList& font_class(FontClass c) { return font_classes[static_cast<int>(c)]; }
    const FontList& font_class(FontClass c) const { return font_classes[static_cast<int>(c)]; }

    // Fills the object from the language files beside the program. Never
    // fails towards the caller (short of running out of memory): problems
    // become `errors` or `warnings`, and any failure leaves the built-in
    // English settings.
    void Build();

    // The "settings" object of every "lang_*.bin" in the program's folder,
    // or why it has none; files in byte order of their names.
    static std::vector<LoadRecord> LoadSettings();

    // Stores one language entry (a JSON object); keys that are missing or
    // of an unsuitable type leave the current values.
    void ReadLanguage(const nlohmann::json& entry);

    // Stores the built-in English settings (errors, warnings and languages
    // are left as they are).
    void SetDefaults();

    // Fills empty font classes from the built-in faces (character set 0
    // only) and from one another.
    void CompleteFontClasses();

private:
    // Every field back to its built-in value, with empty font classes.
    void Clear();
};

}  // namespace INTERNATIONAL

// The merged "settings" table: decimal language id (or any key a file
// holds) to a language entry (object) or an alias (a string naming another
// key, or a number naming another language id).
using LanguageTable = std::map<std::string, nlohmann::json>;

// The process's settings object, built on the first call (per thread, a
// flag and a cached pointer make later calls lock-free). A call made on a
// thread while that thread is still building the object returns null:
// callers on that path must accept null.
const INTERNATIONAL::LocalizeInfoEx* GetLocalizeInfo();

// True when the chosen language's primary language (langid & 0x3FF) is
// Japanese (0x11). Computed on the first call that finds the settings built,
// then kept for the process.
bool IsJapaneseLanguage();

// u"lang_en-US" when the current language's folder is another one (compared
// without regard to case), null when it is that folder. Computed on the
// first call that finds the settings built, then kept; while they are
// being built it answers u"lang_en-US".
const char16_t* GetFallbackLanguageFolder();

// The entry of `table` for a language id, following one level of alias (a
// string value names a key, a number value a language id, floating numbers
// truncated toward zero, then taken to 16 bits). Null when the id, or the
// alias's target, is missing. An alias that leads to another alias yields
// that second alias.
const nlohmann::json* FindLanguageEntry(const LanguageTable& table, std::uint16_t langid);

// A font class's list: strings and objects with a string "face" (and
// optional numbers "weight", "scale") in order; other elements are skipped,
// and anything but an array gives an empty list.
INTERNATIONAL::FontList ReadFontClass(const nlohmann::json& value);
