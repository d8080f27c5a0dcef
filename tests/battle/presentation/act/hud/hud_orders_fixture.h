#pragma once

// HUD, status and gauge orders on the kit's step harness. A trace table
// lists the facade nodes that started since the perform (or since the
// reference node a top-level body chains after), one row per node:
// "<seconds> op(values)", the time relative to that start and rounded to
// hundredths (a chain of n links may start up to n steps of 1/1024 s late,
// which the rounding absorbs).
//
// The suborders' act (ActTiming): start 0.25, impact 0.5, follow 1.25,
// result 1.5, finish 1.75, all_end 2.0.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../act_orders_fixture.h"

namespace act_testing {

using strings = std::vector<std::string>;

class HudOrdersFixture : public ActOrdersFixture {
protected:
    void Perform(suborder_t& sub) {
        Begin();
        sub.perform(F(), Holders(), &timing_);
    }
    // The body chained after a reference node pushed now; answers its out.
    push_ptr PerformBody(toppable_t& order) {
        const push_ptr after = After();
        Begin();
        push_ptr out;
        order.body(out, F(), after);
        after_ = after;
        return out;
    }
    void Begin() {
        t0_ = H().now();
        from_ = H().recorder().lines.size();
    }
    // Runs `seconds` and answers the started nodes since Begin.
    strings Table(double seconds = 3.0) {
        Run(seconds);
        strings out;
        const auto& lines = H().recorder().lines;
        for (std::size_t k = from_; k < lines.size(); ++k) {
            const std::string& line = lines[k];
            if (line.rfind("t=", 0) != 0 || line.find(" end ") != std::string::npos)
                continue;
            const std::size_t space = line.find(' ');
            const std::string what = line.substr(space + 1);
            if (what == "after" || what.find('(') == std::string::npos)
                continue;
            char time[32];
            std::snprintf(time, sizeof time, "%.2f",
                          std::round((TimeOf(line) - t0_) * 100.0) / 100.0);
            out.push_back(std::string(time) + " " + what);
        }
        return out;
    }

    timing_t timing_ = ActTiming();
    double t0_ = 0.0;
    std::size_t from_ = 0;
    push_ptr after_;
};

}  // namespace act_testing
