// The image and image-font tables: lookups by id and by font, the file rule
// of image names and the texture of an image file.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"
#include "device/texture/file_texture.h"
#include "gamedata/tables/image_tables.h"
#include "gamedata/tables/tables.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace {

namespace info = tavrin::info;
using file_testing::FileTree;
using file_testing::Utf8;
using gamedata_test::write_table;
using tavrin::charcodeinf_t;
using tavrin::imageinf_t;

// An image record of `id` with `mark` as its icon code and `name` (up to 32
// bytes, without NUL when it fills the field).
imageinf_t image(std::int32_t id, std::int32_t mark, const std::string& name = "") {
    // The record starts zeroed, so a name shorter than 32 bytes is ended by NUL and the fields not
    // set here read as 0. The name field covers bytes 32 to 63, the end of the 64-byte record.
    imageinf_t r{};
    r.set_i32_at(0, id);
    r.set_i32_at(4, mark);
    std::memcpy(r.bytes + 32, name.data(), std::min<std::size_t>(name.size(), 32));
    return r;
}

bool ends_with(const std::u16string& text, const std::u16string& tail) {
    // The length is checked first, because the unsigned subtraction below would wrap for a text
    // shorter than the tail. Only the tail is compared, since the front of a path depends on where
    // the test tree lies.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Tables stay loaded between lookups, so they are dropped before and after each test. Otherwise a
// test could answer from the files of another one.
class ImageTables : public testing::Test {
protected:
    void SetUp() override { info::invalidate_tables(); }
    void TearDown() override { info::invalidate_tables(); }
    FileTree tree_;
};

TEST_F(ImageTables, FindImageinfFindsOnlyPresentIdsAndTheFirstOfDuplicates) {
    // The records are out of order, hold id 20 twice and include a negative id, so the lookup
    // cannot lean on the order of the file. Of the two with id 20, the earlier one, with mark 3,
    // has to win.
    write_table(tree_, "btImage",
                std::vector<imageinf_t>{image(30, 1), image(10, 2), image(20, 3), image(20, 4),
                                        image(-5, 5)});
    struct case_t {
        std::int32_t id;
        std::int32_t mark;  // 0: not found
    };
    // The missing ids lie below, between and above the present ones, and the two limits of the
    // type catch a search that overflows.
    const case_t cases[] = {
        {-6, 0},
        {-5, 5},
        {9, 0},
        {10, 2},
        {15, 0},
        {20, 3},
        {30, 1},
        {31, 0},
        {std::numeric_limits<std::int32_t>::min(), 0},
        {std::numeric_limits<std::int32_t>::max(), 0},
    };
    for (const case_t& c : cases) {
        const imageinf_t* found = tavrin::find_imageinf(c.id);
        if (c.mark == 0) {
            EXPECT_EQ(found, nullptr) << c.id;
        } else {
            ASSERT_NE(found, nullptr) << c.id;
            EXPECT_EQ(found->id(), c.id);
            EXPECT_EQ(found->icon_code(), c.mark) << c.id;
        }
    }
}

TEST_F(ImageTables, AMissingOrRejectedFileFindsNothing) {
    // Nothing has been written to the tree yet, so both lookups meet a missing file and answer
    // with null and an empty range.
    EXPECT_EQ(tavrin::find_imageinf(10), nullptr);
    EXPECT_TRUE(tavrin::charcodeinf_range(1).empty());
    // Records of another size than 64 bytes are refused.
    write_table(tree_, "btImage", std::vector<tavrin::charcodeinf_t>(2));
    // The lookups above have already dealt with the missing file. Without this call the new file
    // might not be read at all.
    info::invalidate_tables();
    // Id 0 is asked for on purpose: the zeroed records would match it if the file were accepted,
    // so null shows that it was refused.
    EXPECT_EQ(tavrin::find_imageinf(0), nullptr);
}

TEST_F(ImageTables, TheRecordFieldsAreReadInPlace) {
    imageinf_t r = image(7, 0x1a, "icons");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The six floats from byte 8 to byte 31 are offset x, offset y, left, top, right and bottom.
    // NaN has to come through unchanged, and isnan checks it because NaN compares unequal to
    // itself.
    r.set_f32_at(8, nan);
    r.set_f32_at(12, -4.5f);
    r.set_f32_at(16, 0.0f);
    r.set_f32_at(20, 0.0f);
    r.set_f32_at(24, nan);
    r.set_f32_at(28, 32.0f);
    write_table(tree_, "btImage", std::vector<imageinf_t>{r});
    const imageinf_t* found = tavrin::find_imageinf(7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->icon_code(), 0x1a);
    EXPECT_TRUE(std::isnan(found->offset_x()));
    EXPECT_EQ(found->offset_y(), -4.5f);
    EXPECT_EQ(found->left(), 0.0f);
    EXPECT_EQ(found->top(), 0.0f);
    EXPECT_TRUE(std::isnan(found->right()));
    EXPECT_EQ(found->bottom(), 32.0f);
    EXPECT_EQ(found->file_name(), "icons");
}

TEST_F(ImageTables, AFileNameThatFillsItsFieldIsRead32BytesLong) {
    const std::string full(32, 'n');
    imageinf_t r = image(1, 0, full);
    // Byte 63 is the last of the name field and of the record. With no NUL there, a reader that
    // waits for one would run on into the next record.
    r.bytes[63] = 'n';
    const imageinf_t next = image(2, 0, "after");  // the bytes that follow in the file
    write_table(tree_, "btImage", std::vector<imageinf_t>{r, next});
    // The file exists so that the path rule settles on the png form. The full 32-character name
    // must then appear in the path without anything after it.
    tree_.Write("bmp/" + full + ".png", "x");
    const imageinf_t* found = tavrin::find_imageinf(1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->file_name(), full);
    EXPECT_TRUE(
        ends_with(tavrin::image_file_path(*found), u"bmp\\" + std::u16string(32, u'n') + u".png"));
}

TEST_F(ImageTables, FileNamesChooseTheSpriteOrThePictureKind) {
    // The name x exists both directly in bmp and in its sprite folder, so the cases below show
    // which folder a name leads to. One letter is enough as content, because choosing a path needs
    // only the file to exist.
    tree_.Write("bmp/x.png", "x");
    tree_.Write("bmp/sprite/x.png", "x");
    tree_.Write("bmp/only_jpg.jpg", "x");
    tree_.Write("bmp/both.png", "x");
    tree_.Write("bmp/both.jpg", "x");
    struct case_t {
        const char* name;
        const char16_t* tail;
    };
    const case_t cases[] = {
        {"..\\sprite\\x", u"\\sprite\\x.spr"},
        {"..\\SPRITE\\x", u"\\sprite\\x.spr"},
        {"..\\Sprite\\menu\\y", u"\\sprite\\menu\\y.spr"},
        {"x", u"\\bmp\\x.png"},
        {"sprite\\x", u"\\bmp\\sprite\\x.png"},
        {"only_jpg", u"\\bmp\\only_jpg.jpg"},
        {"both", u"\\bmp\\both.png"},
        // Neither file: the last kind's path.
        {"gone", u"\\bmp\\gone.jpg"},
    };
    for (const case_t& c : cases) {
        const std::u16string path = tavrin::image_file_path(c.name);
        EXPECT_TRUE(ends_with(path, c.tail)) << c.name << " -> " << Utf8(path);
        EXPECT_EQ(path.find(u"..\\sprite"), std::u16string::npos) << c.name;
    }
}

TEST_F(ImageTables, AFontOfSeveralRecordsIsFoundInFileOrder) {
    std::vector<charcodeinf_t> records(4);
    // Font 3 owns records 1 and 3, with another font between them, yet the lookup returns them as
    // one span. Their order in the file must survive, which the glyph indexes 1 and 3 show.
    const std::int32_t ids[] = {9, 3, 5, 3};
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].set_i32_at(0, ids[i]);
        records[i].set_i32_at(4, static_cast<std::int32_t>(i));  // the first glyph index
    }
    // Record 1: a glyph and a kerning pair, an empty pair.
    records[1].set_i32_at(8, 0x21000010);
    // Entries are 20 bytes apart and start at bytes 4, 24 and 44. In a glyph entry the image id is
    // 4 bytes in and the advance 12 bytes in, so entry 0 has them at 8 and 16.
    records[1].set_f32_at(16, 7.0f);
    // An index of -1 turns entry 1 into a kerning pair. The same bytes then mean something else:
    // two 16-bit glyphs at 28 and 30 and the adjustment at 32.
    records[1].set_i32_at(24, -1);
    records[1].set_u16_at(28, 1);
    records[1].set_u16_at(30, 2);
    records[1].set_f32_at(32, -1.5f);
    // Entry 2 is marked as kerning but names no glyphs, which makes it an empty pair.
    records[1].set_i32_at(44, -1);
    write_table(tree_, "btChCode", records);

    const std::span<const charcodeinf_t> font = tavrin::charcodeinf_range(3);
    ASSERT_EQ(font.size(), 2u);
    EXPECT_EQ(font[0].entry(0).glyph_index(), 1);
    EXPECT_EQ(font[1].entry(0).glyph_index(), 3);
    EXPECT_EQ(font[0].font_id(), 3);
    const tavrin::charcode_entry_t glyph = font[0].entry(0);
    EXPECT_FALSE(glyph.is_kerning());
    EXPECT_EQ(glyph.image_id(), 0x21000010);
    EXPECT_EQ(glyph.advance(), 7.0f);
    const tavrin::charcode_entry_t pair = font[0].entry(1);
    EXPECT_TRUE(pair.is_kerning());
    EXPECT_FALSE(pair.is_empty_kerning());
    EXPECT_EQ(pair.left_glyph(), 1);
    EXPECT_EQ(pair.right_glyph(), 2);
    EXPECT_EQ(pair.adjustment(), -1.5f);
    EXPECT_TRUE(font[0].entry(2).is_empty_kerning());
    EXPECT_EQ(tavrin::charcodeinf_range(5).size(), 1u);
    // Id 4 falls between the present 3 and 5, so a search that returned the nearest font would
    // fail here.
    EXPECT_TRUE(tavrin::charcodeinf_range(4).empty());
}

TEST_F(ImageTables, TheImageFontMapsStartEmptyAndKeepWhatIsPut) {
    tavrin::image_fonts_t& fonts = tavrin::image_fonts();
    EXPECT_EQ(&fonts, &tavrin::image_fonts());
    const std::size_t before = fonts.glyphs.size();
    fonts.glyphs[-77] = std::make_shared<const tavrin::image_glyphs_t>(2);
    EXPECT_EQ(tavrin::image_fonts().glyphs.at(-77)->size(), 2u);
    // The maps are shared and outlive this test, so the entry is taken out again.
    fonts.glyphs.erase(-77);
    EXPECT_EQ(fonts.glyphs.size(), before);
}

class ImageTexture : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        // The owner needs a device, because loading creates a real device texture. The base set-up
        // has to run first.
        MakeOwnerWithDevice();
    }
    FileTree tree_;
};

TEST_F(ImageTexture, ATextureOfAnImageFileLoadsOnFirstUse) {
    const image_testing::Bytes png = image_testing::PngBytes(image_testing::Pattern(64, 32), true);
    // The file must be written before the path is asked for, since the rule looks at the disk to
    // choose between png and jpg.
    tree_.Write("bmp/items.png", std::string(png.begin(), png.end()));
    const std::u16string path = tavrin::image_file_path("items");
    const std::shared_ptr<tavrin::graphic::file_texture_t> texture =
        tavrin::make_image_texture(path);
    ASSERT_NE(texture, nullptr);
    // Making the texture only records the path. The state is 0 until ensure_loaded() runs, then 1
    // on success or -1 on failure.
    EXPECT_EQ(texture->state(), 0);
    EXPECT_EQ(texture->device_texture(), nullptr);
    EXPECT_EQ(std::u16string(texture->path().view()), path);
    texture->ensure_loaded();
    EXPECT_EQ(texture->state(), 1);
    ASSERT_NE(texture->device_texture(), nullptr);
    ASSERT_EQ(texture->device_texture()->GetType(), D3DRTYPE_TEXTURE);
    D3DSURFACE_DESC desc{};
    // The cast to a two-dimensional texture relies on the type check just before it. Level 0 is
    // the full-size image, so it must have the 64 by 32 of the pattern.
    ASSERT_EQ(static_cast<gfx::Texture*>(texture->device_texture())->GetLevelDesc(0, &desc),
              D3D_OK);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 32u);

    // A name whose file is missing leaves its texture empty.
    const auto missing = tavrin::make_image_texture(tavrin::image_file_path("gone"));
    // The path falls back to gone.jpg, which does not exist. Loading ends in state -1 with a null
    // device texture and does not throw.
    missing->ensure_loaded();
    EXPECT_EQ(missing->state(), -1);
    EXPECT_EQ(missing->device_texture(), nullptr);
}

}  // namespace
