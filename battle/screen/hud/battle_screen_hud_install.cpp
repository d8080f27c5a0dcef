// The battle HUD's one door to the process: the maker of every battle's HUD
// port, over the player's fast-forward setting and the display's scale.

#include "battle/screen/hud/battle_screen_hud_install.h"

#include <memory>

#include "app/settings.h"
#include "app/shell_state.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/screen/hud/program_hud.h"

namespace tavrin::Interface {
namespace {

class hud_maker_impl_t final : public hud_maker_t {
public:
    std::unique_ptr<hud_port_t> make(implement_t& state) override {
        return std::make_unique<program_hud_t>(state, &Settings.BtlSkipEnable, &Shell.ScreenScale);
    }
};

}  // namespace

void install_battle_hud() {
    static hud_maker_impl_t& maker = *new hud_maker_impl_t;
    InstallPort<hud_maker_t>(&maker);
}

}  // namespace tavrin::Interface
