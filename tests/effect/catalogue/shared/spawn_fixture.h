#pragma once

// The spawn helpers' tests: a runtime over a fake device whose camera looks
// from (0, 0, -10) at the origin, on the recording device owner with a
// program folder that holds a small white picture for every texture key
// the helpers load, so each drawable's texture tells its key.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "base/math/random.h"
#include "base/math/random_range.h"
#include "device/texture/d3d_texture.h"
#include "device/texture_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"
#include "effect/runtime/vertex_mgr.h"
#include "support/image_fixtures.h"

namespace spawn_testing {

// Every texture key the helpers load.
inline const std::vector<std::string>& texture_keys() {
    // The helpers', then the marker emitters'.
    static const std::vector<std::string> keys{
        "ball_02",  "ball_03",   "circle_11", "circle_18",  "circle_30", "shine_00", "hit1",
        "hit2",     "smoke",     "smoke_00",  "spark_ball", "wind_00",   "wind_03",  "cross_00",
        "effect06", "circle_02", "circle_04", "s_ring0",    "mag_deff",
    };
    return keys;
}

class spawn_test : public device_testing::TextureTest {
protected:
    static constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};

    void SetUp() override {
        TextureTest::SetUp();
        for (const std::string& key : texture_keys())
            WriteFile("bmp/effect/" + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.file_kinds = &GetReadKindTable();
        effect_testing::aim_camera(device);
        runtime.view.Refresh(device);
    }
    void TearDown() override {
        tavrin::effect::ClearAllEffects(runtime);
        TextureTest::TearDown();
    }

    // The registered billboards of `category` in slot order.
    std::vector<tavrin::effect::CBillboard*> billboards(std::int32_t category) const {
        std::vector<tavrin::effect::CBillboard*> out;
        const tavrin::effect::CVertexMgr* const manager =
            runtime.vertex_managers[static_cast<std::size_t>(category)];
        if (manager == nullptr)
            return out;
        for (std::int32_t slot = 0; slot < manager->count; ++slot) {
            if (manager->billboards[slot] != nullptr)
                out.push_back(manager->billboards[slot]);
        }
        return out;
    }
    // Every registered billboard, category by category.
    std::vector<tavrin::effect::CBillboard*> all_billboards() const {
        std::vector<tavrin::effect::CBillboard*> out;
        for (std::int32_t category = 0; category < 16; ++category) {
            for (tavrin::effect::CBillboard* b : billboards(category))
                out.push_back(b);
        }
        return out;
    }
    // The registered effects of class T in slot order.
    template <class T>
    std::vector<T*> effects_of() const {
        std::vector<T*> out;
        for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
            if (auto* e = dynamic_cast<T*>(runtime.effects[slot]))
                out.push_back(e);
        }
        return out;
    }
    // The registered billboards whose texture is `key`, category by category.
    std::vector<tavrin::effect::CBillboard*> keyed(const std::string& key) const {
        std::vector<tavrin::effect::CBillboard*> out;
        for (tavrin::effect::CBillboard* b : all_billboards()) {
            if (texture_key(*b) == key)
                out.push_back(b);
        }
        return out;
    }
    // The registered procedural models in slot order.
    std::vector<tavrin::effect::CEffectModel*> models() const {
        std::vector<tavrin::effect::CEffectModel*> out;
        for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
            if (auto* m = dynamic_cast<tavrin::effect::CEffectModel*>(runtime.effects[slot]))
                out.push_back(m);
        }
        return out;
    }

    // The key of a loaded texture ("ball_02"), or "none".
    static std::string texture_key(const D3DTexture* texture) {
        if (texture == nullptr)
            return "none";
        std::string name;
        for (char16_t c : texture->DisplayName(u""))
            name.push_back(static_cast<char>(c));
        const std::string::size_type dot = name.rfind('.');
        return dot == std::string::npos ? name : name.substr(0, dot);
    }
    static std::string texture_key(const tavrin::effect::CBillboard& b) {
        return texture_key(b.texture_object());
    }

    // The billboard's values at `time`: its tracks run into its record.
    static void at(tavrin::effect::CBillboard& b, double time) {
        b.time = time;
        b.Update(0.0);
    }

    // Words whose first draws are not near 0 (those of 1, 2, 3, 4 are), for
    // the tests that replay a helper's draws.
    void mix_seed() {
        runtime.random = RandomState128{0x9E3779B9u, 0x7F4A7C15u, 0x85EBCA6Bu, 0xC2B2AE35u};
    }

    void step(double dt) { tavrin::effect::UpdateAllEffects(runtime, dt); }

    bool alive(const tavrin::effect::CEffect* effect) const {
        return tavrin::effect::IsEffectRegistered(runtime, effect);
    }

    // Steps of `dt` after a first step of 0 until `effect` has left the
    // registry (at most `limit`); the time its last update saw.
    double run_out(const tavrin::effect::CEffect* effect, double dt, int limit = 2000) {
        double t = 0.0;
        for (int i = 0; i < limit && alive(effect); ++i) {
            step(i == 0 ? 0.0 : dt);
            t += i == 0 ? 0.0 : dt;
        }
        return t;
    }

    // The xorshift state after `steps` further steps of `state`.
    static RandomState128 advanced(RandomState128 state, int steps) {
        for (int i = 0; i < steps; ++i)
            XorShift128Next(state);
        return state;
    }

    effect_testing::fake_device_t device;
    tavrin::effect::runtime_t runtime{&device, tavrin::effect::sound_env_t{},
                                      effect_testing::kTestSeed};
};

}  // namespace spawn_testing
