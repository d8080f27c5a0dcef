/*
 * Measures and draws lines of text with FreeType, using fontconfig to choose the faces. Opening a
 * font matches the request, opens the chosen face and computes its metrics. Measuring and drawing
 * then split the text into code points, pick a face for each one, load its glyph and either add up
 * advances or blend coverage into a 5-6-5 bitmap. Fonts share one library object, whose mutex
 * guards matching and the opening and closing of faces. A font's face list, fallback table and
 * glyph slots are used without a lock, so calls on the same font must not overlap.
 */
#include "platform/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/codepage.h"

namespace platform {

namespace {

constexpr int kMaxEmPixels = 4096;
// At two bytes a pixel, the largest bitmap, 16384 by 16384, takes 512 MiB.
constexpr int kMaxBitmapEdge = 16384;
// Code points whose face was looked up are remembered; the table starts over
// when it grows past this.
constexpr std::size_t kFallbackMemory = 4096;
// Stands for an unpaired surrogate: drawn as the missing glyph.
constexpr char32_t kNoCharacter = 0xFFFFFFFFu;

// Whole pixels from a measured value: nearest, halves away from zero, held to
// the int range.
int round_to_int(double value) {
    // NaN is the one value that differs from itself; it becomes 0.
    if (!(value == value))
        return 0;
    const double r = std::round(value);
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined behaviour.
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

// The pixel that holds `value`: rounded down, held to the int range.
int floor_to_int(double value) {
    // Flooring differs from a plain cast below zero: -0.25 gives -1, where a cast would give 0.
    return round_to_int(std::floor(value));
}

// 26.6 fixed point from pixels, held to the representable range.
FT_Pos to_26_6(double pixels) {
    // One pixel is 64 units, so 0.75 becomes 48. The clamp below keeps the result within 32 bits.
    const double scaled = std::round(pixels * 64.0);
    if (!(scaled == scaled))
        return 0;
    return static_cast<FT_Pos>(std::clamp(scaled, -1.0e9, 1.0e9));
}

// The library and the configuration, shared by every font (each holds a
// reference, so they outlive the last font whatever the order of exit).
struct font_library {
    std::mutex mutex;  // face creation and destruction, and the configuration
    FT_Library library = nullptr;
    FcConfig* config = nullptr;

    font_library() = default;
    font_library(const font_library&) = delete;
    font_library& operator=(const font_library&) = delete;
    // Either handle is null when setup stopped partway, so each is tested before its release.
    ~font_library() {
        if (config)
            FcConfigDestroy(config);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Builds the shared object on the first call and returns the same one afterwards. A failed attempt
// is not stored, so the next call tries again. The status is written on each path.
std::shared_ptr<font_library> shared_font_library(raster_status* status) {
    static std::mutex mutex;
    static std::shared_ptr<font_library> library;
    std::lock_guard<std::mutex> lock(mutex);
    if (!library) {
        auto made = std::make_shared<font_library>();
        const FT_Error error = FT_Init_FreeType(&made->library);
        if (error) {
            // Keeps the destructor from handing a failed handle to FT_Done_FreeType.
            made->library = nullptr;
            *status = error == FT_Err_Out_Of_Memory ? raster_status::out_of_memory
                                                    : raster_status::generic_error;
            return nullptr;
        }
        made->config = FcInitLoadConfigAndFonts();
        if (!made->config) {
            *status = raster_status::generic_error;
            return nullptr;
        }
        // Stored once both parts are ready, so later callers do not see a half-built object.
        library = std::move(made);
    }
    *status = raster_status::ok;
    return library;
}

// The language a Windows character set writes, for the face match.
const char* language_of_charset(std::uint8_t charset) {
    switch (charset) {
        case 128:
            return "ja";  // SHIFTJIS_CHARSET
        case 129:
            return "ko";  // HANGUL_CHARSET
        case 134:
            return "zh-cn";  // GB2312_CHARSET
        case 136:
            return "zh-tw";  // CHINESEBIG5_CHARSET
        case 161:
            return "el";  // GREEK_CHARSET
        case 162:
            return "tr";  // TURKISH_CHARSET
        case 163:
            return "vi";  // VIETNAMESE_CHARSET
        case 177:
            return "he";  // HEBREW_CHARSET
        case 178:
            return "ar";  // ARABIC_CHARSET
        case 186:
            return "lt";  // BALTIC_CHARSET
        case 204:
            return "ru";  // RUSSIAN_CHARSET
        case 222:
            return "th";  // THAI_CHARSET
        case 238:
            return "pl";  // EASTEUROPE_CHARSET
        default:
            // With no language, open adds no FC_LANG entry to its pattern.
            return nullptr;
    }
}

struct raster_pattern_deleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using pattern_ptr = std::unique_ptr<FcPattern, raster_pattern_deleter>;

// One face of a font: the chosen one or a fallback.
struct face_entry {
    // Plain handle with no destructor here: ~impl closes the faces in the list, and code that
    // drops an entry earlier must close it itself.
    FT_Face face = nullptr;
    // File and index together identify a face, since one font file can hold several.
    std::string file;
    int index = 0;
    bool embolden = false;  // bold asked for, the face is not bold
    bool oblique = false;   // italic asked for, the face is upright
};

// The match for `pattern` (not changed): file, face index, weight and slant.
struct match_result {
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    std::string family;
};

// The substitutions edit the pattern they are given, so they run on a copy; the font reuses its
// own pattern for later fallback queries. Callers hold the library mutex. FcFontMatch returns the
// closest font rather than an exact one, so the family found may differ from the one asked for.
std::optional<match_result> match_font(FcConfig* config, const FcPattern* pattern) {
    pattern_ptr query(FcPatternDuplicate(pattern));
    if (!query)
        return std::nullopt;
    if (!FcConfigSubstitute(config, query.get(), FcMatchPattern))
        return std::nullopt;
    FcDefaultSubstitute(query.get());
    FcResult result = FcResultNoMatch;
    pattern_ptr found(FcFontMatch(config, query.get(), &result));
    if (!found)
        return std::nullopt;
    match_result match;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    // The string belongs to the found pattern, which is released on return, so it is copied.
    match.file = reinterpret_cast<const char*>(file);
    // A missing property leaves the default in place: index 0, and for the next two regular weight
    // and upright slant.
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &match.index);
    FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &match.weight);
    FcPatternGetInteger(found.get(), FC_SLANT, 0, &match.slant);
    FcChar8* family = nullptr;
    if (FcPatternGetString(found.get(), FC_FAMILY, 0, &family) == FcResultMatch && family)
        match.family = reinterpret_cast<const char*>(family);
    return match;
}

// Reads the next character of `text` at `at` (advanced past it).
char32_t next_character(std::u16string_view text, std::size_t& at) {
    // The caller must make sure that `at` is inside the text. One unit is consumed, or two for a
    // surrogate pair.
    const char16_t unit = text[at++];
    if (unit >= 0xD800 && unit <= 0xDBFF && at < text.size() && text[at] >= 0xDC00 &&
        text[at] <= 0xDFFF) {
        const char16_t low = text[at++];
        // For the pair D83D DE00, 0x3D shifted left by 10 is 0xF400, the low half adds 0x200, and
        // the sum with 0x10000 is 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(low) - 0xDC00);
    }
    // A surrogate without its partner uses up one unit, so the unit after it is read on its own
    // next time.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return kNoCharacter;
    return unit;
}

// Measuring and drawing both get their flags here, through load, so a given render mode yields the
// same advances in both.
FT_Int32 load_flags(text_render render) {
    return render == text_render::mono_grid_fit ? FT_LOAD_TARGET_MONO
                                                : (FT_LOAD_NO_HINTING | FT_LOAD_TARGET_NORMAL);
}

}  // namespace

// --- glyph_bitmap ----------------------------------------------------------

glyph_bitmap::glyph_bitmap(int width, int height)
    : width_(std::clamp(width, 1, kMaxBitmapEdge)),
      height_(std::clamp(height, 1, kMaxBitmapEdge)),
      pixels_(static_cast<std::size_t>(width_) * height_, 0) {}

void glyph_bitmap::fill_black() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
}

// Pixels outside the bitmap are dropped, so callers may pass any coordinates. White is laid over
// what is there, which lets overlapping glyphs add up without passing 255.
void glyph_bitmap::blend_white(int x, int y, std::uint8_t coverage) {
    if (coverage == 0 || x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    std::uint16_t& pixel = row(y)[x];
    // The level held now, widened from 6 bits, and white laid over it.
    const std::uint32_t g6 = coverage_of(pixel);
    // Repeating the top bits at the bottom spreads 0..63 over the full 0..255: 63 becomes 255 and
    // 32 becomes 130.
    const std::uint32_t held = (g6 << 2) | (g6 >> 4);
    // With 130 held and a coverage of 128, 125 * 128 / 255 adds 62, which gives 192. That is
    // stored as 24 in the five-bit fields and 48 in the six-bit one.
    const std::uint32_t level = held + (255 - held) * coverage / 255;
    const std::uint32_t r5 = level >> 3;
    pixel = static_cast<std::uint16_t>((r5 << 11) | ((level >> 2) << 5) | r5);
}

// --- raster_font -----------------------------------------------------------

struct raster_font::impl {
    std::shared_ptr<font_library> library;
    font_request request;
    pattern_ptr pattern;                        // the request, for fallback matches
    // Grows at the end and is not reordered, because the fallback table stores indexes into it.
    // Adding a face may move the entries, so references to them do not outlast a call to face_for.
    std::vector<face_entry> faces;              // [0]: the chosen face
    // A stored 0 is an answer too: no other face was found, so the chosen face draws its missing
    // glyph.
    std::unordered_map<char32_t, int> face_of;  // fallback choices by character
    font_metrics metrics;
    std::string family;

    impl() = default;
    impl(const impl&) = delete;
    impl& operator=(const impl&) = delete;
    // Faces are closed under the mutex because closing one changes the shared FT_Library. The
    // library member is still held while this body runs, so it outlives them.
    ~impl() {
        if (!library)
            return;
        std::lock_guard<std::mutex> lock(library->mutex);
        for (face_entry& f : faces) {
            if (f.face)
                FT_Done_Face(f.face);
        }
        pattern.reset();
    }

    // Opens `match` at the request's size; under the library lock.
    std::optional<face_entry> open_face(const match_result& match) {
        face_entry entry;
        entry.file = match.file;
        entry.index = match.index;
        if (FT_New_Face(library->library, match.file.c_str(), match.index, &entry.face))
            return std::nullopt;
        // Bitmap-only faces are refused, which open reports as not_true_type_font. A width of 0
        // tells FreeType to use the height for both.
        if (!FT_IS_SCALABLE(entry.face) ||
            FT_Set_Pixel_Sizes(entry.face, 0, static_cast<FT_UInt>(request.em_pixels))) {
            FT_Done_Face(entry.face);
            return std::nullopt;
        }
        // Characters are looked up in the selected map, so the Unicode one has to be active for
        // code points to find their glyphs.
        FT_Select_Charmap(entry.face, FT_ENCODING_UNICODE);
        // The two weights are on different scales: 600 in the request corresponds to
        // FC_WEIGHT_DEMIBOLD in the match. Asking for 700 and getting a regular face sets the
        // flag; asking for 500 does not.
        entry.embolden = request.weight >= 600 && match.weight < FC_WEIGHT_DEMIBOLD;
        entry.oblique = request.italic && match.slant == FC_SLANT_ROMAN;
        return entry;
    }

    // Needs faces[0] to be open. Scales design units to pixels: with 2048 units per em and a
    // 16-pixel em, a Windows ascent of 1854 is 14.48 and a descent of 434 is 3.39. They round to
    // 14 and 3, so the height is 17 and the internal leading 1, while line_spacing keeps 17.875.
    void compute_metrics() {
        FT_Face face = faces[0].face;
        const double em = request.em_pixels;
        // The lower bound of 1 avoids a division by zero for a face that states no em size.
        const double scale = em / std::max<FT_UShort>(face->units_per_EM, 1);
        double above = face->ascender;
        // FreeType gives the descender as negative below the baseline; it is negated into a
        // distance.
        double below = -static_cast<double>(face->descender);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // Version 0xFFFF marks a face without a usable OS/2 table. Then, or when both Windows
        // measures are zero, the face's own ascender and descender stand.
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            above = os2->usWinAscent;
            below = os2->usWinDescent;
        }
        font_metrics& m = metrics;
        m.em_size = static_cast<float>(em);
        m.ascent_exact = static_cast<float>(above * scale);
        m.line_spacing = static_cast<float>((above + below) * scale);
        m.ascent = round_to_int(above * scale);
        m.descent = round_to_int(below * scale);
        // Sums the rounded parts, so it can differ from line_spacing rounded.
        m.height = m.ascent + m.descent;
        m.internal_leading = m.height - request.em_pixels;
        m.max_width = round_to_int(face->max_advance_width * scale);
        if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) {
            m.average_width = round_to_int(os2->xAvgCharWidth * scale);
        } else {
            float x_advance = 0.0f;
            // If the glyph cannot be loaded, the advance stays 0 and so does the average before
            // any emboldening.
            advance_of(0, 'x', text_render::antialias, &x_advance);
            m.average_width = round_to_int(x_advance);
        }
        m.fixed_pitch = FT_IS_FIXED_WIDTH(face) != 0;
        if (faces[0].embolden) {
            // Made bold glyphs are wider by the strength of the emboldening.
            const int extra = std::max(1, round_to_int(em / 24.0));
            m.max_width += extra;
            m.average_width += extra;
        }
    }

    // The face that draws `c`: the chosen one when it has the character,
    // else the configuration's best face that has it, else the chosen one
    // (which then draws its missing glyph).
    int face_for(char32_t c) {
        if (c == kNoCharacter || FT_Get_Char_Index(faces[0].face, c) != 0)
            return 0;
        // Also answers for characters that no face was found for, which saves a new fontconfig
        // match each time they occur.
        if (const auto it = face_of.find(c); it != face_of.end())
            return it->second;
        // Clearing forgets the choices but leaves the faces open; the loop below finds them again
        // without a new match.
        if (face_of.size() >= kFallbackMemory)
            face_of.clear();
        int chosen = 0;
        // Fallback faces already open are tried first, in the order they were added, before
        // fontconfig is asked for another.
        for (std::size_t i = 1; i < faces.size() && chosen == 0; ++i) {
            if (FT_Get_Char_Index(faces[i].face, c) != 0)
                chosen = static_cast<int>(i);
        }
        if (chosen == 0)
            chosen = add_fallback_face(c);
        face_of.emplace(c, chosen);
        return chosen;
    }

    // Matches the font's pattern again with `c` as a required character and appends the face
    // found. Returns its index, or 0 when nothing suitable turns up. It locks the library mutex,
    // which is not recursive, so the caller must not hold it.
    int add_fallback_face(char32_t c) {
        std::lock_guard<std::mutex> lock(library->mutex);
        pattern_ptr query(FcPatternDuplicate(pattern.get()));
        FcCharSet* set = FcCharSetCreate();
        if (!query || !set) {
            if (set)
                FcCharSetDestroy(set);
            return 0;
        }
        FcCharSetAddChar(set, c);
        FcPatternAddCharSet(query.get(), FC_CHARSET, set);
        // The pattern keeps its own reference to the set, so this drops just the local one.
        FcCharSetDestroy(set);
        const std::optional<match_result> match = match_font(library->config, query.get());
        if (!match)
            return 0;
        // The closest match need not contain the character. face_for has already tried the open
        // faces, so getting one of them back means there is nothing new.
        for (const face_entry& f : faces) {
            if (f.file == match->file && f.index == match->index)
                return 0;  // a face we have, without the character
        }
        std::optional<face_entry> entry = open_face(*match);
        if (!entry)
            return 0;
        // A newly opened face can lack the character as well; it is then closed instead of being
        // added to the list.
        if (FT_Get_Char_Index(entry->face, c) == 0) {
            FT_Done_Face(entry->face);
            return 0;
        }
        faces.push_back(std::move(*entry));
        return static_cast<int>(faces.size() - 1);
    }

    // Loads the glyph of `c` into its face's slot, made bold or slanted as
    // the face needs. False when it cannot be loaded.
    bool load(int face_index, char32_t c, text_render render, FT_Face* out) {
        face_entry& entry = faces[static_cast<std::size_t>(face_index)];
        // Glyph 0 is the missing glyph, used for unpaired surrogates and for characters the face
        // does not have.
        const FT_UInt glyph = c == kNoCharacter ? 0 : FT_Get_Char_Index(entry.face, c);
        if (FT_Load_Glyph(entry.face, glyph, load_flags(render)))
            return false;
        // Both effects change the glyph in the slot, so they must come before rendering. The slot
        // is overwritten by the next load from the same face, so callers read it first.
        if (entry.embolden)
            FT_GlyphSlot_Embolden(entry.face->glyph);
        if (entry.oblique)
            FT_GlyphSlot_Oblique(entry.face->glyph);
        *out = entry.face;
        return true;
    }

    bool advance_of(int face_index, char32_t c, text_render render, float* advance) {
        FT_Face face = nullptr;
        // Null arguments restore the identity transform, so no earlier shift applies to the glyph
        // being measured.
        FT_Set_Transform(faces[static_cast<std::size_t>(face_index)].face, nullptr, nullptr);
        if (!load(face_index, c, render, &face))
            return false;
        *advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
        return true;
    }

    // Adds the advance of each character, with no kerning between pairs. May open fallback faces
    // on the way. The first glyph that fails ends the sum and leaves the total unwritten.
    raster_status advances(std::u16string_view text, text_render render, float* total) {
        double sum = 0.0;
        for (std::size_t at = 0; at < text.size();) {
            const char32_t c = next_character(text, at);
            float advance = 0.0f;
            if (!advance_of(face_for(c), c, render, &advance))
                return raster_status::generic_error;
            sum += advance;
        }
        *total = static_cast<float>(sum);
        return raster_status::ok;
    }

    // The blank space at each end of a line, 4 pixels for a 24-pixel em. Both measuring functions
    // and the pen's start in draw_string rely on the same value, so measured boxes line up with
    // drawn text.
    float margin() const { return metrics.em_size / 6.0f; }
};

raster_font::raster_font(std::unique_ptr<impl> self) : self_(std::move(self)) {}
// Defined here because the unique_ptr can destroy an impl only where that type is complete.
raster_font::~raster_font() = default;

// Checks the request before touching the shared library, then builds the pattern, matches it and
// opens the face. Each failure returns null with its own status, and a null status pointer is
// accepted.
std::shared_ptr<raster_font> raster_font::open(const font_request& request, raster_status* status) {
    raster_status ignored = raster_status::ok;
    raster_status& result = status ? *status : ignored;
    if (request.em_pixels < 1 || request.em_pixels > kMaxEmPixels) {
        result = raster_status::invalid_parameter;
        return nullptr;
    }
    const std::optional<std::string> face_name = utf16_to_utf8(request.face, true);
    // fontconfig takes the name as a C string, so an embedded NUL would cut it short and match
    // another family.
    if (!face_name || face_name->find('\0') != std::string::npos) {
        result = raster_status::invalid_parameter;
        return nullptr;
    }
    auto self = std::make_unique<impl>();
    self->library = shared_font_library(&result);
    if (!self->library)
        return nullptr;
    self->request = request;
    // open_face compares this clamped value too, so the match and the decision to embolden start
    // from the same weight.
    self->request.weight = std::clamp(request.weight, 1, 1000);

    self->pattern.reset(FcPatternCreate());
    FcPattern* pattern = self->pattern.get();
    if (!pattern) {
        result = raster_status::out_of_memory;
        return nullptr;
    }
    // Without a name no family is added, which leaves the choice to the configuration's defaults.
    if (!face_name->empty())
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(face_name->c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(self->request.weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, request.em_pixels);
    // A preference, not a filter: the match can still be a bitmap font, which is why open_face
    // tests for it.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (const char* language = language_of_charset(request.charset))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));

    {
        // The block matters on the early returns: the lock is released before `self` is destroyed,
        // and ~impl takes the same mutex when it closes its faces.
        std::lock_guard<std::mutex> lock(self->library->mutex);
        const std::optional<match_result> match = match_font(self->library->config, pattern);
        if (!match) {
            result = raster_status::font_family_not_found;
            return nullptr;
        }
        std::optional<face_entry> entry = self->open_face(*match);
        if (!entry) {
            result = raster_status::not_true_type_font;
            return nullptr;
        }
        self->faces.push_back(std::move(*entry));
        self->family = match->family;
    }
    // Runs after the face has become faces[0], which it reads.
    self->compute_metrics();
    result = raster_status::ok;
    return std::shared_ptr<raster_font>(new raster_font(std::move(self)));
}

const font_metrics& raster_font::metrics() const {
    return self_->metrics;
}

const std::string& raster_font::family() const {
    return self_->family;
}

// The box includes the margin at both ends: a 24-pixel em and advances of 100 give a width of 108.
// Empty text still gets the two margins, and the box is left untouched on failure.
raster_status raster_font::measure_string(std::u16string_view text, text_render render,
                                          text_box* box) {
    float sum = 0.0f;
    const raster_status status = self_->advances(text, render, &sum);
    if (status != raster_status::ok)
        return status;
    *box = text_box{0.0f, 0.0f, sum + 2.0f * self_->margin(), self_->metrics.line_spacing};
    return raster_status::ok;
}

// Covers the characters without the margins: for a 24-pixel em and advances of 100, x is 4 and the
// width 100.
raster_status raster_font::measure_range(std::u16string_view text, text_render render,
                                         text_box* box) {
    if (text.empty()) {
        *box = text_box{};
        return raster_status::ok;
    }
    float sum = 0.0f;
    const raster_status status = self_->advances(text, render, &sum);
    if (status != raster_status::ok)
        return status;
    *box = text_box{self_->margin(), 0.0f, sum, self_->metrics.line_spacing};
    return raster_status::ok;
}

// Draws white text whose line box starts at x, y, within both the clip and the bitmap. A glyph
// that fails is skipped without moving the pen; the rest is still drawn and the result is
// generic_error.
raster_status raster_font::draw_string(glyph_bitmap& bitmap, float x, float y, const text_box& clip,
                                       std::u16string_view text, text_render render) {
    impl& self = *self_;
    const int clip_left = std::max(0, floor_to_int(clip.x));
    const int clip_top = std::max(0, floor_to_int(clip.y));
    // Right and bottom are exclusive: a clip at 2.5 with width 10 covers columns 2 to 11.
    const int clip_right = std::min(bitmap.width(), floor_to_int(double{clip.x} + clip.width));
    const int clip_bottom = std::min(bitmap.height(), floor_to_int(double{clip.y} + clip.height));
    const bool mono = render == text_render::mono_grid_fit;
    // Rounded once, so all glyphs of the line sit on the same pixel row.
    const int baseline = round_to_int(double{y} + self.metrics.ascent_exact);
    double pen = double{x} + self.margin();
    raster_status status = raster_status::ok;

    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = next_character(text, at);
        const int face_index = self.face_for(c);
        // Fetched after face_for, which may have added a face and moved the list.
        FT_Face face = self.faces[static_cast<std::size_t>(face_index)].face;
        // Antialiased glyphs keep the pen's fraction; grid-fitted ones sit
        // on whole pixels.
        const int origin = mono ? round_to_int(pen) : floor_to_int(pen);
        FT_Vector shift{mono ? 0 : to_26_6(pen - origin), 0};
        // Set before loading, because FreeType applies the transform as it loads the glyph.
        FT_Set_Transform(face, nullptr, &shift);
        FT_Face loaded = nullptr;
        const bool ok =
            self.load(face_index, c, render, &loaded) &&
            !FT_Render_Glyph(loaded->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
        // Cleared before the result is tested, so a failed glyph leaves no shift on the face
        // either.
        FT_Set_Transform(face, nullptr, nullptr);
        if (!ok) {
            status = raster_status::generic_error;
            continue;
        }
        const FT_GlyphSlot slot = loaded->glyph;
        const FT_Bitmap& glyph = slot->bitmap;
        const int left = origin + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while bitmap rows count downwards, hence the
        // subtraction.
        const int top = baseline - slot->bitmap_top;
        const int stride = glyph.pitch < 0 ? -glyph.pitch : glyph.pitch;
        for (unsigned r = 0; r < glyph.rows; ++r) {
            const int py = top + static_cast<int>(r);
            if (py < clip_top || py >= clip_bottom)
                continue;
            // A negative pitch means the rows are stored bottom up: of 10 rows, the top one is row
            // 9 in memory.
            const unsigned memory_row = glyph.pitch < 0 ? glyph.rows - 1 - r : r;
            const unsigned char* bits = glyph.buffer + std::size_t{memory_row} * stride;
            for (unsigned col = 0; col < glyph.width; ++col) {
                const int px = left + static_cast<int>(col);
                if (px < clip_left || px >= clip_right)
                    continue;
                // Stays 0 for pixel modes other than the two below, so such glyphs draw nothing.
                std::uint8_t coverage = 0;
                if (glyph.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // One bit per pixel, highest bit first: column 10 is in byte 1 under the mask
                    // 0x20.
                    coverage = (bits[col >> 3] & (0x80u >> (col & 7))) ? 255 : 0;
                } else if (glyph.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    coverage = bits[col];
                }
                bitmap.blend_white(px, py, coverage);
            }
        }
        // The advance comes from the same load path as in measuring, so the pen moves by the
        // measured widths.
        pen += static_cast<double>(slot->advance.x) / 64.0;
    }
    return status;
}

// Loads FreeType and the font configuration ahead of the first open and reports how that went. The
// returned pointer can be dropped because the static one keeps the library alive.
raster_status start_font_raster() {
    raster_status status = raster_status::ok;
    shared_font_library(&status);
    return status;
}

}  // namespace platform
