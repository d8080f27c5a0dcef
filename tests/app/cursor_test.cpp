/*
 * Checks the cursor code from the bytes of its table to the calls it makes on the device. Most
 * fixture tests follow one path: write a table, load it, make the window and device, choose a
 * shape, then call UpdateCursor with the seconds elapsed. They judge the result by the recorded
 * device calls, the state in Cursor() and the colour of the cell that was cut from the sheet. The
 * table must be written before it is loaded. Cursor() and Settings are globals shared by the
 * tests, so the fixture resets them after each one.
 */
#include "app/cursor.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings.h"
#include "device/common/shell_values.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/texture/d3d_surface.h"
#include "device/texture/d3d_texture.h"
#include "platform/image.h"
#include "shell_fixture_device.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "support/source_tree.h"

namespace {

using shell_testing::RecordedShell;

// A pointer the test moves; it notes where the cursor code put it.
class TestPointer final : public PointerPort {
public:
    // With `over` false it stands for a pointer outside the window: the call fails and leaves `at`
    // alone.
    bool Position(POINT* at) override {
        if (!over)
            return false;
        *at = where;
        return true;
    }
    // Also moves `where`, so the next Position reports the place the code chose. A test that
    // changes `where` itself plays the user's hand on the mouse.
    void MoveTo(POINT at) override {
        where = at;
        moves.push_back(at);
    }
    bool over = true;
    POINT where{10, 10};
    std::vector<POINT> moves;
};

std::string Bytes(const std::vector<std::uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// The colour of the cell in column `c`, row `r` of the test sheet.
std::uint32_t CellColour(std::uint32_t c, std::uint32_t r) {
    // Column sets red and row sets green, so a single pixel tells which cell was cut: column 1,
    // row 2 is 0xFF80C000. Indexes up to 2 fit; with 3 the product 0x100 would spill into the next
    // byte.
    return 0xFF000000u | (0x40u * (c + 1)) << 16 | (0x40u * (r + 1)) << 8;
}

// A sheet of 8 x 8 cells: two columns (shapes 0 and 1), three rows (frames).
platform::image Sheet() {
    platform::image sheet;
    sheet.width = 16;
    sheet.height = 24;
    sheet.argb.resize(16 * 24);
    for (std::uint32_t y = 0; y < 24; ++y) {
        // Integer division finds the cell: pixel (9, 17) lies in column 1, row 2.
        for (std::uint32_t x = 0; x < 16; ++x)
            sheet.argb[y * 16 + x] = CellColour(x / 8, y / 8);
    }
    return sheet;
}

// Shape 1 has a hot spot and three frames of 100 ms, shape 0 a single frame. The other shapes keep
// the defaults. The image name "*" makes it a system cursor instead of one cut from a sheet.
CursorRecord SheetRecord(const char16_t* image = u"cursor") {
    CursorRecord r;
    r.display_name = u"Standard";
    r.image_name = image;
    r.cell_width = 8;
    r.cell_height = 8;
    r.hot_spots[1] = CursorHotSpot{2, 3};
    r.animations[1] = CursorAnimation{3, 100};
    r.animations[0] = CursorAnimation{1, 100};
    return r;
}

class CursorTest : public RecordedShell {
protected:
    void SetUp() override {
        RecordedShell::SetUp();
        // Written after the base SetUp and before any test body, so "cursor" in a record has an
        // image to load.
        tree_.Write("bmp/cursor.png", Bytes(image_testing::PngBytes(Sheet(), true)));
        Cursor().pointer = &pointer_;
    }
    void TearDown() override {
        // The cursor state and the settings are globals; left as they are, they would leak into
        // the next test.
        ResetCursorState();
        Settings = ShellSettings{};
        RecordedShell::TearDown();
    }
    void WriteTable(const std::vector<CursorRecord>& records) {
        tree_.Write("data/mainCursor.dat", Bytes(WriteCursorTable(records)));
    }
    // The colour of the hardware cursor's cell.
    std::uint32_t HardwareColour() {
        // One pixel is enough, since a cell has a single colour. The result 0 means no surface or
        // a failed lock and cannot be mistaken for a cell, whose alpha is 0xFF.
        const CursorState& c = Cursor();
        if (!c.hardware_surface)
            return 0;
        gfx::Surface* s = c.hardware_surface->surface.get();
        D3DLOCKED_RECT locked{};
        if (FAILED(s->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
            return 0;
        std::uint32_t colour = 0;
        std::memcpy(&colour, locked.pBits, 4);
        s->UnlockRect();
        return colour;
    }

    file_testing::FileTree tree_{"en-US"};
    TestPointer pointer_;
};

TEST(CursorTable, RecordsAreWholeThreeHundredSixtyByteBlocks) {
    std::vector<std::uint8_t> bytes = WriteCursorTable({SheetRecord(), SheetRecord(u"*")});
    // Two records make 720 bytes; the extra one is a partial record that the parser must drop. The
    // 359 bytes at the end of the test are one short of a record and give none.
    bytes.push_back(7);
    ASSERT_EQ(bytes.size(), 721u);
    const std::vector<CursorRecord> records = ParseCursorTable(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].display_name, u"Standard");
    EXPECT_EQ(records[0].image_name, u"cursor");
    EXPECT_EQ(records[0].cell_width, 8);
    EXPECT_EQ(records[0].hot_spots[1].x, 2);
    EXPECT_EQ(records[0].hot_spots[1].y, 3);
    EXPECT_EQ(records[0].animations[1].frame_count, 3);
    EXPECT_EQ(records[0].animations[1].frame_time_ms, 100u);
    EXPECT_FALSE(records[0].IsSystemCursor());
    EXPECT_TRUE(records[1].IsSystemCursor());
    EXPECT_TRUE(ParseCursorTable(std::vector<std::uint8_t>(359, 0)).empty());
}

// The committed table that the developer tool's test dumps
// (tests/app/fixtures/mainCursor.dat); CURSOR_WRITE_FIXTURES=1 writes it.
TEST(CursorTable, CommittedFixtureIsWhatTheWriterWrites) {
    CursorRecord system = SheetRecord(u"*");
    system.display_name = u"System";
    const std::vector<std::uint8_t> expected = WriteCursorTable({SheetRecord(), system});
    const std::filesystem::path path =
        testing_support::test_source_dir() / "app" / "fixtures" / "mainCursor.dat";
    if (std::getenv("CURSOR_WRITE_FIXTURES") != nullptr) {
        std::filesystem::create_directories(path.parent_path());
        // The stream closes at the end of this block, so the bytes are on disk before `in` opens
        // the same file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(expected.data()),
                  static_cast<std::streamsize>(expected.size()));
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<std::uint8_t> committed((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, expected);
}

TEST(CursorTable, NamesStopAtTheirFieldsEvenWithoutATerminator) {
    // No byte is zero, so nothing but the field sizes can end the names: 32 characters for the
    // display name and 16 for the image.
    std::vector<std::uint8_t> bytes(kCursorRecordSize, 'A');
    const std::vector<CursorRecord> records = ParseCursorTable(bytes);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].display_name.size(), 32u);
    EXPECT_EQ(records[0].image_name.size(), 16u);
}

TEST(CursorTable, AnimationFramesFollowTheFrameTime) {
    CursorRecord r = SheetRecord();
    r.animations[2] = CursorAnimation{4, 0};  // a frame time of 0 never animates
    struct Case {
        std::int32_t shape;
        double time;
        std::int32_t frame;
    };
    // Shape 1 has three frames of 100 ms: 0.35 s is three whole frames and wraps to 0, 0.45 s is
    // four and wraps to 1. The second row holds what must stay at frame 0: a single frame, a frame
    // time of 0, a shape with no animation set and indexes outside the table.
    const Case cases[] = {
        {1, 0.0, 0},  {1, 0.1, 1},  {1, 0.2, 2},  {1, 0.35, 0},  {1, 0.45, 1},
        {0, 10.0, 0}, {2, 10.0, 0}, {3, 10.0, 0}, {20, 10.0, 0}, {-1, 10.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CursorAnimationFrame(r, c.shape, c.time), c.frame) << c.shape << " " << c.time;
    // Indexes 0 to 15 are kept; those outside become 0 rather than the nearest end.
    EXPECT_EQ(CursorShapeIndex(15), 15);
    EXPECT_EQ(CursorShapeIndex(16), 0);
    EXPECT_EQ(CursorShapeIndex(-3), 0);
}

TEST_F(CursorTest, CursorImageIsKeptInsideTheTable) {
    WriteTable({SheetRecord(), SheetRecord(u"*")});
    // With two records the last index is 1, so 5 comes down to 1, in the setting as well as in the
    // state.
    Settings.CursorImage = 5;
    LoadCursorTable();
    EXPECT_EQ(Cursor().table.size(), 2u);
    EXPECT_EQ(Settings.CursorImage, 1);
    EXPECT_EQ(Cursor().image, 1);
}

TEST_F(CursorTest, WithoutATableTheImageIsTheFirstAndTheSystemCursorShows) {
    Settings.CursorImage = 2;
    LoadCursorTable();
    EXPECT_TRUE(Cursor().table.empty());
    // With no records there is no last index to clamp to, so the 2 becomes 0.
    EXPECT_EQ(Cursor().image, 0);
    MakeWindowAndDevice();
    SetCursorShape(1);
    EXPECT_TRUE(UpdateCursor(0.0));
    EXPECT_EQ(platform::window::current_cursor(), platform::window::shown_cursor::arrow);
    SetCursorShape(0);
    EXPECT_TRUE(UpdateCursor(0.0));
    EXPECT_EQ(platform::window::current_cursor(), platform::window::shown_cursor::none);
}

TEST_F(CursorTest, AStarImageShowsTheArrowForShapeOneAndNothingForShapeZero) {
    WriteTable({SheetRecord(u"*")});
    LoadCursorTable();
    MakeWindowAndDevice();
    SetCursorShape(1);
    EXPECT_TRUE(UpdateCursor(0.0));
    EXPECT_EQ(platform::window::current_cursor(), platform::window::shown_cursor::arrow);
    SetCursorShape(0);
    EXPECT_TRUE(UpdateCursor(0.0));
    EXPECT_EQ(platform::window::current_cursor(), platform::window::shown_cursor::none);
    // The window's own cursor does the work, so the device is not asked for one.
    EXPECT_TRUE(recorder_.Calls("SetCursorProperties").empty());
}

TEST_F(CursorTest, TheHardwareCursorAnimatesThroughItsFrames) {
    WriteTable({SheetRecord()});
    LoadCursorTable();
    MakeWindowAndDevice();
    SetCursorShape(1);
    std::vector<std::uint32_t> colours;
    // An elapsed time of 0 applies frame 0. Each step of 0.1 s below is one whole frame, so the
    // rows seen are 0, 1, 2 and 0 again.
    ASSERT_TRUE(UpdateCursor(0.0));
    colours.push_back(HardwareColour());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(UpdateCursor(0.1));
        colours.push_back(HardwareColour());
    }
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{CellColour(1, 0), CellColour(1, 1),
                                                   CellColour(1, 2), CellColour(1, 0)}));
    const auto set = recorder_.Calls("SetCursorProperties");
    ASSERT_EQ(set.size(), 4u);
    // The hot spot (2, 3) comes first, then the size and format of the surface.
    EXPECT_EQ(set[0].args, (std::vector<std::uint32_t>{2, 3, 8, 8, D3DFMT_A8R8G8B8}));
    // Four surfaces were set, but the cursor was switched on just once.
    EXPECT_EQ(Args("ShowCursor"), (std::vector<std::uint32_t>{1}));
    // Within a frame's time nothing is applied again.
    ASSERT_TRUE(UpdateCursor(0.01));
    EXPECT_EQ(recorder_.Calls("SetCursorProperties").size(), 4u);
}

TEST_F(CursorTest, AShapeWithOneFrameNeverAnimatesAndShapeZeroHidesTheHardwareCursor) {
    WriteTable({SheetRecord()});
    LoadCursorTable();
    MakeWindowAndDevice();
    SetCursorShape(0);
    ASSERT_TRUE(UpdateCursor(0.0));
    // Half a second is five frame times, yet one frame leaves nothing to change to, so the single
    // call from the first update stands.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(UpdateCursor(0.1));
    EXPECT_EQ(recorder_.Calls("SetCursorProperties").size(), 1u);
    EXPECT_EQ(HardwareColour(), CellColour(0, 0));
    EXPECT_FALSE(Cursor().hardware_shown);
}

TEST_F(CursorTest, ShapeFourAppliesAtOnceAndOtherShapesOnTheNextUpdate) {
    WriteTable({SheetRecord()});
    LoadCursorTable();
    MakeWindowAndDevice();
    SetCursorShape(1);
    EXPECT_TRUE(recorder_.Calls("SetCursorProperties").empty());
    UpdateCursor(0.0);
    EXPECT_EQ(Cursor().applied_shape, 1);
    // The count goes from 1 to 2 with no UpdateCursor in between, while applied_shape stays 1:
    // shape 4 does not replace the shape in use.
    SetCursorShape(4);
    EXPECT_EQ(recorder_.Calls("SetCursorProperties").size(), 2u) << "applied again at once";
    EXPECT_EQ(Cursor().applied_shape, 1);
}

TEST_F(CursorTest, APointerOutsideTheWindowChangesNothing) {
    WriteTable({SheetRecord()});
    LoadCursorTable();
    MakeWindowAndDevice();
    pointer_.over = false;
    SetCursorShape(1);
    EXPECT_FALSE(UpdateCursor(0.5));
    // 4 is what applied_shape holds while no shape has been applied. The half second is not added
    // to the animation either.
    EXPECT_EQ(Cursor().applied_shape, 4);
    EXPECT_EQ(Cursor().animation_time, 0.0);
    EXPECT_TRUE(recorder_.Calls("SetCursorProperties").empty());
}

TEST_F(CursorTest, RecordsThatCannotBeCutShowTheSystemCursor) {
    CursorRecord no_cells = SheetRecord();
    no_cells.cell_width = 0;
    CursorRecord outside = SheetRecord();
    outside.cell_width = 64;  // wider than the 16-pixel sheet
    CursorRecord negative = SheetRecord();
    negative.cell_height = -8;
    WriteTable({no_cells, outside, negative});
    LoadCursorTable();
    MakeWindowAndDevice();
    // Sets the index directly, past the loader, to try each bad record in turn: a zero width, a
    // cell beyond the sheet and a negative height. All must fall back to the arrow without a
    // device call.
    for (std::int32_t image = 0; image < 3; ++image) {
        Cursor().image = image;
        SetCursorShape(1);
        EXPECT_TRUE(UpdateCursor(0.0)) << image;
        EXPECT_EQ(platform::window::current_cursor(), platform::window::shown_cursor::arrow)
            << image;
    }
    EXPECT_TRUE(recorder_.Calls("SetCursorProperties").empty());
    EXPECT_FALSE(Cursor().hardware_shown);
}

TEST_F(CursorTest, AShapeOutsideTheTableUsesTheFirstCell) {
    WriteTable({SheetRecord()});
    LoadCursorTable();
    MakeWindowAndDevice();
    // 99 is past the last index, 15, so shape 0 and its column are used.
    SetCursorShape(99);
    ASSERT_TRUE(UpdateCursor(0.0));
    EXPECT_EQ(HardwareColour(), CellColour(0, 0));
}

TEST_F(CursorTest, ADeviceFailureIsLoggedAndReleasesTheCursor) {
    WriteTable({SheetRecord()});
    LoadCursorTable();
    MakeWindowAndDevice();
    recorder_.FailCall("SetCursorProperties", D3DERR_INVALIDCALL, 0, 1);
    SetCursorShape(1);
    // The failed update drops the image and puts applied_shape back to 4, as before the first
    // shape.
    EXPECT_FALSE(UpdateCursor(0.0));
    EXPECT_TRUE(Logged(u"SetCursorProperties: D3DERR_INVALIDCALL"));
    EXPECT_FALSE(Cursor().image_texture);
    EXPECT_EQ(Cursor().applied_shape, 4);
}

TEST_F(CursorTest, AnImageThatCannotBeLoadedFallsBackToTheFirst) {
    WriteTable({SheetRecord(), SheetRecord(u"missing")});
    Settings.CursorImage = 1;
    LoadCursorTable();
    MakeWindowAndDevice();
    SetCursorShape(1);
    // The index 1 is within the table, so loading accepts it, and the missing file shows up here.
    // This update fails and turns to record 0, which the next one then applies.
    EXPECT_FALSE(UpdateCursor(0.0));
    EXPECT_EQ(Cursor().image, 0);
    EXPECT_TRUE(UpdateCursor(0.0));
    EXPECT_EQ(HardwareColour(), CellColour(1, 0));
}

TEST_F(CursorTest, WithoutHardwareCursorsTheSoftwareCursorIsACellTexture) {
    Settings.HWCursor = 0;
    WriteTable({SheetRecord()});
    LoadCursorTable();
    MakeWindowAndDevice();
    SetCursorShape(1);
    ASSERT_TRUE(UpdateCursor(0.0));
    const CursorState& c = Cursor();
    ASSERT_TRUE(c.software_texture);
    EXPECT_FALSE(c.hardware_surface);
    EXPECT_EQ(c.software_texture->format, D3DFMT_A1R5G5B5);
    EXPECT_EQ(c.software_texture->name, u"SW Cursor");
    EXPECT_TRUE(recorder_.Calls("ShowCursor").empty());
    pointer_.where = POINT{100, 50};
    recorder_.ClearCalls();
    DrawSoftwareCursor();
    const auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // The left edge is the pointer's 100 less the hot spot's 2. Adding 0.5 undoes the half-pixel
    // shift that Direct3D 9 needs to line texels up with pixels.
    EXPECT_FLOAT_EQ(draws[0].Vertex(0).x + 0.5f, 98.0f) << "the hot spot is at the pointer";
    Shell.DialogModeFlag = 1;
    // Cleared so that the empty list below speaks for the draw in dialog mode alone.
    recorder_.ClearCalls();
    DrawSoftwareCursor();
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
}

TEST_F(CursorTest, TheGlideStopsAfterTheUserMovedThePointerTwice) {
    CursorGlide glide;
    glide.target_x = 100;
    glide.target_y = 0;
    pointer_.where = POINT{0, 0};
    CursorAutoMove(glide, 1.0 / 60.0, true, 4, pointer_);
    ASSERT_EQ(pointer_.moves.size(), 1u);
    // With a speed of 4 one step covers a quarter of the way: 100 / 4 is 25.
    EXPECT_EQ(pointer_.moves[0].x, 25);
    // The glide left the pointer somewhere else, so it counts this position as a mismatch.
    pointer_.where = POINT{0, 300};  // the user moves the mouse
    CursorAutoMove(glide, 1.0 / 60.0, true, 4, pointer_);
    EXPECT_EQ(glide.mismatches, 1);
    EXPECT_EQ(glide.target_x, 100) << "one move does not stop it";
    pointer_.where = POINT{5, 300};
    CursorAutoMove(glide, 1.0 / 60.0, true, 4, pointer_);
    // The second mismatch ends the glide. -1 marks that there is no target, and the position and
    // the saved time are cleared with it.
    EXPECT_EQ(glide.target_x, -1);
    EXPECT_EQ(glide.x, -1.0);
    EXPECT_EQ(glide.accumulator, 0.0);
}

TEST_F(CursorTest, TheGlideStepsEverySixtiethOfASecondAndLandsOnTheTarget) {
    CursorGlide glide;
    glide.target_x = 40;
    glide.target_y = 8;
    pointer_.where = POINT{0, 0};
    CursorAutoMove(glide, 0.01, true, 4, pointer_);
    EXPECT_TRUE(pointer_.moves.empty()) << "less than 1/60 s";
    // The limit of 60 steps makes a glide that does not land fail the checks below instead of
    // hanging the test.
    for (int i = 0; i < 60 && glide.target_x >= 0; ++i)
        CursorAutoMove(glide, 1.0 / 60.0, true, 4, pointer_);
    EXPECT_EQ(pointer_.where.x, 40);
    EXPECT_EQ(pointer_.where.y, 8);
    EXPECT_EQ(glide.target_x, -1);
    // Switched off, a glide ends without moving.
    glide.target_x = 0;
    // Half a second of saved time would be worth thirty steps; with the glide switched off none
    // may be taken.
    glide.accumulator = 0.5;
    pointer_.moves.clear();
    CursorAutoMove(glide, 1.0, false, 4, pointer_);
    EXPECT_TRUE(pointer_.moves.empty());
    EXPECT_EQ(glide.target_x, -1);
    // A speed of 0 lands at once rather than dividing by zero.
    glide = CursorGlide{};
    glide.target_x = 30;
    glide.target_y = 30;
    CursorAutoMove(glide, 1.0 / 60.0, true, 0, pointer_);
    EXPECT_EQ(pointer_.where.x, 30);
}

TEST_F(CursorTest, AClientTwiceTheBackBufferHalvesPointerPositions) {
    MakeWindowAndDevice();
    // Takes the test's pointer away, so the positions below go through the platform's own.
    Cursor().pointer = nullptr;
    platform::window::set_client_size(Shell.MainWindow, 640, 360);
    const POINT half = ClientToBackBuffer(POINT{200, 100});
    EXPECT_EQ(half.x, 100);
    EXPECT_EQ(half.y, 50);
    const POINT twice = BackBufferToClient(POINT{10, 20});
    EXPECT_EQ(twice.x, 20);
    EXPECT_EQ(twice.y, 40);
    SetPointerPosition(POINT{60, 30});
    platform::window::message m;
    // Drains the message queue, so that the effect of the move is in before the position is read.
    while (platform::window::peek_message(&m, true)) {
    }
    platform::window::point client{};
    // The checks are skipped where the platform cannot report a pointer position. Otherwise
    // back-buffer (60, 30) must be client (120, 60) and read back as (60, 30).
    if (platform::window::pointer_position(Shell.MainWindow, &client)) {
        EXPECT_EQ(client.x, 120);
        EXPECT_EQ(client.y, 60);
        POINT at{};
        ASSERT_TRUE(GetPointerPosition(&at));
        EXPECT_EQ(at.x, 60);
        EXPECT_EQ(at.y, 30);
    }
}

TEST_F(CursorTest, ShaderChecksNeedTheSettingThePermissionAndVersionTwo) {
    MakeWindowAndDevice();
    EXPECT_TRUE(CanUseVertexShaders());
    EXPECT_TRUE(CanUsePixelShaders());
    // Version 1.4 is below the 2.0 needed. Just the pixel check may change, as the two versions
    // are judged apart.
    g_D3DApplication->caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    EXPECT_FALSE(CanUsePixelShaders());
    EXPECT_TRUE(CanUseVertexShaders());
    ShaderPermission = 0;
    EXPECT_FALSE(CanUseVertexShaders());
    // Restored before the setting is tried, so that the next failure has one cause.
    ShaderPermission = 1;
    D3D_ShaderEnableSetting = 0;
    EXPECT_FALSE(CanUseVertexShaders());
    // Put back by hand, because the setting is a global that later tests read too.
    D3D_ShaderEnableSetting = 1;
}

}  // namespace
