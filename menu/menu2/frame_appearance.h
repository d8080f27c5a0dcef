#pragma once

// The window frame skin: a background tiled at the frame scale, four edge
// strips and four corners cut from "frame0".."frame3", sized from the
// "mainFrame" metrics, drawn around a content rectangle of W × H pixels,
// optionally over the blurred background. All decoration lies outside the
// content rectangle.

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

#include "menu/menu2/bokeh.h"
#include "menu/menu2/skin_base.h"
#include "script/menus/main_frame.h"

namespace menu2 {

class CFrameAppearance : public CAppearance {
public:
    // Scale from the screen scale, alpha 1.
    CFrameAppearance(float width, float height);

    // Each setter stores the value and marks the skin changed when it
    // differs (exact comparison).
    virtual void SetScale(float scale);
    virtual void SetAlpha(float alpha);
    // The content rectangle {0, 0, W, H} under the placement.
    virtual SRectF GetContentRect(const SPlacement& placement) const;
    // The content rectangle with the decoration, under the placement.
    virtual SRectF GetOuterRect(const SPlacement& placement) const = 0;
    virtual void SetSize(float width, float height);

    float width;
    float height;
    float scale;
    float alpha = 1.0f;
    bool blurSuppressed = false;
};

inline constexpr std::int32_t kUnsetMetric = INT_MIN;

class CStandardFrameAppearance : public CFrameAppearance {
public:
    // Metrics unset; textures "frame0".."frame3"; the metrics record is the
    // process-wide "mainFrame".
    CStandardFrameAppearance(float width, float height);

    // (width, height): the own setting, else the "mainFrame" default when
    // not 0, else kUnsetMetric.
    std::pair<std::int32_t, std::int32_t> GetCornerSize() const;
    // How far the frame reaches beyond the content: left, top, right,
    // bottom.
    std::array<float, 4> GetDecorationExtent() const;

    void Layout() override;
    void Draw(const SPlacement& placement) override;
    SRectF GetOuterRect(const SPlacement& placement) const override;

    std::int32_t cornerWidth = kUnsetMetric;
    std::int32_t cornerHeight = kUnsetMetric;
    std::int32_t insetLeft = kUnsetMetric;
    std::int32_t insetTop = kUnsetMetric;
    std::int32_t insetRight = kUnsetMetric;
    std::int32_t insetBottom = kUnsetMetric;
    SQuadBatch<1> background;       // "frame0"
    SQuadBatch<2> verticalEdges;    // "frame1": left, right
    SQuadBatch<2> horizontalEdges;  // "frame2": top, bottom
    SQuadBatch<4> corners;          // "frame3"
    bool blurredBackground = false;
    std::shared_ptr<bokeh_t> bokeh;
    SMainFrame metrics;
};

}  // namespace menu2
