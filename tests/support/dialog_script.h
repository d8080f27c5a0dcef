#pragma once

// A test's hand on a running dialog loop: a list of steps, each waiting for
// a state of the dialogs and then acting (pushing input through the window
// system's queue, or calling the dialogs directly). The dialog loops call
// the script's driver whenever their queue is empty; a step whose state
// does not come within its time is a failure, and the script then gives up
// (the test's `give_up` ends the dialogs), so a broken test never hangs.
//
//   dialog_testing::Script script;
//   script.When([&] { return system.find_dialog(131); }, [&] { Click(1432); });
//   system.set_driver(script.Driver([&] { EndEverything(); }));

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace dialog_testing {

class Script {
public:
    // When `ready` holds, `act` runs once; `what` names the step in a failure.
    Script& When(std::string what, std::function<bool()> ready, std::function<void()> act) {
        steps_.push_back({std::move(what), std::move(ready), std::move(act)});
        return *this;
    }
    Script& Then(std::string what, std::function<void()> act) {
        return When(
            std::move(what), [] { return true; }, std::move(act));
    }

    // The loops' driver. `give_up` runs once when a step times out, and when
    // the loop is still running after the last step.
    std::function<void()> Driver(std::function<void()> give_up,
                                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return [this, give_up = std::move(give_up), limit] {
            const auto now = std::chrono::steady_clock::now();
            if (!started_) {
                started_ = true;
                since_ = now;
            }
            if (steps_.empty()) {
                if (now - since_ > limit && !gave_up_) {
                    failure = "the dialog loop went on after the last step";
                    gave_up_ = true;
                    give_up();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return;
            }
            Step& step = steps_.front();
            if (step.ready()) {
                const std::function<void()> act = std::move(step.act);
                steps_.pop_front();
                since_ = now;
                ++done_;
                act();
                return;
            }
            if (now - since_ > limit && !gave_up_) {
                failure = "step " + std::to_string(done_ + 1) + " (" + step.what +
                          ") did not become ready";
                gave_up_ = true;
                steps_.clear();
                give_up();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }

    bool finished() const { return steps_.empty() && failure.empty(); }
    int steps_done() const { return done_; }
    std::string failure;

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::deque<Step> steps_;
    bool started_ = false;
    bool gave_up_ = false;
    int done_ = 0;
    std::chrono::steady_clock::time_point since_{};
};

}  // namespace dialog_testing
