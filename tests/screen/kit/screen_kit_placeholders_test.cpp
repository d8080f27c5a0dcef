// The placeholder assets: the manifest's lines, the same bytes on every
// run, every key found by its file kind, and each file read by the loader
// the game reads it with (textures, models, tones).

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/owner_fixture.h"
#include "device/sound/direct_sound.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_texture.h"
#include "platform/image.h"
#include "platform/local_memory.h"
#include "screen/kit/placeholder_fixture.h"
#include "tools/screen_kit/block_font.h"
#include "tools/screen_kit/placeholders.h"

namespace screen_kit_placeholders_test {

using screen_kit::placeholder_shape_t;
using screen_kit::placeholder_t;

// Narrows unit by unit without any encoding, so the result is right for ASCII only. It is used for
// messages and not for opening files.
std::string Utf8(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Widens byte by byte, which is right for ASCII keys only; a multi-byte character would come out
// as several wrong units.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The size a picture asset states: its size option, else its shape's own.
std::pair<std::uint32_t, std::uint32_t> StatedSize(const placeholder_t& a) {
    // Zero means that the manifest gave no cells. A sheet then has 4 by 1 and other shapes 2 by 2,
    // though only sheets and atlases use the numbers below: cells of 64 pixels make a plain sheet
    // 256 by 64.
    const std::uint32_t columns =
        a.columns ? a.columns : (a.shape == placeholder_shape_t::sheet ? 4 : 2);
    const std::uint32_t rows = a.rows ? a.rows : (a.shape == placeholder_shape_t::sheet ? 1 : 2);
    std::pair<std::uint32_t, std::uint32_t> size{64, 64};
    switch (a.shape) {
        case placeholder_shape_t::streak:
            size = {128, 32};
            break;
        case placeholder_shape_t::sheet:
        case placeholder_shape_t::atlas:
            size = {columns * 64, rows * 64};
            break;
        case placeholder_shape_t::digits:
            // Returns at once, so a size option has no effect on the digits. The picture is ten
            // cells of 32 across, and four rows of 40 plus one of 32 down.
            return {320, 192};
        case placeholder_shape_t::label:
            size = {256, 128};
            break;
        default:
            break;
    }
    // The width alone tells whether a size was given, since the parser refuses a size of 0. A
    // given size also replaces the one worked out from the cells.
    if (a.width)
        size = {a.width, a.height};
    return size;
}

// True for the four plain shapes only; sheets, atlases, digits and labels give false although they
// are images too. The tests use it among the model kinds, where a disc of kind 20 is an image and
// a cube of kind 20 is a model.
bool IsPicture(placeholder_shape_t shape) {
    return shape == placeholder_shape_t::disc || shape == placeholder_shape_t::ring ||
           shape == placeholder_shape_t::cross || shape == placeholder_shape_t::streak;
}

// The stage's model names below "mesh\map\" (kind 21), without extension.
std::vector<std::string> StageModels(const std::string& key) {
    // Splits at the last backslash and repeats the file part as a prefix: "test\test" gives
    // "test\test_05a" and so on. A key without a backslash serves as both folder and file.
    const std::size_t slash = key.rfind('\\');
    const std::string folder = slash == std::string::npos ? key : key.substr(0, slash);
    const std::string file = slash == std::string::npos ? key : key.substr(slash + 1);
    std::vector<std::string> names;
    // These seven names must match the models a stage asset writes. The count of text files at the
    // end of this file rests on them as well.
    for (const char* tile : {"05a", "05b", "14a", "02a", "bg05a", "bg01a", "water01a"})
        names.push_back(folder + "\\" + file + "_" + tile);
    return names;
}

// --- The manifest --------------------------------------------------------------------

TEST(PlaceholderManifest, ReadsKeysKindsShapesAndOptions) {
    std::vector<placeholder_t> assets;
    std::string error;
    // Fields may be separated by several spaces or by a tab. Comment lines and blank lines make no
    // asset.
    ASSERT_TRUE(screen_kit::parse_placeholder_manifest(
        "# a comment\n"
        "\n"
        "ball_02  19 disc\n"
        "B_lvup\t19 label text=LEVEL_UP color=#FFFFE040 size=200x100\n"
        "sheet 19 sheet cells=4x1 opaque\n"
        "ef060 8 tone\n"
        "test\\test 21 stage\n",
        assets, error))
        << error;
    // Must hold before the elements are indexed, hence an assertion that ends the test.
    ASSERT_EQ(assets.size(), 5u);
    EXPECT_EQ(assets[0].key, "ball_02");
    EXPECT_EQ(assets[0].kind, 19);
    EXPECT_EQ(assets[0].shape, placeholder_shape_t::disc);
    // Without a colour option the asset is opaque white, in alpha, red, green, blue order.
    EXPECT_EQ(assets[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(assets[0].line, 3);
    // Spaces separate the fields, so a text writes its spaces as underscores.
    EXPECT_EQ(assets[1].text, "LEVEL UP");
    EXPECT_EQ(assets[1].colour, 0xFFFFE040u);
    EXPECT_EQ(assets[1].width, 200u);
    EXPECT_EQ(assets[1].height, 100u);
    EXPECT_EQ(assets[2].columns, 4u);
    EXPECT_EQ(assets[2].rows, 1u);
    EXPECT_TRUE(assets[2].opaque);
    EXPECT_EQ(assets[3].shape, placeholder_shape_t::tone);
    EXPECT_EQ(assets[4].key, "test\\test");
    EXPECT_EQ(assets[4].shape, placeholder_shape_t::stage);
}

TEST(PlaceholderManifest, RefusesFaultyLinesNamingTheLine) {
    // Each message must name the faulty line and quote the offending word. The last pair shows
    // that keys which differ only in case are duplicates within one kind.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"ball 19", "line 1: expected \"KEY KIND SHAPE [OPTION...]\""},
        {"ball 19 blob", "line 1: unknown shape \"blob\""},
        {"ball 8 disc", "line 1: a disc is of kind 19, 20, not \"8\""},
        {"ball x disc", "line 1: a disc is of kind 19, 20, not \"x\""},
        {"sheet 20 sheet", "line 1: a sheet is of kind 19, not \"20\""},
        {"cube 19 cube", "line 1: a cube is of kind 20, 24, 25, 26, not \"19\""},
        {"ba/ll 19 disc", "line 1: \"ba/ll\" is not a key"},
        {"\\ball 19 disc", "line 1: \"\\ball\" is not a key"},
        {"a\\\\b 21 stage", "line 1: \"a\\\\b\" is not a key"},
        {"ball 19 disc size=0x4", "line 1: \"size=0x4\" is not a size"},
        {"ball 19 disc size=2048x4", "line 1: \"size=2048x4\" is not a size"},
        {"ball 19 disc color=#12345", "line 1: \"color=#12345\" is not a colour"},
        {"ball 19 disc color=#GG000000", "line 1: \"color=#GG000000\" is not a colour"},
        {"ball 19 sheet cells=17x1", "line 1: \"cells=17x1\" is not cells"},
        {"ball 19 label text=a.b", "line 1: \"text=a.b\" is not a text"},
        {"ball 19 disc shiny", "line 1: unknown option \"shiny\""},
        {"ball 19 disc\nBall 19 ring", "line 2: \"Ball\" of kind 19 is given on line 1 already"},
    };
    for (const auto& c : cases) {
        std::vector<placeholder_t> assets;
        std::string error;
        EXPECT_FALSE(screen_kit::parse_placeholder_manifest(c.text, assets, error)) << c.text;
        // Finding the message at position 0 means that the error starts with it, so more words may
        // follow without failing the case.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " gave: " << error;
    }
}

// A key is unique per kind and not overall, because each kind has its own folder and extension.
TEST(PlaceholderManifest, OneKeyMayServeTwoKinds) {
    std::vector<placeholder_t> assets;
    std::vector<screen_kit::placeholder_file_t> files;
    std::string error;
    ASSERT_TRUE(screen_kit::parse_placeholder_manifest("hit 19 disc\nhit 8 tone\n", assets, error));
    ASSERT_TRUE(screen_kit::make_placeholders(assets, files, error)) << error;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "bmp\\effect\\hit.png");
    EXPECT_EQ(files[1].path, "sound\\hit.wav");
}

TEST(PlaceholderManifest, PicturesOfKind20AreImagesBesideTheModels) {
    std::vector<placeholder_t> assets;
    std::vector<screen_kit::placeholder_file_t> files;
    std::string error;
    ASSERT_TRUE(screen_kit::parse_placeholder_manifest("smile 20 disc\nsmile_box 20 cube\n", assets,
                                                       error));
    ASSERT_TRUE(screen_kit::make_placeholders(assets, files, error)) << error;
    // The files come in the order of the manifest here, which the indices below rely on.
    ASSERT_EQ(files.size(), 2u);
    // Both assets are of kind 20; the shape decides between an image and a model, and with it the
    // extension.
    EXPECT_EQ(files[0].path, "mesh\\smile.png");
    EXPECT_EQ(files[1].path, "mesh\\smile_box.x");
    // The size is tested first so that the two bytes exist. A PNG file has the letters P and N at
    // positions 1 and 2 of its signature.
    EXPECT_TRUE(files[0].bytes.size() > 8 && files[0].bytes[1] == 'P' && files[0].bytes[2] == 'N')
        << "not a PNG file";
}

// A quill is a field model: its ".x" with its material file beside it.
TEST(PlaceholderManifest, AQuillComesWithItsMaterialFile) {
    std::vector<placeholder_t> assets;
    std::vector<screen_kit::placeholder_file_t> files;
    std::string error;
    ASSERT_TRUE(screen_kit::parse_placeholder_manifest("effect\\feather 20 quill\n", assets, error))
        << error;
    ASSERT_TRUE(screen_kit::make_placeholders(assets, files, error)) << error;
    // One manifest line makes two files, with the material file ahead of the model.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "mesh\\effect\\feather.txt");
    EXPECT_EQ(files[1].path, "mesh\\effect\\feather.x");
    const std::string materials(files[0].bytes.begin(), files[0].bytes.end());
    // The material is named after the shape, not after the key "feather".
    EXPECT_NE(materials.find("@material quill"), std::string::npos) << materials;
    const std::string model(files[1].bytes.begin(), files[1].bytes.end());
    // The text every ".x" file begins with.
    EXPECT_EQ(model.rfind("xof ", 0), 0u) << model.substr(0, 16);
    // A quill is refused for kind 24, although a quad is accepted there.
    EXPECT_FALSE(screen_kit::parse_placeholder_manifest("feather 24 quill\n", assets, error));
}

TEST(PlaceholderManifest, ShaderEffectsAreFilesOfKind12NamingTheirEffect) {
    std::vector<placeholder_t> assets;
    std::vector<screen_kit::placeholder_file_t> files;
    std::string error;
    ASSERT_TRUE(screen_kit::parse_placeholder_manifest("ShadowMap 12 effect\n", assets, error))
        << error;
    ASSERT_TRUE(screen_kit::make_placeholders(assets, files, error)) << error;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "shader\\ShadowMap.fxo");
    const std::string text(files[0].bytes.begin(), files[0].bytes.end());
    // The content carries the effect's name as well as the path does, so a reader of the bytes
    // alone can tell which effect it is.
    EXPECT_NE(text.find("ShadowMap"), std::string::npos) << text;
    // The parser already refuses the wrong kind, before any file is made.
    EXPECT_FALSE(screen_kit::parse_placeholder_manifest("ShadowMap 19 effect\n", assets, error));
    EXPECT_EQ(error, "line 1: an effect is of kind 12, not \"19\"");
}

TEST(PlaceholderManifest, TwoAssetsWritingOneFileAreRefused) {
    std::vector<placeholder_t> assets;
    std::vector<screen_kit::placeholder_file_t> files;
    std::string error;
    // The lines pass the parser because both key and kind differ. Only when the paths are built do
    // the two meet: kind 20 adds "mesh\" to "obj\arrow" and kind 24 adds "mesh\obj\" to "arrow".
    ASSERT_TRUE(screen_kit::parse_placeholder_manifest("obj\\arrow 20 cube\narrow 24 quad\n",
                                                       assets, error));
    EXPECT_FALSE(screen_kit::make_placeholders(assets, files, error));
    // The later line is blamed and the earlier one named, as for duplicate keys.
    EXPECT_EQ(error, "line 2: \"mesh\\obj\\arrow.x\" is made on line 1 already");
}

// --- The committed assets ------------------------------------------------------------

TEST(Placeholders, GeneratingTwiceGivesByteIdenticalFiles) {
    std::vector<placeholder_t> assets;
    std::vector<screen_kit::placeholder_file_t> first;
    std::vector<screen_kit::placeholder_file_t> second;
    std::string error;
    // Each run reads the manifest and makes the files from the start, into a list of its own.
    ASSERT_TRUE(screen_testing::make_manifest_placeholders(screen_testing::committed_manifest(),
                                                           assets, first, error))
        << error;
    ASSERT_TRUE(screen_testing::make_manifest_placeholders(screen_testing::committed_manifest(),
                                                           assets, second, error))
        << error;
    // Ends the test on different counts, since the loop below indexes both lists by the first
    // one's size.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].path, second[i].path);
        EXPECT_FALSE(first[i].bytes.empty()) << first[i].path;
        // Compared as a plain truth value, so a mismatch reports the path and not the whole
        // content of the file.
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].path;
    }
    // The archives are compared too, since packing adds bytes of its own around files that are
    // already known to be equal.
    const auto pak1 = screen_kit::pack_placeholders(first);
    const auto pak2 = screen_kit::pack_placeholders(second);
    // Packing may give no result, so both are checked before they are dereferenced.
    ASSERT_TRUE(pak1 && pak2);
    EXPECT_TRUE(*pak1 == *pak2);
}

// The assets of the committed manifest in a program folder, as an archive
// alone or with the same files loose beside it.
class PlaceholderFolder : public ::testing::TestWithParam<bool> {
protected:
    // The parameter chooses the layout: false for the archive alone, true for loose files beside
    // it. Each test builds its own tree.
    screen_testing::placeholder_tree_t tree_{GetParam()};
};

TEST_P(PlaceholderFolder, EveryKeyResolvesThroughItsFileKind) {
    // An empty manifest would let the loop below pass without checking anything.
    ASSERT_FALSE(tree_.assets().empty());
    for (const placeholder_t& asset : tree_.assets()) {
        std::vector<std::string> names = {asset.key};
        if (asset.kind == 20 && IsPicture(asset.shape)) {
            // An image beside the models is asked for with its extension.
            names = {asset.key + ".png"};
        } else if (asset.shape == placeholder_shape_t::stage) {
            // A stage has no file under its bare key, so its parts are looked up instead. The
            // environment's name is made by cutting "test\test_05a" at its last underscore and
            // adding "_env.txt".
            names = StageModels(asset.key);
            names.push_back(names.front().substr(0, names.front().rfind('_')) + "_env.txt");
        }
        for (const std::string& name : names) {
            // The kind supplies folder and extension, so the same call that finds a picture from
            // its bare key also finds a model or a sound.
            const std::u16string path =
                CreateFileName(GetReadKindTable(), asset.kind, Wide(name).c_str());
            EXPECT_TRUE(FileExists(path.c_str(), nullptr, nullptr))
                << name << " of kind " << asset.kind << ": " << Utf8(path);
            if (asset.kind == 8) {
                // ".ogg" is missing: the fallback kind's ".wav" is the path.
                EXPECT_TRUE(path.ends_with(u"sound\\" + Wide(name) + u".wav")) << Utf8(path);
            }
        }
    }
}

TEST_P(PlaceholderFolder, KeysAreFoundWithoutRegardToCase) {
    // The committed manifest must hold these keys in some spelling; renaming one there breaks this
    // test.
    for (const char16_t* name : {u"Circle_11", u"CIRCLE_11", u"b_LVUP"}) {
        const std::u16string path = CreateFileName(GetReadKindTable(), 19, name);
        EXPECT_TRUE(FileExists(path.c_str(), nullptr, nullptr)) << Utf8(path);
    }
    const std::u16string sound = CreateFileName(GetReadKindTable(), 8, u"EF060");
    EXPECT_TRUE(FileExists(sound.c_str(), nullptr, nullptr)) << Utf8(sound);
}

// Runs each test of the fixture once per layout, and the names given below show in the report
// which of the two failed.
INSTANTIATE_TEST_SUITE_P(ArchiveOrLoose, PlaceholderFolder, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Loose") : std::string("Archive");
                         });

// The assets read by the device layer's loaders on the recording back end.
class PlaceholderLoads : public device_testing::OwnerTest {
protected:
    // The device must exist before anything is loaded. The image cache is emptied so that no
    // picture from an earlier test is reused, and a divisor of 1 keeps textures at full size,
    // which the size checks depend on.
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        D3D_ClearImageCache();
        D3D_SetImageDecoderAvailableForTesting(true);
        D3D_TextureSizeDivisor = 1;
    }
    void TearDown() override {
        // Looked at before the shutdown, so that it shows what the test itself left behind. The
        // base class goes last, after models and cached images have been let go.
        EXPECT_TRUE(D3D_LiveObjects().empty()) << "a test left a model behind";
        D3D_ShutdownModels();
        D3D_ClearImageCache();
        OwnerTest::TearDown();
    }

    const placeholder_t* Asset(const std::string& key) const {
        for (const placeholder_t& a : tree_.assets()) {
            if (a.key == key)
                return &a;
        }
        return nullptr;
    }

    // The decoded picture of a texture key.
    platform::image Picture(const std::string& key) const {
        // A key without a file gives back the image as it was built, so callers assert width and
        // height before they read pixels. The key must match the manifest's spelling exactly,
        // unlike a lookup through the file kinds.
        platform::image image;
        for (const screen_kit::placeholder_file_t& f : tree_.files()) {
            if (f.path == "bmp\\effect\\" + key + ".png") {
                std::string error;
                EXPECT_TRUE(platform::decode_image(f.bytes, &image, &error)) << error;
            }
        }
        return image;
    }

    screen_testing::placeholder_tree_t tree_;
};

TEST_F(PlaceholderLoads, EachPictureLoadsAsATextureOfItsStatedSize) {
    int pictures = 0;
    int opaque = 0;
    for (const placeholder_t& asset : tree_.assets()) {
        // Kind 19 only: images of kind 20 lie beside the models and are not covered here.
        if (asset.kind != 19)
            continue;
        ++pictures;
        const std::u16string path = CreateFileName(GetReadKindTable(), 19, Wide(asset.key).c_str());
        D3DTexture* texture = nullptr;
        ASSERT_EQ(D3D_LoadTexture(path.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED),
                  S_OK)
            << asset.key;
        ASSERT_NE(texture, nullptr);
        // The expected size is worked out from the manifest options alone, so it checks the
        // generator as well as the loader.
        const auto [width, height] = StatedSize(asset);
        EXPECT_EQ(texture->image_width, width) << asset.key;
        EXPECT_EQ(texture->image_height, height) << asset.key;
        // Tested apart from the result code, to show that the picture was really decoded and not
        // just accepted.
        EXPECT_NE(texture->texture, nullptr) << asset.key << " did not decode";
        // A picture without alpha loads without an alpha channel.
        EXPECT_EQ(texture->format, asset.opaque ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8) << asset.key;
        // Counted so that the check after the loop can prove that the format without alpha was met
        // at least once.
        opaque += asset.opaque ? 1 : 0;
        // Gives back the reference the load handed out, once per picture.
        texture->Release();
    }
    // Lower bounds, so that the manifest may grow while a nearly empty one still fails.
    EXPECT_GT(pictures, 10);
    EXPECT_GE(opaque, 1);
}

TEST_F(PlaceholderLoads, TheDigitSheetHasEachDigitInItsCell) {
    const platform::image sheet = Picture("bt_number");
    ASSERT_EQ(sheet.width, 320u);
    ASSERT_EQ(sheet.height, 192u);
    // Four rows of 40 and one of 32 make up the 192 pixels, so every row starts at a multiple of
    // 40 and only the last is shorter.
    for (std::uint32_t row = 0; row < 5; ++row) {
        // Rows 40 pixels high, the last 32.
        const std::uint32_t top = 40 * row;
        const std::uint32_t height = row == 4 ? 32 : 40;
        for (std::uint32_t digit = 0; digit < 10; ++digit) {
            const std::uint32_t left = 32 * digit;
            // The cell is given as left, top, width and height: digit 3 in row 4 is 96, 160, 32,
            // 32.
            EXPECT_EQ(screen_kit::digit_cell(digit, row),
                      (std::array<std::uint32_t, 4>{left, top, 32, height}));
            // Each block of the 5 x 7 glyph, 4 pixels a side, centred in the
            // cell: its middle pixel is the row's colour where the glyph has
            // a block and clear elsewhere.
            const char c = static_cast<char>('0' + digit);
            for (int by = 0; by < screen_kit::kGlyphRows; ++by) {
                for (int bx = 0; bx < screen_kit::kGlyphColumns; ++bx) {
                    // The glyph is 5 blocks of 4, or 20 pixels, wide, which leaves 6 on each side;
                    // the 2 added at the end reaches the middle of the block. For digit 3 and
                    // block 0 that is 96 + 6 + 0 + 2 = 104.
                    const std::uint32_t x = left + (32 - 20) / 2 + 4 * bx + 2;
                    // The glyph is 28 pixels high, so the margin is 6 in the rows of 40 but only 2
                    // in the last one. Block 0 of row 4 is thus sampled at 160 + 2 + 0 + 2 = 164.
                    const std::uint32_t y = top + (height - 28) / 2 + 4 * by + 2;
                    const std::uint32_t expected =
                        screen_kit::glyph_block(c, bx, by) ? screen_kit::kDigitRowColours[row] : 0u;
                    // A lit block must match in all 32 bits. For an empty one only the alpha byte
                    // is compared, because the colour under a clear pixel does not matter.
                    ASSERT_EQ(sheet.at(x, y) & (expected ? 0xFFFFFFFFu : 0xFF000000u), expected)
                        << "digit " << digit << " row " << row << " block " << bx << "," << by;
                }
            }
            // The cell's edge, which the texture coordinates leave out, is clear.
            for (std::uint32_t x = left; x < left + 32; ++x) {
                // The first and last pixel rows of the cell are tested across its full width. Even
                // the short row keeps 2 clear pixels above and below the glyph.
                EXPECT_EQ(sheet.at(x, top) >> 24, 0u) << x << "," << top;
                EXPECT_EQ(sheet.at(x, top + height - 1) >> 24, 0u) << x << "," << top + height - 1;
            }
        }
    }
}

TEST_F(PlaceholderLoads, AtlasCellsShowTheirIndexOnColoursOfTheirOwn) {
    const platform::image atlas = Picture("musical01");
    ASSERT_EQ(atlas.width, 256u);
    ASSERT_EQ(atlas.height, 256u);
    std::set<std::uint32_t> corners;
    // Looks at the first eight cells, which are the two upper rows of four. The square of 256 has
    // room for sixteen cells of 64.
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t x = (i % 4) * 64;
        const std::uint32_t y = (i / 4) * 64;
        // One pixel in from the corner lies outside the middle part where the index is drawn, so
        // it shows the cell's own colour. Two cells of equal colour would leave fewer than eight
        // entries in the set.
        corners.insert(atlas.at(x + 1, y + 1));
        // The index is drawn in the middle of its cell.
        int lit = 0;
        // The middle 32 by 32 pixels of the cell, from 16 to 47 each way. Opaque white pixels
        // there count as parts of the index.
        for (std::uint32_t dy = 16; dy < 48; ++dy) {
            for (std::uint32_t dx = 16; dx < 48; ++dx)
                lit += atlas.at(x + dx, y + dy) == 0xFFFFFFFFu ? 1 : 0;
        }
        EXPECT_GT(lit, 16) << "cell " << i;
    }
    EXPECT_EQ(corners.size(), 8u);
}

TEST_F(PlaceholderLoads, EveryModelLoadsWithItsNamedMaterials) {
    // Names and paths are gathered first, so that a stage's seven models and the models with one
    // file per key go through the same checks.
    std::vector<std::pair<std::string, std::u16string>> models;
    for (const placeholder_t& asset : tree_.assets()) {
        if (asset.shape == placeholder_shape_t::stage) {
            // One stage asset stands for seven models, each looked up under kind 21.
            for (const std::string& name : StageModels(asset.key))
                models.emplace_back(name,
                                    CreateFileName(GetReadKindTable(), 21, Wide(name).c_str()));
        } else if ((asset.kind == 20 || asset.kind == 24 || asset.kind == 25 || asset.kind == 26) &&
                   !IsPicture(asset.shape)) {
            models.emplace_back(
                asset.key, CreateFileName(GetReadKindTable(), asset.kind, Wide(asset.key).c_str()));
        }
    }
    ASSERT_GE(models.size(), 12u);
    // Filled under the name used in the manifest, or the tile name for a stage, and compared once
    // all models have been loaded.
    std::map<std::string, std::vector<std::string>> materials;
    for (const auto& [name, path] : models) {
        D3DObject* object = nullptr;
        ASSERT_EQ(D3D_LoadObject(path.c_str(), &object, 0), S_OK) << name;
        ASSERT_NE(object, nullptr);
        D3DObject::VisitMeshContainers(
            object->root,
            [](D3DMesh* mesh, void* argument) {
                // The lambda captures nothing; the vector to fill arrives through the untyped
                // argument, which must therefore be the address of exactly this type.
                auto& names = *static_cast<std::vector<std::string>*>(argument);
                // A material without a name is noted as "(none)", so it shows up as a difference
                // below instead of vanishing from the list.
                for (const auto& n : mesh->material_names)
                    names.push_back(n.value_or("(none)"));
                return 1;
            },
            &materials[name]);
        if (name == "crush_break") {
            // The result is an index, so 0 means that "break" is the first animation. A period of
            // 1.0 is expected for the same index.
            EXPECT_EQ(object->FindAnimation("break"), 0);
            EXPECT_DOUBLE_EQ(object->GetAnimationPeriod(0), 1.0);
        }
        if (name == "test_column") {
            // Stays null if the visit meets no mesh, which the assertion after it catches before
            // the mesh is used.
            D3DMesh* mesh = nullptr;
            D3DObject::VisitMeshContainers(
                object->root,
                [](D3DMesh* m, void* argument) {
                    *static_cast<D3DMesh**>(argument) = m;
                    return 0;
                },
                &mesh);
            ASSERT_NE(mesh, nullptr);
            // The box starts inside out, with low above high, so the start values themselves could
            // never pass the two checks on y.
            D3DXVECTOR3 low(1e9f, 1e9f, 1e9f);
            D3DXVECTOR3 high(-1e9f, -1e9f, -1e9f);
            ASSERT_EQ(ComputeMeshBox(mesh->MeshData.pMesh, &low, &high, nullptr), S_OK);
            // The column stands on the ground plane and is ten units high; its x and z extents are
            // left open.
            EXPECT_FLOAT_EQ(low.y, 0.0f);
            EXPECT_FLOAT_EQ(high.y, 10.0f);
        }
        // Must come before the next load and before TearDown, which reports any model still alive.
        object->Release();
    }
    // Looking up a missing name adds an empty list, so a model gone from the manifest fails as a
    // difference and not as a crash. The order of the names counts too: "side" has to come before
    // "cap".
    EXPECT_EQ(materials["test_quad"], (std::vector<std::string>{"quad"}));
    EXPECT_EQ(materials["test_cube"], (std::vector<std::string>{"side", "cap"}));
    EXPECT_EQ(materials["arrow01"], (std::vector<std::string>{"shaft", "head"}));
    EXPECT_EQ(materials["test\\test_05a"], (std::vector<std::string>{"tile05a"}));
    // This tile has two materials where the 05a tile has one, so side and top can be told apart.
    EXPECT_EQ(materials["test\\test_14a"],
              (std::vector<std::string>{"tile14a_side", "tile14a_top"}));
    EXPECT_EQ(materials["test\\test_water01a"], (std::vector<std::string>{"water"}));
}

TEST_F(PlaceholderLoads, EveryToneDecodesToATenthOfASecond) {
    int tones = 0;
    std::set<std::uint32_t> pitches;
    for (const placeholder_t& asset : tree_.assets()) {
        if (asset.kind != 8)
            continue;
        ++tones;
        // Collected in a set: equal pitches fall together, and the set ends up smaller than the
        // number of tones.
        pitches.insert(screen_kit::tone_pitch(asset.key));
        const std::u16string path = CreateFileName(GetReadKindTable(), 8, Wide(asset.key).c_str());
        PCMWAVEFORMAT format{};
        void* block = nullptr;
        // The decoder fills in the format, hands over a block of samples and returns its size in
        // bytes. Only the size is checked, so the block is freed right away, and that is the
        // caller's duty.
        const std::uint32_t bytes = DirectSound::DecodeFile(path.c_str(), &format, &block, 0, 1.0f);
        LocalFree(block);
        EXPECT_EQ(format.nSamplesPerSec, 44100u) << asset.key;
        EXPECT_EQ(format.nChannels, 1u) << asset.key;
        EXPECT_EQ(format.wBitsPerSample, 16u) << asset.key;
        // 0.1 s: 4,410 frames of two bytes.
        EXPECT_EQ(bytes, 8820u) << asset.key;
    }
    EXPECT_GE(tones, 1);
    // There are only 1,800 possible pitches, so a new key can land on a taken one by chance. It
    // then fails here and needs another name.
    EXPECT_EQ(pitches.size(), static_cast<std::size_t>(tones)) << "two keys sound alike";
}

TEST(PlaceholderTones, PitchFollowsTheKeyWithoutRegardToCase) {
    EXPECT_EQ(screen_kit::tone_pitch("SE_Hit"), screen_kit::tone_pitch("se_hit"));
    // FNV-1a of "" is 2166136261: 200 + 2166136261 mod 1800.
    EXPECT_EQ(screen_kit::tone_pitch(""), 200u + 2166136261u % 1800u);
    // The remainder runs from 0 to 1799, which puts the pitch between 200 and 1999 whatever the
    // length of the key.
    for (const char* key : {"ef060", "a", "a much longer key"}) {
        const std::uint32_t hz = screen_kit::tone_pitch(key);
        EXPECT_GE(hz, 200u);
        EXPECT_LE(hz, 1999u);
    }
}

// Every directive of the stage's environment and material files is one of
// their formats' keywords, so the field's readers take them.
TEST(PlaceholderStage, TextFilesUseOnlyTheirFormatsKeywords) {
    // The two formats have separate keyword lists. A directive valid in one is an error in the
    // other, as with "@fog" against "@fog_disable".
    const std::set<std::string> environment = {
        "@title",         "@bg_image",    "@bg_color",      "@bg_form",
        "@sky",           "@camera",      "@camera_pos",    "@camera_axis",
        "@camera_angle",  "@camera_zoom", "@camera_speed",  "@camera_offset",
        "@perspective",   "@light",       "@light_diffuse", "@light_specular",
        "@light_ambient", "@light_dir",   "@ambient",       "@specular",
        "@fog",           "@shadow",      "@shadowmap",     "@glare"};
    const std::set<std::string> material = {
        "@texture",      "@material",    "@blend",          "@layer",  "@zenable",
        "@zwrite",       "@cull",        "@poket",          "@clip",   "@trans",
        "@water",        "@reflect",     "@reflect_caster", "@bump",   "@bumpmap",
        "@cubemap",      "@normalmap",   "@multi",          "@scroll", "@anime",
        "@caster",       "@receiver",    "@zbias",          "@trace",  "@effect_only",
        "@normal_light", "@fog_disable", "@light_disable"};
    std::vector<placeholder_t> assets;
    std::vector<screen_kit::placeholder_file_t> files;
    std::string error;
    // The stage is made from a manifest line given here, so this test does not depend on the
    // committed assets or on a device.
    ASSERT_TRUE(screen_kit::parse_placeholder_manifest("test\\test 21 stage\n", assets, error));
    ASSERT_TRUE(screen_kit::make_placeholders(assets, files, error)) << error;
    // Should come to eight: one material file for each of the seven models and one environment.
    int texts = 0;
    for (const screen_kit::placeholder_file_t& file : files) {
        if (!file.path.ends_with(".txt"))
            continue;
        ++texts;
        // Both sorts end in ".txt", so the longer ending decides which keyword list applies.
        const bool is_environment = file.path.ends_with("_env.txt");
        std::istringstream words(std::string(file.bytes.begin(), file.bytes.end()));
        std::string line;
        int directives = 0;
        while (std::getline(words, line)) {
            std::istringstream tokens(line);
            for (std::string token; tokens >> token;) {
                // Two slashes at the start of a word begin a comment, so the rest of that line is
                // left out, directives included.
                if (token.starts_with("//"))
                    break;
                // Words without the leading sign are arguments of a directive, such as numbers and
                // names, and are not checked.
                if (!token.starts_with("@"))
                    continue;
                ++directives;
                EXPECT_TRUE((is_environment ? environment : material).contains(token))
                    << file.path << ": " << token;
            }
        }
        // A file without a single directive would otherwise pass, as the loop would have found
        // nothing to object to.
        EXPECT_GT(directives, 0) << file.path;
    }
    // The environment and one material file per model.
    EXPECT_EQ(texts, 8);
}

}  // namespace screen_kit_placeholders_test
