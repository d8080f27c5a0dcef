#pragma once

// A battle screen that only answers the system's two questions, for tests
// of the rules that ask them: whether it waits for the player and whether
// it holds a prepared use. It takes no input, and the game-data interface's
// services get "no act" from it: it starts no use or attack, picks nothing
// up, works no trap and plays nothing; each call is counted in `services`.
//
//   battle_kit::standin_screen_port_t port;  // installed while it lives
//   auto screen = std::make_shared<battle_kit::standin_screen_t>();
//   port.show(system, screen);
//   screen->idle = true;

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/ports.h"
#include "battle/state/screen_port.h"

namespace battle_kit {

class standin_screen_t final : public tavrin::battle::screen_t {
public:
    bool is_idle() const override { return idle; }
    bool has_prepared_use() const override { return prepared; }
    void input(tavrin::inputter::state_t&) override {}

    bool start_use(tavrin::battle::unit::player_unit_t&, tavrin::camp::node_t*,
                   tavrin::battle::logic::use_context_t&) override {
        return no_act();
    }
    bool start_attack(tavrin::battle::unit::player_unit_t&, bool, tavrin::camp::node_t*) override {
        return no_act();
    }
    bool start_targeted_use(tavrin::battle::unit::player_unit_t&, bool, tavrin::camp::node_t*,
                            tavrin::battle::logic::use_context_t&) override {
        return no_act();
    }
    tavrin::battle::screen_pick_up_t pick_up_step(tavrin::battle::unit::litem_t&,
                                                  tavrin::battle::unit::player_unit_t&,
                                                  tavrin::battle::act::order_list_t&) override {
        no_act();
        return {};
    }
    bool trap_flow(tavrin::battle::unit::ltrap_t&, tavrin::battle::unit::player_unit_t&,
                   tavrin::battle::act::order_list_t&) override {
        return no_act();
    }
    void play_orders(tavrin::battle::act::order_list_t&, bool) override { no_act(); }
    void per_step_routine(tavrin::battle::unit::player_unit_t&, bool, tavrin::camp::node_t*,
                          std::int32_t, bool) override {
        no_act();
    }
    void add_completion_step(tavrin::battle::logic::use_context_t&, std::int32_t,
                             const std::vector<tavrin::data::item_t>&) override {
        no_act();
    }
    void show_notice(std::u16string_view, const tavrin::camp::notice_t*) override { no_act(); }
    void show_manual(tavrin::camp::node_t*) override { no_act(); }

    bool idle = false;
    bool prepared = false;
    // How many service calls got "no act".
    std::int32_t services = 0;

private:
    bool no_act() {
        ++services;
        return false;
    }
};

// The screen port of such tests, installed while it lives: it makes no
// screen, and answers the screen shown for a battle while that lives.
class standin_screen_port_t final : public tavrin::battle::screen_port_t {
public:
    standin_screen_port_t() : installed_(*this) {}

    std::shared_ptr<tavrin::battle::screen_t> make_main(tavrin::battle::system_t&) override {
        return nullptr;
    }
    std::shared_ptr<tavrin::battle::screen_t> screen_of(
        const tavrin::battle::system_t& system) const override {
        return &system == system_ ? screen_.lock() : nullptr;
    }
    // `screen` becomes the screen of `system` (in place of any earlier one).
    void show(const tavrin::battle::system_t& system,
              const std::shared_ptr<tavrin::battle::screen_t>& screen) {
        system_ = &system;
        screen_ = screen;
    }

private:
    const tavrin::battle::system_t* system_ = nullptr;
    std::weak_ptr<tavrin::battle::screen_t> screen_;
    PortInstallation<tavrin::battle::screen_port_t> installed_;
};

}  // namespace battle_kit
