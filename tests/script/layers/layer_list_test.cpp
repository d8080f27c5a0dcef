// The layer list: lookups, removal, drawing order, the layers `_layer` makes
// and the hand-over to another mode.

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "device/texture/d3d_texture.h"
#include "script/layer_fixture.h"
#include "script/scenario_page.h"

namespace {

using layer_testing::LayerTest;
using NameList = std::vector<std::u16string>;

// Fills the scenario's layer list with AddLayer or ScriptLayer, acts on it and compares Names()
// with the expected order. A new entry goes to the end of the list and keeps that place until
// SortLayers runs, so the order before a sort is the order of creation. Cases with pictures write
// the file first, because ScriptLayer loads it during the call and fails without it. The programs
// of a layer and the upload of its texture are checked on the CLayer that FindLayer or AddLayer
// returns.
class LayerListTest : public LayerTest {};

// An exact lookup needs the whole name, so "B" does not find "BG", and FindSprite does not return
// a plain layer. In the prefix search the entry's name must start with the argument: "stand" finds
// "Stand1", but "Stand12" is longer than that name and finds nothing.
TEST_F(LayerListTest, LookupsIgnoreCaseAndPrefixesMatchTheStart) {
    CLayer* bg = AddLayer(u"BG", 0);
    AddLayer(u"Stand1", 1);
    EXPECT_EQ(FindLayer(u"bg"), bg);
    EXPECT_EQ(FindLayer(u"B"), nullptr);
    EXPECT_EQ(FindSprite(u"BG"), nullptr);
    ASSERT_NE(FindLayerEntryByPrefix(u"stand"), nullptr);
    EXPECT_EQ(FindLayerEntryByPrefix(u"stand")->name, u"Stand1");
    EXPECT_EQ(FindLayerEntryByPrefix(u"Stand12"), nullptr);
    EXPECT_EQ(FindLayerEntryByLayer(bg)->name, u"BG");
}

// AddLayer does not replace an entry, so "A" and "a" stand side by side and one ScriptClear takes
// both. A leading '*' turns the meaning round and keeps the named layer; a null name empties the
// list.
TEST_F(LayerListTest, ClearRemovesByNameAllButOneOrAll) {
    AddLayer(u"BG", 0);
    AddLayer(u"A", 1);
    AddLayer(u"B", 2);
    AddLayer(u"a", 3);
    ScriptClear(u"A");
    EXPECT_EQ(Names(), (NameList{u"BG", u"B"}));
    ScriptClear(u"missing");
    EXPECT_EQ(Names(), (NameList{u"BG", u"B"}));
    AddLayer(u"C", 2);
    ScriptClear(u"*BG");
    EXPECT_EQ(Names(), NameList{u"BG"});
    ScriptClear(nullptr);
    EXPECT_TRUE(Names().empty());
}

// Priorities ascend, and among equal ones the larger x comes first: 0, then 5 at x 300, then 5 at
// x 100, then 9.
TEST_F(LayerListTest, EqualPrioritiesDrawTheLayerFurtherRightFirst) {
    AddLayer(u"Top", 9, 0.0f);
    AddLayer(u"Left", 5, 100.0f);
    AddLayer(u"Right", 5, 300.0f);
    AddLayer(u"Low", 0, 50.0f);
    SortLayers();
    EXPECT_EQ(Names(), (NameList{u"Low", u"Right", u"Left", u"Top"}));
    // Stable: a second sort changes nothing.
    SortLayers();
    EXPECT_EQ(Names(), (NameList{u"Low", u"Right", u"Left", u"Top"}));
}

TEST_F(LayerListTest, AnEmptyLayerCommandMakesAScreenSizedBackgroundField) {
    // A priority of -1 and sizes of -1.0 ask for the defaults, here 0 for "BG" and the 1280 x 720
    // screen.
    ASSERT_EQ(ScriptLayer(u"", u"", 255, 10, 20, 30, -1, -1.0, -1.0), S_OK);
    ASSERT_EQ(Names(), NameList{u"BG"});
    const LayerEntry& e = ScenarioLayers().entries.front();
    EXPECT_EQ(e.priority, 0);
    EXPECT_FLOAT_EQ(e.layer->size[0], 1280.0f);
    EXPECT_FLOAT_EQ(e.layer->size[1], 720.0f);
    // Alpha 255 and the colour 10, 20, 30 are packed as FF, 0A, 14, 1E.
    EXPECT_EQ(e.layer->color, 0xFF0A141Eu);
    EXPECT_EQ(ScenarioLayers().current_layer_name, u"BG");
    // A named field defaults to priority 1 and takes the given size.
    ASSERT_EQ(ScriptLayer(u"Dim", u"", 128, 0, 0, 0, -1, 640.9, 360.0), S_OK);
    EXPECT_EQ(ScenarioLayers().entries.back().priority, 1);
    // The fraction of a size is cut off, not rounded: 640.9 gives 640.
    EXPECT_FLOAT_EQ(ScenarioLayers().entries.back().layer->size[0], 640.0f);
    EXPECT_EQ(ScenarioLayers().current_layer_name, u"Dim");
}

// The new "A" does not take over the old place: the list reads B, A until the sort puts priority 3
// before 4 again.
TEST_F(LayerListTest, ASecondLayerOfANameReplacesTheFirstAtTheEnd) {
    ScriptLayer(u"A", u"", 255, 255, 0, 0, 3, -1.0, -1.0);
    ScriptLayer(u"B", u"", 255, 0, 0, 0, 4, -1.0, -1.0);
    ScriptLayer(u"A", u"", 255, 0, 0, 255, 3, -1.0, -1.0);
    EXPECT_EQ(Names(), (NameList{u"B", u"A"}));
    EXPECT_EQ(FindLayer(u"A")->color, 0xFF0000FFu);
    SortLayers();
    EXPECT_EQ(Names(), (NameList{u"A", u"B"}));
}

TEST_F(LayerListTest, ACopyKeepsTheLookOfItsSourceAndOutlivesIt) {
    WritePicture("bmp/visual/pic.png", 8, 4, 0xFF00FF00u);
    ASSERT_EQ(ScriptLayer(u"A", u"pic", 255, 0, 0, 0, 2, -1.0, -1.0), S_OK);
    CLayer* a = FindLayer(u"A");
    // The source is changed after its creation, so the copy must read the live layer and not the
    // arguments "A" was made with.
    a->position[0] = 77.0f;
    a->color = 0x80FFFFFFu;
    ASSERT_EQ(ScriptLayer(u"B", u"#A", 255, 0, 0, 0, 2, -1.0, -1.0), S_OK);
    CLayer* b = FindLayer(u"B");
    // Both layers share one texture object; clearing "A" below must leave it alive for "B".
    EXPECT_EQ(b->texture.get(), a->texture.get());
    EXPECT_FLOAT_EQ(b->position[0], 77.0f);
    EXPECT_EQ(b->color, 0x80FFFFFFu);
    ScriptClear(u"A");
    EXPECT_EQ(Names(), NameList{u"B"});
    EXPECT_NE(b->texture.get(), nullptr);
    EXPECT_EQ(b->vertex_count, 4u);
    // '#' alone copies "BG"; a copy of nothing fails and leaves nothing.
    EXPECT_EQ(ScriptLayer(u"C", u"#", 255, 0, 0, 0, 2, -1.0, -1.0), E_FAIL);
    EXPECT_EQ(FindLayer(u"C"), nullptr);
}

TEST_F(LayerListTest, APictureLayerGoesThroughASystemCopyAndTiles) {
    WritePicture("bmp/visual/tile.png", 8, 4, 0xFF0000FFu);
    WritePicture("bmp/root.png", 2, 2, 0xFF0000FFu);
    // For a picture the last two numbers are repeat counts, not a size as for a colour field.
    ASSERT_EQ(ScriptLayer(u"T", u"tile", 255, 0, 0, 0, -1, 3.0, 2.0), S_OK);
    EXPECT_EQ(neighbours_.seen_pictures, NameList{u"tile"});
    CLayer* t = FindLayer(u"T");
    ASSERT_TRUE(t->system_copy);
    // UpdateTexture copies from system memory to the default pool, so the two textures must be in
    // exactly these pools.
    EXPECT_EQ(t->system_copy->pool, D3DPOOL_SYSTEMMEM);
    EXPECT_TRUE(t->system_copy->key.empty());  // kept out of the name registry
    ASSERT_TRUE(t->texture);
    EXPECT_EQ(t->texture->pool, D3DPOOL_DEFAULT);
    ASSERT_TRUE(t->texture->name);
    EXPECT_NE(t->texture->name->find(u"(Tmp)"), std::u16string::npos);
    EXPECT_TRUE(t->upload_pending);
    EXPECT_FLOAT_EQ(t->repeat[0], 3.0f);
    // Pivot and position are both half of the 8 x 4 picture, (4, 2); the repeat counts do not
    // enter into them.
    EXPECT_FLOAT_EQ(t->pivot[0], 4.0f);
    EXPECT_FLOAT_EQ(t->position[0], 4.0f);
    EXPECT_FLOAT_EQ(t->position[1], 2.0f);
    // "..\" names a picture outside "visual".
    ASSERT_EQ(ScriptLayer(u"R", u"..\\root", 255, 0, 0, 0, -1, -1.0, -1.0), S_OK);
    EXPECT_EQ(FindLayer(u"R")->width, 2u);
    // A picture that is missing leaves no layer and reports the loader's code.
    EXPECT_TRUE(FAILED(ScriptLayer(u"M", u"missing", 255, 0, 0, 0, -1, -1.0, -1.0)));
    EXPECT_EQ(FindLayer(u"M"), nullptr);
}

// The last argument of SetLayerItems chooses the place: 0 replaces, 1 puts first, 2 appends. The
// programs therefore grow from 1 to 2, 1 and then to 2, 1, 3. The caller's vector is left empty,
// which is why it is filled anew before each call.
TEST_F(LayerListTest, ProgramsAreReplacedPutFirstOrAppended) {
    CLayer* a = AddLayer(u"A", 1);
    std::vector<LayerItem> items = {LayerItem(17, 1, 0.0)};
    SetLayerItems(a, items, 0);
    EXPECT_TRUE(items.empty());
    items = {LayerItem(17, 2, 0.0)};
    SetLayerItems(a, items, 1);
    items = {LayerItem(17, 3, 0.0)};
    SetLayerItems(a, items, 2);
    ASSERT_EQ(a->items.size(), 3u);
    EXPECT_EQ(a->items[0].a, 2.0f);
    EXPECT_EQ(a->items[2].a, 3.0f);
    EXPECT_EQ(a->stand_position, 0);
    items = {LayerItem(2, 0, 0.0, 0.0f, 0.0f)};
    AddLayerItems(a, items, 0);
    // Items of kind 17 left stand_position at 0; this item of kind 2 sets it, and mode 0 drops the
    // three older items.
    EXPECT_EQ(a->stand_position, 1);
    EXPECT_EQ(a->items.size(), 1u);
}

TEST_F(LayerListTest, TheLayersGoWithAHandOverUnlessToTheCamp) {
    AddLayer(u"BG", 0);
    ClearScenarioDisplay(false);
    EXPECT_EQ(Names(), NameList{u"BG"});
    ClearScenarioDisplay(true);
    EXPECT_TRUE(Names().empty());
}

TEST_F(LayerListTest, AResetUploadsEverySystemCopyAgain) {
    WritePicture("bmp/visual/pic.png", 4, 4, 0xFF00FF00u);
    ASSERT_EQ(ScriptLayer(u"P", u"pic", 255, 0, 0, 0, -1, -1.0, -1.0), S_OK);
    // Forgets the calls made so far, so that the count below holds just the uploads of the
    // restore.
    recorder_.ClearCalls();
    RestoreLayerTextures();
    EXPECT_EQ(recorder_.Calls("UpdateTexture").size(), 1u);
    EXPECT_FALSE(FindLayer(u"P")->upload_failed);
    recorder_.FailCall("UpdateTexture", D3DERR_INVALIDCALL);
    RestoreLayerTextures();
    // A failed upload is noted on the layer, which itself stays in the list.
    EXPECT_TRUE(FindLayer(u"P")->upload_failed);
}

}  // namespace
