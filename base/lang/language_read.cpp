/*
 * Turns one language entry of the merged JSON table into the fields of LocalizeInfoEx, and
 * supplies the built-in English values for when no entry can be used. ReadLanguage lays suitable
 * members over the current field values, derives the folder, lcid and locale strings, and reads
 * the font lists through ReadFontClass. SetDefaults writes the fields directly. Both end in
 * CompleteFontClasses, which tests charset and the lists as they then stand, so it has to run
 * last.
 */
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "base/lang/language_settings.h"
#include "base/trans_code_json.h"
#include "platform/codepage.h"

namespace INTERNATIONAL {
namespace {

using Json = nlohmann::json;

constexpr char kDefaultClocale[] = "ENU_USA";

// A double as the nearest float, held to the float range (a NaN stays NaN).
float NarrowToFloat(double value) {
    // Converting a double outside the float range is undefined in C++, so the limits are tested
    // before the cast: 1e39 gives the largest float. A NaN fails both comparisons and reaches the
    // cast.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::max();
    if (value < -kMax)
        return std::numeric_limits<float>::lowest();
    return static_cast<float>(value);
}

void ReadFlag(const Json& object, const char* key, std::uint8_t& flag) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_boolean())
        flag = it->get<bool>() ? 1 : 0;
}

void ReadFloat(const Json& object, const char* key, float& value) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_number())
        value = NarrowToFloat(it->get<double>());
}

void ReadWide(const Json& object, const char* key, std::u16string& text) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return;
    // Text that is present but does not convert empties the field, whereas a missing or non-string
    // member leaves it alone.
    text = platform::utf8_to_utf16(it->get_ref<const std::string&>()).value_or(std::u16string());
}

FontEntry Face(const char8_t* face) {
    return FontEntry{face, 400, 1.0f};
}

void FillIfEmpty(FontList& list, const FontList& source) {
    if (list.empty())
        list = source;
}

// Must stay in the order of FontClass: ReadLanguage uses one index for both the key and the slot
// in font_classes.
constexpr const char* kFontClassKeys[kFontClassCount] = {
    "proportional", "dialogbox",         "condensed", "traditional",
    "monospace",    "monospace_wo_anti", "console",   "monostep",
};

}  // namespace

const FontList& LocalizeInfoEx::proportional() const {
    return font_class(FontClass::proportional);
}
const FontList& LocalizeInfoEx::dialogbox() const {
    return font_class(FontClass::dialogbox);
}
const FontList& LocalizeInfoEx::condensed() const {
    return font_class(FontClass::condensed);
}
const FontList& LocalizeInfoEx::traditional() const {
    return font_class(FontClass::traditional);
}
const FontList& LocalizeInfoEx::monospace() const {
    return font_class(FontClass::monospace);
}
const FontList& LocalizeInfoEx::monospace_wo_anti() const {
    return font_class(FontClass::monospace_wo_anti);
}
const FontList& LocalizeInfoEx::console() const {
    return font_class(FontClass::console);
}
const FontList& LocalizeInfoEx::monostep() const {
    return font_class(FontClass::monostep);
}

void LocalizeInfoEx::ReadLanguage(const nlohmann::json& entry) {
    if (!entry.is_object())
        return;
    ReadWide(entry, "caption", caption);
    const auto tag_it = entry.find("tag");
    if (tag_it != entry.end() && tag_it->is_string()) {
        ReadWide(entry, "tag", tag);
        folder = u"lang_" + tag;
    }
    // Only the low 16 bits are kept, so 66788 is stored as 1252.
    const auto low16 = [](std::int32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); };
    codepage = low16(TRANS_CODE::JsonMemberInt32(entry, "codepage", codepage));
    langid = low16(TRANS_CODE::JsonMemberInt32(entry, "langid", langid));
    lcid = langid;

    const auto wrap_it = entry.find("wrap");
    if (wrap_it != entry.end()) {
        // One boolean sets both layouts; an array sets them one by one from its first two
        // elements. With [true, 1] the second is not a boolean, so neither value changes.
        if (wrap_it->is_boolean()) {
            wrap[0] = wrap[1] = wrap_it->get<bool>() ? 1 : 0;
        } else if (wrap_it->is_array() && wrap_it->size() >= 2 && (*wrap_it)[0].is_boolean() &&
                   (*wrap_it)[1].is_boolean()) {
            wrap[0] = (*wrap_it)[0].get<bool>() ? 1 : 0;
            wrap[1] = (*wrap_it)[1].get<bool>() ? 1 : 0;
        }
    }
    ReadFlag(entry, "worddivider", worddivider);
    ReadFlag(entry, "halfwidth", halfwidth);
    density = TRANS_CODE::JsonMemberInt32(entry, "density", density);
    ReadFloat(entry, "space", space);
    const auto menu_y_it = entry.find("menu_y");
    if (menu_y_it != entry.end() && menu_y_it->is_number()) {
        // The file gives a percentage: 15 becomes 0.15.
        menu_y = NarrowToFloat(menu_y_it->get<double>() * 0.01);
    }

    // Starts from the default and not from the present crt_locale, so an entry with codepage 932
    // and no usable clocale gets "ENU_USA.932".
    std::string clocale = kDefaultClocale;
    if (auto text = TRANS_CODE::JsonStringToAnsi(TRANS_CODE::JsonMember(entry, "clocale"))) {
        clocale = std::move(*text);
    }
    crt_locale = clocale + "." + std::to_string(codepage);
    crt_locale_utf8 = clocale + ".UTF8";

    // A missing "font", or one that is not an object, reads as an empty one.
    const Json& font = TRANS_CODE::JsonMember(entry, "font");
    static const Json kEmptyObject = Json::object();
    const Json& f = font.is_object() ? font : kEmptyObject;
    ReadFlag(f, "monomessage", monomessage);
    ReadFlag(f, "monointerfacem", monointerfacem);
    ReadFlag(f, "condensedinterfacep", condensedinterfacep);
    // Held to eight bits, so 256 turns into 0 and then selects the character set 0 faces in
    // CompleteFontClasses.
    charset = static_cast<std::uint8_t>(TRANS_CODE::JsonMemberInt32(f, "charset", charset) & 0xFF);
    ReadFloat(f, "consolesize", consolesize);
    for (int i = 0; i < kFontClassCount; ++i) {
        // Each list is replaced, not extended: a class whose member is no array ends up empty here
        // even if it held faces before, and CompleteFontClasses then fills it where it can.
        font_classes[i] = ReadFontClass(TRANS_CODE::JsonMember(f, kFontClassKeys[i]));
    }
    CompleteFontClasses();
}

// Repeats the member initialisers of the class, and the two have to agree. Build also calls it
// after a failure inside ReadLanguage, so each language field is written here whatever it holds.
void LocalizeInfoEx::SetDefaults() {
    caption = u"English";
    tag = u"en-US";
    folder = u"lang_en-US";
    codepage = 1252;
    langid = 1033;
    lcid = 1033;
    wrap = {1, 1};
    worddivider = 1;
    halfwidth = 0;
    density = 50;
    space = 1.0f / 6.0f;
    menu_y = 0.15f;
    crt_locale = std::string(kDefaultClocale) + ".1252";
    crt_locale_utf8 = std::string(kDefaultClocale) + ".UTF8";
    monomessage = 0;
    monointerfacem = 0;
    condensedinterfacep = 1;
    charset = 0;
    consolesize = 8.5f;
    // Faces left by a half-read entry must go, above all from monospace_wo_anti and monostep,
    // which get no built-in face below.
    for (FontList& list : font_classes)
        list.clear();
    font_class(FontClass::condensed) = {Face(u8"Segoe UI")};
    font_class(FontClass::dialogbox) = {Face(u8"Segoe UI")};
    font_class(FontClass::proportional) = {Face(u8"Verdana")};
    font_class(FontClass::traditional) = {Face(u8"Georgia")};
    font_class(FontClass::monospace) = {Face(u8"Lucida Console")};
    font_class(FontClass::console) = {Face(u8"Lucida Console")};
    CompleteFontClasses();
}

// With charset 128 and only monospace given, proportional and condensed take the monospace list,
// traditional copies proportional, dialogbox copies condensed, and console takes monospace.
// monospace_wo_anti and monostep are never filled, so readers must accept empty lists there.
void LocalizeInfoEx::CompleteFontClasses() {
    FontList& proportional_list = font_class(FontClass::proportional);
    FontList& dialogbox_list = font_class(FontClass::dialogbox);
    FontList& condensed_list = font_class(FontClass::condensed);
    FontList& traditional_list = font_class(FontClass::traditional);
    FontList& monospace_list = font_class(FontClass::monospace);
    const FontList& without_anti = font_class(FontClass::monospace_wo_anti);
    FontList& console_list = font_class(FontClass::console);

    // Each step sees what the steps before it filled.
    if (charset == 0) {
        FillIfEmpty(dialogbox_list, {Face(u8"Segoe UI")});
        FillIfEmpty(condensed_list, {Face(u8"Segoe UI")});
        FillIfEmpty(proportional_list, {Face(u8"Verdana")});
        FillIfEmpty(traditional_list, {Face(u8"Georgia")});
        FillIfEmpty(monospace_list, {Face(u8"Lucida Console")});
    }
    // The two borrow from each other before either falls back to monospace, so one given list
    // serves both.
    FillIfEmpty(proportional_list, condensed_list);
    FillIfEmpty(condensed_list, proportional_list);
    FillIfEmpty(proportional_list, monospace_list);
    FillIfEmpty(condensed_list, monospace_list);
    FillIfEmpty(traditional_list, proportional_list);
    FillIfEmpty(dialogbox_list, condensed_list);
    FillIfEmpty(console_list, without_anti.empty() ? monospace_list : without_anti);
}

}  // namespace INTERNATIONAL

// Array order is kept as the order of preference. ["A", 5, {"face": "B", "weight": 700}] gives A
// at weight 400 and B at 700, both with scale 1; the 5 is skipped.
INTERNATIONAL::FontList ReadFontClass(const nlohmann::json& value) {
    INTERNATIONAL::FontList list;
    if (!value.is_array())
        return list;
    for (const nlohmann::json& element : value) {
        if (element.is_string()) {
            const std::string& face = element.get_ref<const std::string&>();
            list.push_back({std::u8string(face.begin(), face.end()), 400, 1.0f});
            continue;
        }
        if (!element.is_object())
            continue;
        const auto face_it = element.find("face");
        if (face_it == element.end() || !face_it->is_string())
            continue;
        const std::string& face = face_it->get_ref<const std::string&>();
        INTERNATIONAL::FontEntry entry{std::u8string(face.begin(), face.end()), 400, 1.0f};
        entry.weight = TRANS_CODE::JsonMemberInt32(element, "weight", 400);
        INTERNATIONAL::ReadFloat(element, "scale", entry.scale);
        list.push_back(std::move(entry));
    }
    return list;
}
