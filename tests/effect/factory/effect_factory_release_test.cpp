// What the catalogue's destructors release: the registry slot and layer
// count of a registered effect, the holder, owned children in order, the
// camera share with its path and the field fade back, and the clear that
// meets a teardown registering an effect.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/effect_fade.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using factory_testing::probe_effect_t;

namespace effect_factory_release_test {

class EffectFactoryRelease : public factory_testing::factory_test {
protected:
    // A camera with a user for each share and a two-key path.
    void share_camera(int users) {
        CEffectCamera& camera = GetEffectCamera(runtime);
        for (int i = 0; i < users; ++i)
            camera.AddUser();
        camera.keys.resize(2);
        camera.second.resize(1);
        camera.key_times = {0.0, 1.0};
        camera.interpolate = 1.0;
    }
    std::size_t fades() const { return effects_of<efEffect::CFieldFade>().size(); }
};

// A camera effect whose teardown is the camera row's, for the clear.
class camera_probe_t final : public CEffect {
public:
    explicit camera_probe_t(runtime_t& runtime) : CEffect(runtime, 16, 1, 1, 0.0, 1) {}
    ~camera_probe_t() override { ReleaseCameraEffect(runtime(), resources); }
    bool Update(double) override { return true; }

    CResourceHolder resources;
};

TEST_F(EffectFactoryRelease, DeletingARegisteredEffectClearsItsSlotAndLowersItsLayerCount) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    SpawnSmokeTest(runtime, p, 1.0f);
    SpawnSmokeTest(runtime, p, 1.0f);
    auto* const first = effects_of<efEffect::CSmokeTest>().at(0);
    ASSERT_EQ(first->resources.textures.size(), 1u);
    const std::int32_t slot = first->index;
    EXPECT_EQ(runtime.EffectLiveCount[16], 2);
    delete first;
    EXPECT_EQ(runtime.effects[slot], nullptr);
    EXPECT_EQ(runtime.EffectLiveCount[16], 1);
    ASSERT_FALSE(runtime.free_slots.empty());
    EXPECT_EQ(runtime.free_slots.back(), slot);
}

TEST_F(EffectFactoryRelease, DeletingAnUnregisteredEffectLeavesTheRegistryAlone) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    SpawnSmokeTest(runtime, p, 1.0f);
    const std::int32_t count = runtime.effect_count;
    const auto live = runtime.EffectLiveCount;
    delete new efEffect::CEncount(runtime, p, 1.0f, 255);
    delete new efEffect::CMagicBarrier(runtime, p, 1.0f, 0xC8C85032u, 255);
    EXPECT_EQ(runtime.effect_count, count);
    EXPECT_EQ(runtime.EffectLiveCount, live);
    EXPECT_TRUE(runtime.free_slots.empty());
}

TEST_F(EffectFactoryRelease, TheHolderLetsGoOfEveryReferenceAndEmptiesItsLists) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    efEffect::CCircleTrap trap(runtime, p, 1.0f);
    ASSERT_EQ(trap.resources.textures.size(), 1u);
    ReleaseHolder(trap.resources);
    EXPECT_TRUE(trap.resources.textures.empty());
    EXPECT_EQ(trap.resources.textures.capacity(), 0u);
    EXPECT_TRUE(trap.resources.meshes.empty());
}

// Of two camera shares only the second clears the path; a share with no
// user left changes nothing; each camera row starts a field fade back.
TEST_F(EffectFactoryRelease, OnlyTheLastCameraShareClearsThePath) {
    share_camera(2);
    CEffectCamera& camera = GetEffectCamera(runtime);
    CResourceHolder holder;
    ReleaseCameraEffect(runtime, holder);
    EXPECT_EQ(camera.users, 1);
    EXPECT_EQ(camera.keys.size(), 2u);
    EXPECT_EQ(camera.interpolate, 1.0);
    EXPECT_EQ(fades(), 1u);
    D3DObject* mesh = nullptr;
    ReleaseCameraEffect(runtime, mesh);
    EXPECT_EQ(camera.users, 0);
    EXPECT_TRUE(camera.keys.empty());
    EXPECT_TRUE(camera.second.empty());
    EXPECT_TRUE(camera.key_times.empty());
    EXPECT_EQ(camera.interpolate, 0.0);
    ASSERT_EQ(fades(), 2u);
    const efEffect::CFieldFade* const fade = effects_of<efEffect::CFieldFade>()[0];
    EXPECT_EQ(fade->duration, 1.0);
    EXPECT_EQ(fade->level, 1.0f);
    EXPECT_EQ(fade->delay, 0.0);
}

TEST_F(EffectFactoryRelease, AShareAtZeroStaysZeroAndKeepsThePath) {
    share_camera(0);
    ReleaseCameraShare(runtime);
    CEffectCamera& camera = GetEffectCamera(runtime);
    EXPECT_EQ(camera.users, 0);
    EXPECT_EQ(camera.keys.size(), 2u);
    EXPECT_EQ(camera.interpolate, 1.0);
}

TEST_F(EffectFactoryRelease, OwnedChildrenGoInOrderAndANullChildIsSkipped) {
    std::vector<int> order;
    std::unique_ptr<CEffect> none;
    ReleaseOwnedChild(none);
    EXPECT_EQ(none, nullptr);
    std::unique_ptr<CEffect> child =
        std::make_unique<probe_effect_t>(runtime, 0, nullptr, &order, 7);
    ReleaseOwnedChild(child);
    EXPECT_EQ(child, nullptr);
    std::vector<std::unique_ptr<CEffect>> children;
    children.push_back(std::make_unique<probe_effect_t>(runtime, 0, nullptr, &order, 1));
    children.push_back(nullptr);
    children.push_back(std::make_unique<probe_effect_t>(runtime, 0, nullptr, &order, 2));
    ReleaseOwnedChildren(children);
    EXPECT_TRUE(children.empty());
    EXPECT_EQ(order, (std::vector<int>{7, 1, 2}));
}

TEST_F(EffectFactoryRelease, TheSpecialFireRowReleasesItsChildFadesBackAndLetsGoOfItsHolder) {
    bool deleted = false;
    std::unique_ptr<CEffect> child = std::make_unique<probe_effect_t>(runtime, 0, &deleted);
    CResourceHolder holder;
    ReleaseSpecialFire(runtime, child, holder);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(fades(), 1u);
    std::u16string name = u"maple";
    ReleaseTextureName(name);
    EXPECT_TRUE(name.empty());
}

// The camera probe takes the slot a deleted effect freed for its fade; the
// clear still leaves nothing registered.
TEST_F(EffectFactoryRelease, ClearingAllEffectsAlsoDeletesWhatATeardownRegisters) {
    share_camera(1);
    bool deleted = false;
    new probe_effect_t(runtime, 1, &deleted);
    new camera_probe_t(runtime);
    ClearAllEffects(runtime);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(runtime.effect_count, 0);
    for (std::int32_t live : runtime.EffectLiveCount)
        EXPECT_EQ(live, 0);
}

}  // namespace effect_factory_release_test
