// The widget base: the colour rule, the setters' revision counters and the
// gauge geometry.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "widget/gauges.h"
#include "widget/widget_base.h"

namespace widget_base_test {

namespace {

using namespace tavrin::widget;
// Inside this namespace these two constants hide the C library functions of the same names, so a
// call such as nan("") would not compile here.
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The two factors are multiplied together and then by the alpha byte. The result is clamped to
// 0..255 and truncated, and the low 24 bits pass through untouched.
TEST(WidgetColour, MultiplyAlphaScalesOnlyTheAlphaByte) {
    struct Case {
        double context;
        double opacity;
        std::uint32_t colour;
        std::uint32_t expected;
    };
    // Only the product of the factors matters: 0.25 x 2.0 gives the same 0x7F as 0.5 x 1.0. With
    // 2.0, 0x80 becomes 256 and is held at 0xFF. 1e300 x 1e300 overflows to infinity, which must
    // also end at 0xFF.
    const Case cases[] = {
        {1.0, 1.0, 0x80FFFFFFu, 0x80FFFFFFu},  // f exactly 1: unchanged
        {0.5, 1.0, 0xFF123456u, 0x7F123456u},  // 127.5 truncated
        {1.0, 0.5, 0x80123456u, 0x40123456u},
        {0.25, 2.0, 0xFF123456u, 0x7F123456u},
        {2.0, 1.0, 0x80123456u, 0xFF123456u},  // clamped above
        {1e300, 1e300, 0x01ABCDEFu, 0xFFABCDEFu},
        {-1.0, 1.0, 0xFF123456u, 0x00123456u},  // clamped below
        {nan, 1.0, 0xFF123456u, 0x00123456u},   // NaN draws nothing
        {1.0, nan, 0xFF123456u, 0x00123456u},
        {0.0, 1.0, 0xFF123456u, 0x00123456u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(multiply_alpha(c.context, c.opacity, c.colour), c.expected)
            << c.context << " x " << c.opacity;
}

TEST(WidgetColour, RoundingGoesToEvenAndSaturates) {
    // 10.5 and 11.5 both lie midway between integers, so plain round-half-up would give 11 for the
    // first.
    EXPECT_EQ(round_even(10.5f), 10.0f);
    EXPECT_EQ(round_even(11.5f), 12.0f);
    EXPECT_EQ(round_even(-0.5f), -0.0f);
    EXPECT_EQ(round_even_int(20.7), 21);
    EXPECT_EQ(round_even_int(nan), 0);
    EXPECT_EQ(round_even_int(1e20), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int, so negating it directly
    // would give a wider type.
    EXPECT_EQ(round_even_int(-1e20), -2147483647 - 1);
}

// Serves both as a snapshot of a widget's counters and, in the case table, as the expected
// increase of each one.
struct Revisions {
    std::uint32_t geometry;
    std::uint32_t content;
    std::uint32_t style;
};

Revisions Of(const base_t& b) {
    return {b.geometry_revision, b.content_revision, b.style_revision};
}

TEST(WidgetSetters, EachSetterBumpsOnlyItsCounterAndOnlyOnAChange) {
    // These constructor values are the baseline: the first "same" call for rect, colour and alpha
    // must repeat them exactly.
    auto gauge =
        std::make_shared<solid_gauge_t>(readable_rect_t{0, 0, 10, 10}, dir_right, 0xFFFFFFFFu, 1.0);
    auto image = std::make_shared<image_box_t>(nullptr, D3DXVECTOR2(1, 2), 1.0, 1.0f);
    struct Case {
        const char* name;
        std::function<void()> same;
        std::function<void()> change;
        Revisions step;
        const base_t* widget;
    };
    // The rows share two widgets and run in order, so each "same" call must repeat what the widget
    // holds by then. "rect NaN" therefore starts from the bottom edge of 11 that "rect" left
    // behind. The "value", "range" and "round" rows also pin the starting state: value 0, range 0
    // to 1, rounding on.
    const Case cases[] = {
        {"rect",
         [&] { gauge->set_rect(0, 0, 10, 10); },
         [&] { gauge->set_rect(0, 0, 10, 11); },
         {1, 0, 0},
         gauge.get()},
        {"rect NaN",
         [&] { gauge->set_rect(0, 0, 10, 11); },
         [&] { gauge->set_rect(nanf, 0, 10, 11); },
         {1, 0, 0},
         gauge.get()},
        {"colour",
         [&] { gauge->set_color(0xFFFFFFFFu); },
         [&] { gauge->set_color(0xFF00FF00u); },
         {0, 0, 1},
         gauge.get()},
        {"alpha",
         [&] { gauge->set_alpha(1.0); },
         [&] { gauge->set_alpha(0.5); },
         {0, 0, 1},
         gauge.get()},
        {"value",
         [&] { gauge->set_value(0.0); },
         [&] { gauge->set_value(std::int32_t{3}); },
         {0, 1, 0},
         gauge.get()},
        {"range",
         [&] { gauge->set_range(0.0, 1.0); },
         [&] { gauge->set_range(0.0, 2.0); },
         {0, 1, 0},
         gauge.get()},
        {"position",
         [&] { image->set_position(D3DXVECTOR2(1, 2)); },
         [&] { image->set_position(D3DXVECTOR2(1, 3)); },
         {1, 0, 0},
         image.get()},
        {"scale",
         [&] { image->set_scale(1.0f); },
         [&] { image->set_scale(D3DXVECTOR2(1, 2)); },
         {1, 0, 0},
         image.get()},
        {"round",
         [&] { image->set_round(true); },
         [&] { image->set_round(false); },
         {0, 1, 0},
         image.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Revisions before = Of(*c.widget);
        c.same();
        const Revisions same = Of(*c.widget);
        EXPECT_EQ(same.geometry, before.geometry);
        EXPECT_EQ(same.content, before.content);
        EXPECT_EQ(same.style, before.style);
        c.change();
        const Revisions after = Of(*c.widget);
        EXPECT_EQ(after.geometry - before.geometry, c.step.geometry);
        EXPECT_EQ(after.content - before.content, c.step.content);
        EXPECT_EQ(after.style - before.style, c.step.style);
    }
    // NaN is never equal to itself: every call is a change.
    for (int call = 0; call < 2; ++call) {
        // The first pass goes from 3 to NaN and the second from NaN to NaN; the second shows that
        // a repeated NaN still counts.
        const std::uint32_t before = gauge->content_revision;
        gauge->set_value(nan);
        EXPECT_EQ(gauge->content_revision, before + 1);
    }
    // Setters chain on the widget.
    EXPECT_EQ(&gauge->set_value(0.25).set_color(0xFF0000FFu), gauge.get());
}

TEST(WidgetGauge, FractionAndCornersByDirection) {
    const readable_rect_t r{10, 20, 110, 60};
    struct Case {
        const char* name;
        double value;
        double minimum;
        double maximum;
        directional_t direction;
        float tl[2], tr[2], br[2], bl[2];
    };
    // The filled part grows from the edge opposite the direction. For "quarter down", (1.5 - 1) /
    // (3 - 1) = 0.25 and the bottom edge is 20 + 0.25 x 40 = 30; for "quarter left", the left edge
    // is 110 - 0.25 x 100 = 85. An empty gauge puts all four corners on the rectangle's top-left
    // point, whatever the direction, rather than leaving a flat strip along the starting edge.
    const Case cases[] = {
        {"min = max is full", 0.0, 5.0, 5.0, dir_up, {10, 20}, {110, 20}, {110, 60}, {10, 60}},
        {"at min collapses", 0.0, 0.0, 1.0, dir_right, {10, 20}, {10, 20}, {10, 20}, {10, 20}},
        {"below min collapses", -3.0, 0.0, 1.0, dir_down, {10, 20}, {10, 20}, {10, 20}, {10, 20}},
        {"NaN collapses", nan, 0.0, 1.0, dir_down, {10, 20}, {10, 20}, {10, 20}, {10, 20}},
        {"above max is full", 7.0, 0.0, 1.0, dir_left, {10, 20}, {110, 20}, {110, 60}, {10, 60}},
        {"half up", 0.5, 0.0, 1.0, dir_up, {10, 40}, {110, 40}, {110, 60}, {10, 60}},
        {"quarter right", 0.25, 0.0, 1.0, dir_right, {10, 20}, {35, 20}, {35, 60}, {10, 60}},
        {"quarter down", 1.5, 1.0, 3.0, dir_down, {10, 20}, {110, 20}, {110, 30}, {10, 30}},
        {"quarter left", 0.25, 0.0, 1.0, dir_left, {85, 20}, {110, 20}, {110, 60}, {85, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXVECTOR3 k[4];
        gauge_corners(r, c.direction, gauge_fraction(c.value, c.minimum, c.maximum), k);
        // gauge_corners writes the corners clockwise from the top left, and this list must keep
        // the same order.
        const float* want[4] = {c.tl, c.tr, c.br, c.bl};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(k[i].x, want[i][0]) << i;
            EXPECT_FLOAT_EQ(k[i].y, want[i][1]) << i;
            EXPECT_EQ(k[i].z, 0.0f);
        }
    }
}

}  // namespace

}  // namespace widget_base_test
