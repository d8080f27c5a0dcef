#pragma once

// A battle screen that only answers the system's two questions, for tests
// of the rules that ask them: whether it waits for the player and whether
// it holds a prepared use. It takes no input.
//
//   auto screen = std::make_shared<battle_kit::standin_screen_t>();
//   system.screen = screen;
//   screen->idle = true;

#include "battle/screen_port.h"

namespace battle_kit {

class standin_screen_t final : public tavrin::battle::main_t {
public:
    bool is_idle() const override { return idle; }
    bool has_prepared_use() const override { return prepared; }
    void input(tavrin::inputter::state_t&) override {}

    bool idle = false;
    bool prepared = false;
};

}  // namespace battle_kit
