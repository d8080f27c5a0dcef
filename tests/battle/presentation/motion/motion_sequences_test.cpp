// The act's extra sequences on the kit: the user's move by its count,
// height and ratio, the scatter's flights and outcomes, and the pop-ups.
// Times count from the perform; the act's timing is the fixture's (start
// 0.25, impact 0.5, end 2.0) with lead_start 0.1 and lead_length 0.5.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_orders_fixture.h"
#include "battle/presentation/motion/sequences.h"
#include "battle/state/data/seed_block.h"

namespace sequences_testing {

using namespace tavrin::battle::act;
using strings = std::vector<std::string>;

constexpr gameid::UNIT_ID kUser = 8;

class ExtraSequences : public act_testing::ActOrdersFixture {
protected:
    timing_t Timing() {
        timing_t t = ActTiming();
        t.lead_start = 0.1;
        t.lead_length = 0.5;
        return t;
    }
    move_info_t Move(std::int32_t count, float height, double ratio) {
        move_info_t m;
        m.user = kUser;
        m.first = {1, 1};
        m.second = {4, 1};
        m.third = {5, 2};
        m.handle = std::make_shared<int>(1);
        m.height = height;
        m.ratio = ratio;
        m.count = count;
        return m;
    }
    double Since(const std::string& op, std::size_t index = 0) {
        const double t = StartOf(op, index);
        return t < 0.0 ? -1.0 : t - t0_;
    }
    std::size_t Count(const std::string& op) { return Started(op).size(); }
    void PerformMove(const move_info_t& m) {
        t0_ = H().now();
        perform_move_sequence(m, F(), Holders(), timing_, 41);
        Run(3.0);
    }

    timing_t timing_ = Timing();
    double t0_ = 0.0;
};

// Count 0 without a jump: at lead_start (0.1) the user is lifted and held,
// flies to the second cell over lead_length (0.5), subsides for 1.0 s and is
// placed on the third cell (at 1.6); no hiscale, no toss, no sound.
TEST_F(ExtraSequences, AFlatMoveFliesSubsidesAndIsPlacedOnTheThirdCell) {
    GiveActor(kUser, {1, 1});
    PerformMove(Move(0, 0.0f, 1.0));
    EXPECT_NEAR(Since("actor_height"), 0.1, kSlack);
    EXPECT_EQ(Count("hold_actor"), 1u);
    EXPECT_EQ(Count("hiscale"), 0u);
    EXPECT_EQ(Count("toss"), 0u);
    EXPECT_NEAR(Since("fly"), 0.1, 2 * kSlack);
    EXPECT_NEAR(Since("subside"), 0.6, 3 * kSlack);
    EXPECT_NEAR(Since("place_actor"), 1.6, 4 * kSlack);
    ASSERT_EQ(Started("place_actor").size(), 1u);
    EXPECT_NE(Started("place_actor")[0].find("(5, 2)"), std::string::npos)
        << Started("place_actor")[0];
    EXPECT_EQ(Count("se"), 0u);
    EXPECT_EQ(Count("erase_actor"), 0u);
}

// Count 1: the actor is erased right after the flight (0.6), no subside.
// Count 3: it subsides (flat), "ef093" plays after it (1.6), and it is
// erased.
TEST_F(ExtraSequences, CountsOneAndThreeEraseTheActor) {
    GiveActor(kUser, {1, 1});
    PerformMove(Move(1, 0.0f, 1.0));
    EXPECT_EQ(Count("subside"), 0u);
    EXPECT_NEAR(Since("erase_actor"), 0.6, 3 * kSlack);
    EXPECT_EQ(Count("se"), 0u);

    Restart();
    GiveActor(kUser, {1, 1});
    PerformMove(Move(3, 0.0f, 1.0));
    EXPECT_NEAR(Since("subside"), 0.6, 3 * kSlack);
    ASSERT_EQ(Started("se").size(), 1u);
    EXPECT_NE(Started("se")[0].find("ef093"), std::string::npos);
    EXPECT_NEAR(Since("se"), 1.6, 4 * kSlack);
    EXPECT_NEAR(Since("erase_actor"), 1.6, 4 * kSlack);
}

// A jump (height 1.5) between different cells: the hiscale of the flight
// (dx 3, dy 0: angle 0, factor 1.125) and the toss over lead_length with
// the ratio as span and 3.0 as second value for a count other than 0; no
// subside at ratio 0.99, a subside at 0.98.
TEST_F(ExtraSequences, AJumpTossesAndSubsidesOnlyBelowRatio099) {
    GiveActor(kUser, {1, 1});
    PerformMove(Move(0, 1.5f, 0.99));
    EXPECT_EQ(Count("subside"), 0u);
    ASSERT_EQ(Started("hiscale").size(), 1u);
    EXPECT_NE(Started("hiscale")[0].find("1.5, 1.125)"), std::string::npos)
        << Started("hiscale")[0];
    ASSERT_EQ(Started("toss").size(), 1u);
    EXPECT_NE(Started("toss")[0].find("1.5, 0.5, 0.99)"), std::string::npos) << Started("toss")[0];

    Restart();
    GiveActor(kUser, {1, 1});
    PerformMove(Move(0, 1.5f, 0.98));
    EXPECT_EQ(Count("subside"), 1u);
}

// Hiscale factors: flat 1.125, diagonal 1.125 + 0.375 / 2 = 1.3125,
// vertical 1.5.
TEST(ExtraSequencesFactor, TheHiscaleFactorGrowsWithTheFlightsSteepness) {
    EXPECT_FLOAT_EQ(hiscale_factor(3.0f, 0.0f), 1.125f);
    EXPECT_FLOAT_EQ(hiscale_factor(-2.0f, 2.0f), 1.3125f);
    EXPECT_FLOAT_EQ(hiscale_factor(0.0f, -4.0f), 1.5f);
}

class ExtraScatter : public ExtraSequences {
protected:
    scatter_entry_t UnitEntry(std::int32_t outcome) {
        scatter_entry_t e;
        e.unit = kUser;
        e.kind = 0;
        e.to_x = 3;
        e.to_y = 4;
        e.outcome = outcome;
        return e;
    }
    void PerformScatter(const scatter_record_t& s, tavrin::Xorshift::xorshift_t<32>& g) {
        t0_ = H().now();
        perform_scatter_sequence(s, F(), Holders(), timing_, 41, g);
        Run(4.0);
    }
};

// No destination: the unit rises to 3.0 and subsides in place; no flight.
TEST_F(ExtraScatter, AUnitWithoutDestinationRisesAndSubsidesInPlace) {
    GiveActor(kUser, {1, 1});
    scatter_record_t s;
    scatter_entry_t e = UnitEntry(2);
    e.to_x = scatter_entry_t::kUnset;
    s.entries.push_back(e);
    tavrin::Xorshift::xorshift_t<32> g(1u);
    PerformScatter(s, g);
    ASSERT_EQ(Started("actor_height").size(), 1u);
    EXPECT_NE(Started("actor_height")[0].find(", 3)"), std::string::npos);
    EXPECT_EQ(Count("subside"), 1u);
    EXPECT_EQ(Count("fly"), 0u);
    EXPECT_EQ(g.state(), 1u) << "no draw";
}

// Outcomes: 0 "sc033" at 0.75; 1 "ef093" and the actor erased; 2 "ef093"
// with the actor kept; 3 single effect 47 at the destination.
TEST_F(ExtraScatter, OutcomesPlayTheirSoundOrEffectAndEraseWhenTheyShould) {
    struct row_t {
        std::int32_t outcome;
        const char* shown;
        bool erased;
    };
    for (const row_t row :
         {row_t{0, "se(\"sc033\", 0.75)", false}, row_t{1, "se(\"ef093\", 1)", true},
          row_t{2, "se(\"ef093\", 1)", false}, row_t{3, "singly_at_point(47, 3, 4)", true}}) {
        Restart();
        GiveActor(kUser, {1, 1});
        scatter_record_t s;
        s.entries.push_back(UnitEntry(row.outcome));
        tavrin::Xorshift::xorshift_t<32> g(1u);
        PerformScatter(s, g);
        EXPECT_NE(H().recorder().text().find(row.shown), std::string::npos)
            << row.outcome << "\n"
            << H().recorder().text();
        EXPECT_EQ(Count("erase_actor"), row.erased ? 1u : 0u) << row.outcome;
    }
}

// A high arc from (0, 0) to (3, 4) with the generator at state 1: one
// xorshift step (13, 17, 5) gives 270369; (270369 >> 1) / 2^31 =
// 6.29507e-05 of [0, 3) is 1.88852e-04, raised by 7.0. d = 5, m = 5,
// a = atan2(4, 3) = 0.9272952, m^0.8 = 3.6238983; height = 2 x 3.6238983 +
// 7.0001889 = 14.2479855; k = (0.1 + 0.2 a) m^0.8 = 1.0344738; duration =
// 0.2 a + k + 0.25 = 1.4699328; factor = 1.125 + 0.375 a / (pi/2) =
// 1.3463754. The unit is first placed at the source at height 5.
TEST_F(ExtraScatter, AHighArcTakesItsHeightAndDurationFromTheGenerator) {
    GiveActor(kUser, {0, 0});
    scatter_record_t s;
    scatter_entry_t e = UnitEntry(2);
    e.arc = 1;
    s.entries.push_back(e);
    tavrin::Xorshift::xorshift_t<32> g(1u);
    PerformScatter(s, g);
    EXPECT_EQ(g.state(), 270369u);
    const strings toss = Started("toss");
    ASSERT_EQ(toss.size(), 1u);
    const std::string args = toss[0].substr(toss[0].find("toss(") + 5);
    double apex = 0.0, duration = 0.0;
    ASSERT_EQ(std::sscanf(args.c_str(), "%*u, %lf, %lf", &apex, &duration), 2) << toss[0];
    EXPECT_NEAR(apex, 14.2479855, 2e-5);
    EXPECT_NEAR(duration, 1.4699328, 2e-6);
    ASSERT_EQ(Started("hiscale").size(), 1u);
    EXPECT_NE(Started("hiscale")[0].find("1.34637"), std::string::npos) << Started("hiscale")[0];
    ASSERT_EQ(Started("place_actor_at_point").size(), 1u);
    EXPECT_NE(Started("place_actor_at_point")[0].find(", 5)"), std::string::npos);
    EXPECT_NEAR(Since("fly"), 0.1, 3 * kSlack) << "moment 0: lead_start";
}

// The battle's presentation generator comes from its seed block: the same
// block presents a scatter alike, byte for byte; another block differs.
TEST_F(ExtraScatter, TheSeedBlockFixesThePresentation) {
    const RandomState128 block{11u, 22u, 33u, 44u};
    std::string runs[3];
    for (int run = 0; run < 3; ++run) {
        Restart();
        GiveActor(kUser, {0, 0});
        scatter_record_t s;
        s.entries.push_back(UnitEntry(2));
        scatter_entry_t high = UnitEntry(2);
        high.arc = 1;
        s.entries.push_back(high);
        tavrin::battle::presentation_random_t random = tavrin::battle::derive_presentation_random(
            run < 2 ? block : RandomState128{12u, 22u, 33u, 44u});
        PerformScatter(s, random.scatter);
        runs[run] = H().recorder().text();
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0], runs[2]);
}

// Pop-ups: at 0.2, 0.7 and 1.2 s with the flag clear; 0.35, 0.85 and 1.35
// with it; at the first corner of the user's rectangle, kind 1.
TEST_F(ExtraSequences, PopUpsAppearHalfASecondApart) {
    for (const bool flag : {false, true}) {
        Restart();
        t0_ = H().now();
        perform_popup_sequence({5, 6, 7}, F(), Holders(), {2, 3, 4, 5}, flag);
        Run(2.0);
        const double base = flag ? 0.35 : 0.2;
        const strings pops = Started("pop_any");
        ASSERT_EQ(pops.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(Since("pop_any", i), base + 0.5 * static_cast<double>(i), 3 * kSlack)
                << flag << " " << i;
            EXPECT_NE(pops[i].find("pop_any(" + std::to_string(5 + i) + ", (2, 3), 1, 0)"),
                      std::string::npos)
                << pops[i];
        }
    }
}

}  // namespace sequences_testing
