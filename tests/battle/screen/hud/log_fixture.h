#pragma once

// A battle's presentation on the kit's step harness whose HUD port is the
// program's, with its sounds written down by name instead of played.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/program_hud.h"
#include "core/core.h"
#include "core/inputter.h"
#include "tools/battle_kit/step_harness.h"

namespace hud_testing {

using namespace tavrin::Interface;

// The step the log's times are worked out at: binary-exact.
inline constexpr double kHudStep = 1.0 / 64.0;

class sounding_hud_maker_t final : public port_maker_t<hud_port_t> {
public:
    explicit sounding_hud_maker_t(std::vector<std::u16string>& sounds) : sounds_(sounds) {}
    std::unique_ptr<hud_port_t> make(implement_t& state) override {
        std::vector<std::u16string>* sounds = &sounds_;
        return std::make_unique<program_hud_t>(
            state, nullptr, nullptr,
            [sounds](const char16_t* name) { sounds->emplace_back(name); });
    }

private:
    std::vector<std::u16string>& sounds_;
};

class SoundingHudFixture : public ::testing::Test {
protected:
    SoundingHudFixture() {
        tavrin::Interface::port_makers_t makers = harness.kit().makers();
        makers.hud = &maker;
        harness.drop_facade();
        harness.build_facade(makers);
    }

    program_hud_t& Hud() { return dynamic_cast<program_hud_t&>(*harness.state().hud()); }
    cockpit_t& TheCockpit() { return Hud().cockpit(); }
    tavrin::core::core_t& Core() { return harness.core(); }
    // One input step of the core's inputter container with input enabled.
    void InputStep() {
        tavrin::inputter::state_t state;
        state.running = true;
        state.advancing = true;
        state.on_top = true;
        state.window_active = true;
        state.input_enabled = true;
        state.container = &Core().inputters();
        Core().inputters().dispatch(state);
    }

    std::vector<std::u16string> sounds;
    sounding_hud_maker_t maker{sounds};
    battle_kit::step_harness_t harness;
};

}  // namespace hud_testing
