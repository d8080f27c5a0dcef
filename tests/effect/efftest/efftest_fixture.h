#pragma once

// The effect test on the kit: the field objects' recording device, field
// port and file tree (effect/morvel/morvel_fixture.h), the kit's data (a
// field map with its environment and its "wayB" collision floor, a sprite
// player with standing, running and action animations, a model player with
// "STAND" and "MOVE"), a "Script" process that notes its draws, the input
// object fed by the window system's test events, and an owner whose pointer,
// client size, cursor shapes and script variables are the test's own.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/process.h"
#include "app/typed_chars.h"
#include "device/input/input_devices.h"
#include "effect/morvel/morvel_camera.h"
#include "effect/morvel/morvel_efftest.h"
#include "effect/morvel/morvel_efftest_proc.h"
#include "effect/morvel/morvel_field.h"
#include "effect/morvel/morvel_fixture.h"
#include "effect/morvel/morvel_object.h"
#include "platform/input_events.h"
#include "tools/screen_kit/x_text.h"

namespace efftest_testing {

// A process that notes its draws in a shared list, and whether the effect
// test was hidden meanwhile.
class noting_process_t final : public CProcess {
public:
    noting_process_t(const char* name, std::vector<std::string>& draws)
        : CProcess(name), draws_(draws) {}
    int Draw() override {
        draws_.push_back(Name());
        if (on_draw)
            on_draw();
        for (CProcess* p : GetStack()) {
            if (p->IsName("EffTest"))
                test_hidden.push_back(p->visible == 0);
        }
        return 1;
    }
    std::vector<bool> test_hidden;
    std::function<void()> on_draw;

private:
    std::vector<std::string>& draws_;
};

inline constexpr double kFrame = 1.0 / 60.0;

class efftest_test : public morvel_testing::morvel_test {
protected:
    void SetUp() override {
        morvel_test::SetUp();
        platform::input::testing::reset();
        ASSERT_EQ(DIApplication::Initialize(nullptr), S_OK);
        ASSERT_EQ(DIApplication::SetMouseDevice(), S_OK);
        ASSERT_EQ(DIApplication::SetKeyboardDevice(), S_OK);
        pump();
        script = std::make_unique<noting_process_t>("Script", draws);
        env.make_world = [this] {
            auto made = std::make_unique<tavrin::morvel::world_t>(
                runtime, port, environment, GetReadKindTable(), D3D_TextureSizeDivisor,
                16.0f / 9.0f);
            made->field_map_count = [this] { return state.maps.size(); };
            return made;
        };
        env.input = [] { return g_DIApplication; };
        env.cursor = [this] { return cursor; };
        env.client_size = [this] { return client; };
        env.set_cursor_shape = [this](std::int32_t shape) { shapes.push_back(shape); };
        env.set_script_var = [this](std::string_view name, std::int32_t value) {
            vars[std::string(name)] = value;
        };
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key);
        };
    }
    void close() override {
        tavrin::morvel::EffTestRelease(env);
        others.clear();
        script.reset();
        DIApplication::Shutdown();
        platform::input::testing::reset();
        morvel_test::close();
    }

    // --- Kit data ------------------------------------------------------------

    // The map "stage\field" (a 5 x 5 floor), its environment (camera pitch
    // 45 degrees, distance 30) and, unless told otherwise, its collision
    // floor of the same size.
    void write_stage(bool collision = true) {
        write_mesh("stage/field");
        tree_.Write("mesh/stage/field_env.txt", "@camera 0 0 0 0 45 30\n");
        if (collision)
            write_mesh("stage/fieldwayB");
    }
    // The sprite "hero": standing, running and two action animations of
    // 0.4 s for every view.
    void write_hero() {
        std::vector<std::string> animations;
        for (int view = 0; view <= 8; ++view) {
            for (const char* base : {"STAND_", "RUN_", "ATTACK0_", "CAST0_"})
                animations.push_back(base + std::to_string(view));
        }
        morvel_testing::write_sprite(tree_, "hero", animations);
    }
    // The model "chara\dancer" with "STAND" and "MOVE" of one second.
    void write_dancer() {
        screen_kit::x_mesh_t mesh;
        mesh.name = "Body";
        mesh.materials = {{"body", 0xFF808080u, {}}};
        mesh.add_quad({-1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f},
                      {1.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 0);
        screen_kit::x_frame_t frame;
        frame.name = "Body";
        frame.meshes.push_back(std::move(mesh));
        const screen_kit::x_animation_t stand{
            "STAND", {{"Body", {{0, {0.0f, 0.0f, 0.0f}}, {4800, {0.0f, 1.0f, 0.0f}}}}}};
        const screen_kit::x_animation_t move{
            "MOVE", {{"Body", {{0, {0.0f, 0.0f, 0.0f}}, {4800, {0.0f, 0.5f, 0.0f}}}}}};
        tree_.Write("mesh/chara/dancer.x", screen_kit::write_x_text({frame}, {stand, move}));
    }

    // The test made from the kit and brought to the top.
    tavrin::morvel::CEffTest& begin(const char16_t* player = u"hero", bool collision = true) {
        write_stage(collision);
        write_hero();
        write_dancer();
        EXPECT_TRUE(tavrin::morvel::EffTestCreate(env, u"stage\\field", player));
        EXPECT_TRUE(tavrin::morvel::EffTestBegin(env));
        return *env.process->game();
    }
    tavrin::morvel::CEffTest& test() { return *env.process->game(); }
    const float* player_at() { return test().player->GetPosition(); }

    // --- Replays -------------------------------------------------------------

    void pump() {
        platform::input::pump_messages([this](const platform::input::message& m) {
            DIApplication::HandleMessage(m.window, m.id, m.wparam, m.lparam);
            if (env.process != nullptr)
                env.process->HandleMessage(m.window, m.id, m.wparam, m.lparam);
        });
    }
    // One frame: the waiting events handed on, a poll, the process's update.
    void frame(double dt = kFrame) {
        pump();
        clock += dt;
        g_DIApplication->input_clock = clock;
        DIApplication::Poll(7);
        if (forced_request)
            g_DIApplication->changed = *forced_request;
        if (env.process != nullptr)
            env.process->Update(dt);
    }
    void frames(int count, double dt = kFrame) {
        for (int i = 0; i < count; ++i)
            frame(dt);
    }
    void key(const char* name, bool down) {
        ASSERT_TRUE(platform::input::testing::push_key(name, down, true));
    }
    void button(int which, bool down) {
        const POINT at = cursor.value_or(POINT{0, 0});
        ASSERT_TRUE(platform::input::testing::push_mouse_button(nullptr, which, down, at.x, at.y));
    }
    void type(std::string_view text) {
        for (const char c : text)
            typed.AppendByte(c);
    }
    void move_to(int x, int y) {
        const POINT from = cursor.value_or(POINT{0, 0});
        ASSERT_TRUE(
            platform::input::testing::push_mouse_motion(nullptr, x, y, x - from.x, y - from.y));
        cursor = POINT{x, y};
    }

    TypedCharacters typed;
    RECT content{0, 0, 1280, 720};
    tavrin::morvel::efftest_env_t env{typed, content};
    std::vector<std::string> draws;
    std::unique_ptr<noting_process_t> script;
    std::vector<std::unique_ptr<noting_process_t>> others;
    std::optional<POINT> cursor = POINT{640, 360};
    POINT client{1280, 720};
    std::vector<std::int32_t> shapes;
    std::map<std::string, std::int32_t> vars;
    std::vector<std::u16string> sounds;
    double clock = 0.0;
    // The frame request each frame sees after its poll; nullopt: as the
    // messages left it.
    std::optional<std::uint8_t> forced_request;
};

}  // namespace efftest_testing
