// Start to the first frame: the game started as its own process on the demo
// data that the build made in <build>/data, headless (SDL's offscreen video
// and dummy audio drivers), with "--frames 1", so that it starts, draws one
// frame, saves it as its headless screenshot and ends. Each run's wall time
// is timed from the spawn to the end of the process.
//
// The first run starts from empty user folders (no settings, no shader or
// font caches) and is reported as `cold_s`; the timed iterations run on the
// folders it left, which is the usual start, and their median is reported as
// `warm_median_s`, with the game's own processor time (user and system) as
// `warm_cpu_median_s`. The folders live in one temporary folder that the
// benchmark removes. LP_NUM_THREADS and taskset choose the software
// renderer's threads.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

constexpr int kWarmRuns = 9;

// The build tree: <build>/bench holds this program.
std::filesystem::path BuildFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

// A temporary folder with the user folders of the runs; removed with it.
class UserFolders {
public:
    UserFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "startup_bench.XXXXXX");
        if (::mkdtemp(pattern.data()))
            root_ = pattern;
    }
    ~UserFolders() {
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    bool ok() const { return !root_.empty(); }

    // This process's environment with the user folders, the caches and the
    // headless drivers pointed at the temporary folder.
    std::vector<std::string> Environment() const {
        const char* replaced[] = {"HOME=",           "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                  "XDG_CACHE_HOME=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const bool replace = std::any_of(
                std::begin(replaced), std::end(replaced),
                [e](const char* name) { return std::strncmp(*e, name, std::strlen(name)) == 0; });
            if (!replace)
                env.emplace_back(*e);
        }
        env.push_back("HOME=" + (root_ / "home").string());
        env.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
        env.push_back("XDG_DATA_HOME=" + (root_ / "share").string());
        env.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
        env.emplace_back("SDL_VIDEODRIVER=offscreen");
        env.emplace_back("SDL_AUDIODRIVER=dummy");
        return env;
    }

private:
    std::filesystem::path root_;
};

struct RunTimes {
    double wall = -1.0;  // seconds from the spawn to the end; negative: failed
    double cpu = 0.0;    // the process's user and system time
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// One start of the game to its first frame and end; wall time negative (with
// `why`) when it could not run or did not end with status 0.
RunTimes RunGameOnce(const std::vector<std::string>& env, std::string* why) {
    const std::filesystem::path build = BuildFolder();
    const std::string game = (build / "app" / "orbelle_4").string();
    const std::string data = (build / "data").string();
    std::vector<std::string> args = {game, "--data", data, "--frames", "1"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_copy = env;
    std::vector<char*> envp;
    for (std::string& e : env_copy)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *why = "cannot start " + game + ": " + std::strerror(spawned);
        return {};
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            *why = std::string("wait4: ") + std::strerror(errno);
            return {};
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = game + " did not end with status 0";
        return {};
    }
    return {seconds, Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_StartToFirstFrame(benchmark::State& state) {
    if (!std::filesystem::exists(BuildFolder() / "data" / "script.pak")) {
        state.SkipWithError("the demo data has not been built in <build>/data");
        return;
    }
    UserFolders folders;
    if (!folders.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::vector<std::string> env = folders.Environment();
    std::string why;
    const RunTimes cold = RunGameOnce(env, &why);
    if (cold.wall < 0.0) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<double> warm;
    std::vector<double> warm_cpu;
    for (auto _ : state) {
        const RunTimes run = RunGameOnce(env, &why);
        if (run.wall < 0.0) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(run.wall);
        warm.push_back(run.wall);
        warm_cpu.push_back(run.cpu);
    }
    state.counters["cold_s"] = cold.wall;
    state.counters["warm_median_s"] = Median(warm);
    state.counters["warm_min_s"] = warm.empty() ? 0.0 : *std::min_element(warm.begin(), warm.end());
    // On a busy machine the processor time moves less than the wall time.
    state.counters["warm_cpu_median_s"] = Median(warm_cpu);
}
BENCHMARK(BM_StartToFirstFrame)
    ->UseManualTime()
    ->Iterations(kWarmRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace
