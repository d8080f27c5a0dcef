// Image-font numbers on the recording back end: the glyph indices of a
// number, kerning, alignment, the 0.15 nudge, missing images, damaged glyph
// indices and the filtering of unsnapped text.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/texture/file_texture.h"
#include "widget/image_text.h"
#include "widget_fixture.h"

namespace {

using namespace tavrin::widget;
using tavrin::charcodeinf_t;

// An image-font record builder: up to six entries.
class Font {
public:
    // The id is copied into the first four bytes of every record Slot opens, which is how several
    // records belong to one font.
    explicit Font(std::int32_t id) : id_(id) {}
    Font& Glyph(std::int32_t index, std::int32_t image, float x_offset, float advance,
                float width) {
        // Slot has to run before the offset is computed, because it sets used_ back to 0 when it
        // opens a new record. Entries are 20 bytes after the 4-byte id, so the third one starts at
        // 4 + 20 x 2 = 44.
        charcodeinf_t& r = Slot();
        const std::size_t at = 4 + 20 * used_++;
        r.set_i32_at(at, index);
        r.set_i32_at(at + 4, image);
        r.set_f32_at(at + 8, x_offset);
        r.set_f32_at(at + 12, advance);
        r.set_f32_at(at + 16, width);
        return *this;
    }
    Font& Kerning(std::uint16_t left, std::uint16_t right, float adjustment) {
        charcodeinf_t& r = Slot();
        const std::size_t at = 4 + 20 * used_++;
        // Index -1 marks an entry that is not a glyph; the two 16-bit glyph indices after it then
        // name the kerning pair.
        r.set_i32_at(at, -1);
        r.set_u16_at(at + 4, left);
        r.set_u16_at(at + 6, right);
        r.set_f32_at(at + 8, adjustment);
        return *this;
    }
    // The records, the unused entries marked empty.
    std::vector<charcodeinf_t> Records() const {
        // Works on a copy, so the builder can go on adding entries afterwards. Only the last
        // record can be partly filled, since Slot opens a new one only when the current one is
        // full.
        std::vector<charcodeinf_t> out = records_;
        if (!out.empty())
            for (std::size_t i = used_; i < charcodeinf_t::entry_count; ++i)
                out.back().set_i32_at(4 + 20 * i, -1);
        return out;
    }

private:
    // Returns a record with room for one more entry. The caller must advance used_ for each entry
    // it writes, or the next one overwrites it.
    charcodeinf_t& Slot() {
        if (records_.empty() || used_ == charcodeinf_t::entry_count) {
            records_.emplace_back();
            records_.back().set_i32_at(0, id_);
            used_ = 0;
        }
        return records_.back();
    }
    std::int32_t id_;
    std::vector<charcodeinf_t> records_;
    // Entries taken in the last record only, not in the whole font.
    std::size_t used_ = 0;
};

class ImageText : public widget_testing::WidgetTest {
protected:
    // Font `id`: digits 0..9 and glyph 10 on images 100..110 (16 x 24
    // pictures, top offset -20), advance 10, width 12, x offset 1.
    void WriteDigitFont(std::int32_t id, std::vector<charcodeinf_t> extra = {}) {
        WritePicture("bmp/digit.png", 16, 24);
        std::vector<tavrin::imageinf_t> images;
        // All eleven images share one picture file and differ only in id, so layout results do not
        // depend on which digit is shown.
        for (std::int32_t i = 0; i <= 10; ++i)
            images.push_back(Image(100 + i, "digit", 0, 0, 16, 24, 0, -20));
        WriteImages(images);
        Font font(id);
        for (std::int32_t i = 0; i <= 10; ++i)
            font.Glyph(i, 100 + i, 1.0f, 10.0f, 12.0f);
        // Eleven glyphs and two pairs do not fit into one six-entry record, so this font also
        // covers reading a font spread over several records.
        font.Kerning(1, 2, 3.0f).Kerning(0, 0, 50.0f);
        std::vector<charcodeinf_t> records = font.Records();
        // The extra records go into the same write as the digit font, so a test can have a second
        // font that uses the images written above.
        records.insert(records.end(), extra.begin(), extra.end());
        gamedata_test::write_table(tree_, "btChCode", records);
        // Has to follow the write, so that the next lookup reads the new table instead of rows
        // loaded earlier.
        tavrin::info::invalidate_tables();
    }
    // The glyph indices shown, by their glyph records.
    static std::vector<std::int32_t> Shown(const image_text_t& text) {
        // The boxes are built by prepare, so this reflects the number only after prepare has run.
        std::vector<std::int32_t> out;
        for (const auto& g : text.boxes)
            out.push_back(g.glyph->glyph_index());
        return out;
    }
};

TEST_F(ImageText, NumbersBecomeGlyphIndices) {
    WriteDigitFont(701);
    struct Case {
        std::int32_t number;
        std::int32_t prefix;
        std::vector<std::int32_t> shown;
    };
    // The prefix glyph comes first, then the digits from the highest down: 1203 with prefix 10
    // shows 10, 1, 2, 0, 3. Zero still shows one digit. The smallest integer is included because
    // its negation does not fit into 32 bits.
    const Case cases[] = {
        {0, -1, {0}},
        {1203, 10, {10, 1, 2, 0, 3}},
        {7, -1, {7}},
        {-12, -1, {}},  // negative digits are skipped
        {std::numeric_limits<std::int32_t>::min(), -1, {}},
        {2147483647, -1, {2, 1, 4, 7, 4, 8, 3, 6, 4, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        auto text = std::make_shared<image_text_t>(701, D3DXVECTOR2(0, 0), 1.0, 1.0f);
        if (c.prefix != -1)
            text->set_prefix(c.prefix);
        text->set_number(c.number);
        text->prepare(Plain());
        EXPECT_EQ(Shown(*text), c.shown);
    }
}

TEST_F(ImageText, KerningAlignmentAndTheNudge) {
    WriteDigitFont(702);
    // The fraction of 10.3 is below a half, so the nudge subtracts 0.15 and layout starts at
    // 10.15. Scale 2 then doubles offsets, advances and kerning.
    auto text = std::make_shared<image_text_t>(702, D3DXVECTOR2(10.3f, 50.0f), 1.0, 2.0f);
    text->set_align(-1, 1);
    text->set_number(12);
    text->prepare(Plain());
    ASSERT_EQ(text->boxes.size(), 2u);
    // Left: x0 = 10.15 + 2 x first x offset; the kerning 1 -> 2 moves the
    // second glyph by 3 x 2.
    EXPECT_FLOAT_EQ(text->boxes[0].box->position.x, 12.15f);
    // The second glyph lies one scaled advance, 2 x 10, and the scaled kerning, 2 x 3, to the
    // right of the first.
    EXPECT_FLOAT_EQ(text->boxes[1].box->position.x, 12.15f + 20.0f + 6.0f);
    EXPECT_FLOAT_EQ(text->boxes[1].kerning, 3.0f);
    EXPECT_FLOAT_EQ(text->boxes[0].box->position.y, 50.0f);  // baseline: y
    EXPECT_EQ(text->boxes[0].box->scale, D3DXVECTOR2(2.0f, 2.0f));
    // Pen advance: 10 + (3 + 10) + (12 - 10).
    EXPECT_FLOAT_EQ(text->pen_advance, 25.0f);
    // The extents are unscaled and relative to the baseline: the images start at -20 and are 24
    // high, so they end at 4.
    EXPECT_FLOAT_EQ(text->top, -20.0f);
    EXPECT_FLOAT_EQ(text->bottom, 4.0f);

    struct Case {
        std::int32_t horizontal;
        std::int32_t vertical;
        float x;  // of the first glyph
        float y;
    };
    // The first glyph goes back by half the pen advance when centred and by all of it when
    // right-aligned, less its own x offset of 1, all times 2. Horizontal values 1 and 2 both align
    // right. For the top case y is 50 + 40 = 90.
    const Case cases[] = {
        {0, -1, 10.15f - 2.0f * (12.5f - 1.0f), 90.0f},  // top: y - 2 x -20
        {1, 0, 10.15f - 2.0f * (25.0f - 1.0f), 66.0f},   // centre: y - 2 x (-20 + 12)
        {2, 2, 10.15f - 2.0f * (25.0f - 1.0f), 42.0f},   // bottom: y - 2 x 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.horizontal) + "," + std::to_string(c.vertical));
        text->set_align(c.horizontal, c.vertical);
        text->prepare(Plain());
        EXPECT_FLOAT_EQ(text->boxes[0].box->position.x, c.x);
        EXPECT_FLOAT_EQ(text->boxes[0].box->position.y, c.y);
    }

    // Right-aligned text: the last glyph's advance ends at x less the last x
    // offset times the scale (plus the nudge).
    text->set_align(1, 1);
    text->prepare(Plain());
    // Right-aligned, the first glyph is at 10.15 - 48 = -37.85 and the last one 26 further, at
    // -11.85. Adding its scaled width of 24 gives 12.15, the expected right side.
    const auto& last = text->boxes.back();
    EXPECT_FLOAT_EQ(last.box->position.x + 2.0f * last.glyph->width(), 10.15f + 2.0f * 1.0f);

    // x just above a half: the nudge goes the other way.
    text->set_align(-1, 1);
    text->set_position(D3DXVECTOR2(10.7f, 50.0f));
    text->prepare(Plain());
    EXPECT_FLOAT_EQ(text->boxes[0].box->position.x, 10.85f + 2.0f);
}

TEST_F(ImageText, ColourAndOpacityReachEveryGlyph) {
    WriteDigitFont(703);
    auto text = std::make_shared<image_text_t>(703, D3DXVECTOR2(0, 0), 0.5, 1.0f);
    text->set_number(45);
    text->prepare(Plain());
    ASSERT_EQ(text->boxes.size(), 2u);
    EXPECT_EQ(text->boxes[1].box->colour, 0xFFFFFFFFu);
    // The opacity is the 0.5 given to the constructor, handed on to each glyph box unchanged.
    EXPECT_EQ(text->boxes[1].box->opacity, 0.5);
    text->set_color(0xFF00FF00u);
    // The new colour is looked for in the boxes only after another prepare.
    text->prepare(Plain());
    EXPECT_EQ(text->boxes[0].box->colour, 0xFF00FF00u);
    EXPECT_FALSE(text->boxes[0].box->snap);
}

TEST_F(ImageText, MissingImagesAndDamagedIndices) {
    Font damaged(704);
    // Glyph 0 is sound, glyph 1 names an image that is not in the table, and 5000 and 6000 are far
    // outside the range a font keeps.
    damaged.Glyph(0, 100, 0, 10, 10).Glyph(1, 999, 0, 10, 10).Glyph(5000, 100, 0, 10, 10);
    damaged.Glyph(6000, 100, 0, 10, 10);
    WriteDigitFont(705, damaged.Records());
    auto text = std::make_shared<image_text_t>(704, D3DXVECTOR2(0, 0), 1.0, 1.0f);
    EXPECT_EQ(text->glyphs->size(), 2u);  // the huge indices are not kept
    text->set_number(10);
    text->prepare(Plain());
    // The number 10 shows glyph 1 and then glyph 0. The glyph without an image keeps its box, so
    // the text still has two entries.
    ASSERT_EQ(text->boxes.size(), 2u);
    EXPECT_EQ(text->boxes[0].box->texture, nullptr);  // image 999 is missing
    EXPECT_NE(text->boxes[1].box->texture, nullptr);
    int lines = 0;
    for (const std::u16string& line : LogLines())
        lines += line.find(u"glyph index") != std::u16string::npos ? 1 : 0;
    // Two indices were rejected, yet the log has to carry a single line about them.
    EXPECT_EQ(lines, 1);

    // No record has font id 799. The glyph list is still a valid, empty object, and both prepare
    // and draw have to cope with having no boxes.
    auto none = std::make_shared<image_text_t>(799, D3DXVECTOR2(0, 0), 1.0, 1.0f);
    EXPECT_TRUE(none->glyphs->empty());
    none->set_number(3);
    none->prepare(Plain());
    EXPECT_TRUE(none->boxes.empty());
    none->draw(Plain());
}

TEST_F(ImageText, UnsnappedTextDrawsLinearAndRestoresTheFilters) {
    WriteDigitFont(706);
    auto text = std::make_shared<image_text_t>(706, D3DXVECTOR2(20, 20), 1.0, 1.0f);
    text->set_number(8);
    text->prepare(Plain());
    recorder_.ClearCalls();
    text->draw(Plain());
    std::vector<std::uint32_t> set;
    for (const gfx::RecordedCall& c : recorder_.Calls("SetSamplerState"))
        if (c.args.size() >= 3 && c.args[0] == 0 && c.args[1] == D3DSAMP_MINFILTER)
            set.push_back(c.args[2]);
    // Only the minification filter is collected, so a set and a restore make exactly two entries.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0], static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    EXPECT_NE(set[1], static_cast<std::uint32_t>(D3DTEXF_LINEAR));  // put back
    EXPECT_EQ(Draws().size(), 1u);

    text->set_round(true);
    // The switch reaches the glyph boxes through prepare. Snapped text at scale 1 must then leave
    // the sampler untouched.
    text->prepare(Plain());
    EXPECT_TRUE(text->boxes[0].box->snap);
    recorder_.ClearCalls();
    text->draw(Plain());
    EXPECT_TRUE(recorder_.Calls("SetSamplerState").empty());
}

}  // namespace
