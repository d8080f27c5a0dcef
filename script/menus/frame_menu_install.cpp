// The frame menus and balloons in the shell's frame and the scenario's
// ports: the per-frame update and draw, the balloons' drawn marks, the main
// window's mouse moves and destruction, the default frame picture at
// start-up, and the scenario's questions about the menus.

#include "script/menus/frame_menu_install.h"
#include "app/shell_hooks.h"
#include "script/menus/balloon.h"
#include "script/menus/frame_menu.h"
#include "script/state/frame_menu_port.h"

namespace {

class FrameMenuAnswers final : public FrameMenuPort {
public:
    // A menu on the list holds the scenario's script step until it goes.
    bool FrameMenuHolds() override { return !FrameMenuGlobals().menus.empty(); }
    bool AllMenusHidden() override { return AreAllMenusHidden(); }
};

}  // namespace

void InstallFrameMenus() {
    static FrameMenuAnswers answers;
    InstallPort<FrameMenuPort>(&answers);
    FrameHooks& frame = ShellHooks().frame;
    frame.update_menus.Add([](double step) { UpdateMenus(step); });
    frame.clear_balloon_marks.Add([] { ClearBalloonMarks(); });
    frame.draw_menus.Add([] { DrawMenus(); });
    frame.load_menu_frames.Add([] { LoadDefaultMenuFrame(); });
    // The menus and the hover balloon hold textures and fonts: they go
    // before the device does.
    ShellHooks().script.shutdown_scenario.Add([] {
        DeleteAllMenus();
        FrameMenuGlobals().hover_balloon.reset();
    });
    ShellHooks().window.menu_window_message.Add(
        [](std::uint32_t message) { MenuWindowHook(message); });
}
