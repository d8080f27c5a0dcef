// The demo scenario's first pages played headless on the OpenGL back end
// through the shell's frame function, 600 frames of 1/60 s game time with a
// click every 100 frames, at 1280x720. Reports the frames per second of the
// whole run and of its median frame, the time of the first frame, the
// fixed-function program cache's size and hit rate over the run, and the
// process's peak resident memory.
//
// The pages are the game's: the game's parts that they reach are installed
// as the game installs them, and the interface font is the language's, as
// the game's start-up makes it. A failure in the log (a file not found, a
// device call's failure code) ends the benchmark with an error, as the pages
// would then not be drawn as the game draws them.
//
// Reads the demo data that the build makes in <build>/data. Run with
// SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy (set here when unset);
// LP_NUM_THREADS and taskset choose the software renderer's threads.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "app/frame.h"
#include "app/main_window.h"
#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/startup.h"
#include "base/clock.h"
#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "base/files/pak_archive_testing.h"
#include "base/log.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/text/d3d_font.h"
#include "gamedata/saves/reset.h"
#include "menu/save/save_flow.h"
#include "platform/path.h"
#include "platform/window.h"
#include "script/api/script_api.h"
#include "script/gamedata_api/reset_link.h"
#include "script/gamedata_api/script_bindings.h"
#include "script/gamedata_api/status_script.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"

namespace {

constexpr int kFrames = 600;
constexpr int kFramesPerPage = 100;
constexpr std::int64_t kFrameMicroseconds = 16667;

std::filesystem::path BuiltDataFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "data";
}

ScenarioInput& Clicks() {
    static ScenarioInput input;
    return input;
}

void ReadClicks(ScenarioInput& input) {
    input = Clicks();
    Clicks().left_triggered = false;  // one frame only
}

// Whether a log line reports a failure: the file layer's "File not found."
// or a device or loader call's "operation: CODE" line with a failure code.
bool IsFailureLine(std::u16string_view line) {
    if (line.starts_with(u"File not found."))
        return true;
    for (const std::u16string_view code : {u": E_", u": D3DERR_", u": D3DXERR_", u": DSERR_"}) {
        if (line.find(code) != std::u16string_view::npos)
            return true;
    }
    return false;
}

// ASCII of the text, "?" for the rest.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The shell with the demo's entry script started on a 1280x720 device, on a
// game clock that the run moves by hand.
class DemoShell {
public:
    bool Start(std::string* why) {
        const std::filesystem::path data = BuiltDataFolder();
        if (!std::filesystem::exists(data / "script.pak")) {
            *why = "the demo data has not been built in " + data.string();
            return false;
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        folder_ = std::filesystem::temp_directory_path() /
                  ("demo_frames_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_ / "documents");
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        // The game's documents folder (saves, screenshots) in here too.
        std::ofstream(folder_ / "user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"" << (folder_ / "documents").string() << "\"\n";
        ResetShellState();
        Settings = DefaultShellSettings();
        LogEnabled = 1;
        SetLogFilePath((folder_ / "game.log").u16string());
        InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
        platform::set_program_folder(platform::from_native(data.native()));
        MountPakArchives(CreateFileName(GetReadKindTable(), 0, u"*.pak"));
        HighResolutionClockSource source;
        source.counter = [this](std::int64_t& ticks) {
            ticks = now_us_;
            return true;
        };
        source.frequency = 1000000;
        SetHighResolutionClockSourceForTesting(source);

        if (!platform::window::start(why))
            return false;
        platform::window::create_params params;
        params.width = 1280;
        params.height = 720;
        window_ = platform::window::create_window(params, MainWndProc, why);
        if (!window_)
            return false;
        Shell.MainWindow = window_;
        ComputeContentRect(1280, 720);
        Shell.InterfaceFontHeight = InterfaceFontHeightFor(1280, 720);
        if (!D3D_CreateDirect3D(false)) {
            *why = "no Direct3D object";
            return false;
        }
        const D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(1280, 720);
        if (FAILED(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL)) || !GDIPLUS::Initialize()) {
            *why = "no device";
            return false;
        }
        SetInterfaceFont();
        ResetScenarioForTesting();
        Clicks() = ScenarioInput{};
        Clicks().cursor = POINT{640, 360};
        Clicks().cursor_inside = true;
        SetScenarioInputSource(ReadClicks);
        // The parts of the game that the pages reach, as the game installs
        // them (the functions and values its scripts call, the game data
        // reset of a new game, the save point's snapshot).
        tavrin::api::InstallScriptApi();
        tavrin::api::InstallScenarioEngine();
        tavrin::data::install_script_functions();
        tavrin::data::install_status_globals();
        tavrin::data::install_game_data_reset();
        InstallSaveFlowHooks();
        StartEntryScript("top");
        started_ = true;
        return true;
    }

    ~DemoShell() {
        if (started_) {
            ShellHooks().script.shutdown_scenario();
            ShutdownScriptEngine();
            SetScenarioInputSource(nullptr);
            ResetScenarioForTesting();
            CProcess::GetStack().clear();
            ShellHooks() = ShellHookSet{};
        }
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        delete g_D3DApplication;
        if (window_)
            platform::window::destroy_window(window_);
        platform::window::stop();
        ResetShellState();
        ResetHighResolutionClockForTesting();
        ResetPakArchivesForTesting();
        platform::set_program_folder(u"");
        SetLogFilePath(u"");
        std::error_code ec;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ec);
    }

    // The first failure line of the log so far; empty when there is none.
    std::string FirstLoggedFailure() const {
        std::ifstream in(folder_ / "game.log", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        std::u16string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {  // after the byte-order mark
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(u"\r\n", start);
            if (end == std::u16string::npos)
                end = text.size();
            const std::u16string_view line(text.data() + start, end - start);
            if (IsFailureLine(line))
                return Narrow(line);
            start = end + 2;
        }
        return {};
    }

    // One frame of 1/60 s; `click` turns the page.
    void Frame(bool click) {
        Clicks().left_triggered = click;
        now_us_ += kFrameMicroseconds;
        FrameProc(true);
    }

private:
    std::filesystem::path folder_;
    std::int64_t now_us_ = 1000000;
    void* window_ = nullptr;
    bool started_ = false;
};

void BM_DemoFirstPages(benchmark::State& state) {
    DemoShell shell;
    std::string why;
    if (!shell.Start(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    if (const std::string failure = shell.FirstLoggedFailure(); !failure.empty()) {
        state.SkipWithError(("the set-up logged: " + failure).c_str());
        return;
    }
    std::vector<double> seconds;
    seconds.reserve(kFrames);
    for (auto _ : state) {
        seconds.clear();
        for (int frame = 0; frame < kFrames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            shell.Frame(frame % kFramesPerPage == kFramesPerPage - 1);
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    if (const std::string failure = shell.FirstLoggedFailure(); !failure.empty()) {
        state.SkipWithError(("the pages logged: " + failure).c_str());
        return;
    }
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    double total = 0.0;
    for (const double s : seconds)
        total += s;
    state.counters["fps"] = total > 0.0 ? kFrames / total : 0.0;
    state.counters["median_fps"] =
        sorted[sorted.size() / 2] > 0.0 ? 1.0 / sorted[sorted.size() / 2] : 0.0;
    state.counters["first_frame_ms"] = seconds.front() * 1000.0;
    gfx::ProgramCacheStats programs;
    if (SUCCEEDED(g_D3DApplication->device->GetProgramCacheStats(&programs))) {
        state.counters["cache_programs"] = programs.programs;
        state.counters["cache_hit_rate"] =
            programs.lookups ? static_cast<double>(programs.hits) / programs.lookups : 0.0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DemoFirstPages)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
