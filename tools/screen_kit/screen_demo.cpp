/*
 * Runs a named demo for a given number of frames and reads the last one back as a shot.
 * run_screen_demo checks the name and the step count, opens the device, sets the shell's screen
 * values and only then hands a new frame driver to the demo's function. The driver and the demo's
 * objects end before the device is deleted.
 */
#include "tools/screen_kit/screen_demo.h"

#include <memory>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/driver/pre_shared.h"
#include "core/core.h"
#include "core/scene.h"
#include "device/common/game_view.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"

namespace screen_kit {

void set_shot_screen() {
    // The order matters: the view rectangle and the display scale are copied from Shell, so the
    // new size must have gone through ComputeContentRect first.
    Shell.ScreenWidth = static_cast<std::int32_t>(kShotWidth);
    Shell.ScreenHeight = static_cast<std::int32_t>(kShotHeight);
    ComputeContentRect(Shell.ScreenWidth, Shell.ScreenHeight);
    GameViewRect = Shell.ContentRect;
    DisplayScale = static_cast<float>(Shell.ScreenScale);
}

namespace {

// The empty scene: a core with its 3D scene on a process of its own, each
// frame a step and a draw.
bool run_empty(frame_driver_t& driver, shot_t& shot, std::string& error) {
    CProcess body("ScreenDemo");
    tavrin::core::has_3d_t scene;
    driver.seed_scene(scene.implement().scene());
    {
        // The core is given raw pointers to the scene and the process, so this inner block drops
        // its reference to the core while both still exist.
        const std::shared_ptr<tavrin::core::core_t> core =
            tavrin::pre_shared::create<tavrin::core::core_t>(&scene, nullptr);
        scene.attach(*core);
        gfx::Device* device = g_D3DApplication->device;
        while (driver.step() < driver.options().steps) {
            const step_t step = driver.advance();
            core->step(&body, false, step.dt);
            device->BeginScene();
            core->draw(&body);
            device->EndScene();
        }
    }
    return read_shot(shot, error);
}

}  // namespace

std::vector<std::string> screen_demo_names() {
    return {"empty"};
}

// The name is not looked at: an unknown one gets 30 as well and is refused only by
// run_screen_demo.
std::int32_t screen_demo_default_steps(std::string_view) {
    return 30;
}

bool run_screen_demo(std::string_view name, const driver_options_t& options, shot_t& shot,
                     std::string& error) {
    // Both checks come before the device is opened, so a refused call leaves the shell's values as
    // they were.
    if (name != "empty") {
        error = "no demo \"" + std::string(name) + "\"";
        return false;
    }
    if (options.steps < 1) {
        error = "a demo runs at least one step";
        return false;
    }
    if (!open_drawing_device(kShotWidth, kShotHeight, false, true)) {
        error = "no drawing device";
        // Opening takes two calls and can fail at the second, so the owner is deleted here too;
        // deleting a null pointer does nothing.
        delete g_D3DApplication;
        return false;
    }
    set_shot_screen();
    bool ok = false;
    {
        // The block destroys the driver before the device goes.
        frame_driver_t driver(options);
        ok = run_empty(driver, shot, error);
    }
    delete g_D3DApplication;
    return ok;
}

}  // namespace screen_kit
