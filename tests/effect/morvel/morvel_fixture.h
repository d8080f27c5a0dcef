#pragma once

// Field objects on the recording device: the field map fixture's device,
// program folder and log, an effect runtime over a fake device owner that
// passes transforms on to the device, a field state of the test's own, a
// field port that makes real field maps and loads real meshes and, instead
// of rendering, plays the passes the test lists through the stage pair, and
// the owner of the objects over all of them.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "core/field_port.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_writer.h"
#include "device/texture/d3d_texture.h"
#include "effect/morvel/morvel_world.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"
#include "field/map/field_map.h"
#include "field/map/field_map_fixture.h"
#include "field/map/xfile_extend.h"

namespace morvel_testing {

class test_field_port_t final : public tavrin::core::field_port_t {
public:
    struct load_seen_t {
        std::u16string path;
        bool copy = false;
        std::uint32_t options = 0;
        std::int32_t divisor = 0;  // the texture size divisor during the load
    };

    explicit test_field_port_t(tavrin::field::field_state_t& state) : state_(state) {}

    Ref<::CFieldMap> make_map() override {
        ++maps_made;
        return Ref<::CFieldMap>::adopt(new tavrin::field::CFieldMap(state_));
    }
    Ref<CModel> load_model(::CFieldMap& map, const char16_t* path, bool copy,
                           std::uint32_t options) override {
        loads.push_back({path ? path : u"", copy, options, D3D_TextureSizeDivisor});
        auto* field_map = dynamic_cast<tavrin::field::CFieldMap*>(&map);
        if (field_map == nullptr || path == nullptr)
            return {};
        const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path);
        Ref<CModel> model = field_map->Load(path, extension.get(), nullptr, nullptr, copy, options);
        field_map->Forget(model.get());
        return model;
    }
    void detach_model(CModel&) override {}
    void set_view(const SFieldEnvironment& environment, RandomState128& random) override {
        ++views;
        environment.ApplyView(random);
    }
    void apply(const SFieldEnvironment&) override { ++applies; }
    void render_scene(const SFieldEnvironment& environment, const RECT& rectangle,
                      ::CFieldMap& map) override {
        rendered.push_back(rectangle);
        if (scene) {
            scene(environment, rectangle, map);
            return;
        }
        for (const auto& [pass, flags] : passes) {
            if (stage.function)
                stage.function(stage.user, pass, flags);
        }
    }

    // Rendering draws this when set, else plays `passes`.
    std::function<void(const SFieldEnvironment&, const RECT&, ::CFieldMap&)> scene;
    std::vector<std::pair<std::int32_t, std::uintptr_t>> passes;
    std::vector<load_seen_t> loads;
    std::vector<RECT> rendered;
    int maps_made = 0;
    int views = 0;
    int applies = 0;

private:
    tavrin::field::field_state_t& state_;
};

// An 8-pixel PNG sprite texture and a world sprite file whose animations
// each run four frames of 100 ms.
inline void write_sprite(file_testing::FileTree& tree, const std::string& name,
                         const std::vector<std::string>& animations,
                         std::uint32_t texel = 0xFFE04040u) {
    tree.Write("sprite/" + name + ".png", field_map_testing::png_bytes(texel));
    SpriteFileContent f;
    f.magic = "SPX0";
    f.textures = {{name + ".png", 0}};
    for (std::uint16_t frame = 1; frame <= 4; ++frame)
        f.parts.push_back({0, frame, 0, 0, 2, 2, -1, -2});
    for (const std::string& animation : animations)
        f.animations.push_back({animation, "s100p1-4"});
    const std::vector<std::uint8_t> bytes = SpriteFileBytes(f);
    tree.Write("sprite/" + name + ".spr", std::string(bytes.begin(), bytes.end()));
}

class morvel_test : public field_map_testing::field_device_test {
protected:
    void SetUp() override {
        field_device_test::SetUp();
        D3D_TextureSizeDivisor = 1;
        world.field_map_count = [this] { return state.maps.size(); };
    }
    void close() override {
        world.objects.clear();
        tavrin::effect::ClearAllEffects(runtime);
        state.release_resources();
        D3D_TextureSizeDivisor = 1;
    }

    // A flat quad mesh "mesh\NAME.x".
    void write_mesh(const std::string& name, float y = 0.0f) {
        std::string material = name;
        for (char& c : material) {
            if (c == '/')
                c = '_';
        }
        tree_.Write("mesh/" + name + ".x", field_map_testing::quad_model(material, y));
    }

    effect_testing::fake_device_t fx;
    tavrin::effect::runtime_t runtime{&fx, tavrin::effect::sound_env_t{},
                                      effect_testing::kTestSeed};
    tavrin::field::field_state_t state;
    SFieldEnvironment environment{16.0f / 9.0f};
    test_field_port_t port{state};
    tavrin::morvel::world_t world{
        runtime, port, environment, GetReadKindTable(), D3D_TextureSizeDivisor, 16.0f / 9.0f};
};

}  // namespace morvel_testing
