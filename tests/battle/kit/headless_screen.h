#pragma once

// The battle screen without a window, for tests and gametool: made by the
// root's make_main hook, it lives in the system's owner list, keeps the
// battle running through the core's life list and takes each input moment
// of the battle's steps. At each moment a pending quick save is taken
// (save_progress with the follow-up); then the battle's end rules run: a
// latest result other than -1 ends the screen, and so does a battle
// without a player (a quiet loss: nothing is shown, the result is left as
// it is). It never gives commands.
//
//   battle_kit::headless_screen_hooks(rig.root, env, &log);

#include <memory>
#include <string>
#include <vector>

#include "battle/screen_port.h"

namespace tavrin::battle {
struct battle_env_t;
struct root_t;
class system_t;
}  // namespace tavrin::battle

namespace battle_kit {

class headless_screen_t final : public tavrin::battle::main_t {
public:
    // `log` (may be null) gets one line per event: "screen made", "quick
    // save", "end result N", "end no player".
    headless_screen_t(tavrin::battle::system_t& system, tavrin::battle::battle_env_t& env,
                      std::vector<std::string>* log);

    void input(tavrin::inputter::state_t& state) override;
    bool is_idle() const override;

    // Input moments seen.
    int moments = 0;

private:
    void note(const std::string& line);

    tavrin::battle::system_t& system_;
    tavrin::battle::battle_env_t& env_;
    std::vector<std::string>* log_;
};

// Makes the screen of `system` and enters it: the system's owner list holds
// it, the core's life list and inputter container refer to it.
std::shared_ptr<tavrin::battle::main_t> make_headless_screen(tavrin::battle::system_t& system,
                                                             tavrin::battle::battle_env_t& env,
                                                             std::vector<std::string>* log);

// Fills the root's make_main and screen_is_idle hooks with the headless
// screen (replacing what they held).
void headless_screen_hooks(tavrin::battle::root_t& root, tavrin::battle::battle_env_t& env,
                           std::vector<std::string>* log);

}  // namespace battle_kit
