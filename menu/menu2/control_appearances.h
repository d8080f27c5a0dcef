#pragma once

// The skins of a grid menu's controls: the arrow buttons (cut from
// "frame4" and "frame5"), the scroll bars (thumb and two caps from
// "frame4") and the pulsing cursor highlight.

#include <array>
#include <cstdint>

#include "device/texture/graphic_vertex.h"
#include "menu/menu2/skin_base.h"
#include "menu/menu2/widgets.h"

namespace menu2 {

class CButtonAppearance : public CAppearance {
public:
    // The button's rectangle under the placement.
    virtual SRectF GetRect(const SPlacement& placement) const = 0;
    // True when (x, y) lies in [left, right) × [top, bottom) of GetRect.
    virtual bool HitTest(D3DXVECTOR2 point, const SPlacement& placement) const;
};

class CStandardButtonAppearance : public CButtonAppearance {
public:
    // Direction 0 up, 1 left, 2 down, 3 right; -1 none.
    explicit CStandardButtonAppearance(std::int32_t direction);

    // Cuts the arrow of `direction` from its sheet; nothing changes when the
    // sheet cannot be loaded or the direction is -1.
    void SetDirection(std::int32_t direction);
    void Layout() override {}
    // The current state's image, laid out first when changed.
    void Draw(const SPlacement& placement) override;
    SRectF GetRect(const SPlacement& placement) const override;

    std::int32_t state = 0;  // 0..2
    std::array<CImageAppearance, 3> images;
};

class CScrollBarAppearance : public CAppearance {
public:
    virtual float Unit() const { return 1.0f; }
    virtual SRectF GetThumbRect(const SPlacement& placement) const = 0;
    virtual SRectF GetBarRect(const SPlacement& placement) const = 0;
    virtual SRectF GetBeforeRect(const SPlacement& placement) const = 0;
    virtual SRectF GetAfterRect(const SPlacement& placement) const = 0;
    // True when the point lies in [left, right) × [top, bottom) of the
    // rectangle.
    bool HitThumb(D3DXVECTOR2 point, const SPlacement& placement) const;
    bool HitBar(D3DXVECTOR2 point, const SPlacement& placement) const;
    bool HitBefore(D3DXVECTOR2 point, const SPlacement& placement) const;
    bool HitAfter(D3DXVECTOR2 point, const SPlacement& placement) const;
};

class CStandardScrollBarAppearance : public CScrollBarAppearance {
public:
    // Orientation 1 turns the bar by -pi/2 (along +x); otherwise it runs down
    // +y. Margins: left, before, right, after, in half texture sizes.
    CStandardScrollBarAppearance(std::int32_t orientation, float length, D3DXVECTOR2 offset,
                                 const std::array<float, 4>& margins);

    void Layout() override;
    void Draw(const SPlacement& placement) override;
    SRectF GetThumbRect(const SPlacement& placement) const override;
    SRectF GetBarRect(const SPlacement& placement) const override;
    SRectF GetBeforeRect(const SPlacement& placement) const override;
    SRectF GetAfterRect(const SPlacement& placement) const override;

    // The thumb's start along the bar: 0 when the range is empty.
    float ThumbStart() const;

    std::int32_t orientation;
    float length;
    std::int32_t minimum = 0;
    std::int32_t maximum = 100;
    float page = 0.0f;
    std::int32_t position = 0;
    bool orientationChanged = true;
    D3DXVECTOR2 offset;
    std::array<float, 4> margins;
    SkinTexture texture;
    D3DXMATRIX orientationMatrix;
    std::int32_t pieces = 0;
    std::array<D3DXVECTOR3, 12> corners{};
    std::array<SSkinVertex, 12> vertices{};

private:
    float TextureWidth() const;
    float TextureHeight() const;
    SRectF Span(const SPlacement& placement, float a, float b) const;
    void UpdateOrientation();
};

class CCursorAppearance : public CAppearance, public CAdvancable {
public:
    virtual void SetSize(float width, float height) = 0;
    virtual void Reset() = 0;
    // The grid cell under the cursor (-1: none), kept by the menu; true
    // when it changed.
    virtual bool SetCell(std::int32_t /*column*/, std::int32_t /*row*/) { return false; }
    // Whether the menu is dimmed (the colour then holds still) and its draw
    // state (0 focused, 1 active layer without focus, 2 lower layer). Returns
    // how many of the two settings changed.
    virtual int SetDrawState(bool /*dimmed*/, std::int32_t /*state*/) { return 0; }
    // True for a skin that highlights the whole row of the cursor.
    virtual bool DrawsWholeRows() const { return false; }
};

using SColourVertex = tavrin::graphic::screen_vertex_t;
inline constexpr std::uint32_t kCursorFVF = SColourVertex::fvf;  // XYZRHW | DIFFUSE

class CStandardCursorAppearance : public CCursorAppearance {
public:
    CStandardCursorAppearance(float width, float height);

    void Layout() override;
    void Draw(const SPlacement& placement) override;
    void SetSize(float width, float height) override;
    // Time 0; the source colours from the current state.
    void Reset() override;
    void Advance(double seconds) override { time += seconds; }
    bool SetCell(std::int32_t c, std::int32_t r) override {
        if (column == c && row == r)
            return false;
        column = c;
        row = r;
        return true;
    }
    int SetDrawState(bool dimmed, std::int32_t s) override {
        const int changes = (steady != dimmed ? 1 : 0) + (state != s ? 1 : 0);
        steady = dimmed;
        state = s;
        return changes;
    }

    float width;
    float height;
    bool derivedFlag = false;
    bool steady = false;
    std::int32_t state = 0;  // 0..2
    std::int32_t column = -1;
    std::int32_t row = -1;
    std::array<std::uint32_t, 3> colours{0xFF0000A0u, 0x000000A0u, 0x000000A0u};
    std::int32_t blendMode = 2;  // D3DBLEND_ONE
    double time = 0.0;
    std::array<D3DXVECTOR3, 4> corners{};
    std::array<std::uint32_t, 4> sourceColours{};
    std::array<SColourVertex, 4> vertices{};
};

}  // namespace menu2
