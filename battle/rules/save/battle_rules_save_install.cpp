// The one file of battle/rules/save that reads the process-wide state.

#include "base/ports.h"
#include "battle/rules/party/battle_rules_party_install.h"
#include "battle/rules/save/battle_save.h"
#include "battle/state/system.h"
#include "gamedata/saves/save_document.h"

namespace tavrin::battle {

namespace {

class battle_document_t final : public data::battle_document_port_t {
public:
    bool battle_exists() override { return current_system() != nullptr; }
    bool serialize(tdl::writer_t& writer) override {
        system_t* system = current_system();
        return system != nullptr && system->serialize(writer);
    }
};

}  // namespace

void install_battle_save() {
    static battle_document_t& port = *new battle_document_t;
    InstallPort<data::battle_document_port_t>(&port);
}

}  // namespace tavrin::battle
