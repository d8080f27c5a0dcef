// Gauges and image boxes on the recording back end: the solid gauge's fill,
// the picture of an image record (file rule, edges, offsets, texture
// coordinates), the image gauge's crop and the filtering and snapping of
// the picture draw.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/texture/file_texture.h"
#include "widget/gauges.h"
#include "widget_fixture.h"

namespace gauges_test {

namespace {

using namespace tavrin::widget;
using widget_testing::WidgetTest;
// In an image record NaN stands for a value that is not given: missing edges mean the whole
// picture and missing offsets centre it. The C library declares a global function of the same
// name, so the constant has to stay inside a namespace, where unqualified lookup finds it first.
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();

// The size test has to come first. Both sizes are unsigned, so with a tail longer than the text
// the subtraction would wrap and compare would throw std::out_of_range.
bool EndsWith(std::u16string_view text, std::u16string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class Gauges : public WidgetTest {
protected:
    // The filters sampler 0 was set to, in order.
    std::vector<std::uint32_t> FilterSets() const {
        // Minification and magnification values go into one list without a label, so a caller sees
        // their order but not which filter each one belongs to.
        std::vector<std::uint32_t> values;
        for (const gfx::RecordedCall& c : recorder_.Calls("SetSamplerState"))
            if (c.args.size() >= 3 && c.args[0] == 0 &&
                (c.args[1] == D3DSAMP_MINFILTER || c.args[1] == D3DSAMP_MAGFILTER))
                values.push_back(c.args[2]);
        return values;
    }
};

TEST_F(Gauges, SolidGaugeDrawsItsFillAndNothingWhenEmpty) {
    auto gauge = std::make_shared<solid_gauge_t>(readable_rect_t{0, 0, 100, 10}, dir_right,
                                                 0xFF00FF00u, 1.0);
    gauge->set_value(0.3);
    gauge->prepare(Plain());
    gauge->draw(Plain());
    auto v = OnlyDraw();
    ASSERT_EQ(v.size(), 4u);
    // The value 0.3 fills 30 of the 100 pixels from the left. Drawn vertices sit half a pixel
    // lower, so 30 becomes 29.5 and the left edge 0 becomes -0.5.
    EXPECT_FLOAT_EQ(v[1].x, 29.5f);
    EXPECT_FLOAT_EQ(v[2].x, 29.5f);
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);

    // A change of range alone reshapes it.
    gauge->set_range(0.0, 0.6);
    gauge->prepare(Plain());
    // 0.3 of the new maximum 0.6 is half of the 100 pixels. The corners hold the plain position;
    // the half-pixel shift appears in the drawn vertices.
    EXPECT_FLOAT_EQ(gauge->corners[1].x, 50.0f);
    // Above the maximum: the whole rectangle, no further.
    gauge->set_value(5.0);
    gauge->prepare(Plain());
    EXPECT_FLOAT_EQ(gauge->corners[1].x, 100.0f);
    // At the minimum: every corner at the top-left point.
    gauge->set_value(0.0);
    gauge->prepare(Plain());
    for (const D3DXVECTOR3& c : gauge->corners)
        EXPECT_EQ(c, D3DXVECTOR3(0, 0, 0));
}

TEST_F(Gauges, ImageBoxTakesItsRecordsRectangleAndCoordinates) {
    WritePicture("bmp/pic.png", 64, 32);
    // After the name come the left, top, right and bottom edges in picture pixels, then the x and
    // y offsets.
    WriteImages({Image(5, "pic", 8, 4, 40, 28, 2, -3),
                 Image(6, "pic", 0, 0, nanf, nanf, nanf, nanf),
                 Image(7, "missing", 0, 0, nanf, nanf, 0, 0)});
    struct Case {
        std::int32_t id;
        float x0, y0, x1, y1;
        float u0, v0, u1, v1;
        bool textured;
    };
    // Record 5 crops 32 x 24 pixels, from (8, 4) to (40, 28). Its offset (2, -3) puts the box at x
    // 2 to 2 + 32 = 34 and y -3 to -3 + 24 = 21. The texture coordinates are the crop edges
    // divided by the picture size, 64 x 32.
    const Case cases[] = {
        {5, 2, -3, 34, 21, 8 / 64.0f, 4 / 32.0f, 40 / 64.0f, 28 / 32.0f, true},
        {6, -32, -16, 32, 16, 0, 0, 1, 1, true},  // NaN edges: the image; NaN offsets: centred
        {7, 0, 0, 0, 0, 0, 0, 0, 0, false},       // no file
        {8, 0, 0, 0, 0, 0, 0, 0, 0, false},       // no record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto box = std::make_shared<image_box_t>(c.id, D3DXVECTOR2(100, 50), 1.0, 1.0f);
        EXPECT_EQ(box->x0, c.x0);
        EXPECT_EQ(box->y0, c.y0);
        EXPECT_EQ(box->x1, c.x1);
        EXPECT_EQ(box->y1, c.y1);
        // Vertices run top left, top right, bottom right, bottom left. Exact comparison works
        // because the picture sides are powers of two, so quotients such as 8 / 64 = 0.125 have no
        // rounding error.
        EXPECT_EQ(box->vertices[0].u, c.u0);
        EXPECT_EQ(box->vertices[0].v, c.v0);
        EXPECT_EQ(box->vertices[2].u, c.u1);
        EXPECT_EQ(box->vertices[2].v, c.v1);
        EXPECT_EQ(box->vertices[1].u, c.u1);
        EXPECT_EQ(box->vertices[1].v, c.v0);
        EXPECT_EQ(box->vertices[3].u, c.u0);
        EXPECT_EQ(box->vertices[3].v, c.v1);
        // A texture object can exist without a loaded picture behind it, so both levels are tested
        // before the box counts as textured.
        const bool textured = box->texture && box->texture->texture();
        EXPECT_EQ(textured, c.textured);

        recorder_.ClearCalls();
        box->prepare(Plain());
        // The box edges are relative to the position until prepare adds it: for record 5, left is
        // 100 + 2 = 102 and bottom is 50 + 21 = 71.
        EXPECT_EQ(box->left, 100 + c.x0);
        EXPECT_EQ(box->bottom, 50 + c.y1);
        box->draw(Plain());
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u);  // a box without a picture still draws, untextured
        // The same format, stride and second argument are expected in every case, so a box without
        // a picture has to go through the same vertex layout as a textured one.
        EXPECT_EQ(draws[0].fvf, 0x144u);
        EXPECT_EQ(draws[0].stride, 28u);
        EXPECT_EQ(draws[0].args[1], 2u);
    }
}

TEST_F(Gauges, ImageNamesFollowTheFileRule) {
    // A name of 32 characters has to reach the path whole, with nothing cut off before the
    // extension is added.
    std::string full(32, 'n');
    WritePicture("bmp/" + full + ".png", 4, 4);
    WritePicture("bmp/icons.png", 4, 4);
    WriteImages({Image(1, "..\\SPRITE\\x", 0, 0, 1, 1, 0, 0), Image(2, full, 0, 0, 1, 1, 0, 0),
                 Image(3, "icons", 0, 0, 1, 1, 0, 0)});
    // No sprite file is written here. The texture object still has to exist, because its path is
    // what shows the lower-cased folder and the .spr ending.
    auto sprite = std::make_shared<image_box_t>(1, D3DXVECTOR2(0, 0), 1.0, 1.0f);
    ASSERT_NE(sprite->texture, nullptr);
    EXPECT_TRUE(EndsWith(sprite->texture->path().view(), u"\\sprite\\x.spr"));
    auto longest = std::make_shared<image_box_t>(2, D3DXVECTOR2(0, 0), 1.0, 1.0f);
    ASSERT_NE(longest->texture, nullptr);
    EXPECT_TRUE(
        EndsWith(longest->texture->path().view(), u"\\bmp\\" + std::u16string(32, u'n') + u".png"));
    auto picture = std::make_shared<image_box_t>(3, D3DXVECTOR2(0, 0), 1.0, 1.0f);
    ASSERT_NE(picture->texture, nullptr);
    EXPECT_TRUE(EndsWith(picture->texture->path().view(), u"\\bmp\\icons.png"));
    EXPECT_NE(picture->texture->texture(), nullptr);
    // nullptr cannot convert to an integer id, so this call selects a different constructor, and
    // the box ends up with no texture object.
    auto none = std::make_shared<image_box_t>(nullptr, D3DXVECTOR2(0, 0), 1.0, 1.0f);
    EXPECT_EQ(none->texture, nullptr);
}

TEST_F(Gauges, ScaledPicturesDrawLinearAndSnapOnlyWhenBothSwitchesAreOn) {
    WritePicture("bmp/pic.png", 64, 32);
    WriteImages({Image(5, "pic", 0, 0, 64, 32, 0.25f, 0.25f)});
    auto box = std::make_shared<image_box_t>(5, D3DXVECTOR2(10, 20), 1.0, 1.0f);
    box->prepare(Plain());
    box->draw(Moved(0.0f, 0.0f, false));
    EXPECT_TRUE(FilterSets().empty());  // the context's filter stays
    auto v = OnlyDraw();
    ASSERT_EQ(v.size(), 4u);
    // Unsnapped, the left edge keeps its fraction: 10 + 0.25 - 0.5 = 9.75.
    EXPECT_FLOAT_EQ(v[0].x, 9.75f);

    recorder_.ClearCalls();
    box->set_scale(2.0f);
    box->prepare(Plain());
    box->draw(Plain());
    const auto filters = FilterSets();
    // At least two, because later calls may put the earlier filters back; the first two have to be
    // the linear ones.
    ASSERT_GE(filters.size(), 2u);
    EXPECT_EQ(filters[0], static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    EXPECT_EQ(filters[1], static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    v = OnlyDraw();
    ASSERT_EQ(v.size(), 4u);
    // The scale applies to the offset as well as the size: 10 + 2 x 0.25 + 2 x 64 - 0.5 = 138.
    EXPECT_FLOAT_EQ(v[2].x, 10.5f + 128.0f - 0.5f);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);

    struct Case {
        bool widget;
        bool context;
        float x;
    };
    box->set_scale(1.0f);
    box->prepare(Plain());
    // With both switches on, 10.25 is rounded to 10 and the half-pixel shift gives 9.5. With
    // either one off the edge stays at 9.75. There is no prepare inside the loop, so draw has to
    // read both switches itself.
    for (const Case c :
         {Case{true, true, 9.5f}, Case{false, true, 9.75f}, Case{true, false, 9.75f}}) {
        SCOPED_TRACE(std::to_string(c.widget) + std::to_string(c.context));
        box->set_round(c.widget);
        recorder_.ClearCalls();
        box->draw(Moved(0.0f, 0.0f, c.context));
        v = OnlyDraw();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].x, c.x);
    }

    recorder_.ClearCalls();
    // Also set without a prepare: draw itself has to notice that nothing would be visible.
    box->set_alpha(0.0);
    box->draw(Plain());
    EXPECT_TRUE(Draws().empty());
}

TEST_F(Gauges, ImageGaugeCropsThePicture) {
    WritePicture("bmp/pic.png", 64, 32);
    WriteImages({Image(5, "pic", 0, 0, 64, 32, 0, 0)});
    struct Case {
        directional_t direction;
        double value;
        float corners[4][2];
        float uv[4][2];
    };
    // The fill grows from the side opposite to its direction. For dir_left at 0.25 the 16 pixels
    // next to the right edge remain, x 48 to 64, with u from 48 / 64 = 0.75 to 1. A value of 1.5
    // is held at the whole picture, and 0 collapses corners and coordinates to zero.
    const Case cases[] = {
        {dir_right,
         0.5,
         {{0, 0}, {32, 0}, {32, 32}, {0, 32}},
         {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}},
        {dir_left,
         0.25,
         {{48, 0}, {64, 0}, {64, 32}, {48, 32}},
         {{0.75f, 0}, {1, 0}, {1, 1}, {0.75f, 1}}},
        {dir_up,
         0.5,
         {{0, 16}, {64, 16}, {64, 32}, {0, 32}},
         {{0, 0.5f}, {1, 0.5f}, {1, 1}, {0, 1}}},
        {dir_down,
         0.5,
         {{0, 0}, {64, 0}, {64, 16}, {0, 16}},
         {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}}},
        {dir_right, 1.5, {{0, 0}, {64, 0}, {64, 32}, {0, 32}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {dir_right, 0.0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.value));
        auto gauge = std::make_shared<image_gauge_t>(5, c.direction, D3DXVECTOR2(0, 0), 1.0f, 1.0);
        // Before any crop the right and bottom texture edges are those of the whole picture.
        EXPECT_EQ(gauge->uR, 1.0f);
        EXPECT_EQ(gauge->vB, 1.0f);
        gauge->set_value(c.value);
        gauge->prepare(Plain());
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(gauge->corners[i].x, c.corners[i][0]) << i;
            EXPECT_FLOAT_EQ(gauge->corners[i].y, c.corners[i][1]) << i;
            EXPECT_FLOAT_EQ(gauge->vertices[i].u, c.uv[i][0]) << i;
            EXPECT_FLOAT_EQ(gauge->vertices[i].v, c.uv[i][1]) << i;
        }
    }

    // A geometry change redoes the crop at the new place.
    auto gauge = std::make_shared<image_gauge_t>(5, dir_right, D3DXVECTOR2(0, 0), 1.0f, 1.0);
    // The second crop has to start from the whole picture again. Cropping what was already cropped
    // would halve u to 0.25 instead of leaving it at 0.5.
    gauge->set_value(0.5);
    gauge->prepare(Plain());
    gauge->set_position(D3DXVECTOR2(100, 0));
    gauge->prepare(Plain());
    EXPECT_FLOAT_EQ(gauge->corners[1].x, 132.0f);
    EXPECT_FLOAT_EQ(gauge->vertices[1].u, 0.5f);
}

}  // namespace

}  // namespace gauges_test
