/*
 * Turns one dialog entry of the language document into a DialogTextInfo and applies it to a
 * window. LoadDialogText finds the entry, reads height and caption, and leaves the id and text
 * pairs to ReadDialogTable, which stores them through DialogTexts::Set. ApplyLoadedDialogText then
 * writes the record to the window and returns the font from MakeDialogFont. Missing or wrongly
 * typed data is passed over, so the record keeps what it held before.
 */
#include "base/text/dialog_texts.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/lang/language_bin.h"
#include "base/log.h"
#include "base/text/dialog_target.h"
#include "base/text/font_descriptions.h"
#include "platform/codepage.h"

namespace {

using Json = nlohmann::json;

constexpr float kDefaultDialogPoints = 9.0f;

// A control id: integers keep their low 32 bits, floating values are
// truncated toward zero and held to the int range (NaN gives 0).
std::int32_t ControlId(const Json& value) {
    // Tested first because is_number_integer is also true for unsigned values. 4294967295 keeps
    // its low 32 bits and becomes -1.
    if (value.is_number_unsigned())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::uint64_t>()));
    if (value.is_number_integer())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::int64_t>()));
    const double v = value.get<double>();
    if (std::isnan(v))
        return 0;
    // The limits are tested before the cast, as casting an out-of-range double to an integer is
    // undefined. Within them 2.9 gives 2 and -2.9 gives -2.
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// A double as the nearest float, held to the float range.
float NarrowToFloat(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // NaN fails both comparisons and passes through; RoundHalfAwayToInt32 later makes it a height
    // of 0.
    if (v > kMax)
        return std::numeric_limits<float>::max();
    if (v < -kMax)
        return std::numeric_limits<float>::lowest();
    return static_cast<float>(v);
}

// Rounds half away from zero, held to the int range (NaN gives 0).
std::int32_t RoundHalfAwayToInt32(double v) {
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

// Needs a string value, as get_ref throws on another type; both callers test is_string first.
std::optional<std::u16string> Utf8Text(const Json& value) {
    return platform::utf8_to_utf16(value.get_ref<const std::string&>(), true);
}

}  // namespace

void DialogTexts::Set(std::int32_t id, std::u16string text) {
    // The index holds positions, not pointers, because entries_ may move as it grows; entries are
    // not removed, so a position stays right.
    const auto [it, added] = index_.try_emplace(id, entries_.size());
    if (added) {
        entries_.emplace_back(id, std::move(text));
    } else {
        entries_[it->second].second = std::move(text);
    }
}

// The pointer is good only until Set adds another id, which may move the entries.
const std::u16string* DialogTexts::Find(std::int32_t id) const {
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

DialogTextInfo::DialogTextInfo(float default_height, const char* name)
    : height(default_height), height_given(true) {
    LoadDialogText("dialog", false, *this, name);
}

void ReadDialogTable(DialogTextInfo& info, const Json& map, const char* member,
                     const char* section) {
    if (!member || !map.is_object())
        return;
    const auto table = map.find(member);
    if (table == map.end() || !table->is_array())
        return;
    const std::size_t count = table->size();
    if (count % 2 != 0)
        LogPrintfWQueued(u"Error: Odd amount of data in %S for %S.", member, section);
    // With 5 elements the pairs (0, 1) and (2, 3) are read and element 4 is left.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const Json& id = (*table)[i];
        const Json& text = (*table)[i + 1];
        if (!id.is_number() || !text.is_string())
            continue;
        // Text that is not well-formed UTF-8 is skipped like a value of the
        // wrong type: the control keeps its built-in text.
        std::optional<std::u16string> wide = Utf8Text(text);
        if (wide)
            info.texts.Set(ControlId(id), std::move(*wide));
    }
}

void LoadDialogText(const char* section, bool direct, DialogTextInfo& info, const char* name) {
    if (!name || !section)
        return;
    const Json* document = GetLanguageBin();
    if (!document)
        return;
    // find on a document that is not an object returns end(), so that case needs no test of its
    // own.
    const auto map = document->find(section);
    if (map == document->end() || !map->is_object())
        return;
    if (direct) {
        ReadDialogTable(info, *map, name, section);
        return;
    }
    const auto entry = map->find(name);
    if (entry == map->end() || !entry->is_object())
        return;
    // Height, caption and table are read independently: one of the wrong type does not stop the
    // others.
    const auto height = entry->find("height");
    if (height != entry->end() && height->is_number()) {
        info.height = NarrowToFloat(height->get<double>());
        info.height_given = true;
    }
    const auto caption = entry->find("caption");
    if (caption != entry->end() && caption->is_string()) {
        if (std::optional<std::u16string> wide = Utf8Text(*caption))
            info.caption = std::move(*wide);
    }
    ReadDialogTable(info, *entry, "table", section);
}

FontSpec MakeDialogFont(const DialogTextInfo& info) {
    const float points = info.height_given ? info.height : kDefaultDialogPoints;
    // A copy, so setting the height does not alter the shared description.
    FontSpec font = *GetDialogFontSpec();
    // A negative lfHeight asks for character height rather than cell height. 9 points give -12; 10
    // points give -13.33, rounded to -13.
    font.logfont.lfHeight = RoundHalfAwayToInt32(-static_cast<double>(points) * 96.0 / 72.0);
    return font;
}

FontSpec ApplyLoadedDialogText(dialog_target* window, const DialogTextInfo& info) {
    if (window) {
        // The result of set_item_text is ignored, so an id the dialog lacks does not stop the
        // rest.
        for (const DialogTexts::Entry& entry : info.texts)
            window->set_item_text(entry.first, entry.second);
        if (info.caption)
            window->set_title(*info.caption);
    }
    return MakeDialogFont(info);
}

FontSpec ApplyDialogText(dialog_target* window, const char* name) {
    DialogTextInfo info;
    LoadDialogText("dialog", false, info, name);
    return ApplyLoadedDialogText(window, info);
}
