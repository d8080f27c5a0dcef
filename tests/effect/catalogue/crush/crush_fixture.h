#pragma once

// The crushes' tests: the projectiles' runtime (sounds, render-state calls)
// with the further textures the crushes, crystals and dark spells load,
// and a small "crush_break" model with a break animation where the crush's
// creator loads it.

#include <cstdint>
#include <string>
#include <vector>

#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "effect/catalogue/crush/crush.h"
#include "effect/catalogue/missile/missile_fixture.h"
#include "effect/runtime/effect_resources.h"
#include "support/image_fixtures.h"
#include "tools/screen_kit/x_text.h"

namespace crush_testing {

class crush_test : public missile_testing::missile_test {
protected:
    void SetUp() override {
        missile_test::SetUp();
        for (const char* key : {"ice_00", "circle_01", "circle_19", "circle_02", "circle_30",
                                "cross_01", "ball_03", "ball_05"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }
    void TearDown() override {
        tavrin::effect::ClearAllEffects(runtime);
        // The loader shares the model by name: let the next test load its own.
        while (D3DObject* const left = D3DObject::FindByName(u"crush_break"))
            left->ReleaseResources();
        missile_test::TearDown();
    }

    // A unit box in two pieces that the animation "break" (set 0) pulls
    // apart over one second.
    void write_crush_model() {
        screen_kit::x_frame_t root{"Crush", {}, {}, {}};
        screen_kit::x_animation_t animation{"break", {}};
        for (int i = 0; i < 2; ++i) {
            const std::string name = "Piece" + std::to_string(i);
            screen_kit::x_mesh_t mesh;
            mesh.name = name;
            mesh.materials.push_back(screen_kit::x_material_t{"rock", 0xFF8C7A64u, ""});
            const float y0 = 0.5f * static_cast<float>(i);
            mesh.add_box({-0.5f, y0, -0.5f}, {0.5f, y0 + 0.5f, 0.5f}, 0, 0);
            screen_kit::x_frame_t piece{name, {}, {}, {}};
            piece.meshes.push_back(mesh);
            root.children.push_back(piece);
            const float out = i == 0 ? -0.6f : 0.6f;
            animation.tracks.push_back({name, {{0, {0, 0, 0}}, {4800, {out, -0.2f, out}}}});
        }
        const std::string text = screen_kit::write_x_text({root}, {animation});
        WriteFile("mesh/obj/crush_break.x", image_testing::Bytes(text.begin(), text.end()));
    }

    // A crush at `foot` of size (sx, sy, sz) with its mesh loaded as its
    // creator loads it (none when no model was written).
    tavrin::effect::efEffect::CCrush* make_crush(const float foot[3], const float size[3]) {
        auto* const crush = new tavrin::effect::efEffect::CCrush(runtime, foot, size);
        tavrin::effect::LoadEffectMesh(runtime, crush->mesh, u"crush_break", u"crush_break");
        return crush;
    }

    // The alpha of every mesh container of `object`.
    static std::vector<std::int32_t> container_alphas(D3DObject* object) {
        std::vector<std::int32_t> out;
        D3DObject::VisitMeshContainers(
            object->root,
            [](D3DMesh* mesh, void* argument) {
                static_cast<std::vector<std::int32_t>*>(argument)->push_back(mesh->alpha);
                return 1;
            },
            &out);
        return out;
    }
};

}  // namespace crush_testing
