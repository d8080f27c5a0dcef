#pragma once

// Dialogs relabelled from the "dialog" section of the current language's
// resource file (base/language_bin.h), and the dialogs' font.
//
// The section maps a dialog name (its resource number in decimal, "129") to a
// dialog entry: a map with the optional members "caption" (string: the
// window title), "height" (number: the font size in points) and "table" (a
// flat array of pairs {control id, text}).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/text/logfont.h"

class dialog_target;

// Control texts by control id, iterated in the order the ids were first
// added; setting an id again replaces its text in place.
class DialogTexts {
public:
    using Entry = std::pair<std::int32_t, std::u16string>;

    void Set(std::int32_t id, std::u16string text);
    // The text of `id`, or null.
    const std::u16string* Find(std::int32_t id) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::int32_t, std::size_t> index_;
};

// The texts of one dialog.
struct DialogTextInfo {
    float height = 0.0f;  // font size in points, meaningful when height_given
    bool height_given = false;
    std::optional<std::u16string> caption;
    DialogTexts texts;

    DialogTextInfo() = default;
    // Starts with `default_height` (marked as given) and loads the "dialog"
    // entry `name`, whose "height" replaces it.
    DialogTextInfo(float default_height, const char* name);
};

// Fills `info` from the document. Without `direct`, the member `name` of
// `section` is a dialog entry; with it, that member is itself read as a pair
// table (the table "voice_name" of the section "product"). Nothing happens
// when a name is null or the document, the section (a map) or a dialog entry
// (a map) is missing.
void LoadDialogText(const char* section, bool direct, DialogTextInfo& info, const char* name);

// Reads the member `member` of the map `map` as a pair table {id, text} into
// info.texts: ids are numbers (truncated to signed 32 bits), texts strings
// (UTF-8); other pairs are skipped, and a later pair replaces an earlier one
// of the same id. A missing member or one that is not an array is ignored; an
// odd number of elements logs "Error: Odd amount of data in <member> for
// <section>." and the last element is ignored.
void ReadDialogTable(DialogTextInfo& info, const nlohmann::json& map, const char* member,
                     const char* section);

// Loads the "dialog" entry `name` and applies it to `window` (see
// ApplyLoadedDialogText).
FontSpec ApplyDialogText(dialog_target* window, const char* name);

// When `window` is not null, sets each control text (in the record's order)
// and, when a caption was given, the window title. Returns the dialog's font
// in every case.
FontSpec ApplyLoadedDialogText(dialog_target* window, const DialogTextInfo& info);

// The dialog font description (GetDialogFontSpec) with its height set to
// -round(points * 96 / 72), rounding half away from zero; points is the
// record's height when given, else 9.
FontSpec MakeDialogFont(const DialogTextInfo& info);
