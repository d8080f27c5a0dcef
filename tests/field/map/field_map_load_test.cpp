// Field maps: the shared state's life with the maps (reset by the first,
// released by the last, the list's limit), the lookup by file, and what a
// load adds to the features and the water, once per file.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "field/map/field_map_fixture.h"
#include "field/map/xfile_extend.h"

namespace field_map_load {

using field_map_testing::quad_model;
using tavrin::field::CFieldMap;
using tavrin::field::field_state_t;

// Runs each test on its own field state, passed by reference to every map, so state_ has to
// outlive maps_; declared before them, it is destroyed after them.
class FieldMapLoad : public field_map_testing::field_device_test {
protected:
    // Runs from the base TearDown while the device still exists. Both lists must be emptied here,
    // because a model still held by either would fail the live object check that follows.
    void close() override {
        models_.clear();
        maps_.clear();
    }

    // The returned reference stays good when maps_ grows, since the vector moves only the Refs and
    // each map stays where it was allocated.
    CFieldMap& make_map() {
        maps_.push_back(Ref<CFieldMap>::adopt(new CFieldMap(state_)));
        return *maps_.back();
    }

    // Loads "mesh\map\NAME.x" with its material file into `map`.
    Ref<CModel> load(CFieldMap& map, const std::u16string& path) {
        // The extension is owned here and lent to Load as a raw pointer; it is freed when this
        // function returns.
        const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path.c_str());
        Ref<CModel> model = map.Load(path.c_str(), extension.get(), nullptr, nullptr, false, 0);
        // Only a loaded model is kept, so a failed load leaves nothing to release and the caller
        // sees the empty Ref.
        if (model)
            models_.push_back(model);
        return model;
    }

    field_state_t state_;
    std::vector<Ref<CFieldMap>> maps_;
    std::vector<Ref<CModel>> models_;
};

// A pool one unit below the floor, reflecting, its water moving.
void write_pool(file_testing::FileTree& tree, const std::string& name, float y,
                screen_kit::x_vector_t normal = {0.0f, 1.0f, 0.0f}) {
    // The material is called "pool" whatever the file name, so that it matches the @material line
    // below. The normal goes only into the mesh's normals; the square's corners all stay at height
    // y.
    tree.Write("mesh/map/" + name + ".x", quad_model("pool", y, {}, normal));
    tree.Write("mesh/map/" + name + ".txt", "@material pool\n  @water 0.1 0.02\n  @reflect\n");
}

TEST_F(FieldMapLoad, TheFirstLoadOfAFileAddsItsFlagsAndWater) {
    write_pool(tree_, "pool", -1.0f);
    CFieldMap& map = make_map();
    ASSERT_TRUE(load(map, u"mesh\\map\\pool.x"));
    // The water and the reflection, and every file's features.
    EXPECT_EQ(state_.features, 0x3B000030u);
    EXPECT_EQ(state_.water_top, D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(state_.water_bottom, D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(state_.water_normal, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(state_.water_plane.b, 1.0f);
    // d is minus the dot product of normal and point: -(1 * -1) = 1.
    EXPECT_EQ(state_.water_plane.d, 1.0f);
}

TEST_F(FieldMapLoad, ALaterLoadOfTheSameFileAddsNothing) {
    write_pool(tree_, "pool", -1.0f);
    CFieldMap& first = make_map();
    const Ref<CModel> a = load(first, u"mesh\\map\\pool.x");
    ASSERT_TRUE(a);
    // Wiped by hand so that anything the second load added would show up as non-zero.
    state_.features = 0;
    state_.water_top = state_.water_bottom = state_.water_normal = D3DXVECTOR3(0, 0, 0);
    // Another map, the path in other letters: the file is known.
    CFieldMap& second = make_map();
    const Ref<CModel> b = load(second, u"MESH\\map\\Pool.X");
    ASSERT_TRUE(b);
    // Both models share one object, yet the second map still lists its own model.
    EXPECT_EQ(b->object, a->object);
    EXPECT_EQ(state_.features, 0u);
    EXPECT_EQ(state_.water_normal, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(second.models().size(), 1u);
    EXPECT_EQ(second.models()[0].get(), b.get());
}

TEST_F(FieldMapLoad, ASecondWaterFileMeetsTheFirstHalfWay) {
    write_pool(tree_, "high", -1.0f);
    // The second pool is lower and tilted: its steepest normal is (0, 0.6, 0.8).
    write_pool(tree_, "low", -3.0f, {0.0f, 0.6f, 0.8f});
    CFieldMap& map = make_map();
    ASSERT_TRUE(load(map, u"mesh\\map\\high.x"));
    ASSERT_TRUE(load(map, u"mesh\\map\\low.x"));
    // Halfway between the heights -1 and -3.
    EXPECT_FLOAT_EQ(state_.water_top.y, -2.0f);
    EXPECT_FLOAT_EQ(state_.water_bottom.y, -2.0f);
    // The normals are averaged by component and not brought back to unit length: y is (1 + 0.6) /
    // 2 = 0.8, z is (0 + 0.8) / 2 = 0.4.
    EXPECT_FLOAT_EQ(state_.water_normal.y, 0.8f);
    EXPECT_FLOAT_EQ(state_.water_normal.z, 0.4f);
    // The plane through the bottom point with that normal.
    EXPECT_FLOAT_EQ(state_.water_plane.b, 0.8f);
    // -(0.8 * -2) = 1.6, with the bottom point at z = 0.
    EXPECT_FLOAT_EQ(state_.water_plane.d, 1.6f);
}

TEST_F(FieldMapLoad, AFileThatDoesNotLoadGivesNoneAndLeavesTheStateAlone) {
    CFieldMap& map = make_map();
    EXPECT_FALSE(load(map, u"mesh\\map\\missing.x"));
    EXPECT_TRUE(map.models().empty());
    EXPECT_EQ(state_.features, 0u);
}

TEST_F(FieldMapLoad, FindingAMapByFileIgnoresCaseAndSeesEveryLiveMap) {
    write_pool(tree_, "pool", -1.0f);
    // The floor gets no material file, so its load has to succeed without one.
    tree_.Write("mesh/map/floor.x", quad_model("floor"));
    CFieldMap& first = make_map();
    CFieldMap& second = make_map();
    ASSERT_TRUE(load(first, u"mesh\\map\\floor.x"));
    ASSERT_TRUE(load(second, u"mesh\\map\\pool.x"));
    EXPECT_EQ(FindFieldMapByFile(state_, u"MESH\\MAP\\POOL.X"), &second);
    EXPECT_EQ(FindFieldMapByFile(state_, u"mesh\\map\\floor.x"), &first);
    EXPECT_EQ(FindFieldMapByFile(state_, u"mesh\\map\\other.x"), nullptr);
    EXPECT_EQ(FindFieldMapByFile(state_, nullptr), nullptr);
}

// Never called here; the test needs only a non-null function to see cleared.
bool Hook(void*, std::int32_t, std::uintptr_t) {
    return true;
}

TEST_F(FieldMapLoad, TheLastMapGoingReleasesTheTargetsAndTheNextStartsCleared) {
    D3DTexture* target = nullptr;
    ASSERT_EQ(D3D_CreateTexture(8, &target, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), D3D_OK);
    // The test's own reference keeps the texture alive, so its count can still be read after the
    // state has let go.
    const Ref<D3DTexture> held = Ref<D3DTexture>::adopt(target);
    tavrin::core::stage_pair_t stage{&Hook, this};
    state_.draw_hook = &stage;

    make_map();
    make_map();
    EXPECT_EQ(state_.maps.size(), 2u);
    // Set after the maps are made, because making the first one resets the state.
    state_.features = 0x3B000030u;
    state_.textures[field_state_t::kReflectTarget] = held;
    // One reference is the test's, the other the state's.
    EXPECT_EQ(held->reference_count, 2);
    // The older map goes first: what counts is whether any map is left, not which one did the
    // reset.
    maps_.erase(maps_.begin());
    EXPECT_EQ(held->reference_count, 2) << "a map is left";
    maps_.clear();
    EXPECT_TRUE(state_.maps.empty());
    EXPECT_EQ(held->reference_count, 1) << "the last map released the target";

    make_map();
    // The value set above would still be here if the new first map had not reset it.
    EXPECT_EQ(state_.features, 0u);
    EXPECT_EQ(stage.function, nullptr) << "the draw hook is cleared with the state";
    EXPECT_FALSE(state_.textures[field_state_t::kReflectTarget]);
}

TEST_F(FieldMapLoad, AMapBeyondTheListsLimitFailsWithListTooLong) {
    // Set before the first map, so the limit has to survive that map's reset of the state.
    state_.most_maps = 1;
    make_map();
    try {
        // The constructor itself throws, so no destructor runs for this map.
        CFieldMap extra(state_);
        ADD_FAILURE() << "the second map was made";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "list too long");
    }
    // The failed map must leave no entry behind in the list.
    EXPECT_EQ(state_.maps.size(), 1u);
}

}  // namespace field_map_load
