/*
 * Starts child processes with posix_spawn and collects their exit status with waitpid, either by
 * polling or from a detached thread. Use release_process only once polling has stopped, since a
 * child can be reaped just once.
 */
#include "platform/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

bool spawn_process(const std::string& program, const std::vector<std::string>& arguments, int* pid,
                   std::string* error) {
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of words, which must stay unchanged until the spawn returns.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        if (error)
            *error = std::strerror(failed);
        return false;
    }
    if (pid)
        *pid = static_cast<int>(child);
    return true;
}

bool process_exited(int pid) {
    int status = 0;
    const pid_t answer = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    // waitpid gives 0 while the child runs, its id once reaped, and -1 on an error.
    return answer != 0;
}

void release_process(int pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace platform
