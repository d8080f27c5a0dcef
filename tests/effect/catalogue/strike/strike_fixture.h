#pragma once

// The strikes' tests: the emitters' runtime with the strikes' further
// textures, a small quill model in "mesh\effect\obj033.x" when asked for,
// the effects of a class, and the draws a strike or spark replays.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "support/image_fixtures.h"
#include "tools/screen_kit/x_text.h"

namespace strike_testing {

class strike_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key :
             {"recite_0", "circle_01", "beam_02", "effect09", "effect01", "circle_17", "ring00"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // A one-box model where the quill strike loads its model.
    void write_quill_model() {
        screen_kit::x_frame_t frame{"root", {}, {}, {}};
        screen_kit::x_mesh_t mesh;
        mesh.name = "quill";
        mesh.materials.push_back(screen_kit::x_material_t{"white", 0xFFFFFFFFu, ""});
        mesh.add_box({-1.0f, 0.0f, -1.0f}, {1.0f, 6.0f, 1.0f}, 0, 0);
        frame.meshes.push_back(mesh);
        const std::string text = screen_kit::write_x_text({frame});
        WriteFile("mesh/effect/obj033.x", image_testing::Bytes(text.begin(), text.end()));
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

    // Registered procedural models of a lifetime.
    std::vector<tavrin::effect::CEffectModel*> models_of(double lifetime) const {
        std::vector<tavrin::effect::CEffectModel*> out;
        for (tavrin::effect::CEffectModel* m : models()) {
            if (m->lifetime == lifetime)
                out.push_back(m);
        }
        return out;
    }

    // How many of the sounds started so far are `key`.
    int count_of(const std::u16string& key) const {
        int n = 0;
        for (const std::u16string& s : sounds)
            n += s == key ? 1 : 0;
        return n;
    }

    // The billboards of `key` not seen by an earlier call for that key (a
    // billboard is told by its address and lifetime together).
    std::vector<tavrin::effect::CBillboard*> new_of(const std::string& key) {
        std::vector<tavrin::effect::CBillboard*> out;
        std::map<const tavrin::effect::CBillboard*, double> now;
        std::map<const tavrin::effect::CBillboard*, double>& seen = seen_by_key_[key];
        for (tavrin::effect::CBillboard* b : keyed(key)) {
            now[b] = b->lifetime;
            const auto it = seen.find(b);
            if (it == seen.end() || it->second != b->lifetime)
                out.push_back(b);
        }
        seen = std::move(now);
        return out;
    }

    static float draw_u(RandomState128& state) {
        return RandomFloatRange(std::pair{0.0f, 1.0f}, state);
    }

private:
    std::map<std::string, std::map<const tavrin::effect::CBillboard*, double>> seen_by_key_;
};

}  // namespace strike_testing
