#pragma once

// One cell of a grid menu (also used for header cells): its label, tooltip
// text, three text colours chosen by the menu's draw state, label flags,
// owned user data and a revision that lets the label drawer's cache tell
// when a colour changed.

#include <cstdint>
#include <memory>
#include <string>

#include "base/any.h"

class D3DFont;

namespace menu2 {

// itemFlags bits.
inline constexpr std::uint32_t kItemHideCursor = 0x2;      // no highlight on this item
inline constexpr std::uint32_t kItemUnselectable = 0x8;    // the cursor skips it
inline constexpr std::uint32_t kItemNoPointer = 0x100;     // hovering it is not a hit
inline constexpr std::uint32_t kItemRepeatDecide = 0x200;  // Decide auto-repeats on it
inline constexpr std::uint32_t kItemTrailingSubstitution = 0x400;
inline constexpr std::uint32_t kItemFontStyle = 0x800;

// The colour with each of red, green and blue halved, alpha kept.
inline std::uint32_t HalfBrightness(std::uint32_t colour) {
    return ((colour >> 1) & 0x007F7F7Fu) | (colour & 0xFF000000u);
}

inline constexpr std::uint32_t kMarkColour = 0xFF40FF80u;

// What the label drawer keeps per item to avoid measuring again: reused
// while the revision, the font, the cell size and the font scale match.
struct SLabelCache {
    std::uint32_t revision = 0;
    const D3DFont* font = nullptr;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    float fontScaleX = 0.0f;
    float fontScaleY = 0.0f;
    float labelScaleX = 1.0f;
    float labelScaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

class CClipScope;
class CMenu2;

class CMenu2Item {
public:
    // One visible cell handed to the menu's item drawer.
    struct SDrawParam {
        D3DFont* font = nullptr;
        const CMenu2Item* item = nullptr;
        std::int32_t state = 0;   // 0 focused, 1 active layer, 2 lower layer
        std::int32_t column = 0;  // -1: a header-column cell
        std::int32_t row = 0;     // -1: a header-row cell
        float x = 0.0f;           // screen position of the cell
        float y = 0.0f;
        float width = 0.0f;  // cell size
        float height = 0.0f;
        CClipScope* clip = nullptr;  // the clip scope in force
    };
    // The hovered cell handed to the menu's tooltip maker.
    struct SBalloonParam {
        const CMenu2Item* item = nullptr;
        std::int32_t state = 0;
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    // The grid menu's default cell drawer: the label in the colour of the
    // draw state, with the item's outline colour and label bits.
    struct CDefaultDraw {
        void operator()(const CMenu2& menu, const SDrawParam& p) const;
    };
    // The grid menu's default tooltip: a delayed balloon with the item's
    // description near the top of the cell; 0 (nothing asked) without an
    // item or a description.
    struct CDefaultBalloon {
        std::uint32_t operator()(const CMenu2& menu, const SBalloonParam& b) const;
    };

    // The empty item (InitEmpty).
    CMenu2Item();
    // `text` and `userData` are moved in; white colours with a grey
    // inactive one.
    CMenu2Item(std::uint32_t itemFlags, std::u16string&& text, any::CAny&& userData);
    // `text` and `userData` are moved in; focused and unfocused colours are
    // `colour`, the inactive one its half brightness.
    CMenu2Item(std::uint32_t itemFlags, std::u16string&& text, std::uint32_t colour,
               any::CAny&& userData);
    ~CMenu2Item();
    CMenu2Item(const CMenu2Item&) = delete;
    CMenu2Item& operator=(const CMenu2Item&) = delete;

    // Focused and unfocused become `colour`, inactive its half brightness;
    // each colour that really changes advances the revision once.
    CMenu2Item& SetColor(std::uint32_t colour);
    // All three colours kMarkColour, each change advancing the revision.
    CMenu2Item& SetMarkColor();
    // Empty texts, white colours with a grey inactive one, stamp 0, no
    // flags, no user data, revision 1, no label cache.
    void InitEmpty();

    std::u16string text;
    std::u16string description;  // the tooltip text; empty: no tooltip
    std::uint32_t focusedColor = 0xFFFFFFFFu;
    std::uint32_t unfocusedColor = 0xFFFFFFFFu;
    std::uint32_t inactiveColor = 0xFF7F7F7Fu;
    std::uint32_t outlineColor = 0;  // 0: no outline
    std::uint32_t stamp = 0;         // set by owners, handed on to the item drawer
    std::uint32_t itemFlags = 0;
    any::CAny userData;
    std::uint32_t revision = 1;  // never 0
    std::unique_ptr<SLabelCache> labelCache;

private:
    void Store(std::uint32_t& field, std::uint32_t value);
};

}  // namespace menu2
