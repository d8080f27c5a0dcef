/*
 * Builds tooltips from the four-record font sets and wraps each balloon in an object the widget
 * container can draw. GetFontSpec returns a whole set, either a shared one or a resized copy kept
 * in a static, and MakeTooltipBalloon takes the first record of it. The finished balloon is moved
 * into a TooltipBalloon, which owns it and passes its hidden bit on at each draw.
 */
#include "menu/menu2/balloon_maker.h"

#include <algorithm>
#include <cmath>

#include "app/shell_state.h"
#include "base/lang/language_settings.h"
#include "base/text/font_descriptions.h"
#include "device/texture/d3d_texture.h"
#include "script/menus/balloon.h"

namespace menu2 {

namespace {

// The container's balloon: the speech balloon, kept out of the balloon
// list's own drawing while the container hides it there.
class TooltipBalloon final : public CBalloonBase {
public:
    explicit TooltipBalloon(BalloonOwner balloon) : balloon_(std::move(balloon)) {
        flags = balloon_->flags & kBalloonHidden;
    }
    void Draw() override {
        balloon_->flags = (balloon_->flags & ~kBalloonListHidden) | (flags & kBalloonHidden);
        balloon_->Draw();
    }
    CBalloon& Balloon() { return *balloon_; }

private:
    BalloonOwner balloon_;
};

// The divisor back to its value (at least 1) on every way out.
class DivisorHolder {
public:
    DivisorHolder() : saved_(D3D_TextureSizeDivisor) { D3D_TextureSizeDivisor = 1; }
    // Runs on the null return as well; a saved 0 is put back as 1.
    ~DivisorHolder() { D3D_TextureSizeDivisor = std::max(1, saved_); }
    DivisorHolder(const DivisorHolder&) = delete;
    DivisorHolder& operator=(const DivisorHolder&) = delete;

private:
    std::int32_t saved_;
};

const FontSet& OrEmpty(const FontSet* set) {
    static const FontSet none{};
    return set ? *set : none;
}

// Every record of `set` at `height` pixels.
FontSet AtHeight(FontSet set, std::int32_t height) {
    // The set is a by-value copy, so resizing it leaves the shared set as it was.
    for (FontSpec& spec : set)
        spec.logfont.lfHeight = height;
    return set;
}

}  // namespace

const FontSet& GetFontSpec(std::int32_t kind) {
    switch (kind) {
        case 0:
            return OrEmpty(GetFallbackFontSpec());
        case 2:
        case 8: {
            const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
            // Asked on each call, so kind 8 follows a change of the language settings; with no
            // settings it falls through to the 34-pixel set.
            if (kind == 8 && info && info->condensedinterfacep != 0)
                return OrEmpty(GetCondensedFontSpec());
            static const FontSet large = AtHeight(OrEmpty(GetProportionalFontSpec()), 34);
            return large;
        }
        case 3: {
            static const FontSet small = [] {
                // The fourth record fills all four slots, so a caller gets the same font whichever
                // index it reads.
                const FontSpec fourth = OrEmpty(GetProportionalFontSpec())[3];
                return AtHeight(FontSet{fourth, fourth, fourth, fourth}, 18);
            }();
            return small;
        }
        case 4:
            return OrEmpty(GetConsoleFontSpec());
        case 5:
        case 9:
            return OrEmpty(GetCondensedFontSpec());
        case 6:
            return OrEmpty(GetMessageFontSpec());
        case 7:
            return OrEmpty(GetInterfaceFontSpec());
        default:
            return OrEmpty(GetMonospaceFontSpec());
    }
}

BalloonPtr MakeTooltipBalloon(const std::u16string& text, std::int32_t x, std::int32_t y,
                              const SBalloonStyle& style) {
    const DivisorHolder divisor;
    // Copied because the height is replaced next; the 34 and 18 pixels of kinds 2 and 3 therefore
    // do not reach a tooltip.
    FontSpec font = GetFontSpec(style.fontKind)[0];
    font.logfont.lfHeight = Shell.InterfaceFontHeight;  // the standard text height
    BalloonOwner balloon =
        CreateBalloon(x, y, text, &font, style.slashBreaksLines ? 0u : kBalloonKeepSlash);
    if (!balloon)
        return nullptr;
    if (style.alignment == 1)
        balloon->flags |= kBalloonTailUp;
    else if (style.alignment == 2)
        balloon->flags |= kBalloonTailDown;
    return std::make_unique<TooltipBalloon>(std::move(balloon));
}

}  // namespace menu2
