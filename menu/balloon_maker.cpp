/*
 * Builds a tooltip as a speech balloon wrapped in an object the widget container can draw.
 * MakeTooltipBalloon picks a face through GetFontSpec, creates the balloon, marks its tail
 * direction and hands the balloon over to a TooltipBalloon, which owns it from then on.
 * DivisorHolder keeps the global texture divisor at 1 for the whole creation, early return
 * included.
 */
#include "menu/balloon_maker.h"

#include <algorithm>
#include <cmath>

#include "app/shell_state.h"
#include "base/text/font_descriptions.h"
#include "device/texture/d3d_texture.h"
#include "script/balloon.h"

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
        // The wrapper's hidden bit is merged in at every draw, so the container works on the
        // wrapper's flags and not on the balloon's.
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
    // A saved divisor of 4 comes back as 4, a saved 0 as 1.
    ~DivisorHolder() { D3D_TextureSizeDivisor = std::max(1, saved_); }
    DivisorHolder(const DivisorHolder&) = delete;
    DivisorHolder& operator=(const DivisorHolder&) = delete;

private:
    std::int32_t saved_;
};

const FontSpec& First(const FontSet* set, std::size_t index = 0) {
    // Static because callers receive a reference, which must outlive the call even for a null set.
    static const FontSpec none{};
    return set ? (*set)[index] : none;
}

}  // namespace

const FontSpec& GetFontSpec(std::int32_t kind) {
    switch (kind) {
        case 0:
            return First(GetFallbackFontSpec());
        case 2:
            return First(GetProportionalFontSpec());
        case 3:
            return First(GetProportionalFontSpec(), 3);
        case 4:
            return First(GetConsoleFontSpec());
        case 5:
        case 9:
            return First(GetCondensedFontSpec());
        case 6:
            return First(GetMessageFontSpec());
        case 7:
            return First(GetInterfaceFontSpec());
        case 8:
            return First(GetInterfacePFontSpec());
        default:
            return First(GetMonospaceFontSpec());
    }
}

BalloonPtr MakeTooltipBalloon(const std::u16string& text, std::int32_t x, std::int32_t y,
                              const SBalloonStyle& style) {
    const DivisorHolder divisor;
    // A copy, since the height is overwritten next and the returned reference is to shared data.
    FontSpec font = GetFontSpec(style.fontKind);
    // A scale of 1.5 gives 37.5, cut to 37.
    font.logfont.lfHeight = static_cast<std::int32_t>(std::trunc(25.0 * Shell.ScreenScale));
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
