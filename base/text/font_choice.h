#pragma once

// The steps from a font class to a font set (base/font_descriptions.h): candidate
// lists, the choice of an installed family and the four descriptions.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/lang/language_settings.h"
#include "base/text/logfont.h"

// A chosen face with its weight and scale.
struct FontChoice {
    // A built-in text, an owned text or no face; no face, a null pointer and
    // an empty text all read as the empty face name.
    std::variant<std::monostate, const char16_t*, std::u16string> face;
    std::int32_t weight = 400;
    float scale = 1.0f;

    // Never null.
    const char16_t* face_text() const;
};

// One family of a class in UTF-16.
struct FontCandidate {
    std::u16string face;
    std::int32_t weight = 400;
    float scale = 1.0f;
};
using FontCandidates = std::vector<FontCandidate>;

// The class with each face converted from UTF-8 (a face that does not convert
// becomes empty), weights and scales kept.
FontCandidates ConvertFontClass(const INTERNATIONAL::FontList& font_class);

// Of two or more candidates, the first one but the last whose family is
// installed; otherwise (none found, or a single candidate) the last one,
// unchecked. Null for an empty list. An empty face, or one too long for the
// description's face field (more than 31 units), never counts as installed.
const FontCandidate* PickInstalledFontFace(const FontCandidates& candidates);

// The choice of PickInstalledFontFace; an empty list gives no face, weight
// 400, scale 1.0.
FontChoice ChooseInstalledFace(const FontCandidates& candidates);

// The four descriptions: 0 from `a` antialiased, 2 from `b` not antialiased,
// 1 and 3 as 0 and 2 with the weight + 300 held to 100..900. Every field not
// named is 0; a face longer than 31 units is cut there (never inside a
// character).
FontSet BuildFontSet(std::uint8_t charset, std::uint8_t pitch_and_family, std::uint32_t flags,
                     const FontChoice& a, const FontChoice& b);
FontSet MakeFontSetFromFace(std::uint8_t charset, std::uint8_t pitch_and_family,
                            std::uint32_t flags, const FontChoice& choice);

// The monospace set: family 0x30, flags 0, the non-antialiased variants from
// `without_antialiasing` when it is not empty.
FontSet MakeMonospaceFontSet(std::uint8_t charset, const INTERNATIONAL::FontList& monospace,
                             const INTERNATIONAL::FontList& without_antialiasing);

// UTF-16 copies of the class's non-empty faces and pointers to them ending
// with a null pointer. Move only: the pointers point into `faces`.
struct MonostepFaces {
    std::vector<std::u16string> faces;
    std::vector<const char16_t*> pointers;

    MonostepFaces() = default;
    MonostepFaces(MonostepFaces&&) = default;
    MonostepFaces& operator=(MonostepFaces&&) = default;
    MonostepFaces(const MonostepFaces&) = delete;
    MonostepFaces& operator=(const MonostepFaces&) = delete;
};
MonostepFaces CollectMonostepFaces(const INTERNATIONAL::FontList& monostep);

// Whether a family is installed; the system's font list by default
// (platform/font_list.h).
using FontFamilyCheck = std::function<bool(std::u16string_view family)>;
bool IsFontFamilyInstalled(std::u16string_view family);
