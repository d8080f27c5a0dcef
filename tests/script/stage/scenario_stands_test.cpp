// Faces and stands on the recording device: the nine stand places, moving a
// stand, the picture variants, the place-1 rules, fades, faces on either
// side and `_name`.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/shell_state.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_texture.h"
#include "script/layer_fixture.h"
#include "script/stage/scenario_stands.h"
#include "script/state/message_slot.h"

namespace {

using layer_testing::LayerTest;

// Checks where stands and faces end up and which layer programs move or fade them. ScriptStand and
// its relatives change the entries in ScenarioLayers(); the tests read those entries, the items
// queued on a layer, and its position once RunLayerPrograms has advanced the time. Faces and
// speaker names work on the current message slot instead, and a Neighbours installed as the
// HistoryPort records the face names passed to the backlog. SetUp writes small pictures whose file
// names matter, because several rules depend on how a name is spelled.
class Neighbours : public scenario_testing::FakeNeighbours {
public:
    std::vector<std::u16string> faces;
    void BacklogSetFace(std::u16string_view face) override { faces.emplace_back(face); }
};

class StandTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        // The port is emptied before history_ goes in, so the recorder takes the place of whatever
        // was installed there before.
        InstallPort<HistoryPort>(nullptr);
        InstallPort<HistoryPort>(&history_);
        WritePicture("bmp/stand/s_ml01a.png", 40, 80, 0xFFFF0000u);
        WritePicture("bmp/stand/s_ml01b.png", 40, 80, 0xFF00FF00u);
        WritePicture("bmp/stand/s_tv01a.png", 40, 80, 0xFF0000FFu);
        // This picture exists only with the "l" ending. The variant test needs that: plain s_tv02
        // must have no file of its own.
        WritePicture("bmp/stand/s_tv02l.png", 40, 80, 0xFF0000FFu);
        WritePicture("bmp/face/f_ml.png", 30, 20, 0xFFFFFFFFu);
    }

    // Picks the entries of kind 1, in list order. The pointers lead into the live list, so they
    // may dangle once a stand is added or removed; call this again after such a change.
    std::vector<const LayerEntry*> Stands() const {
        std::vector<const LayerEntry*> out;
        for (const LayerEntry& e : ScenarioLayers().entries)
            if (e.kind == 1)
                out.push_back(&e);
        return out;
    }
    static bool HasKind(const CLayer& layer, std::int32_t kind) {
        return std::any_of(layer.items.begin(), layer.items.end(),
                           [kind](const LayerItem& i) { return i.kind == kind; });
    }

    Neighbours history_;
};

TEST_F(StandTest, EveryPlaceHasItsPointScaleAndPriority) {
    struct Case {
        std::int32_t position;
        float x, y, scale;
        std::int32_t priority;
    };
    // Place 1 is absent because it has no point of its own. Priority falls with scale, and within
    // a row the centre beats the right, which beats the left: 110 at x 640, 109 at 960, 108 at
    // 320. No two places share a priority.
    const Case cases[] = {
        {2, 640, 403.2f, 1.0f, 120}, {3, 640, 324, 0.8f, 110}, {4, 320, 324, 0.8f, 108},
        {5, 960, 324, 0.8f, 109},    {6, 640, 360, 0.6f, 100}, {7, 256, 360, 0.6f, 98},
        {8, 1024, 360, 0.6f, 99},    {9, 256, 324, 0.8f, 106}, {10, 1024, 324, 0.8f, 107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Without this, the stand left by the previous case would be moved to the new place
        // instead of being created afresh.
        RemoveLayers(nullptr);
        CLayer* layer = ScriptStand(u"s_ml01a", c.position, 0, 0.0);
        ASSERT_NE(layer, nullptr);
        EXPECT_FLOAT_EQ(layer->position[0], c.x);
        EXPECT_NEAR(layer->position[1], c.y, 1e-3);
        EXPECT_FLOAT_EQ(layer->scale[0], c.scale);
        EXPECT_FLOAT_EQ(layer->scale[1], c.scale);
        EXPECT_EQ(layer->stand_position, c.position);
        // The place's scale goes into scale alone; base_scale stays at 1 even where the stand is
        // drawn at 0.8 or 0.6.
        EXPECT_FLOAT_EQ(layer->base_scale, 1.0f);
        ASSERT_EQ(Stands().size(), 1u);
        EXPECT_EQ(Stands()[0]->priority, c.priority);
        EXPECT_EQ(Stands()[0]->name, u"s_ml01a");
        EXPECT_EQ(ScenarioLayers().current_layer_name, u"s_ml01a");
    }
}

// Both entry points refuse a bad place before adding an entry, and an empty file name does not get
// round the check. Place 1 is inside the accepted range.
TEST_F(StandTest, PlacesOutsideTheTableAreLoggedAndIgnored) {
    for (std::int32_t position : {0, 11, -1}) {
        EXPECT_EQ(ScriptStand(u"s_ml01a", position, 0, 0.0), nullptr);
        EXPECT_EQ(ShowStand(u"", position, 0, 0.0, u""), nullptr);
    }
    EXPECT_TRUE(ScenarioLayers().entries.empty());
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("position 11 is not 1 to 10") != std::string::npos;
    }));
}

TEST_F(StandTest, TheSamePictureAtAnotherPlaceMovesTheOneLayer) {
    CLayer* layer = ScriptStand(u"s_ml01a", 4, 2, 0.5);
    ASSERT_NE(layer, nullptr);
    // Clears the way for the move: 1.0 second is more than the 0.5 second fade-in needs.
    RunLayerPrograms(1.0);  // the fade-in ends
    EXPECT_EQ(ScriptStand(u"s_ml01a", 5, 2, 0.5), layer);
    ASSERT_EQ(Stands().size(), 1u);
    EXPECT_EQ(Stands()[0]->priority, 109);
    EXPECT_EQ(layer->stand_position, 5);
    // The move is put at the front of the program. Its first item does not block, so the second
    // starts alongside it; the second does block, so the alpha item behind them has to wait.
    ASSERT_GE(layer->items.size(), 3u);
    EXPECT_EQ(layer->items[0].kind, 2);
    EXPECT_FALSE(layer->items[0].Blocking());
    EXPECT_EQ(layer->items[1].kind, 5);
    EXPECT_TRUE(layer->items[1].Blocking());
    EXPECT_EQ(layer->items[2].kind, 4);  // the old program's alpha target
    EXPECT_DOUBLE_EQ(layer->items[2].duration, 0.3);
    RunLayerPrograms(0.0);  // the items start
    // Half of the 0.5 second move, so x must lie strictly between 320 and 960. The next step
    // brings the total to 0.55, past the end, and x rests exactly on 960.
    RunLayerPrograms(0.25);
    EXPECT_GT(layer->position[0], 320.0f);
    EXPECT_LT(layer->position[0], 960.0f);
    RunLayerPrograms(0.3);
    EXPECT_FLOAT_EQ(layer->position[0], 960.0f);
    EXPECT_FLOAT_EQ(layer->position[1], 324.0f);
    // Again at its own place: nothing changes.
    EXPECT_EQ(ScriptStand(u"s_ml01a", 5, 2, 0.5), layer);
    EXPECT_EQ(Stands().size(), 1u);
}

TEST_F(StandTest, WithEffectsOffStandsAppearAndMoveAtOnce) {
    Settings.AdvEffectEnable = 0;
    CLayer* layer = ScriptStand(u"s_ml01a", 4, 0, 2.0);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->items.empty());
    EXPECT_EQ(FindLayer(u"FADE"), nullptr);
    ScriptStand(u"s_ml01a", 5, 0, 2.0);
    // A step of zero length is enough to complete the move, although 2.0 seconds were asked for.
    RunLayerPrograms(0.0);
    EXPECT_FLOAT_EQ(layer->position[0], 960.0f);
}

TEST_F(StandTest, ANegativeFadeIsAThirdOfASecondAndSkippingIsAtOnce) {
    CLayer* layer = ScriptStand(u"s_ml01a", 3, 0, -1.0);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->items.size(), 2u);
    // A negative time selects the default of exactly 0.3 seconds, and the item fades towards an
    // alpha of 255.
    EXPECT_DOUBLE_EQ(layer->items[1].duration, 0.3);
    EXPECT_FLOAT_EQ(layer->items[1].a, 255.0f);
    RemoveLayers(nullptr);
    // Skipping overrides the requested 1.0 second: no item is queued, so the stand is there at
    // once.
    Scenario().Modes().skip_now = true;
    layer = ScriptStand(u"s_ml01a", 3, 0, 1.0);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->items.empty());
}

TEST_F(StandTest, TheLeftVariantServesALeftPlaceAndNeitherVariantFails) {
    // Place 4 is on the left, so s_tv02l.png is used, yet the entry keeps the name that was asked
    // for. Later lookups therefore use the script's name and not the file's.
    CLayer* left = ScriptStand(u"s_tv02", 4, 0, 0.0);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(Stands()[0]->name, u"s_tv02");
    RemoveLayers(nullptr);
    // Place 5 is on the right, where the left picture does not serve. The call returns null and
    // must leave no half-made entry behind.
    EXPECT_EQ(ScriptStand(u"s_tv02", 5, 0, 0.0), nullptr);
    EXPECT_TRUE(Stands().empty());
}

TEST_F(StandTest, PlaceOneReplacesTheCharactersPictureInPlace) {
    ASSERT_NE(ScriptStand(u"s_ml01a", 5, 0, 0.0), nullptr);
    ASSERT_NE(ScriptStand(u"s_tv01a", 4, 0, 0.0), nullptr);
    // Place 1 means "where this character already stands". The new picture takes over place 5 with
    // its x of 960 and priority of 109, while the other character at place 4 is untouched.
    CLayer* b = ScriptStand(u"s_ml01b", 1, 0, 0.0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Stands().size(), 2u);
    EXPECT_EQ(FindLayer(u"s_ml01a"), nullptr);
    EXPECT_FLOAT_EQ(b->position[0], 960.0f);
    EXPECT_EQ(b->stand_position, 5);
    EXPECT_EQ(FindLayerEntryByLayer(b)->priority, 109);
    EXPECT_NE(FindLayer(u"s_tv01a"), nullptr);
}

TEST_F(StandTest, PlaceOneKnowsTheCharacterByTheNameBeforeItsPictureSuffix) {
    WritePicture("bmp/stand/s_ml02a.png", 40, 80, 0xFF00FF00u);
    WritePicture("bmp/stand/s_mx01a.png", 40, 80, 0xFF00FF00u);
    struct Case {
        const char16_t* next;
        bool replaces;  // s_ml01a at place 5
    };
    // The names are compared with s_ml01a up to the first difference. Counting from 0, s_ml02a
    // differs at index 5, a digit; s_ml01b differs at index 6, just after the digit 1; s_mx01a
    // differs at index 3, just after the letter m.
    const Case cases[] = {
        {u"s_ml02a", true},   // differs at a digit
        {u"s_ml01b", true},   // a letter after a digit
        {u"s_mx01a", false},  // a letter after a letter: another character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(file_testing::Utf8(c.next));
        RemoveLayers(nullptr);
        ASSERT_NE(ScriptStand(u"s_ml01a", 5, 0, 0.0), nullptr);
        CLayer* next = ScriptStand(c.next, 1, 0, 0.0);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(FindLayer(u"s_ml01a") != nullptr, !c.replaces);
        // A different character falls back to place 3, which is free here, so s_ml01a stays at
        // place 5 and both remain.
        EXPECT_EQ(next->stand_position, c.replaces ? 5 : 3);
    }
}

TEST_F(StandTest, PlaceOneForANewCharacterTakesPlaceThreeAndItsOccupant) {
    ASSERT_NE(ScriptStand(u"s_ml01a", 3, 0, 0.0), nullptr);
    // The character has no stand yet, so place 1 becomes place 3, and whoever stands there is
    // removed, even though it is a different character.
    CLayer* tv = ScriptStand(u"s_tv01a", 1, 0, 0.0);
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(tv->stand_position, 3);
    EXPECT_EQ(FindLayer(u"s_ml01a"), nullptr);
    EXPECT_EQ(Stands().size(), 1u);
}

TEST_F(StandTest, ANewPictureCrossFadesTheScreen) {
    ASSERT_NE(ScriptStand(u"s_ml01a", 3, 0, 0.0), nullptr);
    ASSERT_NE(ScriptStand(u"s_ml01b", 1, 0, 0.5), nullptr);
    ASSERT_NE(FindLayer(u"FADE"), nullptr);
    // When a picture replaces another, the FADE layer carries the transition for the whole screen.
    // The new stand has no items of its own, unlike a first stand, which fades in through its own
    // program.
    EXPECT_TRUE(FindLayer(u"s_ml01b")->items.empty());
}

TEST_F(StandTest, AnEmptyFileFadesTheStandOutOrRemovesItAtOnce) {
    CLayer* ml = ScriptStand(u"s_ml01a", 4, 0, 0.0);
    ASSERT_NE(ml, nullptr);
    EXPECT_EQ(ScriptStand(u"", 4, 0, 0.5), nullptr);
    // The layer is still alive at this point: removal is itself an item, queued behind the fade.
    // The 0.6 second step finishes the 0.5 second fade and the zero step lets the removal run,
    // after which ml must not be used.
    ASSERT_EQ(ml->items.size(), 2u);
    EXPECT_EQ(ml->items[0].kind, 4);
    EXPECT_EQ(ml->items[1].kind, 10);
    RunLayerPrograms(0.6);
    RunLayerPrograms(0.0);
    EXPECT_TRUE(Stands().empty());
    ASSERT_NE(ScriptStand(u"s_ml01a", 4, 0, 0.0), nullptr);
    // With a time of zero the entry is gone when the call returns, with no program step needed.
    ShowStand(u"", 4, 0, 0.0, u"");
    EXPECT_TRUE(Stands().empty());
}

TEST_F(StandTest, AnEmptyFileAtPlaceOneClearsEveryStand) {
    ASSERT_NE(ScriptStand(u"s_ml01a", 4, 0, 0.0), nullptr);
    ASSERT_NE(ScriptStand(u"s_tv01a", 5, 0, 0.0), nullptr);
    // Not a stand, so clearing the stands has to leave it in place.
    AddLayer(u"BG", 0);
    EXPECT_EQ(ScriptStand(u"", 1, 0, 0.0), nullptr);
    EXPECT_TRUE(Stands().empty());
    EXPECT_NE(FindLayer(u"BG"), nullptr);
}

TEST_F(StandTest, L2dStandWithoutAModelRemovesModelStands) {
    LayerEntry model;
    model.kind = 3;
    model.name = u"l2d";
    // The entry is pushed by hand, which gives the calls below a model stand to remove without
    // loading a model.
    ScenarioLayers().entries.push_back(std::move(model));
    ScriptL2dStand(u"mirelle", 2, 0.0);
    EXPECT_EQ(ScenarioLayers().entries.size(), 1u);
    EXPECT_EQ(ScenarioLayers().current_layer_name, u"mirelle");
    ScriptL2dStand(u"", 1, 0.0);
    for (const LayerEntry& e : ScenarioLayers().entries)
        EXPECT_NE(e.kind, 3);
}

// --- faces -------------------------------------------------------------------------

TEST_F(StandTest, AFaceStandsAtTheLeftEdgeOnItsBottomLeftCorner) {
    SetFace(u"f_ml");
    const Ref<D3DPlane>& face = Scenario().Current().face;
    // The picture is 30 by 20, so a pivot of (0, 20) is its bottom-left corner. Placed at (0,
    // 720), the face rests on the bottom edge of the screen.
    ASSERT_TRUE(face);
    EXPECT_EQ(Scenario().Current().face_side, 0);
    EXPECT_FALSE(SlotShowsFaceOnRight(Scenario().Current()));
    EXPECT_FLOAT_EQ(face->pivot[0], 0.0f);
    EXPECT_FLOAT_EQ(face->pivot[1], 20.0f);
    EXPECT_EQ(history_.faces, std::vector<std::u16string>{u"f_ml"});
    // The callback works out position and alpha from the display state, so the state is set first
    // and the callback is then run by hand.
    Scenario().display.state[0] = kDisplayShownCurrent;
    ASSERT_EQ(face->RunCallback(0.0), S_OK);
    EXPECT_FLOAT_EQ(face->position[0], 0.0f);
    EXPECT_FLOAT_EQ(face->position[1], 720.0f);
    EXPECT_EQ(face->color >> 24, 255u);
}

TEST_F(StandTest, ARightFaceAnchorsItsBottomRightCornerAndSlidesOutWithTheWindow) {
    // Has to be set before SetFace, which chooses the side and the pivot. With a width of 30 the
    // pivot's x is 30, so the right edge of the face lands on x 1280.
    SetSystemFlag(kFlagFaceRight, true);
    SetFace(u"f_ml");
    const Ref<D3DPlane>& face = Scenario().Current().face;
    ASSERT_TRUE(face);
    EXPECT_EQ(Scenario().Current().face_side, 1);
    EXPECT_TRUE(SlotShowsFaceOnRight(Scenario().Current()));
    EXPECT_FLOAT_EQ(face->pivot[0], 30.0f);
    Scenario().display.state[0] = kDisplayShownCurrent;
    face->RunCallback(0.0);
    EXPECT_FLOAT_EQ(face->position[0], 1280.0f);
    // Half-way through the window's fade-in.
    Scenario().display.fade_time = 0.1;
    face->RunCallback(0.0);
    // Half-way, the face is still 15 to the right of its resting x of 1280, and its alpha is half
    // of 255, rounded up to 128.
    EXPECT_FLOAT_EQ(face->position[0], 1295.0f);
    EXPECT_EQ(face->color >> 24, 128u);
    Scenario().display.fade_time = 0.0;
    // Hiding the window does not drop the face from its slot; the callback just makes it fully
    // transparent.
    Scenario().display.state[0] = kDisplayHidden;
    face->RunCallback(0.0);
    EXPECT_EQ(face->color >> 24, 0u);
}

TEST_F(StandTest, AStarOrAMissingPictureLeavesNoFace) {
    SetFace(u"f_ml");
    ASSERT_TRUE(Scenario().Current().face);
    ScriptFace(u"*f_ml");
    EXPECT_FALSE(Scenario().Current().face);
    SetFace(u"f_nobody");
    EXPECT_FALSE(Scenario().Current().face);
    // A face is set again so that the null name has something to remove; the slot was already
    // empty after the star.
    SetFace(u"f_ml");
    ScriptFace(nullptr);
    EXPECT_FALSE(Scenario().Current().face);
}

TEST_F(StandTest, NameBlackensTheMessageTextureAndRemovesTheFace) {
    MessageSlot& slot = Scenario().Current();
    // The texture has to be a render target in the default pool, because Direct3D's ColorFill does
    // not accept an ordinary texture.
    ASSERT_EQ(D3D_CreateTexture(64, slot.layers.texture.out(), 64, D3DUSAGE_RENDERTARGET,
                                D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT),
              S_OK);
    slot.page_counter = 3;
    SetFace(u"f_ml");
    // Drops what was recorded while setting up, so a black fill found below can only come from
    // ScriptName.
    recorder_.ClearCalls();
    ScriptName(u"Mirelle");
    EXPECT_EQ(slot.speaker, u"Mirelle");
    EXPECT_EQ(slot.page_counter, -1);
    EXPECT_FALSE(slot.face);
    bool black = false;
    // The colour is the last argument of ColorFill, and 0xFF000000 is opaque black. Other fills
    // may be recorded as well; one black one is enough.
    for (const gfx::RecordedCall& c : recorder_.Calls())
        if (c.name == "ColorFill" && !c.args.empty() && c.args.back() == 0xFF000000u)
            black = true;
    EXPECT_TRUE(black);
}

TEST_F(StandTest, NameResolvesGlobalWordsAndAStarIsNoName) {
    ScriptName(u"*narrator");
    EXPECT_EQ(Scenario().Current().speaker, u"");
    // The "#9" is looked up as a global word and not shown as written. Nothing in this test sets
    // that word, so the speaker is empty.
    ScriptName(u"#9");
    EXPECT_EQ(Scenario().Current().speaker, u"");
    ScriptName(u"");
    EXPECT_EQ(Scenario().Current().speaker, u"");
}

}  // namespace
