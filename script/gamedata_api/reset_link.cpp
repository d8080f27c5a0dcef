#include "script/gamedata_api/reset_link.h"

#include "gamedata/items/item_script.h"
#include "gamedata/saves/reset.h"
#include "script/host/scenario_link.h"

namespace tavrin::data {
namespace {

class game_data_reset_t final : public GameDataResetPort {
public:
    void ResetAllGameData() override { reset_all(); }
};

}  // namespace

void install_game_data_reset() {
    static game_data_reset_t port;
    InstallPort<GameDataResetPort>(&port);
    // The item selection lives in the game data itself.
    set_reset_hook(reset_hook_t::item_selection, clear_item_selection);
}

}  // namespace tavrin::data
