// The game's entry point.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/data_folder.h"
#include "app/startup.h"
#include "app/window_ports.h"
#include "base/lang/process_locale.h"
#include "base/log.h"
#include "base/ports.h"
#include "battle/api/battle_script.h"
#include "battle/assembly/battle_assembly.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/presentation/interface/actor/port/battle_presentation_interface_actor_port_install.h"
#include "battle/presentation/interface/camera/battle_presentation_interface_camera_install.h"
#include "battle/presentation/interface/effect/battle_presentation_interface_effect_install.h"
#include "battle/presentation/interface/speech/battle_presentation_interface_speech_install.h"
#include "battle/screen/hud/battle_screen_hud_install.h"
#include "core/core_install.h"
#include "core/process_body.h"
#include "effect/api/effect_api_install.h"
#include "effect/factory/effect_factory_install.h"
#include "effect/runtime/effect_runtime_install.h"
#include "field/field_install.h"
#include "gamedata/saves/reset.h"
#include "menu/menu2/bokeh.h"
#include "menu/menu2/menu_frame.h"
#include "menu/menu2/menu_ports.h"
#include "menu/save/save_flow.h"
#include "menu/system/system_window_port.h"
#include "menu/title/staff_roll.h"
#include "menu/title/title_screen.h"
#include "menu/title/title_script_link.h"
#include "platform/path.h"
#include "script/api/script_api.h"
#include "script/gamedata_api/reset_link.h"
#include "script/gamedata_api/script_bindings.h"
#include "script/gamedata_api/script_function.h"
#include "script/gamedata_api/status_script.h"
#include "script/host/scenario_link.h"
#include "shell/shell_install.h"
#include "version.h"

namespace {

// Serves both --help and an unknown argument. It writes to standard output in both cases; the
// message about the unknown argument goes to stderr before it.
void PrintUsage() {
    std::printf(
        "usage: orbelle_4 [--data FOLDER] [--frames N] [--screenshot FILE.png] [--debug-log]\n"
        "  --data FOLDER        the folder with the language files and packed archives;\n"
        "                       without it: the executable's folder, the \"data\" folder\n"
        "                       one folder up, then %s\n"
        "  --frames N           close the game after N frames (headless runs)\n"
        "  --screenshot FILE    save the last of those frames as a PNG\n"
        "  --debug-log          copy the log to stderr\n"
        "  --version            print the version and stop\n",
        InstalledDataFolder().c_str());
}

}  // namespace

// Runs in a fixed order: install the modules' hooks, read the arguments, choose the data folder,
// set the locale, connect the title screens and hand over to RunApplication. It returns 0 after
// --version or --help, 2 for an argument it cannot use, and otherwise the result of
// RunApplication.
int main(int argc, char** argv) {
    // The installers run before the arguments are read, so even a run that only prints the version
    // passes through them. Everything they set up is in place before RunApplication starts.
    tavrin::api::InstallScriptApi();
    tavrin::api::InstallScenarioEngine();
    tavrin::data::install_script_functions();
    tavrin::data::install_script_calls();
    tavrin::data::install_status_globals();
    tavrin::data::install_game_data_reset();
    // The game-data reset is given the function that releases the mode bodies as a hook, so main
    // is the place that ties the two modules together.
    tavrin::data::set_reset_hook(tavrin::data::reset_hook_t::mode_processes,
                                 tavrin::process::release_mode_bodies);
    tavrin::battle::install_battle();
    tavrin::battle::install_battle_program();
    tavrin::battle::install_battle_script_functions();
    tavrin::Interface::install_battle_actors();
    tavrin::Interface::install_battle_camera();
    tavrin::Interface::install_battle_sound();
    tavrin::Interface::install_battle_effects();
    tavrin::Interface::install_battle_hud();
    tavrin::battle::install_party_service();
    menu2::InstallMenuFrameHooks();
    InstallSaveFlowHooks();
    menu2::InstallFrameMenuBokeh();
    menu2::InstallSystemWindowPorts();
    InstallShellPorts();
    shell::InstallShellDialogs();
    tavrin::core::install_core_ports();
    tavrin::field::install_field();
    tavrin::effect::install_effect_runtime();
    tavrin::effect::install_effect_factory();
    tavrin::effect::install_effect_script_functions();
    menu2::InstallMenuShellPort();
    LaunchOptions options;
    std::filesystem::path data_folder;
    // Arguments are handled strictly from left to right and the first one that ends the program
    // wins: an unknown argument ahead of --version gives 2, not the version.
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last fails its test and falls through to the
        // unknown-argument branch: a lone --frames is reported there and returns 2.
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("orbelle_4 %s\n", ORBELLE_VERSION_STRING);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--data") == 0 && has_value) {
            // The folder that holds the language files and the packed
            // archives.
            std::error_code ec;
            // The increment consumes the value, so argv[i] in the message below is the folder as
            // typed. A relative path is resolved against the current directory here. The error
            // code versions of these calls report failure through `ec` instead of throwing.
            data_folder = std::filesystem::absolute(argv[++i], ec);
            if (ec || !std::filesystem::is_directory(data_folder, ec)) {
                std::fprintf(stderr, "orbelle_4: --data: no such folder \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--frames") == 0 && has_value) {
            char* end = nullptr;
            const unsigned long frames = std::strtoul(argv[++i], &end, 10);
            // The whole text must be a number: "12x" leaves `end` at the x and is refused, and an
            // empty value parses as 0 and is refused too. The upper limit matters where unsigned
            // long has 64 bits, since the cast below would otherwise drop the high bits.
            if (!end || *end != '\0' || frames == 0 || frames > 0xFFFFFFFFul) {
                std::fprintf(stderr, "orbelle_4: --frames: not a frame count \"%s\"\n", argv[i]);
                return 2;
            }
            options.frame_limit = static_cast<std::uint32_t>(frames);
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && has_value) {
            options.screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--debug-log") == 0) {
            // Takes effect at once, while later arguments are still being read.
            SetLogDebuggerOutput(true);
        } else {
            std::fprintf(stderr, "orbelle_4: unknown argument \"%s\"\n", argv[i]);
            PrintUsage();
            return 2;
        }
    }

    // The developer's override of the program folder counts as --data.
    const char* override_folder = std::getenv("ORBELLE_PROGRAM_FOLDER");
    // An explicit --data takes precedence, and a variable that is set but empty counts as not set.
    // If the path cannot be made absolute, the result is an empty path, the same as no override.
    if (data_folder.empty() && override_folder && override_folder[0] != '\0') {
        std::error_code ec;
        data_folder = std::filesystem::absolute(override_folder, ec);
    }
    const DataFolderChoice data =
        ChooseDataFolder(data_folder, ExecutableFolder(), InstalledDataFolder());
    // Finding no folder does not end the program here: the message naming the places searched goes
    // into the options, and RunApplication is still called. A found folder becomes the program
    // folder before the locale set-up and the run that follow.
    if (data.folder)
        platform::set_program_folder(platform::from_native(data.folder->native()));
    else
        options.no_data_message = NoDataMessage(data.looked_in);

    // The language settings decide the process locale and the ANSI code page
    // before any file name or text conversion is made.
    InitUtf8FormatLocale();
    InitProcessLocale();

    // The title screen and the staff roll that the scripts drive.
    TitleScreen title;
    StaffRollScreen staff_roll;
    TitleScriptLink title_link(title, staff_roll);
    const PortInstallation<tavrin::api::TitleScriptPort> title_port(title_link);
    TitleGalleryLink gallery_link(title);
    const PortInstallation<GalleryPort> gallery_port(gallery_link);
    // The result is computed while the screens, links and port installations above are still
    // alive; they are destroyed only after the run has returned.
    return RunApplication(options);
}
