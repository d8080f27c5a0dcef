#pragma once

// A battle's presentation on the kit's step harness whose sound port is the
// program's, over the sound double and a clock the test moves: each step of
// 1/64 s moves the clock and the battle's time together, unless the battle's
// time stands still.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/presentation/interface/speech/program_sound.h"
#include "battle/presentation/interface/speech/speak.h"
#include "battle/presentation/interface/speech/speech.h"
#include "sound_double.h"
#include "tools/battle_kit/step_harness.h"

namespace sound_testing {

using namespace tavrin::Interface;

inline constexpr double kStep = 1.0 / 64.0;

class program_sound_maker_t final : public port_maker_t<sound_port_t> {
public:
    program_sound_maker_t(sound_layer_t& layer, std::function<double()> now)
        : layer_(layer), now_(std::move(now)) {}
    std::unique_ptr<sound_port_t> make(implement_t& state) override {
        ++made;
        return std::make_unique<program_sound_t>(state, layer_, now_);
    }
    int made = 0;

private:
    sound_layer_t& layer_;
    std::function<double()> now_;
};

class SpeechFixture : public testing::Test {
protected:
    SpeechFixture() { Build(); }

    // A new battle's presentation (the previous one dropped first).
    void Build() {
        if (harness.has_facade())
            harness.drop_facade();
        port_makers_t makers = harness.kit().makers();
        makers.sound = &maker;
        harness.build_facade(makers);
    }

    program_sound_t& Port() { return dynamic_cast<program_sound_t&>(*harness.state().sound()); }
    speech_t& Speech() { return Port().speech(); }

    // Pushes `node` into the main container: it runs now.
    void Run(const node_ptr& node) { harness.state().main()->push(node); }

    // `count` steps; the program's clock runs whether or not the battle's
    // time does.
    void Steps(int count, bool running = true) {
        for (int i = 0; i < count; ++i) {
            clock += kStep;
            harness.step(kStep, running);
        }
    }

    // The trace since the last call.
    std::vector<std::string> Trace() {
        std::vector<std::string> lines = std::move(layer.trace);
        layer.trace.clear();
        return lines;
    }

    double clock = 0.0;
    sound_double_t layer{[this] { return clock; }};
    program_sound_maker_t maker{layer, [this] { return clock; }};
    battle_kit::step_harness_t harness{{}, false};
};

}  // namespace sound_testing
