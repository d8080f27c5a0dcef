// gametool scene: runs scenario layer commands on a headless device and
// writes the scenario's picture as a PNG file.

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "base/log.h"
#include "command.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "platform/path.h"
#include "platform/png_writer.h"
#include "script/layers/scenario_layers.h"
#include "script/state/scenario_state.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/shot.h"

namespace gametool {
namespace {

// Plays a list of layer commands against the scenario's global state, then draws a single frame
// and saves it as a PNG. scene_draw splits the text, opens the game files and a 1280x720 device,
// and hands the commands one by one to RunCommand, which checks the words and calls the script
// functions. The commands share that state, so their order matters: a layer has to exist before
// "move" or "alpha" can name it. The first failing command stops the run and no picture is
// written, but the layers and the device are still released.
constexpr char kCommandHelp[] =
    "COMMANDS are separated by ';', their words by spaces; \"-\" is an empty word:\n"
    "  layer NAME FILE [A R G B [PRIORITY [W H]]]   _layer (FILE \"-\": a colour field)\n"
    "  clear [NAME]                                  _clear (no NAME: every layer)\n"
    "  background R G B                              the scenario's background colour\n"
    "  move NAME X Y SECONDS                         a move item on layer NAME\n"
    "  alpha NAME A SECONDS                          an alpha item on layer NAME\n"
    "  trans NAME RULE SECONDS [SMOOTH]              _trans, then the smoothing value\n"
    "  capture NAME SCALE [INTERVAL]                 _capture of the screen\n"
    "  fade SECONDS                                  FADE\n"
    "  patch FILE NAME X Y                           _patch\n"
    "  curtain SECONDS                               the curtain time\n"
    "  run SECONDS                                   every layer program runs once\n";

// The fallback applies only when the word is missing; a "-" that is present gives an empty string.
std::string Word(const std::vector<std::string>& words, std::size_t i,
                 const std::string& fallback = {}) {
    if (i >= words.size())
        return fallback;
    return words[i] == "-" ? std::string() : words[i];
}

// A missing word yields the fallback and counts as success. A present word must be a number to its
// last character: "1e3" gives 1000, while "12x" and "-" fail. The empty word needs its own test,
// because strtod stops at its terminator as if all had been read.
bool Number(const std::vector<std::string>& words, std::size_t i, double fallback, double& out) {
    if (i >= words.size()) {
        out = fallback;
        return true;
    }
    char* end = nullptr;
    out = std::strtod(words[i].c_str(), &end);
    return end && *end == '\0' && !words[i].empty();
}

// Values at or past the int32 limits are pinned before the cast, which would be undefined for
// them. Others lose their fraction toward zero, so 2.9 gives 2 and -2.9 gives -2.
std::int32_t Whole(double v) {
    return v >= 2147483647.0    ? 2147483647
           : v <= -2147483648.0 ? -2147483647 - 1
                                : static_cast<std::int32_t>(v);
}

std::u16string Wide(const std::string& text) {
    return platform::from_native(text);
}

// One command; false with the reason in `why`.
bool RunCommand(const std::vector<std::string>& w, std::string& why) {
    // The command must hold at least one word; SplitCommands drops the empty ones.
    const std::string& verb = w[0];
    double n[8] = {};
    bool ok = true;
    if (verb == "layer") {
        // Only NAME and FILE are required. "layer bg - 255 10 20 30" fills n[0] to n[3] with 255,
        // 10, 20, 30 and leaves priority, width and height at -1; without a colour the first four
        // are 255, 0, 0, 0.
        ok = w.size() >= 3 && Number(w, 3, 255, n[0]) && Number(w, 4, 0, n[1]) &&
             Number(w, 5, 0, n[2]) && Number(w, 6, 0, n[3]) && Number(w, 7, -1, n[4]) &&
             Number(w, 8, -1, n[5]) && Number(w, 9, -1, n[6]);
        if (ok) {
            const HRESULT hr =
                ScriptLayer(Wide(Word(w, 1)), Wide(Word(w, 2)), Whole(n[0]), Whole(n[1]),
                            Whole(n[2]), Whole(n[3]), Whole(n[4]), n[5], n[6]);
            if (FAILED(hr)) {
                why = "layer \"" + Word(w, 1) + "\" was not made";
                return false;
            }
        }
    } else if (verb == "clear") {
        // "clear -" passes an empty name, which is not the same as the null pointer that clears
        // every layer.
        if (w.size() > 1)
            ScriptClear(Wide(Word(w, 1)).c_str());
        else
            ScriptClear(nullptr);
    } else if (verb == "background") {
        ok = w.size() == 4 && Number(w, 1, 0, n[0]) && Number(w, 2, 0, n[1]) &&
             Number(w, 3, 0, n[2]);
        // Packs the colour with full alpha on top: 16 32 48 becomes 0xFF102030. The mask wraps
        // instead of clamping, so 256 counts as 0 and -1 as 255.
        if (ok)
            Scenario().background = 0xFF000000u | (Whole(n[0]) & 0xFF) << 16 |
                                    (Whole(n[1]) & 0xFF) << 8 | (Whole(n[2]) & 0xFF);
    } else if (verb == "move" || verb == "alpha") {
        // The two verbs share a branch but place their numbers differently: for "move" the seconds
        // are in n[2] after X and Y, for "alpha" in n[1] after the value.
        const bool move = verb == "move";
        ok = w.size() == (move ? 5u : 4u) && Number(w, 2, 0, n[0]) && Number(w, 3, 0, n[1]) &&
             (!move || Number(w, 4, 0, n[2]));
        // The layer is looked up only once the numbers are good, so bad arguments are reported as
        // such and not as a missing layer.
        CLayer* layer = ok ? FindLayer(Wide(Word(w, 1))) : nullptr;
        if (ok && !layer) {
            why = "no layer \"" + Word(w, 1) + "\"";
            return false;
        }
        if (ok) {
            std::vector<LayerItem> items;
            if (move)
                items.emplace_back(2, 0, n[2], static_cast<float>(n[0]), static_cast<float>(n[1]));
            else
                items.emplace_back(4, 0, n[1], static_cast<float>(n[0]), 0.0f);
            AddLayerItems(layer, items, 2);
        }
    } else if (verb == "trans") {
        ok = w.size() >= 4 && Number(w, 3, 0, n[0]) && Number(w, 4, -1, n[1]);
        if (ok) {
            ScriptTrans(Wide(Word(w, 1)), Wide(Word(w, 2)), n[0]);
            // The smoothing value goes straight into the layer's entry after the transition call,
            // and is -1 when the word is left out. If no entry has that name, it is dropped
            // without an error.
            if (LayerEntry* e = FindLayerEntry(Wide(Word(w, 1))))
                e->smooth = static_cast<float>(n[1]);
        }
    } else if (verb == "capture") {
        // INTERVAL may be left out and is then 0; SCALE must be given, as the word count demands
        // it.
        ok = w.size() >= 3 && Number(w, 2, 1, n[0]) && Number(w, 3, 0, n[1]);
        if (ok && FAILED(ScriptCapture(Wide(Word(w, 1)).c_str(), nullptr, 0, n[0], n[1]))) {
            why = "the capture failed";
            return false;
        }
    } else if (verb == "fade") {
        ok = w.size() == 2 && Number(w, 1, 0, n[0]);
        if (ok && !FadeOutScreen(n[0])) {
            why = "the fade failed";
            return false;
        }
    } else if (verb == "patch") {
        ok = w.size() == 5 && Number(w, 3, 0, n[0]) && Number(w, 4, 0, n[1]);
        if (ok)
            ScriptPatch(Wide(Word(w, 1)), Wide(Word(w, 2)), Whole(n[0]), Whole(n[1]));
    } else if (verb == "curtain") {
        ok = w.size() == 2 && Number(w, 1, 0, n[0]);
        if (ok)
            Scenario().curtain = n[0];
    } else if (verb == "run") {
        ok = w.size() == 2 && Number(w, 1, 0, n[0]);
        if (ok)
            RunLayerPrograms(n[0]);
    } else {
        why = "unknown command \"" + verb + "\"";
        return false;
    }
    // Shared end for the branches that only cleared ok. Failures with a reason of their own have
    // already returned.
    if (!ok)
        why = "wrong arguments for \"" + verb + "\"";
    return ok;
}

// Empty commands vanish: "clear; ;run 1" gives two commands. Words are cut at any white space and
// quotes mean nothing, so a name or file can't contain a space or a semicolon.
std::vector<std::vector<std::string>> SplitCommands(const std::string& text) {
    std::vector<std::vector<std::string>> commands;
    std::stringstream all(text);
    std::string one;
    while (std::getline(all, one, ';')) {
        std::stringstream words(one);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (!w.empty())
            commands.push_back(std::move(w));
    }
    return commands;
}

int scene_draw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool scene draw", parsed, err))
        return 2;
    if (parsed.positional.size() != 2) {
        err << "gametool scene draw: needs COMMANDS and OUT.png\n" << kCommandHelp;
        return 2;
    }
    // Only the splitting happens here. A wrong verb or argument is found when its turn comes,
    // after the earlier commands have taken effect.
    const std::vector<std::vector<std::string>> commands = SplitCommands(parsed.positional[0]);
    const std::filesystem::path png = parsed.positional[1];
    open_game_files(parsed.option("--program-folder"));
    if (!screen_kit::open_drawing_device(1280, 720, false, true)) {
        err << "gametool scene draw: no drawing device\n";
        return 1;
    }
    ComputeContentRect(1280, 720);
    RegisterTransitionEffect();
    SetLogDebuggerOutput(true);
    // From here on failures are recorded in status instead of returning, so that control reaches
    // the cleanup at the end.
    int status = 0;
    for (const std::vector<std::string>& command : commands) {
        std::string why;
        if (!RunCommand(command, why)) {
            err << "gametool scene draw: " << why << "\n";
            status = 1;
            break;
        }
    }
    gfx::Image image;
    if (status == 0) {
        // The back buffer is read only after EndScene, when the frame's drawing has been
        // submitted.
        gfx::Device* device = g_D3DApplication->device;
        device->BeginScene();
        DrawScenarioLayers(1.0);
        device->EndScene();
        std::string why;
        if (FAILED(device->ReadBackBuffer(&image))) {
            err << "gametool scene draw: reading the picture back failed\n";
            status = 1;
        } else if (!platform::write_png(png, image.width, image.height, image.pixels, false,
                                        &why)) {
            err << "gametool scene draw: " << png.string() << ": " << why << "\n";
            status = 1;
        } else {
            // The layer count has to be taken here, before the clearing below removes the entries.
            out << "wrote " << png.string() << " (" << image.width << "x" << image.height << ", "
                << ScenarioLayers().entries.size() << " layers)\n";
        }
    }
    ScriptClear(nullptr);  // the layers go before their device
    SetLogDebuggerOutput(false);
    // The device goes last, and nothing after this may use the global pointer.
    delete g_D3DApplication;
    return status;
}

// The help text is wrapped in a std::string because two character arrays can't be joined with a
// plus sign.
const topic_registrar scene_registrar(topic_t{
    "scene",
    "Scenario layers drawn headless.",
    {{"draw", "COMMANDS OUT.png [--program-folder DIR]",
      std::string("Runs the layer commands and draws the scenario's layers into OUT.png "
                  "(1280x720).\n") +
          kCommandHelp,
      scene_draw}},
    "draw",
});

}  // namespace
}  // namespace gametool
