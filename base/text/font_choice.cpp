/*
 * Turns a font class into a set of four descriptions. ConvertFontClass makes UTF-16 candidates,
 * PickInstalledFontFace selects one by asking IsFontFamilyInstalled, ChooseInstalledFace copies it
 * out, and BuildFontSet fills the descriptions through Description and CopyFace.
 * CollectMonostepFaces stands apart and gathers the non-empty faces without asking whether they
 * are installed. The one shared state is the replaceable family check, guarded by its own mutex.
 */
#include "base/text/font_choice.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/text/font_descriptions_testing.h"
#include "base/trans_code.h"
#include "platform/font_list.h"

namespace {

// Face names fit the description's face field with its terminator.
constexpr std::size_t kMaxFaceUnits = LF_FACESIZE - 1;

struct CheckStore {
    std::mutex mutex;
    FontFamilyCheck check;  // empty: the system's font list
};

CheckStore& Checks() {
    static CheckStore* const store = new CheckStore;
    return *store;
}

std::int32_t BoldWeight(std::int32_t weight) {
    // Added in 64 bits so that a weight near the int limit cannot overflow. 400 gives 700, and 700
    // gives 1000, held to 900.
    const std::int64_t bold = static_cast<std::int64_t>(weight) + 300;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(bold, 100, 900));
}

void CopyFace(char16_t (&field)[LF_FACESIZE], const char16_t* face) {
    std::size_t length = std::char_traits<char16_t>::length(face);
    if (length > kMaxFaceUnits) {
        length = kMaxFaceUnits;
        // If unit 31 is a high surrogate, its low half was cut off, so the cut moves back to 30
        // units.
        if (face[length - 1] >= 0xD800 && face[length - 1] <= 0xDBFF)
            --length;  // not half a surrogate pair
    }
    std::copy(face, face + length, field);
    field[length] = u'\0';
}

FontSpec Description(std::uint8_t charset, std::uint8_t pitch_and_family, std::uint32_t flags,
                     std::uint8_t quality, const FontChoice& choice, std::int32_t weight) {
    FontSpec spec;
    std::memset(&spec, 0, sizeof spec);
    spec.logfont.lfWeight = weight;
    spec.logfont.lfCharSet = charset;
    spec.logfont.lfQuality = quality;
    spec.logfont.lfPitchAndFamily = pitch_and_family;
    CopyFace(spec.logfont.lfFaceName, choice.face_text());
    spec.flags = flags;
    spec.scale = choice.scale;
    return spec;
}

}  // namespace

// The pointer is either the built-in text or the buffer of this FontChoice, so in the second case
// it must not outlive the object.
const char16_t* FontChoice::face_text() const {
    if (const auto* text = std::get_if<const char16_t*>(&face))
        return *text ? *text : u"";
    if (const auto* owned = std::get_if<std::u16string>(&face))
        return owned->c_str();
    return u"";
}

bool IsFontFamilyInstalled(std::u16string_view family) {
    FontFamilyCheck check;
    {
        CheckStore& store = Checks();
        std::lock_guard<std::mutex> lock(store.mutex);
        // Copied under the lock and called after its release, so a slow check does not block
        // others and may itself replace the check.
        check = store.check;
    }
    return check ? check(family) : platform::font_family_installed(family);
}

void SetFontFamilyCheckForTesting(FontFamilyCheck check) {
    CheckStore& store = Checks();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.check = std::move(check);
}

FontCandidates ConvertFontClass(const INTERNATIONAL::FontList& font_class) {
    FontCandidates candidates;
    candidates.reserve(font_class.size());
    for (const INTERNATIONAL::FontEntry& entry : font_class) {
        candidates.push_back(
            FontCandidate{TRANS_CODE::Utf8ToWideString(entry.face), entry.weight, entry.scale});
    }
    return candidates;
}

const FontCandidate* PickInstalledFontFace(const FontCandidates& candidates) {
    if (candidates.empty())
        return nullptr;
    // With three candidates only 0 and 1 are asked about; 2 is returned unchecked if neither
    // serves.
    for (std::size_t i = 0; i + 1 < candidates.size(); ++i) {
        const std::u16string& face = candidates[i].face;
        // An overlong name is refused here because CopyFace would cut it to a different name.
        if (!face.empty() && face.size() <= kMaxFaceUnits && IsFontFamilyInstalled(face))
            return &candidates[i];
    }
    return &candidates.back();
}

FontChoice ChooseInstalledFace(const FontCandidates& candidates) {
    const FontCandidate* picked = PickInstalledFontFace(candidates);
    if (!picked)
        return FontChoice{};
    // Copies the face, as callers here pass a temporary list that is gone once their expression
    // ends.
    return FontChoice{picked->face, picked->weight, picked->scale};
}

FontSet BuildFontSet(std::uint8_t charset, std::uint8_t pitch_and_family, std::uint32_t flags,
                     const FontChoice& a, const FontChoice& b) {
    return FontSet{
        Description(charset, pitch_and_family, flags, ANTIALIASED_QUALITY, a, a.weight),
        Description(charset, pitch_and_family, flags, ANTIALIASED_QUALITY, a, BoldWeight(a.weight)),
        Description(charset, pitch_and_family, flags, NONANTIALIASED_QUALITY, b, b.weight),
        Description(charset, pitch_and_family, flags, NONANTIALIASED_QUALITY, b,
                    BoldWeight(b.weight)),
    };
}

FontSet MakeFontSetFromFace(std::uint8_t charset, std::uint8_t pitch_and_family,
                            std::uint32_t flags, const FontChoice& choice) {
    return BuildFontSet(charset, pitch_and_family, flags, choice, choice);
}

FontSet MakeMonospaceFontSet(std::uint8_t charset, const INTERNATIONAL::FontList& monospace,
                             const INTERNATIONAL::FontList& without_antialiasing) {
    const FontChoice a = ChooseInstalledFace(ConvertFontClass(monospace));
    // Tests the class, not what is installed: an empty one makes all four descriptions share the
    // monospace choice.
    if (without_antialiasing.empty())
        return BuildFontSet(charset, kModernDefaultPitch, 0, a, a);
    const FontChoice b = ChooseInstalledFace(ConvertFontClass(without_antialiasing));
    return BuildFontSet(charset, kModernDefaultPitch, 0, a, b);
}

MonostepFaces CollectMonostepFaces(const INTERNATIONAL::FontList& monostep) {
    MonostepFaces result;
    for (const INTERNATIONAL::FontEntry& entry : monostep) {
        std::u16string face = TRANS_CODE::Utf8ToWideString(entry.face);
        if (!face.empty())
            result.faces.push_back(std::move(face));
    }
    // Pointers are taken only once faces is complete, since growth could move the strings and,
    // with short ones, their characters.
    result.pointers.reserve(result.faces.size() + 1);
    for (const std::u16string& face : result.faces)
        result.pointers.push_back(face.c_str());
    // Lets a reader walk to the end without a count; with no usable face it is the sole element.
    result.pointers.push_back(nullptr);
    return result;
}
