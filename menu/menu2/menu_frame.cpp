#include "menu/menu2/menu_frame.h"

#include "app/shell_hooks.h"
#include "menu/menu2/widgets.h"
#include "script/menus/balloon.h"

namespace menu2 {

void InstallMenuFrameHooks() {
    FrameHooks& hooks = ShellHooks().frame;
    hooks.update_menus.Add([](double step) { CWidgets::GetInstance().Update(step); });
    hooks.draw_menus.Add([] {
        CWidgets& widgets = CWidgets::GetInstance();
        widgets.Draw();
        widgets.AdvanceFrameSerial();
        // The speech balloons their owners did not draw, over the widgets.
        DrawBalloons();
    });
}

}  // namespace menu2
