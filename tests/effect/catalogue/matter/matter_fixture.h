#pragma once

// The matter effects' tests: the ice tests' runtime and sounds, with the
// special fire's textures, a small stone model (file kind 20) and the
// effects' own pieces picked out: the ice spikes, the falling models.

#include <string>
#include <vector>

#include "effect/catalogue/ice/ice_fixture.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/runtime/effect_model.h"
#include "support/image_fixtures.h"
#include "tools/screen_kit/x_text.h"

namespace matter_testing {

class matter_test : public ice_testing::ice_test {
protected:
    void SetUp() override {
        ice_test::SetUp();
        for (const char* key : {"explo_16", "stone_01", "circle_01", "circle_10", "ball_05"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // A unit cube "mesh/NAME.x" (file kind 20).
    void write_stone(const std::string& name) {
        screen_kit::x_frame_t frame{"root", {}, {}, {}};
        screen_kit::x_mesh_t mesh;
        mesh.name = "stone";
        mesh.materials.push_back(screen_kit::x_material_t{"rock", 0xFF8C7A64u, ""});
        mesh.add_box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0, 0);
        frame.meshes.push_back(mesh);
        const std::string text = screen_kit::write_x_text({frame});
        WriteFile("mesh/" + name + ".x", image_testing::Bytes(text.begin(), text.end()));
    }

    // The registered ice spike models (their end hook) in slot order.
    std::vector<tavrin::effect::CEffectModel*> spikes() const {
        std::vector<tavrin::effect::CEffectModel*> out;
        for (tavrin::effect::CEffectModel* m : models()) {
            if (m->end_hook == tavrin::effect::ShatterIceSpike)
                out.push_back(m);
        }
        return out;
    }
};

}  // namespace matter_testing
