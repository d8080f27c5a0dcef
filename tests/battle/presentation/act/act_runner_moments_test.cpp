// The moment waits of an act: the time of each moment number, and timed
// suborders that wait on the second of the act's two wait holders, one wait
// per distinct time.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "act_fixture.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/timeline.h"

namespace act_testing {
namespace {

using ActMoments = ActFixture;
using strings = std::vector<std::string>;
using tavrin::Interface::timeline_t;

// A timed suborder that pushes a mark behind the wait of its moment.
class probe_suborder_t : public timing_suborder_t<0> {
public:
    probe_suborder_t(std::int32_t moment, node_ptr mark)
        : timing_suborder_t<0>(moment), mark_(std::move(mark)) {}

    void body(interface_t&, const std::shared_ptr<tavrin::driver::has_push_t>& at) override {
        seen_at = at;
        at->push(mark_);
    }

    std::shared_ptr<tavrin::driver::has_push_t> seen_at;

private:
    node_ptr mark_;
};

timing_t numbered_timing() {
    timing_t t;
    t.start = 1.0;
    t.lead_start = 2.0;
    t.impact = 3.0;
    t.follow = 4.0;
    t.result = 5.0;
    t.finish = 6.0;
    t.all_end = 7.0;
    t.recover = 8.0;
    t.rejoin = 9.0;
    return t;
}

TEST_F(ActMoments, EachNumberNamesItsMoment) {
    const timing_t t = numbered_timing();
    const struct {
        std::int32_t moment;
        double time;
    } cases[] = {
        {0, 0.0}, {1, 1.0},  {2, 2.0},
        {3, 3.0}, {4, 4.0},  {5, 5.0},
        {6, 6.0}, {7, 7.0},  {8, 7.0 + 0.03333333333333333},
        {9, 0.0}, {-1, 0.0}, {std::numeric_limits<std::int32_t>::min(), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moment_time(t, c.moment), c.time) << "moment " << c.moment;
}

class ActMomentWaits : public ActFixture {
protected:
    timeline_t Holder() { return timeline_t{{}, &F(), F().container()}; }

    // Performs a probe of `moment` with the two holders and `timing`.
    std::shared_ptr<probe_suborder_t> Perform(std::int32_t moment, const std::string& label,
                                              const timing_t& timing) {
        auto probe = std::make_shared<probe_suborder_t>(moment, Mark(label));
        probe->perform(F(), {&first_, &second_}, &timing);
        return probe;
    }

    timeline_t first_;
    timeline_t second_;
};

TEST_F(ActMomentWaits, EqualTimesShareOneWaitOfTheSecondHolder) {
    first_ = Holder();
    second_ = Holder();
    timing_t t;
    t.impact = 0.25;
    t.result = 0.25;
    t.all_end = 0.2;
    const auto impact = Perform(3, "impact", t);
    const auto result = Perform(5, "result", t);
    const auto zero = Perform(0, "zero", t);
    const auto late = Perform(9, "beyond the table", t);
    const auto frame_after = Perform(8, "a frame after the end", t);
    EXPECT_TRUE(first_.waits.empty());
    ASSERT_EQ(second_.waits.size(), 3u);
    EXPECT_EQ(impact->seen_at, result->seen_at);
    EXPECT_EQ(zero->seen_at, late->seen_at);
    EXPECT_EQ(second_.waits.count(0.2 + 0.03333333333333333), 1u);

    // The waits start with the pass behind the root: 0.0 ends on the first
    // step, 0.23333333333333334 on the 15th, 0.25 on the 16th.
    Step(16);
    EXPECT_EQ(Trace(), (strings{
                           "f1 zero",
                           "f1 beyond the table",
                           "f15 a frame after the end",
                           "f16 impact",
                           "f16 result",
                       }));
}

TEST_F(ActMomentWaits, ANaNTimeLandsAtZero) {
    first_ = Holder();
    second_ = Holder();
    timing_t t;
    t.impact = std::numeric_limits<double>::quiet_NaN();
    const auto nan = Perform(3, "impact", t);
    const auto zero = Perform(0, "zero", t);
    ASSERT_EQ(second_.waits.size(), 1u);
    EXPECT_EQ(second_.waits.begin()->first, 0.0);
    EXPECT_EQ(nan->seen_at, zero->seen_at);
    EXPECT_EQ(wait_node_at(second_, std::numeric_limits<double>::quiet_NaN()), zero->seen_at);
}

TEST_F(ActMomentWaits, WithoutATimingRecordEveryMomentIsZero) {
    first_ = Holder();
    second_ = Holder();
    auto probe = std::make_shared<probe_suborder_t>(7, Mark("end"));
    probe->perform(F(), {&first_, &second_}, nullptr);
    ASSERT_EQ(second_.waits.size(), 1u);
    EXPECT_EQ(second_.waits.begin()->first, 0.0);
}

}  // namespace
}  // namespace act_testing
