// Start to the first frame: the game started as its own process on the demo
// data that the build made in <build>/data, headless (SDL's offscreen video
// and dummy audio drivers), with "--frames 1 --screenshot FILE", so that it
// starts, draws one frame, saves it to FILE and ends.
//
// A run's time is from the spawn to the moment the saved first frame is
// closed (seen through inotify): the start, the first frame and its saving,
// not the shut-down that follows (whose sound device alone waits out its
// last buffers). The time to the end of the process is reported beside it.
//
// The first run starts from empty user folders (no settings, no shader or
// font caches) and is reported as `cold_s`; the timed iterations run on the
// folders it left, which is the usual start, and their median is reported as
// `warm_median_s` (`warm_exit_median_s` to the end of the process), with the
// game's own processor time over the whole run (user and system) as
// `warm_cpu_median_s`. The folders live in one temporary folder that the
// benchmark removes. LP_NUM_THREADS and taskset choose the software
// renderer's threads.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

using Clock = std::chrono::steady_clock;

constexpr int kWarmRuns = 9;
constexpr const char* kFrameName = "first_frame.png";

// The build tree: <build>/bench holds this program.
std::filesystem::path BuildFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

// A temporary folder with the user folders of the runs and the saved frame;
// removed with it.
class RunFolder {
public:
    RunFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "startup_bench.XXXXXX");
        if (::mkdtemp(pattern.data())) {
            root_ = pattern;
            std::error_code ec;
            std::filesystem::create_directory(frames(), ec);
        }
    }
    ~RunFolder() {
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool ok() const { return !root_.empty() && std::filesystem::is_directory(frames()); }

    // The folder the first frame is saved in, watched for it.
    std::filesystem::path frames() const { return root_ / "frames"; }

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

// A file descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

struct RunTimes {
    double frame = -1.0;  // seconds from the spawn to the saved first frame; negative: failed
    double exit = 0.0;    // seconds from the spawn to the end of the process
    double cpu = 0.0;     // the process's user and system time
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether the inotify events waiting on `fd` include the closing of the
// first frame's file after writing.
bool FrameSaved(int fd) {
    alignas(inotify_event) char buffer[4096];
    bool saved = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return saved;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::strcmp(event->name, kFrameName) == 0)
                saved = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// A descriptor that polls readable once process `pid` ends; -1 when the
// system has none. (The C library's header of this call lacks its C
// linkage.)
int OpenProcess(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u));
}

// Spawns the game with its output silenced; the process id, or -1 with `why`.
pid_t SpawnGame(const RunFolder& folder, const std::vector<std::string>& env, std::string* why) {
    const std::filesystem::path build = BuildFolder();
    const std::string game = (build / "app" / "orbelle_4").string();
    std::vector<std::string> args = {game,
                                     "--data",
                                     (build / "data").string(),
                                     "--frames",
                                     "1",
                                     "--screenshot",
                                     (folder.frames() / kFrameName).string()};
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
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *why = "cannot start " + game + ": " + std::strerror(spawned);
        return -1;
    }
    return pid;
}

// One start of the game to its first frame and end; `frame` negative (with
// `why`) when it could not run, saved no frame or did not end with status 0.
RunTimes RunGameOnce(const RunFolder& folder, const std::vector<std::string>& env,
                     std::string* why) {
    std::error_code ec;
    std::filesystem::remove(folder.frames() / kFrameName, ec);
    const Descriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (watch.get() < 0 ||
        ::inotify_add_watch(watch.get(), folder.frames().c_str(), IN_CLOSE_WRITE) < 0) {
        *why = std::string("inotify: ") + std::strerror(errno);
        return {};
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = SpawnGame(folder, env, why);
    if (pid < 0)
        return {};
    RunTimes times;
    std::string wait_error;
    {
        // Until the frame is saved or the process ends, whichever comes first.
        const Descriptor process(OpenProcess(pid));
        if (process.get() < 0)
            wait_error = std::string("pidfd_open: ") + std::strerror(errno);
        pollfd fds[2] = {{watch.get(), POLLIN, 0}, {process.get(), POLLIN, 0}};
        while (process.get() >= 0 && times.frame < 0.0) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                wait_error = std::string("poll: ") + std::strerror(errno);
                break;
            }
            if ((fds[0].revents & POLLIN) && FrameSaved(watch.get()))
                times.frame = Since(start);
            else if (fds[1].revents != 0)
                break;  // ended without a frame
        }
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            *why = std::string("wait4: ") + std::strerror(errno);
            return {};
        }
    }
    times.exit = Since(start);
    times.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = "the game did not end with status 0";
        times.frame = -1.0;
    } else if (times.frame < 0.0) {
        *why = wait_error.empty() ? "the game saved no first frame" : wait_error;
    }
    return times;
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
    RunFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::vector<std::string> env = folder.Environment();
    std::string why;
    const RunTimes cold = RunGameOnce(folder, env, &why);
    if (cold.frame < 0.0) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<double> warm;
    std::vector<double> warm_exit;
    std::vector<double> warm_cpu;
    for (auto _ : state) {
        const RunTimes run = RunGameOnce(folder, env, &why);
        if (run.frame < 0.0) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(run.frame);
        warm.push_back(run.frame);
        warm_exit.push_back(run.exit);
        warm_cpu.push_back(run.cpu);
    }
    state.counters["cold_s"] = cold.frame;
    state.counters["warm_median_s"] = Median(warm);
    state.counters["warm_min_s"] = *std::min_element(warm.begin(), warm.end());
    state.counters["warm_exit_median_s"] = Median(warm_exit);
    // On a busy machine the processor time moves less than the wall time.
    state.counters["warm_cpu_median_s"] = Median(warm_cpu);
}
BENCHMARK(BM_StartToFirstFrame)
    ->UseManualTime()
    ->Iterations(kWarmRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace
