// The battle HUD's one door to the process: the maker of every battle's HUD
// port, over the player's fast-forward setting, the display's scale and the
// program's sounds, the scenario's music with the battle's dungeon record,
// the effect runtime and the process's puppets; and the program's
// operation-guide list, which the battle's hide slot and the reset of all
// game data reach.

#include "battle/screen/hud/battle_screen_hud_install.h"

#include <memory>

#include "app/settings.h"
#include "app/shell_state.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/screen/hud/battle_music.h"
#include "battle/screen/hud/guide.h"
#include "battle/screen/hud/program_hud.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/root.h"
#include "device/common/game_view.h"
#include "device/effect_runtime_port.h"
#include "device/sound/sound_by_name.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/saves/reset.h"
#include "gamedata/state/dungeon_record.h"
#include "puppet/system.h"
#include "script/stage/scenario_music.h"

namespace tavrin::Interface {
namespace {

// The battle music on the scenario's music and the battle's dungeon record.
class program_music_t final : public battle_music_t {
public:
    std::int32_t music_variable() override { return GetScriptVar("MusicNo"); }
    void store_number(std::int32_t number) override {
        battle::program_game_link().dungeon_for_change().music_number = number;
    }
    std::int32_t stored_number() override {
        return battle::program_game_link().dungeon().music_number;
    }
    void fade_volume(std::int32_t volume, double seconds) override {
        if (ScenarioMusic* music = InstalledScenarioMusic())
            music->FadeMusicVolume(volume, seconds);
    }
    void stop() override {
        if (ScenarioMusic* music = InstalledScenarioMusic())
            music->StopScenarioMusic();
    }
    void play(std::int32_t number, std::int32_t start, std::int32_t volume) override {
        if (ScenarioMusic* music = InstalledScenarioMusic())
            music->PlayScenarioMusic(number, start, volume);
    }
};

class hud_maker_impl_t final : public hud_maker_t {
public:
    std::unique_ptr<hud_port_t> make(implement_t& state) override {
        static program_music_t& music = *new program_music_t;
        return std::make_unique<program_hud_t>(
            state, &Settings.BtlSkipEnable, &Shell.ScreenScale,
            [](const char16_t* name) { tavrin::sound::play(name, 1.0f, 0.0f); },
            hud_services_t{&music, &GetPort<effect::runtime_port_t>(), &puppet::process_system(),
                           &GameViewRect});
    }
};

}  // namespace

guide_list_t& program_guide_list() {
    static guide_list_t& guides = *new guide_list_t;
    return guides;
}

void install_battle_hud() {
    static hud_maker_impl_t& maker = *new hud_maker_impl_t;
    InstallPort<hud_maker_t>(&maker);

    guide_list_t& guides = program_guide_list();
    battle::battle_hooks_t& hooks = battle::program_root().hooks;
    hooks.hide_operation_guide.Set([&guides] { guides.hide_operation_guide(); });
    // The reset hides the guide through the battle's slot, then releases
    // the overlays.
    data::set_reset_hook(data::reset_hook_t::hide_operation_guide,
                         [&hooks] { hooks.hide_operation_guide(); });
    data::set_reset_hook(data::reset_hook_t::operation_guide_queue, [&guides] { guides.clear(); });
}

}  // namespace tavrin::Interface
