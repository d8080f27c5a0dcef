// The battle actors' one door to the process: the maker of every battle's
// actors port (the registry with the motion commands), over the process's
// puppets and actor table.

#include "battle/presentation/interface/actor/motion_cmd/battle_presentation_interface_actor_motion_cmd_install.h"

#include <memory>

#include "battle/presentation/interface/actor/motion_cmd/motion_registry.h"
#include "battle/presentation/interface/port_makers.h"
#include "gamedata/tables/tables.h"
#include "puppet/system.h"

namespace tavrin::Interface {
namespace {

class registry_maker_t final : public actors_maker_t {
public:
    std::unique_ptr<actors_port_t> make(implement_t& state) override {
        return std::make_unique<motion_registry_t>(state, puppet::process_system(),
                                                   info::tables().actor);
    }
};

}  // namespace

void install_battle_actors() {
    static registry_maker_t& maker = *new registry_maker_t;
    InstallPort<actors_maker_t>(&maker);
}

}  // namespace tavrin::Interface
