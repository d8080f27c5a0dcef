#pragma once

// The facade under test: a step harness over a real stepping core with the
// kit's recording ports, fresh core values, and the log in a temporary
// folder.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "core/core_globals.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"
#include "tools/battle_kit/step_harness.h"

namespace facade_testing {

using namespace tavrin::Interface;
using battle_kit::kit_options_t;
using battle_kit::step_harness_t;

class FacadeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tavrin::core::reset_globals_for_testing();
        LogEnabled = 1;
        log_path_ = dir_.path() / "game.log";
        SetLogFilePath(log_path_.u16string());
    }
    void TearDown() override {
        harness_.reset();
        tavrin::core::reset_globals_for_testing();
        SetLogFilePath(u"");
    }

    // A fresh harness (the previous one goes first).
    step_harness_t& Make(kit_options_t options = {}, bool build = true) {
        harness_.reset();
        harness_ = std::make_unique<step_harness_t>(options, build);
        return *harness_;
    }
    step_harness_t& H() {
        if (!harness_)
            Make();
        return *harness_;
    }
    interface_t& F() { return H().facade(); }

    std::vector<std::u16string> LogLines() const {
        const auto log = testing_support::read_utf16_log(log_path_);
        if (!log.exists)
            return {};
        return testing_support::split_crlf_lines(log.text);
    }
    long LogCount(const std::u16string& line) const {
        const auto lines = LogLines();
        return std::count(lines.begin(), lines.end(), line);
    }

    testing_support::temp_dir dir_;
    std::filesystem::path log_path_;
    std::unique_ptr<step_harness_t> harness_;
};

// An object whose life a test watches.
struct token_t {
    explicit token_t(int* alive) : alive(alive) { ++*alive; }
    ~token_t() { --*alive; }
    int* alive;
};

}  // namespace facade_testing
