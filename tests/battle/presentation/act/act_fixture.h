#pragma once

// The order runner on the battle kit: a step harness with the kit's
// recording ports, 1/60 s steps, and a trace that names every node start and
// end by the step in which it happened ("f<step> <what>"; step 0 is the pass
// itself). Probe orders and suborders push a named mark, and optionally a
// span of unit work, where the runner lets them begin.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/suborder.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/interface.h"
#include "core/core_globals.h"
#include "tools/battle_kit/step_harness.h"

namespace act_testing {

using namespace tavrin::battle::act;
using tavrin::Interface::interface_t;
using tavrin::Interface::node_ptr;

class probe_order_t;

class ActFixture : public ::testing::Test {
protected:
    static constexpr double kStep = 1.0 / 60.0;

    void SetUp() override { tavrin::core::reset_globals_for_testing(); }
    void TearDown() override {
        harness_.reset();
        tavrin::core::reset_globals_for_testing();
    }

    battle_kit::step_harness_t& H() {
        if (!harness_)
            harness_ = std::make_unique<battle_kit::step_harness_t>();
        return *harness_;
    }
    interface_t& F() { return H().facade(); }

    // `count` steps of 1/60 s; the trace then holds what started and ended.
    void Step(int count = 1) {
        Collect();
        for (int i = 0; i < count; ++i) {
            ++frame_;
            H().step(kStep);
            Collect();
        }
    }

    // A fresh harness, trace and step count.
    void Restart() {
        harness_.reset();
        tavrin::core::reset_globals_for_testing();
        trace_.clear();
        seen_ = 0;
        frame_ = 0;
    }

    // The trace so far (the pass's own starts included).
    std::vector<std::string> Trace() {
        Collect();
        return trace_;
    }

    // A node that notes `label` when it starts.
    node_ptr Mark(const std::string& label) {
        battle_kit::recorder_t* recorder = &H().recorder();
        return node_ptr(tavrin::Interface::make_callback(
            &H().state(), [recorder, label] { recorder->ran(label); }));
    }

    // `seconds` of work of `unit` (a kit span bound to the unit).
    node_ptr Work(tavrin::Interface::unit_t unit, double seconds) {
        return F().fly(unit, {0, 0}, seconds);
    }

    // A probe order of `key` (flags as the default: not in the stage, in
    // the main container, wait mode 0).
    std::shared_ptr<probe_order_t> Probe(const std::string& label, tavrin::Interface::unit_t key);

    int frame_ = 0;

private:
    // Moves the kit's start and end lines into the trace under the current
    // step number; build lines are left out.
    void Collect() {
        const std::vector<std::string>& lines = H().recorder().lines;
        for (; seen_ < lines.size(); ++seen_) {
            const std::string& line = lines[seen_];
            if (line.rfind("t=", 0) != 0)
                continue;
            trace_.push_back("f" + std::to_string(frame_) + line.substr(line.find(' ')));
        }
    }

    std::unique_ptr<battle_kit::step_harness_t> harness_;
    std::vector<std::string> trace_;
    std::size_t seen_ = 0;
};

// A top-level order whose body pushes a mark after `after`, then `seconds`
// of its key's work (none for 0), and answers that work, the mark, or a copy
// of `after`.
class probe_order_t : public toppable_t {
public:
    enum class answer_t { work, after, nothing };

    probe_order_t(std::function<node_ptr(const std::string&)> mark, std::string label,
                  tavrin::Interface::unit_t key)
        : toppable_t(key, 0), mark_(std::move(mark)), label_(std::move(label)) {}

    bool is_enabled() override { return enabled; }
    void body(push_ptr& out, interface_t& facade, const push_ptr& after) override {
        seen_stage = stage;
        seen_after = after;
        if (throws)
            throw std::runtime_error("probe: " + label_);
        push_ptr last = after->push(mark_(label_));
        if (seconds > 0.0)
            last = last->push(facade.fly(work_unit != 0 ? work_unit : key, {0, 0}, seconds));
        if (answer == answer_t::work)
            out = last;
        else if (answer == answer_t::after)
            out = after;
    }

    bool enabled = true;
    bool throws = false;
    double seconds = 0.0;
    tavrin::Interface::unit_t work_unit = 0;
    answer_t answer = answer_t::work;
    stage_t* seen_stage = nullptr;
    // Weak: a held node would keep the joins that watch it waiting.
    std::weak_ptr<tavrin::driver::has_push_t> seen_after;

private:
    std::function<node_ptr(const std::string&)> mark_;
    std::string label_;
};

inline std::shared_ptr<probe_order_t> ActFixture::Probe(const std::string& label,
                                                        tavrin::Interface::unit_t key) {
    return std::make_shared<probe_order_t>([this](const std::string& l) { return Mark(l); }, label,
                                           key);
}

}  // namespace act_testing
