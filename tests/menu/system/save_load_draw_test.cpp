// The save and load window's drawing on the recording device: fills and
// their blending, the draw states, the text passes, the thumbnail's colour
// and filtering, the frame's lines, the page tabs and the operations items.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "device/common/shell_values.h"
#include "menu/system/save_load_window.h"
#include "save_load_fixture.h"

namespace {

using namespace menu2;
using save_load_testing::SaveLoadWindowTest;

// Tests clear the recorder, draw one thing and read the recorded calls back through these helpers.
// Clearing just before the draw matters, since opening a window may already have recorded calls of
// its own.
class SaveLoadDrawTest : public SaveLoadWindowTest {
protected:
    void SetUp() override {
        SaveLoadWindowTest::SetUp();
        // MipMap is global and the thumbnail test changes it, so its value is kept here and put
        // back in TearDown.
        saved_mipmap_ = MipMap;
    }
    void TearDown() override {
        MipMap = saved_mipmap_;
        SaveLoadWindowTest::TearDown();
    }
    // Every recorded draw's vertices.
    std::vector<gfx::RecordedCall> Draws() const {
        // Keeps the call order and drops draws without vertices. The tests rely on that order: a
        // cell's fill is the first entry and its thumbnail the last.
        std::vector<gfx::RecordedCall> out;
        for (const gfx::RecordedCall& c : recorder_.Calls())
            if (c.name.rfind("Draw", 0) == 0 && !c.vertices.empty())
                out.push_back(c);
        return out;
    }
    // A set of the raw vertex colours, before any blending. It tells whether a colour was used,
    // but not how often or in which draw.
    std::set<D3DCOLOR> Colours() const {
        std::set<D3DCOLOR> out;
        for (const gfx::RecordedCall& c : Draws())
            for (std::uint32_t i = 0; i < c.VertexCount(); ++i)
                out.insert(c.Vertex(i).diffuse);
        return out;
    }
    // The value of the last SetSamplerState(0, type, ...) recorded.
    std::uint32_t LastSampler(std::uint32_t type) const {
        // 0xDEAD means that nothing was found yet. A value is taken only while the marker is still
        // there, so the first matching call wins, and the marker itself comes back if there was
        // none.
        std::uint32_t value = 0xDEADu;
        for (const gfx::RecordedCall& c : recorder_.Calls("SetSamplerState"))
            if (c.args.size() == 3 && c.args[0] == 0 && c.args[1] == type && value == 0xDEADu)
                value = c.args[2];  // the first set; later ones restore
        return value;
    }
    // A cell without text or thumbnail, so that whatever is drawn comes from the marks or from
    // what the test adds.
    static save_load_cell_t Bare(std::int32_t slot) {
        save_load_cell_t cell;
        cell.slot = slot;
        cell.enabled = true;
        cell.pickable = true;
        return cell;
    }
    std::int32_t saved_mipmap_ = 1;
};

TEST_F(SaveLoadDrawTest, BackgroundFillsByMarkAndDrawState) {
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    // State 2 halves the colour channels and keeps the alpha: 0xA0FF0000 becomes 0xA07F0000 and
    // 0x64C0FF00 becomes 0x64607F00. The marks are added to what lies below (D3DBLEND_ONE), while
    // the dark fill of a dragged copy covers it according to its alpha.
    struct Case {
        const char* what;
        std::int32_t state;
        bool dragged;
        D3DCOLOR colour;
        std::uint32_t dest_blend;
    };
    const Case cases[] = {
        {"confirming", 0, false, 0xA0FF0000u, D3DBLEND_ONE},
        {"confirming", 2, false, 0xA07F0000u, D3DBLEND_ONE},
        {"source", 1, false, 0x64C0FF00u, D3DBLEND_ONE},
        {"source", 2, false, 0x64607F00u, D3DBLEND_ONE},
        {"pending", 0, false, 0x64C0FF00u, D3DBLEND_ONE},
        {"dragged", 0, true, 0xA0000000u, D3DBLEND_INVSRCALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.state));
        // Sets one mark to the drawn slot and the other two to -1, so each case shows a single
        // reason for the fill. The dragged case sets none of them.
        load->confirming_slot = std::string(c.what) == "confirming" ? 5 : -1;
        load->source_slot = std::string(c.what) == "source" ? 5 : -1;
        load->pending_load_slot = std::string(c.what) == "pending" ? 5 : -1;
        recorder_.ClearCalls();
        load->DrawCellRecord(Bare(5), 10.3f, 20.7f, 450.0f, 110.0f, c.state, 0xFFFFFFFFu,
                             c.dragged);
        const auto draws = Draws();
        ASSERT_FALSE(draws.empty());
        const gfx::RecordedCall& fill = draws.front();
        EXPECT_EQ(fill.fvf, kCursorFVF);
        ASSERT_EQ(fill.VertexCount(), 4u);
        EXPECT_EQ(fill.Vertex(0).diffuse, c.colour);
        // The position is cut to whole pixels and moved in by half a pixel: 10.3 gives 10.5 and
        // 20.7 gives 20.5. The far corner lies 449 and 109 further on, one less than the cell's
        // size, which gives 459.5 and 129.5.
        EXPECT_FLOAT_EQ(fill.Vertex(0).x, 10.5f);
        EXPECT_FLOAT_EQ(fill.Vertex(0).y, 20.5f);
        EXPECT_FLOAT_EQ(fill.Vertex(3).x, 459.5f);
        EXPECT_FLOAT_EQ(fill.Vertex(3).y, 129.5f);
        // No D3DBLEND value is 0, so 0 can mean "not seen yet". This keeps the first blend that
        // was set; a later call that restores the state does not replace it.
        std::uint32_t dest = 0;
        for (const gfx::RecordedCall& s : recorder_.Calls("SetRenderState"))
            if (s.args[0] == D3DRS_DESTBLEND && dest == 0)
                dest = s.args[1];
        EXPECT_EQ(dest, c.dest_blend);
        EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), 1u);  // put back
    }
    // An unmarked cell draws no fill.
    load->confirming_slot = load->source_slot = load->pending_load_slot = -1;
    // With all three marks at -1 and an empty cell nothing may be drawn at all, not even a
    // transparent fill.
    recorder_.ClearCalls();
    load->DrawCellRecord(Bare(5), 0, 0, 450, 110, 0, 0xFFFFFFFFu, false);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(SaveLoadDrawTest, TextColoursFollowTheItemAndTheDrawState) {
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    save_load_cell_t cell = Bare(5);
    cell.lines[0].text = u"006";
    cell.lines[1].text = u"title";
    cell.lines[3].text = u"date";
    // `present` and `absent` are not complete lists: a colour in neither goes unnoticed. The
    // absent ones are those of the other states, so a mix-up between them fails.
    struct Case {
        std::int32_t state;
        D3DCOLOR item;
        std::vector<D3DCOLOR> present;
        std::vector<D3DCOLOR> absent;
    };
    // The item's colour takes the place of the lines' own colours as soon as the cell is grey or
    // on the lower layer. The shadows change on the lower layer alone, from black to 0xFF303030.
    const Case cases[] = {
        // A pickable cell: every line its own colours.
        {0,
         0xFFFFFFFFu,
         {0xFFFFFFFFu, 0xFFC0FFC0u, 0xFFFFFF80u, 0xFF000000u, 0x55000000u},
         {0xFF303030u, 0xFF808080u}},
        // A grey cell: every line grey, shadows its own.
        {1, 0xFF808080u, {0xFF808080u, 0xFF000000u}, {0xFFC0FFC0u, 0xFFFFFF80u}},
        // The lower layer: the halved item colour over dark shadows.
        {2, 0xFF7F7F7Fu, {0xFF7F7F7Fu, 0xFF303030u}, {0xFF000000u, 0xFFC0FFC0u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        recorder_.ClearCalls();
        load->DrawCellRecord(cell, 0, 0, 450, 110, c.state, c.item, false);
        const std::set<D3DCOLOR> colours = Colours();
        for (const D3DCOLOR p : c.present)
            EXPECT_TRUE(colours.count(p)) << std::hex << p;
        for (const D3DCOLOR a : c.absent)
            EXPECT_FALSE(colours.count(a)) << std::hex << a;
    }
    // Line 3 has no shadow: a cell with only line 3 draws one pass.
    save_load_cell_t date_only = Bare(5);
    // Here the whole set is compared, so a shadow in any other colour would add an entry and fail.
    date_only.lines[3].text = u"date";
    recorder_.ClearCalls();
    load->DrawCellRecord(date_only, 0, 0, 450, 110, 0, 0xFFFFFFFFu, false);
    EXPECT_EQ(Colours(), (std::set<D3DCOLOR>{0xFFFFFF80u}));
}

TEST_F(SaveLoadDrawTest, ThumbnailColourAndFiltering) {
    Picture("thumbnail_empty", 16, 9);
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    const SkinTexture picture = load->image("thumbnail_empty");
    ASSERT_NE(picture, nullptr);
    // The flag selects point filtering without mipmaps, whatever MipMap says; MipMap at 0 turns
    // off just the mip filter. A cell that is enabled but not pickable is darkened to 0x66, while
    // an empty one, neither enabled nor pickable, keeps full brightness. The lower layer halves to
    // 0x80, not to the 0x7F of the fills, and a dragged copy keeps its colour but takes alpha
    // 0x7F.
    struct Case {
        const char* what;
        bool flag;
        std::int32_t mipmap;
        bool pickable;
        bool enabled;
        std::int32_t state;
        bool dragged;
        D3DCOLOR colour;
        std::uint32_t filter;
        std::uint32_t mip;
    };
    const Case cases[] = {
        {"plain", false, 1, true, true, 0, false, 0xFFFFFFFFu, D3DTEXF_LINEAR, D3DTEXF_POINT},
        {"no mipmaps", false, 0, true, true, 0, false, 0xFFFFFFFFu, D3DTEXF_LINEAR, D3DTEXF_NONE},
        {"flagged", true, 1, true, true, 0, false, 0xFFFFFFFFu, D3DTEXF_POINT, D3DTEXF_NONE},
        {"not pickable", false, 1, false, true, 0, false, 0xFF666666u, D3DTEXF_LINEAR,
         D3DTEXF_POINT},
        {"empty", false, 1, false, false, 0, false, 0xFFFFFFFFu, D3DTEXF_LINEAR, D3DTEXF_POINT},
        {"lower layer", false, 1, true, true, 2, false, 0xFF808080u, D3DTEXF_LINEAR, D3DTEXF_POINT},
        {"dragged", false, 1, true, true, 0, true, 0x7FFFFFFFu, D3DTEXF_LINEAR, D3DTEXF_POINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MipMap = c.mipmap;
        save_load_cell_t cell = Bare(5);
        cell.thumbnail = picture;
        cell.thumbnail_flag = c.flag;
        cell.pickable = c.pickable;
        cell.enabled = c.enabled;
        // The thumbnail's place is relative to its cell. With the cell at 100, 50 the corner is
        // 376, 58, and drawing moves it back by half a pixel to 375.5, 57.5. The mark fill moves
        // the other way, inwards.
        cell.thumb_x = 276.0f;
        cell.thumb_y = 8.0f;
        recorder_.ClearCalls();
        load->DrawCellRecord(cell, 100.0f, 50.0f, 450.0f, 110.0f, c.state, 0xFFFFFFFFu, c.dragged);
        const auto draws = Draws();
        ASSERT_FALSE(draws.empty());
        // The cell has no text and no mark, and the thumbnail is drawn last, so the last draw is
        // the picture.
        const gfx::RecordedCall& thumb = draws.back();
        ASSERT_EQ(thumb.VertexCount(), 4u);
        EXPECT_EQ(thumb.Vertex(0).diffuse, c.colour);
        EXPECT_FLOAT_EQ(thumb.Vertex(0).x, 375.5f);
        EXPECT_FLOAT_EQ(thumb.Vertex(0).y, 57.5f);
        EXPECT_FLOAT_EQ(thumb.Vertex(3).x - thumb.Vertex(0).x, 166.0f);
        EXPECT_FLOAT_EQ(thumb.Vertex(3).y - thumb.Vertex(0).y, 94.0f);
        // These read the filters set for the draw itself, as later calls may put back the former
        // ones. The address mode below is the one in force once drawing is over.
        EXPECT_EQ(LastSampler(D3DSAMP_MAGFILTER), c.filter);
        EXPECT_EQ(LastSampler(D3DSAMP_MINFILTER), c.filter);
        EXPECT_EQ(LastSampler(D3DSAMP_MIPFILTER), c.mip);
        EXPECT_EQ(SamplerState(D3DSAMP_ADDRESSU), static_cast<std::uint32_t>(D3DTADDRESS_WRAP));
    }
}

TEST_F(SaveLoadDrawTest, TheFrameDrawsItsLinesInTheModesColour) {
    for (const bool save_mode : {true, false}) {
        SCOPED_TRACE(save_mode);
        auto window = save_mode ? OpenSave() : OpenLoad();
        ASSERT_NE(window, nullptr);
        // The skin is held through a base type; the cast gives access to `lines` and yields null
        // if another kind of frame was installed.
        auto* frame = dynamic_cast<save_load_menu_t::frame_appearance_t*>(
            window->frame_menu()->frameSkin.get());
        ASSERT_NE(frame, nullptr);
        // The divider, five row tops and one line per page tab.
        const std::size_t lines = 1 + 5 + (save_mode ? 10 : 12);
        // The order is fixed: index 0 is the divider, 1 to 5 are the row tops and the tabs start
        // at 6. So lines[2] is the second row, at 30 + 110 = 140, and lines[7] is the second tab,
        // one tab width after 75.
        ASSERT_EQ(frame->lines.size(), lines);
        EXPECT_FLOAT_EQ(frame->lines[0].x0, 450.0f);
        EXPECT_FLOAT_EQ(frame->lines[0].y0, 30.0f);
        EXPECT_FLOAT_EQ(frame->lines[0].y1, 580.0f);
        EXPECT_FLOAT_EQ(frame->lines[2].y0, 30.0f + 110.0f);
        EXPECT_FLOAT_EQ(frame->lines[6].x0, 75.0f);
        EXPECT_FLOAT_EQ(frame->lines[7].x0, 75.0f + (save_mode ? 82.0f : 68.0f));
        recorder_.ClearCalls();
        // The stored lines are relative to the window and the placement is added when drawing: the
        // divider at 450, 30 ends up at 705, 115.
        SPlacement placement;
        placement.x = 255.0f;
        placement.y = 85.0f;
        frame->Draw(placement);
        // All lines must go out in one line list, so its primitive count is compared with the full
        // number of lines.
        std::optional<gfx::RecordedCall> list;
        for (const gfx::RecordedCall& c : recorder_.Calls("DrawPrimitiveUP"))
            if (c.args[0] == D3DPT_LINELIST)
                list = c;
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(list->args[1], lines);
        EXPECT_EQ(list->Vertex(0).diffuse, save_mode ? kSaveLoadSaveLines : kSaveLoadLoadLines);
        EXPECT_FLOAT_EQ(list->Vertex(0).x, 255.0f + 450.0f);
        EXPECT_FLOAT_EQ(list->Vertex(0).y, 85.0f + 30.0f);
        // Closes the save window before the next round opens the load window.
        flows_->CloseAllSystemWindows();
    }
}

TEST_F(SaveLoadDrawTest, PageTabsAndOperationsAreFilledWhenTheyMatch) {
    StandardFolder();
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    load->SwitchPage(2);
    // A tab is filled if its page is open, here page 2, or if it holds the source slot. Ten slots
    // make a page, so slot 35 marks page 3 and slot 110 page 11. On the open page the page fill
    // shows whatever the source is, and state 2 halves it: 0x6400FFA0 becomes 0x64007F50.
    struct Case {
        std::int32_t page;
        std::int32_t source;
        std::int32_t state;
        D3DCOLOR fill;  // 0: none
    };
    const Case cases[] = {
        {2, -1, 0, 0x6400FFA0u}, {2, -1, 2, 0x64007F50u}, {3, -1, 0, 0},
        {3, 35, 1, 0x64C0FF00u}, {2, 35, 0, 0x6400FFA0u}, {11, 110, 0, 0x64C0FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.source));
        load->source_slot = c.source;
        // The tabs lie side by side in a single row, so the page number is the column.
        CMenu2Item* tab = load->menu().GetItem(Cell{c.page, 0});
        ASSERT_NE(tab, nullptr);
        CMenu2Item::SDrawParam p;
        p.item = tab;
        p.state = c.state;
        p.x = 330.0f + 68.0f * static_cast<float>(c.page);
        p.y = 80.0f;
        p.width = 68.0f;
        p.height = 30.0f;
        recorder_.ClearCalls();
        load->DrawPageTab(load->menu(), p);
        const auto draws = Draws();
        // The label may be drawn as well, so having draws proves nothing; a fill is recognised as
        // a first draw of four vertices in the cursor's format.
        const bool filled =
            !draws.empty() && draws.front().fvf == kCursorFVF && draws.front().VertexCount() == 4;
        EXPECT_EQ(filled, c.fill != 0);
        if (filled && c.fill != 0) {
            EXPECT_EQ(draws.front().Vertex(0).diffuse, c.fill);
        }
    }
    // Takes the mark back so that the operations are drawn without it.
    load->source_slot = -1;

    // Modes 1 and 4 fill row 0, mode 5 fills row 1 and mode 3 fills row 2. The last three cases
    // pair a row with a mode that is not its own, among them mode 0.
    struct Op {
        std::int32_t mode;
        std::size_t row;
        bool filled;
    };
    const Op ops[] = {{1, 0, true},  {4, 0, true},  {5, 1, true}, {3, 2, true},
                      {0, 0, false}, {4, 1, false}, {2, 2, false}};
    for (const Op& o : ops) {
        SCOPED_TRACE(std::to_string(o.mode) + " " + std::to_string(o.row));
        load->operation_mode = o.mode;
        CMenu2Item::SDrawParam p;
        p.item = load->operations()->ItemAt(o.row);
        p.width = 80.0f;
        p.height = 27.0f;
        recorder_.ClearCalls();
        load->DrawOperationItem(*load->operations(), p);
        const auto draws = Draws();
        // Unlike the tabs, the operations have a single fill colour, so it is part of the test for
        // a fill.
        const bool filled = !draws.empty() && draws.front().fvf == kCursorFVF &&
                            draws.front().VertexCount() == 4 &&
                            draws.front().Vertex(0).diffuse == kSaveLoadCurrentFill;
        EXPECT_EQ(filled, o.filled);
    }
}

// For a 450 x 110 cell the corners run from 0.5 to 449.5 and 109.5, the same rectangle as a mark's
// fill. They go round the cell from the top left, so index 3 is the bottom left here, while vertex
// 3 of the fill is the bottom right.
TEST_F(SaveLoadDrawTest, TheCursorLiesOnePixelIn) {
    save_load_menu_t::cursor_appearance_t cursor(450.0f, 110.0f);
    cursor.Layout();
    EXPECT_EQ(cursor.corners[0], D3DXVECTOR3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(cursor.corners[1], D3DXVECTOR3(449.5f, 0.5f, 0.0f));
    EXPECT_EQ(cursor.corners[2], D3DXVECTOR3(449.5f, 109.5f, 0.0f));
    EXPECT_EQ(cursor.corners[3], D3DXVECTOR3(0.5f, 109.5f, 0.0f));
}

TEST_F(SaveLoadDrawTest, TheWholeWindowDrawsItsOverlayAndCells) {
    StandardFolder();
    Picture("load", 120, 40);
    Picture("bin", 32, 32);
    auto load = OpenLoad();
    ASSERT_NE(load, nullptr);
    load->guide = u"Pick one.";
    // Drops what opening the window recorded, so the colours below come from this one frame.
    recorder_.ClearCalls();
    Frame();
    const std::set<D3DCOLOR> colours = Colours();
    EXPECT_TRUE(colours.count(kSaveLoadGuideColour));
    EXPECT_TRUE(colours.count(kSaveLoadLoadLines));
    EXPECT_TRUE(colours.count(0xFFC0FFC0u));  // the suspend save's title line
    // The cells of the drawn page remember where they went.
    const auto suspend = load->cells().at(110);
    // The values are stored by drawing, so they are valid only after Frame(). Slot 110 is the
    // first cell of its page and starts 30 below the window's top at 85, which gives 115.
    EXPECT_FLOAT_EQ(suspend->last_x, 255.0f);
    EXPECT_FLOAT_EQ(suspend->last_y, 115.0f);
    EXPECT_FLOAT_EQ(suspend->last_width, 450.0f);
    EXPECT_FLOAT_EQ(suspend->last_height, 110.0f);
    // The window's right edge is 255 + 900 = 1155 and its bottom 85 + 580 = 665. The bin gets 1155
    // + 16 + 16 = 1187 and 665 - 8 - 16 = 641, where the last 16 of each is half the 32-pixel
    // picture, so another picture size moves it.
    EXPECT_FLOAT_EQ(load->bin_x(), 255.0f + 900.0f + 16.0f + 16.0f);
    EXPECT_FLOAT_EQ(load->bin_y(), 85.0f + 580.0f - 32.0f * 0.25f - 16.0f);
    EXPECT_FLOAT_EQ(load->title_y(), 20.0f);
    // Centres the 120 pixel wide title in the 255 pixels left of the window: 127.5 - 60 = 67.5.
    EXPECT_FLOAT_EQ(load->title_x(), 255.0f / 2.0f - 60.0f);
}

}  // namespace
