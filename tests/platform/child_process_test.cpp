// Programs started by the game: started without a shell, polled without
// waiting, and reaped when let go.

#include "platform/child_process.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace child_process_test {

// Polls until `done` holds or two seconds passed.
template <class F>
bool Eventually(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(ChildProcess, AStartedProgramIsSeenToEnd) {
    int pid = 0;
    std::string why;
    ASSERT_TRUE(platform::spawn_process("/bin/sh", {"-c", "exit 0"}, &pid, &why)) << why;
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(Eventually([pid] { return platform::process_exited(pid); }));
}

TEST(ChildProcess, ARunningProgramIsNotSeenToEnd) {
    int pid = 0;
    ASSERT_TRUE(platform::spawn_process("/bin/sh", {"-c", "sleep 0.3"}, &pid, nullptr));
    EXPECT_FALSE(platform::process_exited(pid));
    EXPECT_TRUE(Eventually([pid] { return platform::process_exited(pid); }));
}

TEST(ChildProcess, AMissingProgramSaysWhy) {
    int pid = 0;
    std::string why;
    EXPECT_FALSE(platform::spawn_process("/nonexistent/padconfig", {"1"}, &pid, &why));
    EXPECT_FALSE(why.empty());
}

TEST(ChildProcess, AProgramLetGoIsReapedWhenItEnds) {
    int pid = 0;
    ASSERT_TRUE(platform::spawn_process("/bin/sh", {"-c", "sleep 0.1"}, &pid, nullptr));
    platform::release_process(pid);
    // Once reaped by the releasing thread, the child is no child any more.
    EXPECT_TRUE(Eventually([pid] {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
    }));
}

}  // namespace child_process_test
