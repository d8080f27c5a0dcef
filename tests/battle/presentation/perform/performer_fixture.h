#pragma once

// The action performer on the kit: an act made by hand on a bare battle
// system (ActSnapshotFixture), a motion table of the test's own records,
// the battle's presentation generator and a stage over the kit's facade.
// The recorder's "build" lines say what was pushed, its "t=" lines when it
// ran (steps of 1/1024 s).

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_snapshots_fixture.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/motion/motion.h"
#include "battle/presentation/perform/perform_action.h"
#include "battle/state/data/seed_block.h"

namespace performer_testing {

using namespace tavrin::battle::act;
using strings = std::vector<std::string>;

class PerformerFixture : public act_testing::ActSnapshotFixture {
protected:
    static constexpr double kTick = 1.0 / 1024.0;

    // The stage refers to the harness's facade: it ends first.
    void TearDown() override {
        stage_.reset();
        out_.reset();
        ActSnapshotFixture::TearDown();
    }
    void Restart() {
        stage_.reset();
        out_.reset();
        ActSnapshotFixture::Restart();
    }

    // Performs `act` on a fresh stage (ended before the steps run).
    void Perform(action_t& act) {
        env_.globals = &globals_;
        env_.motions = &table_;
        env_.random = &random_;
        stage_ = std::make_unique<stage_t>(F());
        push_ptr out;
        perform_action(act, out, *stage_, env_);
        out_ = out;
    }
    void EndPass() { stage_.reset(); }
    void Run(double seconds) {
        const double until = H().now() + seconds;
        while (H().now() < until)
            H().step(kTick);
    }
    // The built calls of `op` ("op(...)"), in order.
    strings Built(const std::string& op) {
        strings out;
        for (const std::string& line : H().recorder().lines)
            if (line.rfind("build " + op + "(", 0) == 0)
                out.push_back(line.substr(6));
        return out;
    }
    // The start time of the first run of `op`; -1 when it did not run.
    double StartOf(const std::string& op) {
        for (const std::string& line : H().recorder().lines)
            if (line.rfind("t=", 0) == 0 && line.find(" " + op + "(") != std::string::npos &&
                line.find(" end ") == std::string::npos)
                return std::strtod(line.c_str() + 2, nullptr);
        return -1.0;
    }
    // Gives `unit` an actor at `cell` (made in the next step).
    void GiveActor(tavrin::Interface::unit_t unit, tavrin::Interface::grid_cell_t cell = {0, 0}) {
        auto init = std::make_shared<tavrin::Interface::unit_actor_init_t>(unit, 1000 + unit, 0,
                                                                           1.0, true, cell);
        F().container()->push(F().create_actor(init));
        H().step(kTick);
    }
    // A motion record named `name` in the table under (id, 0).
    motion_t& Motion(std::int32_t id, const char* name) {
        motion_t& m = table_.motions[{id, 0}];
        m.name = name;
        return m;
    }

    motion_table_t table_;
    tavrin::battle::presentation_random_t random_;
    perform_env_t env_;
    std::unique_ptr<stage_t> stage_;
    push_ptr out_;
};

}  // namespace performer_testing
