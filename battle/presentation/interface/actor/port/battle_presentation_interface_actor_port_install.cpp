// The battle actors' one door to the process: the maker of every battle's
// actors port, over the process's puppets and actor table.

#include "battle/presentation/interface/actor/port/battle_presentation_interface_actor_port_install.h"

#include <memory>

#include "battle/presentation/interface/actor/port/actor_port.h"
#include "battle/presentation/interface/port_makers.h"
#include "gamedata/tables/tables.h"
#include "puppet/system.h"

namespace tavrin::Interface {
namespace {

class registry_maker_t final : public actors_maker_t {
public:
    std::unique_ptr<actors_port_t> make(implement_t& state) override {
        return std::make_unique<battle_actors_t>(state, puppet::process_system(),
                                                 info::tables().actor);
    }
};

}  // namespace

void install_battle_actors() {
    static registry_maker_t& maker = *new registry_maker_t;
    InstallPort<actors_maker_t>(&maker);
}

}  // namespace tavrin::Interface
