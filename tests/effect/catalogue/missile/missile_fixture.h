#pragma once

// The projectiles' and explosions' tests: the flash helpers' runtime with
// the further textures they load, a small arrow model in
// "mesh\obj\arrow01.x" when asked for, and the device calls of a draw that
// touch one render state.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/catalogue/arrow/flash_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "support/image_fixtures.h"
#include "tools/screen_kit/x_text.h"

namespace missile_testing {

class missile_test : public flash_testing::flash_test {
protected:
    void SetUp() override {
        flash_test::SetUp();
        for (const char* key : {"circle_18", "effect06", "effect09", "circle_04"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // A one-box arrow along +Y where the projectiles load their model.
    void write_arrow_model() {
        screen_kit::x_frame_t frame{"root", {}, {}, {}};
        screen_kit::x_mesh_t mesh;
        mesh.name = "arrow";
        mesh.materials.push_back(screen_kit::x_material_t{"shaft", 0xFFC0A060u, ""});
        mesh.add_box({-0.1f, -3.0f, -0.1f}, {0.1f, 0.0f, 0.1f}, 0, 0);
        frame.meshes.push_back(mesh);
        const std::string text = screen_kit::write_x_text({frame});
        WriteFile("mesh/obj/arrow01.x", image_testing::Bytes(text.begin(), text.end()));
    }

    // The registered primitives of `key`, category by category.
    std::vector<tavrin::effect::CPrimitive*> primitives(const std::string& key) const {
        std::vector<tavrin::effect::CPrimitive*> out;
        for (tavrin::effect::CBillboard* b : keyed(key)) {
            if (auto* p = dynamic_cast<tavrin::effect::CPrimitive*>(b))
                out.push_back(p);
        }
        return out;
    }

    // The number of sounds of `key` so far.
    std::size_t played(const std::u16string& key) const {
        std::size_t n = 0;
        for (const auto& s : sounds)
            n += s == key ? 1 : 0;
        return n;
    }

    // The recorded calls in order, as text, that read or set render state
    // `state`, and the draws between them ("draw").
    std::vector<std::string> state_calls(std::uint32_t state) const {
        std::vector<std::string> out;
        for (const gfx::RecordedCall& c : recorder_.Calls()) {
            if ((c.name == "GetRenderState" || c.name == "SetRenderState") && !c.args.empty() &&
                c.args[0] == state)
                out.push_back(c.Text());
            else if (c.name.rfind("Draw", 0) == 0)
                out.push_back("draw");
        }
        return out;
    }
};

}  // namespace missile_testing
