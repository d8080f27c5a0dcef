// The battle actors' one door to the process: the maker of every battle's
// actors port, over the process's puppets and actor table, the view the
// scenes are drawn with, the shell's screen size, scale and content
// rectangle, the "BtlTextVisible" option and the fast-forward key.

#include "battle/presentation/interface/actor/port/battle_presentation_interface_actor_port_install.h"

#include <memory>

#include "app/settings.h"
#include "app/shell_state.h"
#include "battle/presentation/interface/actor/port/actor_port.h"
#include "battle/presentation/interface/port_makers.h"
#include "core/frame_clock.h"
#include "device/texture/view_snapshot.h"
#include "gamedata/tables/tables.h"
#include "puppet/system.h"

namespace tavrin::Interface {
namespace {

class registry_maker_t final : public actors_maker_t {
public:
    std::unique_ptr<actors_port_t> make(implement_t& state) override {
        const actor_cb::screen_view_t screen{&tavrin::graphic::view_snapshot().current(),
                                             &Shell.ScreenWidth, &Shell.ScreenHeight};
        const footer_env_t footers{&tavrin::graphic::view_snapshot().current(), &Shell.ScreenScale,
                                   &Shell.ContentRect, &Settings.BtlTextVisible,
                                   &tavrin::core::skip_key_down};
        return std::make_unique<battle_actors_t>(state, puppet::process_system(),
                                                 info::tables().actor, screen, footers);
    }
};

}  // namespace

void install_battle_actors() {
    static registry_maker_t& maker = *new registry_maker_t;
    InstallPort<actors_maker_t>(&maker);
}

}  // namespace tavrin::Interface
