#pragma once

// Link tests: the frame-menu fixture (recording device, program folder, a
// pointer the test moves) with the scenario, its choices and links reset,
// a sprite file "btn" whose animations stand for the five link states,
// recorded sounds and cursor shapes, and a replay the test switches on.

#include <string>
#include <vector>

#include "app/shell_hooks.h"
#include "base/ports.h"
#include "device/sprite/sprite_writer.h"
#include "script/frame_menu_fixture.h"
#include "script/host/script_engine.h"
#include "script/host/script_engine_testing.h"
#include "script/layers/scenario_layers.h"
#include "script/port_fakes.h"
#include "script/scenario_choices.h"
#include "script/scenario_links.h"
#include "script/scenario_reset.h"
#include "script/scenario_touch.h"
#include "script/state/scenario_state.h"

namespace link_testing {

using frame_menu_testing::ScriptedReplay;

class LinkTest : public frame_menu_testing::FrameMenuTest {
protected:
    void SetUp() override {
        FrameMenuTest::SetUp();
        ResetScenarioForTesting();
        ResetScenarioChoicesForTesting();
        ResetLinks();
        ClearTouchAreas();
        ResetPortsForTesting();
        InstallPort<HistoryPort>(&fakes_);
        InstallPort<SnapshotPort>(&fakes_);
        InstallPort<SystemWindowPort>(&fakes_);
        ScenarioChoices().replay = &replay_;
        ShellHooks().frame.select_cursor.Set(
            [this](std::int32_t shape) { shapes_.push_back(shape); });
        WriteLinkSprite();
    }
    void TearDown() override {
        ShellHooks().frame.select_cursor.Clear();
        ResetScenarioLinksForTesting();
        ClearTouchAreas();
        ResetScenarioChoicesForTesting();
        ResetPortsForTesting();
        ShutdownScriptEngine();
        ResetScriptInitOnceForTesting();
        ResetScenarioForTesting();
        FrameMenuTest::TearDown();
    }

    // No links, no link mode, no layers, no records; the sounds are recorded
    // again.
    void ResetLinks() {
        ResetScenarioLinksForTesting();
        RemoveLayers(nullptr);
        ScenarioChoices().records.clear();
        sounds_.clear();
        ScenarioLinks().play_sound = [this](const char16_t* name) { sounds_.emplace_back(name); };
    }

    // "btn": state 0 "n", 1 "p", 2 "c", 3 "s", 4 "e"; every run of two or
    // more frames takes 20 ms a frame. "z" has no frame at all: its run ends as it starts.
    void WriteLinkSprite() {
        WritePicture("sprite/a.png", 16, 16, 0xFFFFFFFFu);
        SpriteFileContent f;
        f.magic = "SPA2";
        f.textures = {{"a.png", 0}};
        f.parts = {{0, 1, 0, 0, 16, 16, -8, -8}};
        f.animations = {{"n", "p1"},   {"p", "p1"},   {"c", "p1-4"},
                        {"s", "p1-2"}, {"e", "p1-2"}, {"z", "s10"}};
        WriteFile("sprite/btn.spr", SpriteFileBytes(f));
    }

    // A sprite `name` at (x, y) whose last drawn rectangle is 40 x 40
    // around it.
    CSprite* Sprite(const std::u16string& name, float x, float y) {
        CSprite* sprite = CreateSpriteLayer(name, u"btn");
        EXPECT_NE(sprite, nullptr);
        if (!sprite)
            return nullptr;
        sprite->position.x = x;
        sprite->position.y = y;
        Bounds(*sprite, x, y, 20);
        return sprite;
    }
    static void Bounds(ISprite& sprite, float x, float y, int half) {
        sprite.bounds =
            RECT{static_cast<std::int32_t>(x) - half, static_cast<std::int32_t>(y) - half,
                 static_cast<std::int32_t>(x) + half, static_cast<std::int32_t>(y) + half};
    }
    // A link on a new sprite with all five states.
    CSprite* Link(const std::u16string& name, std::int32_t code, float x, float y) {
        CSprite* sprite = Sprite(name, x, y);
        const std::vector<std::string> states = {"n", "p", "c", "s", "e"};
        ScriptSetLink(name, code, states);
        return sprite;
    }
    void MoveTo(std::int32_t x, std::int32_t y) {
        pointer_.where = POINT{x, y};
        HandleLinkMessage(WM_MOUSEMOVE, 0, 0);
    }
    static int KeyDown(std::uint32_t vk, bool repeat = false) {
        return HandleLinkMessage(WM_KEYDOWN, vk, repeat ? 0x40000001 : 1);
    }
    // Plays `sprite` until its run ends (at most a second).
    static void PlayOut(ISprite& sprite) {
        for (int i = 0; i < 100 && (sprite.flags & ISprite::kPlaying); ++i)
            sprite.Advance(0.01);
    }
    static std::vector<std::pair<std::int32_t, std::int32_t>> Records() {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const ChoiceRecord& r : ScenarioChoices().records)
            out.emplace_back(r.result, r.code);
        return out;
    }

    scenario_testing::FakeNeighbours fakes_;
    ScriptedReplay replay_;
    std::vector<std::u16string> sounds_;
    std::vector<std::int32_t> shapes_;
};

}  // namespace link_testing
