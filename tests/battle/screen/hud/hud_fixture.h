#pragma once

// A battle's presentation on the kit's step harness whose HUD port is the
// program's, with a fast-forward setting the test sets.

#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/program_hud.h"
#include "tools/battle_kit/step_harness.h"

namespace hud_testing {

using namespace tavrin::Interface;

inline constexpr double kStep = 1.0 / 64.0;

class program_hud_maker_t final : public port_maker_t<hud_port_t> {
public:
    explicit program_hud_maker_t(const std::int32_t& skip_enable) : skip_enable_(skip_enable) {}
    std::unique_ptr<hud_port_t> make(implement_t& state) override {
        return std::make_unique<program_hud_t>(state, &skip_enable_, nullptr,
                                               std::function<void(const char16_t*)>(), services);
    }

    // What the HUDs it makes reach beyond the state (none at first).
    hud_services_t services;

private:
    const std::int32_t& skip_enable_;
};

class HudFixture : public ::testing::Test {
protected:
    HudFixture() { Rebuild(); }

    // Makes the facade again with the maker's present services.
    void Rebuild() {
        port_makers_t makers = harness.kit().makers();
        makers.hud = &maker;
        harness.drop_facade();
        harness.build_facade(makers);
    }

    program_hud_t& Hud() { return dynamic_cast<program_hud_t&>(*harness.state().hud()); }
    cockpit_t& TheCockpit() { return Hud().cockpit(); }
    // Pushes `node` into the main container: it runs on the next step.
    void Run(const node_ptr& node) { harness.state().main()->push(node); }

    std::int32_t skip_enable = 0;
    program_hud_maker_t maker{skip_enable};
    battle_kit::step_harness_t harness;
};

}  // namespace hud_testing
