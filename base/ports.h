#pragma once

// The program's ports: one small interface per neighbour that a folder
// calls but does not link (a folder above it, or one that is not built
// yet). Each port class is declared beside the code that calls it and
// installed by the folder that implements it, once, before start-up. A port
// that is not installed gives its plain answer: what its callers see in a
// program without that neighbour. Start-up logs the absent ports in one
// line, and the whole-program test holds every port whose implementation is
// built to be installed (its library lists the port's name under PORTS,
// cmake/tavrin.cmake).
//
// A port class has `static constexpr PortId kPortId` and, when its callers
// reach it through GetPort, `static Port& Plain()`, the plain answer; a
// caller that finds the port absent through FindPort gives that answer
// itself. The lookups below serve the folders that were
// built before the owners of state were handed in; the folders field/,
// puppet/, battle/, effect/ and camp/ call them only from their
// installation files (tests/support/check_state.cmake).
//
// User-interface thread only, except the installations made during static
// initialisation.

#include <string>
#include <string_view>
#include <vector>

// Every port of the program, grouped by the folder that declares it, lowest
// first. The names (PortName) are the build's (TAVRIN_PORT_NAMES).
enum class PortId : int {
    // gamedata/
    kKeyInput,        // "key_input": the input devices as the key configuration reads them
    kSoundCache,      // "sound_cache": the sound layer's half of the new-game reset
    kScriptCalls,     // "script_calls": configuration numbers asked of the scripts
    kBattleDocument,  // "battle_document": the battle's part of the save document
    kBattlePlayer,    // "battle_player": the battle's player switch as the party operations use it
    // gamedata/io/ (filled by the open menu's implementation; the camp's
    // menus, still to come, open them)
    kMenuPlace,      // "menu_place": where the menus run
    kMenuGauges,     // "menu_gauges": the player's gauges and the units' parameters
    kMenuValets,     // "menu_valets": the valets on the floor
    kMenuSkills,     // "menu_skills": skills, deviltries and their texts
    kItemLists,      // "item_lists": the saved item lists
    kMenuBag,        // "menu_bag": the player and the bag
    kMenuEquipment,  // "menu_equipment": equipment
    kMenuFloor,      // "menu_floor": the floor items and traps under the player
    kMenuMessages,   // "menu_messages": captions, notices and log lines
    // device/
    kEffects,  // "effects": the effect runtime
    // app/
    kWindowSystemMenu,  // "window_system_menu": the system menu as the main window uses it
    kWindowScenario,    // "window_scenario": the scenario as the main window uses it
    kDisguise,          // "disguise": the disguise window
    kShellDialogs,      // "shell_dialogs": the shell's dialogs
    kWindowSound,       // "window_sound": the main window's sound effects
    // shell/
    kTray,  // "tray": the notification area
    // script/host/
    kScenarioLink,   // "scenario_link": the scenario as the script host uses it
    kSaveLoad,       // "save_load": saving and loading
    kGameDataReset,  // "game_data_reset": the reset of all game data
    kGallery,        // "gallery": the title screen's gallery
    // script/ (the scenario's neighbours)
    kHistory,        // "history"
    kVoice,          // "voice"
    kLayers,         // "layers"
    kLinks,          // "links"
    kSnapshot,       // "snapshot"
    kChoices,        // "choices"
    kFrameMenus,     // "frame_menus"
    kSystemWindows,  // "system_windows"
    kDialogs,        // "dialogs"
    // script/api/
    kScenarioMessages,  // "scenario_messages": the message window as the text bindings use it
    kTitle,             // "title": the title screen and the staff roll
    // script/gamedata_api/
    kCamp,             // "camp": the camp's facilities
    kBattleFunctions,  // "battle_functions": the battle's own script functions
    // core/
    kField,         // "field": the dungeon field of a 3D scene
    kSystemMenu,    // "system_menu": the system menu's listeners
    kDebugOverlay,  // "debug_overlay": what the debug overlay takes from the program
    // menu/menu2/
    kMenuShell,  // "menu_shell": the shell's window, pointer, cursor and balloons
    // field/
    kOverlays,  // "overlays": the floor's grid overlays as the battle asks for them
    // shell/
    kUpdateCheck,  // "update_check": the update check as the start-up settings page asks for it
    // battle/
    kBattleScreen,       // "battle_screen": the battle screen as the battle system makes it
    kBattleActorLink,    // "battle_actor_link": a battle's on-screen actors as its units reach them
    kBattleActorMaking,  // "battle_actor_making": a battle's new actors as its spawning rules make
                         // them
    kBattleActors,   // "battle_actors": the maker of a battle's actors port (its actor registry)
    kBattleCamera,   // "battle_camera": the maker of a battle's camera port
    kBattleSound,    // "battle_sound": the maker of a battle's sound port (its speech)
    kBattleEffects,  // "battle_effects": the maker of a battle's effects port
    kBattleHud,      // "battle_hud": the maker of a battle's HUD port (its cockpit)
    kBattlePartyPresentation,  // "battle_party_presentation": the party services' presentation
    kBattleRewards,            // "battle_rewards": what the rewards need of the battle's mode
    kBattleSavedBattle,        // "battle_saved_battle": what the saved battle needs of its mode
    kBattleMenu,  // "battle_menu": the battle menu and shortcuts the battle screen opens
    kCount,
};

// The port's name, as start-up logs it and as a library's PORTS lists it;
// empty for an id out of range.
std::string_view PortName(PortId id);

namespace ports_detail {
void* Installed(PortId id);
void Install(PortId id, void* port, bool resident);
}  // namespace ports_detail

// The installed port, or null.
template <class Port>
Port* FindPort() {
    return static_cast<Port*>(ports_detail::Installed(Port::kPortId));
}

// The installed port, or its plain answer.
template <class Port>
Port& GetPort() {
    Port* port = FindPort<Port>();
    return port ? *port : Port::Plain();
}

// Installs `port` (kept alive by the installer while it is installed); null
// takes the port out again. Installing over another port is a wiring fault
// (base/wiring_fault.h): the first would be replaced without a word.
// Installing the same port again changes nothing.
template <class Port>
void InstallPort(Port* port) {
    ports_detail::Install(Port::kPortId, port, false);
}

// Installs `port` for the life of the process: for a layer that installs
// its own port during static initialisation, so that every program linking
// it has the port. ResetPortsForTesting puts it back.
template <class Port>
void InstallResidentPort(Port* port) {
    ports_detail::Install(Port::kPortId, port, true);
}

// Installs `port` for the lifetime of this object, then takes it out again
// (unless another installation replaced it meanwhile).
template <class Port>
class PortInstallation {
public:
    explicit PortInstallation(Port& port) : port_(&port) { InstallPort<Port>(port_); }
    ~PortInstallation() {
        if (FindPort<Port>() == port_)
            InstallPort<Port>(nullptr);
    }
    PortInstallation(const PortInstallation&) = delete;
    PortInstallation& operator=(const PortInstallation&) = delete;

private:
    Port* port_;
};

// True the first time it is asked for `id` since start (or since the last
// ResetPortsForTesting): a plain answer that logs its port's absence logs
// it once.
bool FirstAbsentUse(PortId id);

// The names of the ports not installed, in the order of PortId.
std::vector<std::string> AbsentPorts();
// Of `built` (the names of the ports whose implementations the program
// links), those not installed, and names that are no port at all.
std::vector<std::string> MissingPorts(const std::vector<std::string>& built);
// Writes "Ports absent: NAME, NAME, ..." to the log; nothing when every
// port is installed.
void LogAbsentPorts();

// Takes every port out but the resident ones (which return to their
// resident installation) and forgets the absences logged. For tests.
void ResetPortsForTesting();
