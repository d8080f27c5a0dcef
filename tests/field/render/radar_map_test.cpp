// The floor's radar map on the recording back end: the picture's bands and
// floor, the open-map mask's repaint, reveal and clear, the draw's placement
// and stage-1 mask, and the textures made again after a device reset. The
// textures are A4R4G4B4, so the colours read back as 16-bit words:
// 0xF44F floor, 0xF666 outer band, 0xFFFF inner band or visible, 0xF000
// dim, 0 transparent.

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "device/owner_fixture.h"
#include "device/texture/d3d_texture.h"
#include "field/floor/cell.h"
#include "field/floor/layout_tables.h"
#include "field/floor/rogue_map.h"
#include "field/render/radar_map.h"
#include "support/file_tree.h"

namespace radar_map_test {
namespace {

using tavrin::field::radar_map_t;
using tavrin::field::radar_screen_t;
using tavrin::stratum::cell_flag;

// In A4R4G4B4 the nibbles run alpha, red, green, blue from the top, so 0xF44F is opaque with red
// 4, green 4 and blue 15.
constexpr std::uint16_t kFloor = 0xF44F;
constexpr std::uint16_t kOuter = 0xF666;
constexpr std::uint16_t kWhite = 0xFFFF;
// The draw multiplies the picture by the mask in colour and alpha. White leaves the picture as it
// is, this opaque black turns it black but keeps its alpha, and 0 takes the alpha to nothing.
constexpr std::uint16_t kDim = 0xF000;
constexpr std::uint16_t kNone = 0;

// Level 0 of `texture` as 16-bit words, rows from the top, through its
// system-memory copy.
std::vector<std::uint16_t> pixels_of(D3DTexture* texture) {
    // A failed copy or lock returns an empty vector, and reading a pixel of that through `at`
    // throws instead of giving a wrong colour.
    std::vector<std::uint16_t> out;
    // The textures are render targets in the default pool, which Direct3D 9 does not let be locked
    // directly, so the words are read from the saved copy after KeepCopy.
    if (texture == nullptr || FAILED(texture->KeepCopy()) || !texture->saved)
        return out;
    auto* saved = static_cast<gfx::Texture*>(texture->saved.get());
    D3DLOCKED_RECT locked{};
    if (FAILED(saved->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return out;
    for (std::uint32_t y = 0; y < texture->texture_height; ++y) {
        // Pitch counts bytes and may be larger than two bytes times the width, so the row's
        // address is worked out in bytes before the cast to words.
        const auto* row = reinterpret_cast<const std::uint16_t*>(
            static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch);
        // Any padding at the row's end is left out, so the result is packed and pixel (x, y) lies
        // at y * width + x.
        out.insert(out.end(), row, row + texture->texture_width);
    }
    saved->UnlockRect(0);
    return out;
}

// Runs a real radar and floor map against the recording device. The tests call CreateRadar
// themselves because the cell size and the mask vary; most then set cell flags, let the map paint
// the mask, and read the textures or the recorded calls back.
class RadarMap : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder has to be in place before the Direct3D object is created, so that the
        // device comes from it.
        gfx::UseEntryPoints(&recorder_);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        const D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        // The 21 x 15 room inside a 25 x 20 floor: room cells x 2..22,
        // y 2..16.
        tavrin::stratum::make_open_room(map_, 21, 15);
        // The map gets a plain pointer; `radar_` stays the owner.
        map_.radar = radar_.get();
    }
    void TearDown() override {
        // The radar goes first, while the device its textures came from still exists. The
        // application is deleted next, with the recorder still installed to take its calls.
        radar_.reset();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
    }

    tavrin::stratum::cell_t& cell(std::int32_t x, std::int32_t y) {
        return map_.cells[static_cast<std::size_t>(y * map_.width + x)];
    }
    void add_flags(std::int32_t x, std::int32_t y, std::uint8_t flags) {
        // The old flags are joined in because set_flags is handed the whole byte; a cell can thus
        // gain `visited` on top of `map_revealed`.
        cell(x, y).set_flags(static_cast<std::uint8_t>(cell(x, y).flags() | flags));
    }

    // Pixel (px, py) of a texture read by pixels_of.
    static std::uint16_t at(const std::vector<std::uint16_t>& pixels, std::int32_t px,
                            std::int32_t py, std::int32_t width = 200) {
        // The default width of 200 is 25 cells at 8 pixels. A floor made with another cell size
        // needs its own width passed, or the index lands in the wrong row.
        return pixels.at(static_cast<std::size_t>(py * width + px));
    }
    // The mask's word at the centre of cell (x, y) at 8 pixels per cell.
    std::uint16_t mask_cell(std::int32_t x, std::int32_t y) {
        // The texture is copied again on each call, so the word reflects the latest painting. Cell
        // (5, 5) is read at pixel (44, 44), word 44 * 200 + 44 = 8844.
        return at(pixels_of(radar_->open_map_texture()), x * 8 + 4, y * 8 + 4);
    }

    // Declared first and so destroyed last, after the radar and the map that use its device.
    gfx::RecordingBackend recorder_;
    file_testing::LogLines log_;
    std::unique_ptr<radar_map_t> radar_ = std::make_unique<radar_map_t>();
    ROGUE::CRogueMap map_;
};

TEST_F(RadarMap, TheOpenRoomFloorMakesTwoNamedTexturesOfItsSizeInPixels) {
    // A cell size of 0 leaves the choice to the radar. It takes 8 for this floor, which gives 25 *
    // 8 = 200 by 20 * 8 = 160 pixels.
    ASSERT_TRUE(map_.CreateRadar(0, true));
    D3DTexture* picture = radar_->radar_texture();
    D3DTexture* mask = radar_->open_map_texture();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(radar_->cell_size(), 8);
    for (D3DTexture* texture : {picture, mask}) {
        EXPECT_EQ(texture->image_width, 200u);
        EXPECT_EQ(texture->image_height, 160u);
        EXPECT_EQ(texture->format, D3DFMT_A4R4G4B4);
        EXPECT_EQ(texture->usage, static_cast<std::uint32_t>(D3DUSAGE_RENDERTARGET));
        EXPECT_EQ(texture->pool, D3DPOOL_DEFAULT);
        EXPECT_TRUE(texture->saved) << "a system-memory copy is kept";
    }
    EXPECT_EQ(picture->name, std::u16string(u"RadarMap"));
    EXPECT_EQ(mask->name, std::u16string(u"OpenMap"));
    // The mask starts hidden everywhere.
    for (std::uint16_t word : pixels_of(mask))
        ASSERT_EQ(word, kNone);
}

TEST_F(RadarMap, RoomCellsAreBlueAndOnlyWallsTouchingThemCarryBands) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    const std::vector<std::uint16_t> p = pixels_of(radar_->radar_texture());
    ASSERT_EQ(p.size(), 200u * 160u);
    std::int32_t blue = 0;
    for (std::uint16_t word : p)
        blue += word == kFloor ? 1 : 0;
    // 21 * 15 cells of 8 * 8 pixels are 20160 words. An exact count also shows that no wall pixel
    // is painted in the floor's colour.
    EXPECT_EQ(blue, 21 * 15 * 64) << "every room cell, wholly";
    // Room corners are filled wholly.
    EXPECT_EQ(at(p, 16, 16), kFloor);
    // The last pixel of the last room cell (22, 16), which is (183, 135).
    EXPECT_EQ(at(p, 22 * 8 + 7, 16 * 8 + 7), kFloor);
    // The wall left of the room's first row (cell 1, 2: x 8..15, y
    // 16..23): a right band, 1 grey pixel then 2 white, the rest clear.
    struct probe_t {
        std::int32_t x, y;
        std::uint16_t word;
    };
    // Dividing a probe by 8 gives its cell: (44, 138) is in cell (5, 17), which starts at y 136,
    // so it is the third pixel row of the top band.
    const probe_t probes[] = {
        {12, 20, kNone},
        {13, 20, kOuter},
        {14, 20, kWhite},
        {15, 20, kWhite},
        // The corner wall (1, 1) touches the room only at its bottom-right
        // corner: a 3 x 3 corner, its inner 2 x 2 white.
        {15, 15, kWhite},
        {14, 14, kWhite},
        {13, 13, kOuter},
        {15, 13, kOuter},
        {13, 15, kOuter},
        {12, 12, kNone},
        {15, 12, kNone},
        // The wall above the room (5, 1): a bottom band.
        {44, 12, kNone},
        {44, 13, kOuter},
        {44, 14, kWhite},
        {44, 15, kWhite},
        // The wall below it (5, 17): a top band.
        {44, 136, kWhite},
        {44, 137, kWhite},
        {44, 138, kOuter},
        {44, 139, kNone},
        // Walls beyond: clear.
        {4, 4, kNone},
        {3, 100, kNone},
        {100, 155, kNone},
        {196, 80, kNone},
    };
    for (const probe_t& probe : probes)
        EXPECT_EQ(at(p, probe.x, probe.y), probe.word) << "(" << probe.x << ", " << probe.y << ")";
}

TEST_F(RadarMap, ARevealedCellIsDimUntilVisited) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    add_flags(5, 5, cell_flag::map_revealed);
    // The flag was written straight to the cell, past the map's own reveal, so the mask has to be
    // repainted from the flags.
    map_.Repaint();
    EXPECT_EQ(mask_cell(5, 5), kDim);
    EXPECT_EQ(mask_cell(6, 5), kNone);
    // Both flags are now set, and `visited` wins over the dim of `map_revealed`.
    add_flags(5, 5, cell_flag::visited);
    map_.Repaint();
    EXPECT_EQ(mask_cell(5, 5), kWhite);
}

TEST_F(RadarMap, AWallTouchingAKnownCellOnlyDiagonallyShowsWhole) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    // Cell (2, 2) is the room's top left corner, so its neighbours above, left and diagonally
    // between are walls, while (3, 3) is room.
    add_flags(2, 2, cell_flag::area_revealed);
    map_.Repaint();
    EXPECT_EQ(mask_cell(2, 2), kDim);
    EXPECT_EQ(mask_cell(1, 1), kWhite) << "diagonal neighbour";
    EXPECT_EQ(mask_cell(1, 2), kWhite);
    EXPECT_EQ(mask_cell(2, 1), kWhite);
    EXPECT_EQ(mask_cell(0, 0), kNone);
    EXPECT_EQ(mask_cell(3, 3), kNone) << "a room cell is not a wall";
}

TEST_F(RadarMap, RevealingARectangleOutsideTheFloorFlagsOnlyItsCellsInside) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    // Both ends are inclusive. Clamped to the floor, -3..2 becomes 0..2 each way, so nine cells
    // are flagged, walls among them.
    map_.RevealRect(-3, -3, 2, 2);
    for (std::int32_t y = 0; y < map_.height; ++y) {
        for (std::int32_t x = 0; x < map_.width; ++x) {
            const bool inside = x <= 2 && y <= 2;
            EXPECT_EQ(cell(x, y).flags(), inside ? cell_flag::area_revealed : 0)
                << "(" << x << ", " << y << ")";
        }
    }
    // The room cell is dim; the walls next to known cells, in the
    // rectangle and one cell around it, show wholly.
    EXPECT_EQ(mask_cell(2, 2), kDim);
    EXPECT_EQ(mask_cell(0, 0), kWhite);
    // Wall (3, 1) lies outside the rectangle but touches the flagged (2, 1), so it shows. Wall (4,
    // 1) has neighbours in columns 3 to 5, none of them flagged, and stays hidden.
    EXPECT_EQ(mask_cell(3, 1), kWhite);
    EXPECT_EQ(mask_cell(3, 2), kNone) << "a room cell outside the rectangle";
    EXPECT_EQ(mask_cell(4, 1), kNone);
    // The same as a whole repaint gives.
    const std::vector<std::uint16_t> revealed = pixels_of(radar_->open_map_texture());
    map_.Repaint();
    EXPECT_EQ(pixels_of(radar_->open_map_texture()), revealed);
}

TEST_F(RadarMap, ARevealIsClampedBeforeItsPixelsAreComputedAndAnEmptyOneFillsNothing) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    recorder_.ClearCalls();
    // The ends are reversed here, and in the next call the rectangle lies wholly beyond the 25 x
    // 20 floor. Clamping must leave both empty rather than pull them onto an edge cell.
    map_.RevealRect(5, 5, 4, 4);
    map_.RevealRect(30, 30, 40, 40);
    EXPECT_TRUE(recorder_.Calls("ColorFill").empty());
    // The whole floor, asked with ends whose pixels would overflow.
    map_.RevealRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    const std::vector<gfx::RecordedCall> fills = recorder_.Calls("ColorFill");
    ASSERT_FALSE(fills.empty());
    // The first fill covers the clamped floor in dim, and walls turn white over it afterwards. In
    // 4 bits a channel the 0x01 of 0xFF010101 falls to 0, so the word reads back as 0xF000.
    EXPECT_EQ(fills.front().Text(),
              "ColorFill(1, 0, 0, 200, 160, " + std::to_string(0xFF010101u) + ")");
    EXPECT_EQ(mask_cell(10, 10), kDim);
    EXPECT_EQ(mask_cell(0, 0), kWhite);
}

TEST_F(RadarMap, ClearingHidesTheMaskAndKeepsThePicture) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    const std::vector<std::uint16_t> picture = pixels_of(radar_->radar_texture());
    add_flags(5, 5, cell_flag::visited);
    map_.Repaint();
    // Makes sure the mask shows something first, so that the empty mask below is the work of
    // ClearRadar.
    ASSERT_EQ(mask_cell(5, 5), kWhite);
    map_.ClearRadar();
    for (std::uint16_t word : pixels_of(radar_->open_map_texture()))
        ASSERT_EQ(word, kNone);
    EXPECT_EQ(pixels_of(radar_->radar_texture()), picture);
}

// The four corners of the recorded textured quad.
struct quad_t {
    float left, top, right, bottom;
};
// Takes vertex 0 as the top left and vertex 3 as the bottom right. Unless there was exactly one
// draw of four vertices it returns zeros, which match none of the expected places.
quad_t drawn_quad(const gfx::RecordingBackend& recorder) {
    const std::vector<gfx::RecordedCall> draws = recorder.Calls("DrawPrimitiveUP");
    if (draws.size() != 1u || draws[0].VertexCount() != 4u)
        return {};
    const gfx::VertexFields first = draws[0].Vertex(0);
    const gfx::VertexFields last = draws[0].Vertex(3);
    return {first.x, first.y, last.x, last.y};
}

TEST_F(RadarMap, DrawingPlacesTheFloorCentredOrAgainstTheBottomRight) {
    struct case_t {
        std::int32_t cell_size;
        bool centred;
        float x, y;
    };
    // With 200 x 160 drawn on 1280 x 720, centring gives (1280 - 200) / 2 = 540 and (720 - 160) /
    // 2 = 280; the bottom right gives 1280 - 200 = 1080 and 720 - 160 = 560.
    const case_t cases[] = {
        {8, true, 540.0f, 280.0f},
        {8, false, 1080.0f, 560.0f},
        // The drawn size does not depend on the cell size.
        {4, true, 540.0f, 280.0f},
        {16, false, 1080.0f, 560.0f},
    };
    for (const case_t& c : cases) {
        // The same radar is created anew for each case, so the later ones also replace textures
        // that already exist.
        ASSERT_TRUE(map_.CreateRadar(c.cell_size, true));
        recorder_.ClearCalls();
        radar_->Draw(8.0f, c.centred, radar_screen_t{1.0, {0, 0, 1280, 720}});
        EXPECT_EQ(radar_->centred(), c.centred);
        EXPECT_FLOAT_EQ(radar_->drawn_width(), 200.0f);
        EXPECT_FLOAT_EQ(radar_->drawn_height(), 160.0f);
        // The scale makes up for the cell size: 4 pixel cells are drawn at 2, 16 pixel cells at
        // 0.5, and both end up 8 pixels wide on screen.
        EXPECT_FLOAT_EQ(radar_->scale(), 8.0f / static_cast<float>(c.cell_size));
        // The device layer's quads sit half a pixel up and left.
        const quad_t q = drawn_quad(recorder_);
        EXPECT_FLOAT_EQ(q.left, c.x - 0.5f) << c.cell_size;
        EXPECT_FLOAT_EQ(q.top, c.y - 0.5f);
        EXPECT_FLOAT_EQ(q.right, c.x + 199.5f);
        EXPECT_FLOAT_EQ(q.bottom, c.y + 159.5f);
    }
}

TEST_F(RadarMap, DrawingScalesWithTheScreenAndKeepsToItsRectangle) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    recorder_.ClearCalls();
    radar_->Draw(5.0f, false, radar_screen_t{1.5, {100, 50, 2020, 1130}});
    // 25 x 20 cells at 5 x 1.5 = 7.5 pixels each.
    EXPECT_FLOAT_EQ(radar_->drawn_width(), 187.5f);
    EXPECT_FLOAT_EQ(radar_->drawn_height(), 150.0f);
    const quad_t q = drawn_quad(recorder_);
    // The rectangle is 1920 x 1080 with its corner at (100, 50), so the offset has to be added to
    // the size. The left edge comes to 1832 and the top to 979.5.
    EXPECT_FLOAT_EQ(q.left, 100.0f + 1920.0f - 187.5f - 0.5f);
    EXPECT_FLOAT_EQ(q.top, 50.0f + 1080.0f - 150.0f - 0.5f);
}

TEST_F(RadarMap, TheMaskModulatesOnStageOneAroundTheDraw) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    recorder_.ClearCalls();
    radar_->Draw(8.0f, true, radar_screen_t{});
    std::vector<std::string> stage_one;
    // Keeps the stage 1 calls in the order they were made, with a marker for the draw, so that the
    // set-up before it and the restoring after it can be told apart by index.
    for (const gfx::RecordedCall& call : recorder_.Calls()) {
        if ((call.name == "SetTextureStageState" || call.name == "SetTexture") &&
            !call.args.empty() && call.args[0] == 1u)
            stage_one.push_back(call.name + " " +
                                std::to_string(call.args.size() > 1 ? call.args[1] : 0) + " " +
                                std::to_string(call.args.size() > 2 ? call.args[2] : 0));
        if (call.name == "DrawPrimitiveUP")
            stage_one.push_back("draw");
    }
    ASSERT_GE(stage_one.size(), 8u);
    // Coordinate set 0 makes the mask use the picture's own texture coordinates, so the two
    // textures line up.
    const std::vector<std::string> expected_before = {
        "SetTextureStageState " + std::to_string(D3DTSS_COLOROP) + " " +
            std::to_string(D3DTOP_MODULATE),
        "SetTextureStageState " + std::to_string(D3DTSS_ALPHAOP) + " " +
            std::to_string(D3DTOP_MODULATE),
        "SetTextureStageState " + std::to_string(D3DTSS_TEXCOORDINDEX) + " 0",
    };
    for (std::size_t i = 0; i < expected_before.size(); ++i)
        EXPECT_EQ(stage_one[i], expected_before[i]);
    // The bound texture's value differs from run to run, so just the kind of call is compared.
    EXPECT_EQ(stage_one[3].rfind("SetTexture ", 0), 0u);
    EXPECT_EQ(stage_one[4], "draw");
    // Stage 1 goes back to its Direct3D defaults, disabled and with coordinate set 1; otherwise
    // later draws would be multiplied by the mask too.
    EXPECT_EQ(stage_one[5], "SetTextureStageState " + std::to_string(D3DTSS_COLOROP) + " " +
                                std::to_string(D3DTOP_DISABLE));
    EXPECT_EQ(stage_one[6], "SetTextureStageState " + std::to_string(D3DTSS_ALPHAOP) + " " +
                                std::to_string(D3DTOP_DISABLE));
    EXPECT_EQ(stage_one[7], "SetTextureStageState " + std::to_string(D3DTSS_TEXCOORDINDEX) + " 1");
    const std::vector<gfx::RecordedCall> drawn = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(drawn.size(), 1u);
    // White with alpha 0x9C, 156 of 255, so the radar is drawn about 61 percent opaque.
    EXPECT_EQ(drawn[0].Vertex(0).diffuse, 0x9CFFFFFFu);
}

TEST_F(RadarMap, AFailedMaskBindIsLoggedAndTheRadarStillDraws) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    recorder_.ClearCalls();
    // The failure is tied to stage 1, so the picture's own bind on stage 0 still succeeds. It
    // stays in force, which is why the unbind is logged as well.
    recorder_.FailCallWith("SetTexture", 1u, D3DERR_INVALIDCALL);
    radar_->Draw(8.0f, true, radar_screen_t{});
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 1u);
    std::int32_t bind_lines = 0;
    for (const std::string& line : log_.Lines())
        bind_lines += line.rfind("D3D_SetTexture: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(bind_lines, 2) << "the bind and the unbind";
}

TEST_F(RadarMap, AFailedCreationLeavesNoTextureAndNothingIsDrawnOrPainted) {
    recorder_.FailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(map_.CreateRadar(8, true));
    EXPECT_EQ(radar_->radar_texture(), nullptr);
    // With creation working again, the missing fills and draws below can come from nothing but the
    // missing textures.
    recorder_.ClearFailures();
    recorder_.ClearCalls();
    map_.Repaint();
    map_.RevealRect(0, 0, 3, 3);
    radar_->Draw(8.0f, true, radar_screen_t{});
    EXPECT_TRUE(recorder_.Calls("ColorFill").empty());
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
    // A mask that cannot be made: the picture alone stays, and no mask is
    // painted.
    recorder_.FailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_FALSE(map_.CreateRadar(8, true));
    EXPECT_NE(radar_->radar_texture(), nullptr);
    EXPECT_EQ(radar_->open_map_texture(), nullptr);
}

TEST_F(RadarMap, WithoutTheMaskOnlyThePictureIsMadeAndDrawnAlone) {
    ASSERT_TRUE(map_.CreateRadar(8, false));
    EXPECT_NE(radar_->radar_texture(), nullptr);
    EXPECT_EQ(radar_->open_map_texture(), nullptr);
    recorder_.ClearCalls();
    // Repaint fills the mask alone, so without one it has nothing to do, and the picture is not
    // touched.
    map_.Repaint();
    EXPECT_TRUE(recorder_.Calls("ColorFill").empty());
    radar_->Draw(8.0f, true, radar_screen_t{});
    for (const gfx::RecordedCall& call : recorder_.Calls("SetTexture"))
        EXPECT_NE(call.args.at(0), 1u) << "stage 1 is left alone";
}

TEST_F(RadarMap, ADeviceResetMakesBothTexturesAgainWithTheMaskAsItWas) {
    ASSERT_TRUE(map_.CreateRadar(8, true));
    add_flags(5, 5, cell_flag::visited);
    map_.RevealRect(10, 10, 12, 12);
    map_.Repaint();
    const std::vector<std::uint16_t> picture = pixels_of(radar_->radar_texture());
    const std::vector<std::uint16_t> mask = pixels_of(radar_->open_map_texture());
    // Stands for the device being lost. Direct3D 9 refuses a reset while default pool textures are
    // alive, so the radar must let go of both here.
    D3D_RunDeviceCallbacks(0, 0);
    EXPECT_EQ(radar_->radar_texture(), nullptr);
    EXPECT_EQ(radar_->open_map_texture(), nullptr);
    recorder_.ClearCalls();
    radar_->Draw(8.0f, true, radar_screen_t{});
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty()) << "nothing to draw while lost";
    // The test makes no repaint or reveal after this, so the restoring callback alone has to bring
    // back the picture and the mask, dim, white and hidden cells alike.
    D3D_RunDeviceCallbacks(1, 1);
    ASSERT_NE(radar_->radar_texture(), nullptr);
    ASSERT_NE(radar_->open_map_texture(), nullptr);
    EXPECT_EQ(pixels_of(radar_->radar_texture()), picture);
    EXPECT_EQ(pixels_of(radar_->open_map_texture()), mask);
}

TEST_F(RadarMap, AResetBeforeAnyCreationMakesNothing) {
    // The restoring callback also reaches a radar that never had textures; it must not make any,
    // as no floor has been given to it yet.
    D3D_RunDeviceCallbacks(1, 1);
    EXPECT_EQ(radar_->radar_texture(), nullptr);
}

}  // namespace
}  // namespace radar_map_test
