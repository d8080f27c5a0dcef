// The camera shares of the iceberg, the catastrophe and the tempest: each
// takes one user of the effect camera; the last one out clears the path
// (keys, second list and key times emptied with their storage kept, path
// value 0); one destroyed with no user left clears nothing; each destructor
// starts one field fade back to full brightness, then drops its mesh or
// textures.

#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/finisher/finisher_fixture.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using finisher_testing::kAt;

namespace effect_camerashare_test {

class EffectCameraShare : public finisher_testing::finisher_test {
protected:
    // A camera path of three keys, as an effect that drives it leaves it.
    void fill_path() {
        CEffectCamera& c = camera();
        c.keys.assign(3, EffectKeyframe{});
        c.second.assign(2, EffectKeyframe{});
        c.key_times = {0.0, 0.5, 1.0};
        c.interpolate = 0.75;
    }
    bool path_cleared() {
        CEffectCamera& c = camera();
        return c.keys.empty() && c.second.empty() && c.key_times.empty() && c.interpolate == 0.0;
    }

    // One finisher of each kind that holds a share.
    CEffect* make(int kind) {
        const float scale[3] = {0.7f, 0.25f, 0.7f};
        switch (kind) {
            case 0:
                return new efEffect::CIceberg(runtime, kAt, scale, 0.35f);
            case 1:
                return new efEffect::CCatastrophe(runtime, kAt, 0.4f);
            default:
                return new efEffect::CTempest(runtime, kAt, 0.6f);
        }
    }
};

}  // namespace effect_camerashare_test

using namespace effect_camerashare_test;

// Two camera effects: the path stays with the first one gone and is
// cleared with the second; the storage of the lists is kept.
TEST_F(EffectCameraShare, ThePathIsClearedWithTheLastShare) {
    for (int first = 0; first < 3; ++first) {
        const int second = (first + 1) % 3;
        ClearAllEffects(runtime);
        CEffect* const a = make(first);
        CEffect* const b = make(second);
        EXPECT_EQ(camera().users, 2) << first;
        fill_path();
        const std::size_t room = camera().keys.capacity();
        delete a;
        EXPECT_EQ(camera().users, 1) << first;
        EXPECT_FALSE(path_cleared()) << first;
        delete b;
        EXPECT_EQ(camera().users, 0) << first;
        EXPECT_TRUE(path_cleared()) << first;
        EXPECT_EQ(camera().keys.capacity(), room) << first;
    }
}

// Destroyed while the count is already 0: it stays 0 and the path stays.
TEST_F(EffectCameraShare, AShareGivenBackAtZeroClearsNothing) {
    for (int kind = 0; kind < 3; ++kind) {
        ClearAllEffects(runtime);
        CEffect* const made = make(kind);
        camera().users = 0;
        fill_path();
        delete made;
        EXPECT_EQ(camera().users, 0) << kind;
        EXPECT_FALSE(path_cleared()) << kind;
    }
}

// Each destructor starts one field fade back to 1.0 over a second, and the
// effect leaves the registry.
TEST_F(EffectCameraShare, EachDestructorStartsOneFieldFadeBack) {
    for (int kind = 0; kind < 3; ++kind) {
        ClearAllEffects(runtime);
        CEffect* const made = make(kind);
        EXPECT_TRUE(field_fades(1.0f).empty()) << kind;
        delete made;
        EXPECT_FALSE(alive(made)) << kind;
        const auto fades = field_fades(1.0f);
        ASSERT_EQ(fades.size(), 1u) << kind;
        EXPECT_EQ(fades[0]->duration, 1.0) << kind;
        EXPECT_EQ(fades[0]->delay, 0.0) << kind;
    }
}

// The registry deletes them when they end, with the same teardown.
TEST_F(EffectCameraShare, TheRegistryEndsThemWithTheirShares) {
    make(0);
    make(1);
    make(2);
    EXPECT_EQ(camera().users, 3);
    fill_path();
    step(0.0);
    for (int i = 0; i < 100 && camera().users > 0; ++i)
        step(0.1);
    EXPECT_EQ(camera().users, 0);
    EXPECT_TRUE(path_cleared());
    EXPECT_EQ(field_fades(1.0f).size(), 3u);
}
