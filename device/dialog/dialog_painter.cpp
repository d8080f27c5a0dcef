/*
 * Draws the dialog system's windows with Dear ImGui used purely as a drawing library: no ImGui
 * widgets, only shapes, text and images put into the background draw list at the places the dialog
 * system reports. Draw switches to a context of its own, brings the glyph atlas up to date, walks
 * the top-level windows and their children, lays the dropped combo lists over them and submits it
 * all through the OpenGL 3 renderer. Glyphs are rasterised by the dialog fonts themselves and
 * pasted into ImGui's atlas. The context, atlas and picture textures live on between frames in
 * Impl. Draw and Release both need the OpenGL context current, and Release comes before the
 * destructor.
 */
#include "device/dialog/dialog_painter.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dialog/dialog_system.h"
#include "platform/font_raster.h"

namespace gfx {

namespace {

using platform::dialog::control_kind;
using platform::dialog::dialog_system;
using platform::dialog::font_ptr;
using platform::dialog::handle;
using platform::dialog::rect;
using platform::dialog::window_state;
namespace style = platform::dialog::style;

// One glyph of a dialog font, rasterised by the font layer: its coverage,
// its box relative to the pen at the line's top, and its advance.
struct RasterGlyph {
    // The defaults describe one clear pixel, so a glyph without ink still has a valid box to place
    // in the atlas.
    int width = 1;
    int height = 1;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float advance = 0.0f;
    // One byte per pixel, rows top to bottom without padding; its size stays width * height.
    std::vector<std::uint8_t> alpha{0};
};

// Draws the character alone into a padded bitmap, finds the box of its inked pixels and copies out
// just that box. A font that cannot rasterise or measure gives a blank glyph with the average
// advance, so the text keeps roughly its length.
RasterGlyph Rasterise(const platform::dialog::dialog_font& font, char16_t c) {
    RasterGlyph g;
    const std::u16string_view text(&c, 1);
    platform::raster_font* raster = font.raster().get();
    if (!raster) {
        g.advance = static_cast<float>(font.average_width());
        return g;
    }
    platform::text_box range;
    if (raster->measure_range(text, platform::text_render::antialias, &range) !=
        platform::raster_status::ok) {
        g.advance = static_cast<float>(font.average_width());
        return g;
    }
    g.advance = range.width;
    // Room on each side for ink that reaches outside the measured range, such as an overhanging
    // italic. The same pad is subtracted from the offsets below.
    const int pad = font.request().em_pixels + 2;
    const int width = static_cast<int>(std::ceil(range.width)) + 2 * pad;
    const int height = font.height() + 2 * pad;
    platform::glyph_bitmap bitmap(width, height);
    const platform::text_box clip{0.0f, 0.0f, static_cast<float>(width),
                                  static_cast<float>(height)};
    // Subtracting range.x puts the left edge of the measured range exactly at column pad, so x0 -
    // pad is the distance from the pen to the ink.
    raster->draw_string(bitmap, static_cast<float>(pad) - range.x, static_cast<float>(pad), clip,
                        text, platform::text_render::antialias);
    // The box starts inside out, so the first inked pixel sets all four sides; x1 still at -1
    // afterwards means there was no ink.
    int x0 = width;
    int y0 = height;
    int x1 = -1;
    int y1 = -1;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            if (platform::coverage_of(bitmap.at(x, y)) != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0)
        return g;  // a blank: one clear pixel
    // Both bounds are inclusive, hence the + 1. With pad 18, ink in columns 20 to 27 gives width 8
    // and offset_x 2; ink left of the pen gives a negative offset.
    g.width = x1 - x0 + 1;
    g.height = y1 - y0 + 1;
    g.offset_x = static_cast<float>(x0 - pad);
    g.offset_y = static_cast<float>(y0 - pad);
    g.alpha.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            // Coverage is taken as 0 to 63 and stretched to 0 to 255 with rounding: 0 stays 0, 32
            // becomes (8160 + 31) / 63 = 130, and 63 becomes 255.
            const std::uint32_t c6 = platform::coverage_of(bitmap.at(x0 + x, y0 + y));
            g.alpha[static_cast<std::size_t>(y) * g.width + x] =
                static_cast<std::uint8_t>((c6 * 255u + 31u) / 63u);
        }
    }
    return g;
}

// Text that cannot be converted becomes an empty string, so nothing is drawn for it.
std::string Utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text).value_or(std::string());
}

// A control's text as shown: "&x" marks x as its access key (drawn
// underlined), "&&" is one ampersand. `marked` receives the marked
// character's index in the result, -1 for none.
std::u16string WithoutMnemonic(std::u16string_view text, int* marked) {
    // "&&A&b" becomes "&Ab" with marked 2: the index counts characters of the result, not of the
    // input. A single "&" at the very end has nothing to mark and is kept as it is.
    std::u16string shown;
    *marked = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            // Only the first marked character counts; later marks lose their "&" but leave the
            // index alone.
            if (text[i] != u'&' && *marked < 0)
                *marked = static_cast<int>(shown.size());
        }
        shown.push_back(text[i]);
    }
    return shown;
}

ImVec2 Corner(int x, int y) {
    return ImVec2(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace

struct DialogPainter::Impl {
    // Null until the first Draw and again after Release; a later Draw starts over with a new one.
    ImGuiContext* context = nullptr;
    bool renderer_started = false;
    // Set once when the renderer cannot start and not cleared by Release, so each later Draw
    // returns false at once instead of trying again.
    bool renderer_failed = false;

    // The atlas's fonts: one per dialog font in use, with its glyphs.
    struct FontEntry {
        // Stored with the entry because the map's key is just the raw pointer taken from it.
        font_ptr font;
        ImFont* imgui_font = nullptr;
        // The characters the atlas was built with for this font. UpdateAtlas compares them with
        // std::includes, which relies on the set's sorted order.
        std::set<ImWchar> glyphs;
    };
    // The ImFont pointers in here belong to the atlas and die when it is cleared or its context is
    // destroyed, so the map is replaced or emptied along with it.
    std::map<const platform::dialog::dialog_font*, FontEntry> fonts;
    bool atlas_ready = false;

    // Textures of the image views' pictures.
    struct PictureTexture {
        // Weak, so the cache does not keep a picture alive. Once it has expired the texture is
        // stale, even if a new image has come to lie at the same address.
        std::weak_ptr<const platform::image> image;
        GLuint texture = 0;
    };
    // The flag in the key is the picture's linear setting. Filtering is a property of the texture,
    // so one image shown both smooth and sharp needs two textures.
    std::map<std::pair<const platform::image*, bool>, PictureTexture> pictures;

    // The default value means that nothing has been drawn yet; Draw then assumes a step of a
    // sixtieth of a second.
    std::chrono::steady_clock::time_point last_frame{};

    // --- Colours of the fixed style ----------------------------------------
    ImU32 Colour(ImGuiCol c, float alpha = 1.0f) const {
        // The factor scales the style's own alpha and may exceed 1, as the conversion clamps the
        // product. The light style's border has alpha 0.30, so a factor of 2 draws it at 0.60.
        ImVec4 v = ImGui::GetStyle().Colors[c];
        v.w *= alpha;
        return ImGui::ColorConvertFloat4ToU32(v);
    }

    void Start() {
        // CreateContext does not replace a context that is already current, so the new one is
        // selected explicitly before its settings are changed.
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        // Null names keep ImGui from reading or writing its settings and log files.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        ImGuiStyle& s = ImGui::GetStyle();
        ImGui::StyleColorsLight(&s);
        s.WindowRounding = 0.0f;
        s.FrameRounding = 0.0f;
        s.TabRounding = 0.0f;
        s.AntiAliasedLines = true;
        s.AntiAliasedFill = true;
    }

    // --- The atlas ---------------------------------------------------------------
    void Want(std::map<const platform::dialog::dialog_font*,
                       std::pair<font_ptr, std::set<ImWchar>>>& wanted,
              const font_ptr& font, std::u16string_view text) {
        // Adds the text's characters to what the font must hold. A font gets its entry even when
        // the text is empty, so it still reaches the atlas with the ASCII set.
        if (!font)
            return;
        auto& [keep, glyphs] = wanted[font.get()];
        keep = font;
        for (char16_t c : text) {
            // Control characters have no glyph, and half of a surrogate pair means nothing by
            // itself, while Rasterise takes one UTF-16 unit at a time.
            if (c >= 0x20 && (c < 0xD800 || c > 0xDFFF))
                glyphs.insert(static_cast<ImWchar>(c));
        }
    }

    void Collect(const dialog_system& system, handle window,
                 std::map<const platform::dialog::dialog_font*,
                          std::pair<font_ptr, std::set<ImWchar>>>& wanted) {
        // Works down the window tree. A hidden window ends the descent, so neither it nor its
        // children ask for glyphs until they are shown.
        const window_state* s = system.state(window);
        if (!s || !s->visible)
            return;
        Want(wanted, s->font, s->text);
        for (const std::u16string& t : s->combo.items)
            Want(wanted, s->font, t);
        for (const std::u16string& t : s->tab.items)
            Want(wanted, s->font, t);
        for (handle c : s->children)
            Collect(system, c, wanted);
    }

    // Builds the atlas again when a font or a glyph is missing from it.
    void UpdateAtlas(const dialog_system& system) {
        // Gathers the fonts and characters of the visible windows and returns early when the
        // present atlas already covers them, which is the usual case from frame to frame.
        // Otherwise the whole atlas is built anew, because the glyph boxes have to be packed
        // together.
        std::map<const platform::dialog::dialog_font*, std::pair<font_ptr, std::set<ImWchar>>>
            wanted;
        for (handle top : system.top_levels())
            Collect(system, top, wanted);
        // Starts out false before the first build and after Release, so an atlas is then built
        // even when no window asks for a font.
        bool complete = atlas_ready;
        for (auto& [key, entry] : wanted) {
            // Printable ASCII is always there, '?' among it for what is not.
            for (ImWchar c = 0x20; c < 0x7F; ++c)
                entry.second.insert(c);
            const auto it = fonts.find(key);
            // Having more glyphs than wanted is fine; only a new font or a character not yet
            // rasterised forces a rebuild.
            if (it == fonts.end() ||
                !std::includes(it->second.glyphs.begin(), it->second.glyphs.end(),
                               entry.second.begin(), entry.second.end())) {
                complete = false;
            }
        }
        if (complete)
            return;
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        // From here until the map is replaced the imgui_font pointers in `fonts` are dead; only
        // its glyph sets are still read, to carry them over.
        atlas->Clear();
        std::map<const platform::dialog::dialog_font*, FontEntry> made;
        // Pairs a rasterised glyph with its atlas rectangle's index, since the place of the
        // rectangle is known only after Build.
        struct Placed {
            int rect = 0;
            RasterGlyph glyph;
        };
        std::vector<Placed> placed;
        // One range from space to space, closed by 0. It is static because ImGui keeps the pointer
        // instead of copying the ranges.
        static const ImWchar kOnlySpace[] = {0x20, 0x20, 0};
        for (auto& [key, entry] : wanted) {
            FontEntry& e = made[key];
            e.font = entry.first;
            e.glyphs = entry.second;
            // Glyphs the font had before stay, so a dialog that comes back
            // needs no new atlas.
            if (const auto old = fonts.find(key); old != fonts.end())
                e.glyphs.insert(old->second.glyphs.begin(), old->second.glyphs.end());
            ImFontConfig config;
            // The ImGui font is made as high as the dialog font's line. Text draws at that same
            // size, so the glyphs are shown at scale 1, pixel for pixel.
            config.SizePixels = static_cast<float>(e.font->height());
            config.GlyphRanges = kOnlySpace;
            // ImGui's built-in font serves just as a carrier: the range limits it to the space,
            // and the dialog font's glyphs are attached to it as custom rectangles below.
            e.imgui_font = atlas->AddFontDefault(&config);
            for (ImWchar c : e.glyphs) {
                Placed p;
                p.glyph = Rasterise(*e.font, static_cast<char16_t>(c));
                // Reserves room for the glyph and registers its advance and offset. The pixels
                // themselves can be written only after the atlas has been packed.
                p.rect = atlas->AddCustomRectFontGlyph(e.imgui_font, c, p.glyph.width,
                                                       p.glyph.height, p.glyph.advance,
                                                       ImVec2(p.glyph.offset_x, p.glyph.offset_y));
                placed.push_back(std::move(p));
            }
        }
        // Without a font in any visible window the atlas would be empty, yet ImGui needs a font to
        // begin a frame, so its default goes in.
        if (made.empty()) {
            ImFontConfig config;
            config.SizePixels = 13.0f;
            atlas->AddFontDefault(&config);
        }
        // The order matters: Build packs the rectangles and gives them their places, then the RGBA
        // copy is made, and only then can the glyphs be pasted into it.
        atlas->Build();
        unsigned char* pixels = nullptr;
        int atlas_width = 0;
        int atlas_height = 0;
        // The pixels belong to the atlas, so writing into them changes what the renderer uploads
        // later.
        atlas->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
        for (const Placed& p : placed) {
            const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(p.rect);
            // A rectangle that found no room has no valid position to write to.
            if (!r->IsPacked())
                continue;
            for (int y = 0; y < p.glyph.height; ++y) {
                for (int x = 0; x < p.glyph.width; ++x) {
                    // Four bytes per pixel, rows as wide as the atlas. In an atlas 512 wide, a
                    // glyph placed at X 10, Y 2 starts at byte (2 * 512 + 10) * 4 = 4136.
                    unsigned char* out =
                        pixels + (static_cast<std::size_t>(r->Y + y) * atlas_width + r->X + x) * 4;
                    // White with the coverage as alpha: the renderer multiplies by the vertex
                    // colour, so one glyph serves every text colour.
                    out[0] = out[1] = out[2] = 255;
                    out[3] = p.glyph.alpha[static_cast<std::size_t>(y) * p.glyph.width + x];
                }
            }
        }
        // Only the fonts wanted this time are in the new map. One that no visible window uses
        // drops out here and is rasterised again when it comes back.
        fonts = std::move(made);
        atlas_ready = true;
        // A running renderer still holds the texture of the old atlas and must upload the new one.
        // Before the first start there is nothing to replace; the renderer makes its texture at
        // its first new frame.
        if (renderer_started) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
    }

    // Null for no font and for a font that is not in the atlas; Text then draws nothing.
    ImFont* FontOf(const font_ptr& font) const {
        if (!font)
            return nullptr;
        const auto it = fonts.find(font.get());
        return it == fonts.end() ? nullptr : it->second.imgui_font;
    }

    // --- Pictures ------------------------------------------------------------------
    GLuint TextureOf(const platform::dialog::picture& p) {
        // Zero is no texture name in OpenGL, so it stands for "nothing to draw" and the image view
        // skips the picture.
        if (!p.pixels || p.pixels->width == 0 || p.pixels->height == 0)
            return 0;
        const auto key = std::make_pair(p.pixels.get(), p.linear);
        auto it = pictures.find(key);
        // A live image keeps the texture made at its first drawing. Its pixels are not compared or
        // uploaded again, so a changed picture has to arrive as a new image object.
        if (it != pictures.end() && !it->second.image.expired())
            return it->second.texture;
        // The address matches but the image it was stored for is gone: another image took its
        // place in memory. The old texture goes before the new one is made.
        if (it != pictures.end()) {
            glDeleteTextures(1, &it->second.texture);
            pictures.erase(it);
        }
        PictureTexture t;
        t.image = p.pixels;
        // The texture binding is remembered and put back below, as the uploading may happen in the
        // middle of someone else's OpenGL state.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(1, &t.texture);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        // Neither filter uses mipmaps. The texture has only level 0, and with OpenGL's default
        // minifying filter it would count as incomplete.
        const GLint filter = p.linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // Clamping keeps linear filtering from mixing in the opposite edge along the picture's
        // border.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Rows of four-byte pixels are multiples of 4 already, so this alignment adds no padding;
        // a row length of 0 means rows as long as the picture is wide.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // 0xAARRGGBB words are BGRA bytes on this little-endian machine.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(p.pixels->width),
                     static_cast<GLsizei>(p.pixels->height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     p.pixels->argb.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        pictures[key] = t;
        return t.texture;
    }

    // Called after the frame has been submitted, so no texture is deleted while a draw list still
    // waits to use it.
    void DropUnusedPictures() {
        for (auto it = pictures.begin(); it != pictures.end();) {
            if (it->second.image.expired()) {
                glDeleteTextures(1, &it->second.texture);
                it = pictures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // --- Drawing -----------------------------------------------------------------------
    void Text(ImDrawList* list, const font_ptr& font, int x, int y, ImU32 colour,
              std::u16string_view text) {
        // Draws one line with its top left corner at (x, y), the point the glyph offsets are
        // measured from.
        ImFont* f = FontOf(font);
        if (!f || text.empty())
            return;
        const std::string bytes = Utf8(text);
        list->AddText(f, f->FontSize, Corner(x, y), colour, bytes.data(),
                      bytes.data() + bytes.size());
    }

    // A control's caption with its access key underlined; its width.
    int Caption(ImDrawList* list, const font_ptr& font, int x, int y, ImU32 colour,
                std::u16string_view text) {
        if (!font)
            return 0;
        // In "E&xit" the marked index is 1: the line runs from the width of "E" to the width of
        // "Ex", one pixel below the baseline. The dialog font does the measuring, not ImGui.
        int marked = -1;
        const std::u16string shown = WithoutMnemonic(text, &marked);
        Text(list, font, x, y, colour, shown);
        if (marked >= 0) {
            const std::u16string_view view(shown);
            const int from = font->text_width(view.substr(0, static_cast<std::size_t>(marked)));
            const int to = font->text_width(view.substr(0, static_cast<std::size_t>(marked) + 1));
            const int baseline = y + font->ascent() + 1;
            list->AddLine(Corner(x + from, baseline), Corner(x + to, baseline), colour);
        }
        return font->text_width(shown);
    }

    // Strips the access key mark just as Caption does, so text centred by this width fits what is
    // drawn.
    static int CaptionWidth(const font_ptr& font, std::u16string_view text) {
        int marked = -1;
        return font ? font->text_width(WithoutMnemonic(text, &marked)) : 0;
    }

    void Frame(ImDrawList* list, const rect& r, ImU32 fill, ImU32 border) {
        list->AddRectFilled(Corner(r.left, r.top), Corner(r.right, r.bottom), fill);
        list->AddRect(Corner(r.left, r.top), Corner(r.right, r.bottom), border);
    }

    void DrawControl(dialog_system& system, ImDrawList* list, const window_state& s,
                     std::vector<handle>& lists_on_top) {
        // Paints one control by its kind and then, recursively, its children over it. The
        // rectangle is in the same pixel coordinates as the draw list. Combo boxes that are open
        // only put their handle into lists_on_top; their lists are drawn later.
        const rect r = system.screen_rect(s.self);
        // A control counts as disabled here when its top-level dialog is; this decides the colour
        // of the check and radio marks.
        const bool enabled = s.enabled && system.is_enabled(system.top_level(s.self));
        // A static control whose parent gave it colours (WM_CTLCOLORSTATIC):
        // COLORREF 0x00BBGGRR is ImGui's packed order without its alpha.
        const ImU32 text = s.coloured ? (s.colours.text & 0x00FFFFFFu) | 0xFF000000u
                                      : Colour(s.enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled);
        const ImU32 border = Colour(ImGuiCol_Border, 2.0f);
        // The line height, with 12 standing in when there is no font so that the layout below
        // still has a usable number.
        const int line = s.font ? s.font->height() : 12;
        const bool focused = system.focus() == s.self;
        // The clip is intersected with the one already in force, so a nested control cannot paint
        // outside any of its ancestors.
        list->PushClipRect(Corner(r.left, r.top), Corner(r.right, r.bottom), true);
        if (s.coloured && s.colours.opaque) {
            list->AddRectFilled(Corner(r.left, r.top), Corner(r.right, r.bottom),
                                (s.colours.background & 0x00FFFFFFu) | 0xFF000000u);
        }
        switch (s.kind) {
            case control_kind::dialog:
                list->AddRectFilled(Corner(r.left, r.top), Corner(r.right, r.bottom),
                                    Colour(ImGuiCol_WindowBg));
                break;
            case control_kind::button: {
                // Pressed wins over focused; the hovered colour is used to show the focus.
                const ImGuiCol fill = s.pressed ? ImGuiCol_ButtonActive
                                      : focused ? ImGuiCol_ButtonHovered
                                                : ImGuiCol_Button;
                Frame(list, r, Colour(fill), border);
                // The default button gets a second border one pixel inside the first.
                if (s.style & style::default_button)
                    list->AddRect(Corner(r.left + 1, r.top + 1), Corner(r.right - 1, r.bottom - 1),
                                  border);
                platform::dialog::rect body = r;
                // Compared with the whole value, so a style that shares only some of its bits does
                // not count as a split button. The body is narrowed to leave out the arrow part,
                // and the caption is centred in what remains.
                if ((s.style & style::split_button) == style::split_button) {
                    // The drop-down part: a divider and a small arrow.
                    const platform::dialog::rect part = platform::dialog::split_part_rect(r);
                    body.right = part.left;
                    list->AddLine(Corner(part.left, r.top + 3), Corner(part.left, r.bottom - 3),
                                  border);
                    const float cx = (part.left + part.right) / 2.0f;
                    const float cy = (r.top + r.bottom) / 2.0f;
                    list->AddTriangleFilled(ImVec2(cx - 4.0f, cy - 2.0f),
                                            ImVec2(cx + 4.0f, cy - 2.0f), ImVec2(cx, cy + 2.0f),
                                            text);
                }
                if (s.font) {
                    // In a body 80 wide, a caption of 30 starts 25 pixels from the left edge.
                    const int w = CaptionWidth(s.font, s.text);
                    Caption(list, s.font, body.left + (body.width() - w) / 2,
                            r.top + (r.height() - line) / 2, text, s.text);
                }
                break;
            }
            case control_kind::check_box:
            case control_kind::radio_button: {
                // The box follows the font but never falls below 8 pixels. A line of 16 gives a
                // box of 14, which in a control 20 high starts 3 pixels down.
                const int box = std::max(8, line - 2);
                const int top = r.top + (r.height() - box) / 2;
                const ImU32 frame = Colour(s.pressed ? ImGuiCol_FrameBgActive : ImGuiCol_FrameBg);
                const ImU32 mark = Colour(enabled ? ImGuiCol_CheckMark : ImGuiCol_TextDisabled);
                if (s.kind == control_kind::check_box) {
                    Frame(list, {r.left, top, r.left + box, top + box}, frame, border);
                    if (s.check == BST_CHECKED) {
                        const float x = static_cast<float>(r.left);
                        const float y = static_cast<float>(top);
                        const float b = static_cast<float>(box);
                        // The tick's corners are fractions of the box, so it grows with the font;
                        // its stroke is a seventh of the box, 2 pixels for a box of 14, and at
                        // least 1.5.
                        const ImVec2 points[3] = {ImVec2(x + b * 0.2f, y + b * 0.5f),
                                                  ImVec2(x + b * 0.42f, y + b * 0.72f),
                                                  ImVec2(x + b * 0.8f, y + b * 0.25f)};
                        list->AddPolyline(points, 3, mark, ImDrawFlags_None,
                                          std::max(1.5f, b / 7.0f));
                    }
                } else {
                    const ImVec2 centre(static_cast<float>(r.left) + box / 2.0f,
                                        static_cast<float>(top) + box / 2.0f);
                    list->AddCircleFilled(centre, box / 2.0f, frame);
                    list->AddCircle(centre, box / 2.0f, border);
                    if (s.check == BST_CHECKED)
                        list->AddCircleFilled(centre, box / 4.5f, mark);
                }
                Caption(list, s.font, r.left + box + 4, r.top + (r.height() - line) / 2, text,
                        s.text);
                break;
            }
            case control_kind::group_box: {
                // The frame's top edge runs through the middle of the caption's line, not along
                // the top of the control.
                const int y = r.top + line / 2;
                list->AddRect(Corner(r.left, y), Corner(r.right, r.bottom - 1), border);
                if (!s.text.empty() && s.font) {
                    const int w = s.font->text_width(s.text);
                    // A patch in the window's colour breaks the frame behind the caption. It
                    // reaches two pixels past the text on both sides: the patch starts at 6 and
                    // the text at 8.
                    list->AddRectFilled(Corner(r.left + 6, r.top),
                                        Corner(r.left + 10 + w, r.top + line),
                                        Colour(ImGuiCol_WindowBg));
                    Text(list, s.font, r.left + 8, r.top, text, s.text);
                }
                break;
            }
            case control_kind::label: {
                if (!s.font)
                    break;
                // wrap_text breaks the text to the control's width and each line is aligned by its
                // own width. Lines below the bottom edge are cut off by the clip.
                int y = r.top;
                for (const std::u16string& l :
                     dialog_system::wrap_text(*s.font, s.text, r.width())) {
                    const int w = s.font->text_width(l);
                    int x = r.left;
                    if (s.style & style::align_centre)
                        x = r.left + (r.width() - w) / 2;
                    else if (s.style & style::align_right)
                        x = r.right - w;
                    Text(list, s.font, x, y, text, l);
                    y += line;
                }
                break;
            }
            case control_kind::edit: {
                const bool read_only = (s.style & style::read_only) != 0;
                // A read-only text outside the tab order reads as plain text,
                // without a field around it.
                if ((!read_only || (s.style & style::tab_stop)) && !s.coloured) {
                    Frame(list, r, Colour(read_only ? ImGuiCol_WindowBg : ImGuiCol_FrameBg),
                          Colour(focused ? ImGuiCol_NavHighlight : ImGuiCol_Border,
                                 focused ? 1.0f : 2.0f));
                }
                if (s.style & style::multiline) {
                    int y = r.top + 2;
                    const std::vector<std::u16string> lines = system.edit_lines(s.self);
                    // The stored first line may lie past the end once the text has become shorter.
                    // Clamping to the line count itself is enough, as the loop then draws nothing.
                    const int first =
                        std::clamp(s.edit.first_line, 0, static_cast<int>(lines.size()));
                    for (std::size_t i = static_cast<std::size_t>(first);
                         i < lines.size() && y < r.bottom; ++i) {
                        const int x = (s.style & style::align_centre) && s.font
                                          ? r.left + (r.width() - s.font->text_width(lines[i])) / 2
                                          : r.left + 3;
                        Text(list, s.font, x, y, text, lines[i]);
                        y += line;
                    }
                    // The count of full lines between the two-pixel margins, at least 1. A field
                    // 84 high with lines of 16 shows 80 / 16 = 5.
                    const int shown = std::max(1, (r.height() - 4) / std::max(1, line));
                    if ((s.style & style::vertical_scroll) &&
                        static_cast<int>(lines.size()) > shown) {
                        // Where the lines shown lie in the whole text.
                        const float total = static_cast<float>(lines.size());
                        const float top = r.top + 2 + (r.height() - 4) * (first / total);
                        const float bottom =
                            r.top + 2 + (r.height() - 4) * std::min(1.0f, (first + shown) / total);
                        list->AddRectFilled(ImVec2(static_cast<float>(r.right) - 6.0f, top),
                                            ImVec2(static_cast<float>(r.right) - 2.0f, bottom),
                                            Colour(ImGuiCol_ScrollbarGrab));
                    }
                } else {
                    const int y = r.top + (r.height() - line) / 2;
                    Text(list, s.font, r.left + 3, y, text, s.text);
                    // The caret's position is relative to the control, so its left edge is added.
                    // A field that has no focus or cannot be edited shows no caret.
                    if (focused && !read_only) {
                        const int x = r.left + system.edit_caret_x(s.self);
                        list->AddLine(Corner(x, y), Corner(x, y + line), Colour(ImGuiCol_Text));
                    }
                }
                break;
            }
            case control_kind::combo_box: {
                Frame(list, r, Colour(ImGuiCol_FrameBg),
                      Colour(focused ? ImGuiCol_NavHighlight : ImGuiCol_Border,
                             focused ? 1.0f : 2.0f));
                // The arrow button is a square as wide as the control is high.
                const int button = r.height();
                list->AddRectFilled(Corner(r.right - button, r.top + 1),
                                    Corner(r.right - 1, r.bottom - 1), Colour(ImGuiCol_Button));
                const float cx = static_cast<float>(r.right) - button / 2.0f;
                const float cy = static_cast<float>(r.top) + r.height() / 2.0f;
                const float a = std::max(3.0f, button / 5.0f);
                list->AddTriangleFilled(ImVec2(cx - a, cy - a / 2), ImVec2(cx + a, cy - a / 2),
                                        ImVec2(cx, cy + a / 2), text);
                // A selection of -1, or one past the end of the items, leaves the field empty.
                if (s.combo.selection >= 0 &&
                    s.combo.selection < static_cast<int>(s.combo.items.size())) {
                    Text(list, s.font, r.left + 4, r.top + (r.height() - line) / 2, text,
                         s.combo.items[static_cast<std::size_t>(s.combo.selection)]);
                }
                // The open list reaches outside this control's clip and must cover controls drawn
                // after it, so Draw paints it when all windows are done.
                if (s.combo.dropped)
                    lists_on_top.push_back(s.self);
                break;
            }
            case control_kind::slider: {
                // The slider's rectangles come relative to the control and are moved to its place
                // on the screen.
                const rect c = system.slider_channel_rect(s.self).offset(r.left, r.top);
                Frame(list, c, Colour(ImGuiCol_FrameBg), border);
                const int range = s.slider.maximum - s.slider.minimum;
                // The two comparisons also guard the loop and the division: a step of 0 would
                // never end, and a range of 0 would divide by zero. Vertical sliders get no ticks.
                if (s.slider.tick > 0 && range > 0 && !(s.style & style::vertical)) {
                    const auto tick_at = [&](int value) {
                        // The minimum falls on the channel's first pixel and the maximum on its
                        // last. In a channel at 10 that is 101 wide, value 5 of 0 to 10 lands on
                        // 10 + 100 * 5 / 10 = 60; the added half hits the pixel's centre.
                        const float x = static_cast<float>(c.left) +
                                        static_cast<float>(c.width() - 1) *
                                            static_cast<float>(value - s.slider.minimum) /
                                            static_cast<float>(range);
                        list->AddLine(ImVec2(x + 0.5f, static_cast<float>(r.bottom - 5)),
                                      ImVec2(x + 0.5f, static_cast<float>(r.bottom - 1)), border);
                    };
                    // The loop stops short of the maximum, which gets its own tick, so the scale
                    // ends with a mark even when the step does not divide the range: 0 to 10 by 4
                    // gives 0, 4, 8 and 10.
                    for (int v = s.slider.minimum; v < s.slider.maximum; v += s.slider.tick)
                        tick_at(v);
                    tick_at(s.slider.maximum);
                }
                const rect t = system.slider_thumb_rect(s.self).offset(r.left, r.top);
                list->AddRectFilled(
                    Corner(t.left, t.top), Corner(t.right, t.bottom),
                    Colour(s.slider.tracking ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab));
                if (focused)
                    list->AddRect(Corner(r.left, r.top), Corner(r.right, r.bottom),
                                  Colour(ImGuiCol_NavHighlight));
                break;
            }
            case control_kind::tab_control: {
                const int strip = system.tab_strip_height(s.self);
                // The page's frame goes first, so the tabs drawn afterwards can lie over its top
                // edge.
                Frame(list, {r.left, r.top + strip, r.right, r.bottom}, Colour(ImGuiCol_WindowBg),
                      border);
                for (int i = 0; i < static_cast<int>(s.tab.items.size()); ++i) {
                    const rect t = system.tab_item_rect(s.self, i).offset(r.left, r.top);
                    const bool selected = i == s.tab.selection;
                    // The selected tab stands out by reaching one pixel lower, while the others
                    // start two pixels further down.
                    const rect shown = selected ? rect{t.left, t.top, t.right, t.bottom + 1}
                                                : rect{t.left, t.top + 2, t.right, t.bottom};
                    Frame(list, shown, Colour(selected ? ImGuiCol_TabActive : ImGuiCol_Tab),
                          border);
                    // Paints over the bottom border of the selected tab in its own colour, so that
                    // the tab opens into its page.
                    if (selected)
                        list->AddLine(Corner(t.left + 1, t.bottom), Corner(t.right - 1, t.bottom),
                                      Colour(ImGuiCol_TabActive));
                    if (s.font) {
                        const int w = s.font->text_width(s.tab.items[static_cast<std::size_t>(i)]);
                        Text(list, s.font, t.left + (t.width() - w) / 2,
                             shown.top + (shown.height() - line) / 2, text,
                             s.tab.items[static_cast<std::size_t>(i)]);
                    }
                }
                break;
            }
            case control_kind::list_view:
                DrawList(system, list, s, r, focused);
                break;
            case control_kind::image_view:
                // Pictures are drawn in their stored order, so a later one covers an earlier one
                // where they overlap.
                for (const platform::dialog::picture& p : s.pictures) {
                    const GLuint texture = TextureOf(p);
                    if (texture == 0)
                        continue;
                    const rect d = p.destination.offset(r.left, r.top);
                    // The renderer takes the OpenGL texture name itself as ImGui's texture id; the
                    // integer is widened first so that the cast fits a pointer-sized id.
                    list->AddImage(
                        reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                        Corner(d.left, d.top), Corner(d.right, d.bottom));
                }
                break;
            // Nothing here: DrawTopLevel paints tooltips itself and returns before it would reach
            // this function.
            case control_kind::tooltip:
                break;
            case control_kind::link: {
                if (!s.font)
                    break;
                // The link's colour, underlined; grey while disabled.
                const ImU32 colour = s.enabled ? IM_COL32(0x4A, 0x9E, 0xFF, 0xFF) : text;
                // The caption without its markup is both drawn and measured, so the underline is
                // exactly as long as the visible text.
                const std::u16string shown = platform::dialog::link_caption(s.text);
                Text(list, s.font, r.left, r.top, colour, shown);
                const float under = static_cast<float>(r.top + line - 1);
                list->AddLine(ImVec2(static_cast<float>(r.left), under),
                              ImVec2(static_cast<float>(r.left + s.font->text_width(shown)), under),
                              colour);
                break;
            }
            case control_kind::progress_bar: {
                Frame(list, r, Colour(ImGuiCol_FrameBg), border);
                // Computed in 64 bits, since the difference of two int limits, and the product
                // with the width below, may not fit an int.
                const long long span =
                    static_cast<long long>(s.progress.maximum) - s.progress.minimum;
                const long long done =
                    static_cast<long long>(s.progress.position) - s.progress.minimum;
                // An empty or reversed range draws no bar, which also keeps the division from
                // meeting zero. A position past the maximum is cut to a full bar; 50 of 0 to 200
                // in a bar 102 wide fills 100 * 50 / 200 = 25 pixels.
                if (span > 0 && done > 0 && r.width() > 2) {
                    const int fill =
                        static_cast<int>((r.width() - 2) * std::min(done, span) / span);
                    list->AddRectFilled(Corner(r.left + 1, r.top + 1),
                                        Corner(r.left + 1 + fill, r.bottom - 1),
                                        Colour(ImGuiCol_PlotHistogram));
                }
                break;
            }
        }
        list->PopClipRect();
        // Children lie over their parent, the bottom of the z-order first,
        // and inside it: a control placed outside its dialog is not seen.
        list->PushClipRect(Corner(r.left, r.top), Corner(r.right, r.bottom), true);
        for (auto it = s.children.rbegin(); it != s.children.rend(); ++it) {
            const window_state* c = system.state(*it);
            // A hidden child is skipped together with everything inside it.
            if (c && c->visible)
                DrawControl(system, list, *c, lists_on_top);
        }
        list->PopClipRect();
    }

    // A report view: the header with the shown columns, then the rows from
    // the first shown, the selected one marked across the row.
    void DrawList(dialog_system& system, ImDrawList* list, const window_state& s, const rect& r,
                  bool focused) {
        Frame(list, r, Colour(ImGuiCol_FrameBg),
              Colour(focused ? ImGuiCol_NavHighlight : ImGuiCol_Border, focused ? 1.0f : 2.0f));
        // A height of 0 means that the view has no header; the column loop then stops at once and
        // the rows begin at the top.
        const int header = system.list_header_height(s.self);
        const int row_height = system.list_row_height(s.self);
        const int line = s.font ? s.font->height() : 12;
        const ImU32 ink = Colour(s.enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled);
        if (header > 0) {
            list->AddRectFilled(Corner(r.left + 1, r.top + 1), Corner(r.right - 1, r.top + header),
                                Colour(ImGuiCol_TableHeaderBg));
        }
        int x = r.left + 1;
        for (const platform::dialog::list_column& c : s.list.columns) {
            if (header <= 0)
                break;
            // A column of width 0 is hidden and takes no room; the row loop skips the same
            // columns, which keeps the cells under their headings.
            if (c.width <= 0)
                continue;
            // The text is clipped one pixel short of the column's width, leaving that pixel for
            // the dividing line.
            list->PushClipRect(Corner(x, r.top), Corner(x + c.width - 1, r.top + header), true);
            Text(list, s.font, x + 6, r.top + (header - line) / 2, ink, c.text);
            list->PopClipRect();
            x += c.width;
            list->AddLine(Corner(x - 1, r.top + 2), Corner(x - 1, r.top + header - 2),
                          Colour(ImGuiCol_Border, 2.0f));
        }
        const int body_top = r.top + header + 1;
        for (int i = s.list.top; i < static_cast<int>(s.list.rows.size()); ++i) {
            // Rows are placed relative to the first one shown: with top 3 and rows of 18, row 5
            // lies 36 pixels below body_top.
            const int y = body_top + (i - s.list.top) * row_height;
            if (y >= r.bottom)
                break;
            // The selection stays visible without the focus, but in a paler colour.
            if (i == s.list.selection) {
                list->AddRectFilled(Corner(r.left + 1, y), Corner(r.right - 1, y + row_height),
                                    Colour(focused ? ImGuiCol_Header : ImGuiCol_FrameBgHovered));
            }
            const auto& cells = s.list.rows[static_cast<std::size_t>(i)];
            if (s.list.columns.empty() && !cells.empty()) {
                // A plain list: its one text across the row.
                Text(list, s.font, r.left + 4, y + (row_height - line) / 2, ink, cells[0]);
                continue;
            }
            int cx = r.left + 1;
            for (std::size_t c = 0; c < s.list.columns.size(); ++c) {
                const int width = s.list.columns[c].width;
                if (width <= 0)
                    continue;
                // A row may have fewer cells than there are columns; the rest of it stays blank,
                // though the position still moves on.
                if (c < cells.size()) {
                    list->PushClipRect(Corner(cx, y), Corner(cx + width - 1, y + row_height), true);
                    Text(list, s.font, cx + 6, y + (row_height - line) / 2, ink, cells[c]);
                    list->PopClipRect();
                }
                cx += width;
            }
        }
        const int shown = system.list_visible_rows(s.self);
        const int count = static_cast<int>(s.list.rows.size());
        // The bar appears only when rows are out of view. With 40 rows, 10 shown from row 10 on
        // and a body of 200 pixels, it runs from 50 to 100.
        if (count > shown) {
            const float body = static_cast<float>(r.bottom - body_top - 2);
            const float top = body_top + body * (static_cast<float>(s.list.top) / count);
            const float bottom =
                body_top + body * std::min(1.0f, static_cast<float>(s.list.top + shown) / count);
            list->AddRectFilled(ImVec2(static_cast<float>(r.right) - 7.0f, top),
                                ImVec2(static_cast<float>(r.right) - 2.0f, bottom),
                                Colour(ImGuiCol_ScrollbarGrab));
        }
    }

    void DrawTopLevel(dialog_system& system, ImDrawList* list, const window_state& s,
                      std::vector<handle>& lists_on_top) {
        // Tooltips are painted whole here, as they have neither frame nor children to draw; one
        // that is not due at the moment leaves no trace.
        if (s.kind == control_kind::tooltip) {
            if (!system.tooltip_shown(s.self))
                return;
            const rect r = system.tooltip_rect(s.self);
            list->AddRectFilled(Corner(r.left, r.top), Corner(r.right, r.bottom),
                                IM_COL32(255, 255, 225, 255));
            list->AddRect(Corner(r.left, r.top), Corner(r.right, r.bottom),
                          Colour(ImGuiCol_Border, 3.0f));
            const int line = s.font ? s.font->height() : 12;
            int y = r.top + 4;
            for (const std::u16string& l : system.tooltip_lines(s.self)) {
                Text(list, s.font, r.left + 6, y, Colour(ImGuiCol_Text), l);
                y += line;
            }
            return;
        }
        if (s.kind == control_kind::dialog && !s.parent) {
            // The shadow goes down first, a translucent black copy moved by 4 pixels. The frame
            // around the window, the title bar and at last the client area then cover it.
            const rect outer = system.window_rect(s.self);
            list->AddRectFilled(Corner(outer.left + 4, outer.top + 4),
                                Corner(outer.right + 4, outer.bottom + 4), IM_COL32(0, 0, 0, 60));
            Frame(list, outer, Colour(ImGuiCol_WindowBg), Colour(ImGuiCol_Border, 3.0f));
            const rect caption = system.caption_rect(s.self);
            if (caption.height() > 0) {
                // The title bar's colour follows the enabled flag, not the focus, so a dialog
                // disabled by another one over it looks inactive.
                const bool active = s.enabled;
                list->AddRectFilled(Corner(caption.left, caption.top),
                                    Corner(caption.right, caption.bottom),
                                    Colour(active ? ImGuiCol_TitleBgActive : ImGuiCol_TitleBg));
                const int line = s.font ? s.font->height() : 12;
                list->PushClipRect(Corner(caption.left, caption.top),
                                   Corner(caption.right, caption.bottom), true);
                Text(list, s.font, caption.left + 6, caption.top + (caption.height() - line) / 2,
                     Colour(ImGuiCol_Text), s.text);
                list->PopClipRect();
                const rect close = system.close_box_rect(s.self);
                // The cross keeps a quarter of the box's width free on each side, 4 pixels in a
                // box 16 wide.
                const float inset = close.width() * 0.25f;
                const ImU32 ink = Colour(ImGuiCol_Text);
                list->AddLine(ImVec2(close.left + inset, close.top + inset),
                              ImVec2(close.right - inset, close.bottom - inset), ink, 1.5f);
                list->AddLine(ImVec2(close.right - inset, close.top + inset),
                              ImVec2(close.left + inset, close.bottom - inset), ink, 1.5f);
            }
        }
        // The dialog's own area and its controls go over the frame, by the same path that every
        // control takes.
        DrawControl(system, list, s, lists_on_top);
    }

    void DrawDroppedList(dialog_system& system, ImDrawList* list, handle combo) {
        // Runs after the windows, with a fresh look at the combo's state and no clip but the
        // list's own rectangle.
        const window_state* s = system.state(combo);
        if (!s)
            return;
        const rect r = system.combo_list_rect(combo);
        Frame(list, r, Colour(ImGuiCol_PopupBg), Colour(ImGuiCol_Border, 3.0f));
        list->PushClipRect(Corner(r.left, r.top), Corner(r.right, r.bottom), true);
        const int row = system.combo_item_height(combo);
        const int line = s->font ? s->font->height() : 12;
        for (int i = 0; i < static_cast<int>(s->combo.items.size()); ++i) {
            const int y = r.top + i * row;
            // The row under the pointer or keyboard is marked; while there is none (hot below 0),
            // the mark falls on the selected item, so exactly one kind of mark is seen at a time.
            if (i == s->combo.hot || (s->combo.hot < 0 && i == s->combo.selection)) {
                list->AddRectFilled(Corner(r.left + 1, y), Corner(r.right - 1, y + row),
                                    Colour(ImGuiCol_Header));
            }
            Text(list, s->font, r.left + 4, y + (row - line) / 2, Colour(ImGuiCol_Text),
                 s->combo.items[static_cast<std::size_t>(i)]);
        }
        list->PopClipRect();
    }
};

// Touches neither ImGui nor OpenGL; both are first used in Draw, so a painter can be made before
// an OpenGL context exists.
DialogPainter::DialogPainter() : impl_(std::make_unique<Impl>()) {}

// Destroys just the ImGui context, if one is left. Textures and the renderer's objects are freed
// in Release, which needs the OpenGL context still current and is therefore called earlier.
DialogPainter::~DialogPainter() {
    if (impl_->context)
        ImGui::DestroyContext(impl_->context);
}

// Paints one frame of all visible windows into the framebuffer bound at the time, width by height
// pixels. Returns false, with nothing drawn, for an empty size or when the renderer cannot start.
// ImGui's current context is the caller's again on return.
bool DialogPainter::Draw(dialog_system& system, int width, int height) {
    if (impl_->renderer_failed || width <= 0 || height <= 0)
        return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (!impl_->context)
        impl_->Start();
    ImGui::SetCurrentContext(impl_->context);
    // Comes before the renderer's start and before the new frame: the first font texture is made
    // from a finished atlas, and the atlas must not change while ImGui is within a frame.
    impl_->UpdateAtlas(system);
    if (!impl_->renderer_started) {
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
            impl_->renderer_failed = true;
            ImGui::SetCurrentContext(previous);
            return false;
        }
        impl_->renderer_started = true;
    }
    ImGuiIO& io = ImGui::GetIO();
    // One ImGui unit is one pixel, so the dialog system's coordinates can be used unchanged.
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    const auto now = std::chrono::steady_clock::now();
    const float step = impl_->last_frame == std::chrono::steady_clock::time_point{}
                           ? 1.0f / 60.0f
                           : std::chrono::duration<float>(now - impl_->last_frame).count();
    // ImGui wants a step above zero, and two drawings may fall on the same clock reading.
    io.DeltaTime = std::max(step, 1e-4f);
    impl_->last_frame = now;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // The background list needs no ImGui window and covers the whole display, so positions in it
    // are plain screen pixels.
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    std::vector<handle> lists_on_top;
    // Later windows cover earlier ones, so the order of top_levels is the order from back to
    // front.
    for (handle top : system.top_levels()) {
        const window_state* s = system.state(top);
        if (s && s->visible)
            impl_->DrawTopLevel(system, list, *s, lists_on_top);
    }
    for (handle combo : lists_on_top)
        impl_->DrawDroppedList(system, list, combo);
    ImGui::Render();
    // The draw data exists only after Render has closed the frame. The pictures' textures must
    // live until this call has used them, hence the cleanup after it.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    impl_->DropUnusedPictures();
    ImGui::SetCurrentContext(previous);
    return true;
}

// Frees what needs the OpenGL context, then the ImGui context, and resets the state so that a
// later Draw can build everything again. Without a context there is nothing to free, so a second
// call does nothing.
void DialogPainter::Release() {
    if (!impl_->context)
        return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // The renderer's shutdown works on the current ImGui context, where its data is kept, so this
    // one has to be selected first.
    ImGui::SetCurrentContext(impl_->context);
    for (auto& [key, t] : impl_->pictures)
        glDeleteTextures(1, &t.texture);
    impl_->pictures.clear();
    if (impl_->renderer_started) {
        ImGui_ImplOpenGL3_Shutdown();
        impl_->renderer_started = false;
    }
    // If the painter's own context was the current one, null is set instead, so that no pointer to
    // the destroyed context stays behind.
    ImGui::SetCurrentContext(previous == impl_->context ? nullptr : previous);
    ImGui::DestroyContext(impl_->context);
    impl_->context = nullptr;
    // The font pointers went with the context's atlas. Clearing the flag as well makes the next
    // Draw build a new one.
    impl_->fonts.clear();
    impl_->atlas_ready = false;
}

}  // namespace gfx
