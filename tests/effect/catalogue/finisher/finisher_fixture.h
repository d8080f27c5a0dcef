#pragma once

// The finishers' tests: the matter tests' runtime and sounds, with the
// finishers' further textures, the two field models they load ("ice04" and
// "eftest_tornad", file kind 26: boxes from y 0 to y 10), the rising
// stones, requests by number and the effect camera's users.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/finisher/finisher.h"
#include "effect/catalogue/matter/matter_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_camera.h"
#include "effect/runtime/effect_fade.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"
#include "tools/screen_kit/x_text.h"

namespace finisher_testing {

inline constexpr float kAt[3] = {4.0f, 2.0f, 6.0f};

class finisher_test : public matter_testing::matter_test {
protected:
    void SetUp() override {
        matter_test::SetUp();
        for (const char* key : {"magic_00", "ring00", "circle_17", "ice_04", "ice_05"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        write_field_model("ice04", {-1.0f, 0.0f, -1.0f}, {1.0f, 10.0f, 1.0f});
        write_field_model("eftest_tornad", {-3.0f, 0.0f, -4.0f}, {3.0f, 10.0f, 4.0f});
        write_stone("effect/space_stone01");
        write_stone("effect/space_stone02");
    }

    // A box "mesh/effect/NAME.x" (file kind 26).
    void write_field_model(const std::string& name, const screen_kit::x_vector_t& low,
                           const screen_kit::x_vector_t& high) {
        screen_kit::x_frame_t frame{"root", {}, {}, {}};
        screen_kit::x_mesh_t mesh;
        mesh.name = "body";
        mesh.materials.push_back(screen_kit::x_material_t{"ice", 0xFFC0E0FFu, ""});
        mesh.add_box(low, high, 0, 0);
        frame.meshes.push_back(mesh);
        const std::string text = screen_kit::write_x_text({frame});
        WriteFile("mesh/effect/" + name + ".x", image_testing::Bytes(text.begin(), text.end()));
    }

    // A request for `number` at kAt of scale s.
    static tavrin::effect::EffectRequest request_of(std::int32_t number, float s = 1.0f) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kAt[i];
        request.scale[0] = s;
        return request;
    }

    void spawn(const tavrin::effect::EffectRequest& request) {
        tavrin::effect::EffectHandle handle = tavrin::effect::SpawnEffect(runtime, request);
        EXPECT_FALSE(handle) << request.number;
    }

    tavrin::effect::CEffectCamera& camera() { return tavrin::effect::GetEffectCamera(runtime); }

    // The registered field fades toward `level`.
    std::vector<tavrin::effect::efEffect::CFieldFade*> field_fades(float level) const {
        std::vector<tavrin::effect::efEffect::CFieldFade*> out;
        for (auto* fade : effects_of<tavrin::effect::efEffect::CFieldFade>()) {
            if (fade->level == level)
                out.push_back(fade);
        }
        return out;
    }

    // The registered billboards of `key` not seen by an earlier call for
    // the same key (a billboard is told by its address and lifetime).
    std::vector<tavrin::effect::CBillboard*> fresh_of(const std::string& key) {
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

    // The sounds heard since the last call.
    std::vector<std::u16string> fresh_sounds() {
        std::vector<std::u16string> out(sounds.begin() + static_cast<std::ptrdiff_t>(heard_),
                                        sounds.end());
        heard_ = sounds.size();
        return out;
    }

    // The start times (minus their delays) of the sounds of `key` still
    // waiting, in slot order.
    std::vector<double> delayed(std::u16string_view key) const {
        std::vector<double> out;
        for (auto* sound : effects_of<tavrin::effect::CSoundEffect>()) {
            if (sound->key() == key)
                out.push_back(sound->time);
        }
        return out;
    }

    // Sets the effect's time to `from` and runs one step of `dt`: the step
    // covers (from, from + dt].
    void step_from(tavrin::effect::CEffect* effect, double from, double dt) {
        effect->time = from;
        step(dt);
    }

private:
    std::size_t heard_ = 0;
    std::map<std::string, std::map<const tavrin::effect::CBillboard*, double>> seen_by_key_;
};

}  // namespace finisher_testing
