// The battle actors' one door to the process: the maker of every battle's
// actors port, over the process's puppets and actor table, the view the
// scenes are drawn with and the shell's screen size.

#include "battle/presentation/interface/actor/port/battle_presentation_interface_actor_port_install.h"

#include <memory>

#include "app/shell_state.h"
#include "battle/presentation/interface/actor/port/actor_port.h"
#include "battle/presentation/interface/port_makers.h"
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
        return std::make_unique<battle_actors_t>(state, puppet::process_system(),
                                                 info::tables().actor, screen);
    }
};

}  // namespace

void install_battle_actors() {
    static registry_maker_t& maker = *new registry_maker_t;
    InstallPort<actors_maker_t>(&maker);
}

}  // namespace tavrin::Interface
