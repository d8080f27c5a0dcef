// The battle's speech on the program's sound port over the sound double:
// queued and immediate kinds, the speaker clock, answers, "sc025", the
// waiting queue's life and the speech of a new battle.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "speech_fixture.h"

namespace speech_test {

using namespace sound_testing;
using Lines = std::vector<std::string>;

// Checks when lines are said, by reading the trace and the speakers' clocks after single results
// and lists. A heard line moves its speaker's clock 0.25 s on, which is 16 steps of 1/64 s. A
// queued kind waits in a speak_t until that clock has passed, while an immediate kind is said at
// once. The waiting queue is owned by the core and lives only while something waits, so the tests
// look both at the speech's view of it and at the core's owned nodes.
class SpeechSteps : public SpeechFixture {
protected:
    node_ptr Result(std::int32_t speaker, std::int32_t kind, answers_t answers = {}) {
        return harness.facade().show_result(speaker, kind, std::move(answers));
    }
    node_ptr Results(std::vector<result_entry_t> entries, answers_t answers = {}) {
        return harness.facade().show_results(std::move(entries), std::move(answers));
    }
    // Whether the core still owns a waiting queue.
    bool CoreOwnsQueue() {
        // The owned nodes are of mixed types, so the queue is found by its dynamic type. This
        // looks at ownership itself, apart from what the speech reports as its queue.
        for (const auto& node : harness.core().owned_nodes) {
            if (dynamic_cast<speak_t*>(node.get()) != nullptr)
                return true;
        }
        return false;
    }
};

TEST_F(SpeechSteps, TwoQueuedLinesOfOneSpeakerInOneStepAreAQuarterSecondApart) {
    layer.add_line(5, 0, 2);
    Run(Result(5, 2));
    Run(Result(5, 2));
    EXPECT_EQ(Trace(), Lines{"say 5 0 2 t=0"});
    // The clock holds the time the next queued line may be said: 0 + 0.25 after the first line.
    // The waiting line moves it only when it is spoken, to 0.25 + 0.25 = 0.5.
    EXPECT_EQ(Speech().clock_of(5), 0.25);
    ASSERT_NE(Speech().queue(), nullptr);
    // Fifteen steps reach 0.234375 s, one step short of the clock.
    Steps(15);
    EXPECT_EQ(Trace(), Lines{});
    // The first step at which the clock has passed.
    Steps(1);
    EXPECT_EQ(Trace(), Lines{"speak 5 2 t=0.25"});
    EXPECT_EQ(Speech().clock_of(5), 0.5);
    EXPECT_EQ(Speech().queue(), nullptr);
    EXPECT_FALSE(CoreOwnsQueue());
}

TEST_F(SpeechSteps, AnImmediateKindIgnoresTheClock) {
    layer.add_line(5, 0, 2);
    layer.add_line(5, 0, 3);
    Run(Result(5, 2));
    Steps(4);
    Run(Result(5, 3));
    EXPECT_EQ(Trace(), (Lines{"say 5 0 2 t=0", "say 5 0 3 t=0.0625"}));
    // An immediate line sets the clock from the present time, 0.0625 + 0.25 = 0.3125, and does not
    // add to the 0.25 already there, which would give 0.5.
    EXPECT_EQ(Speech().clock_of(5), 0.3125);
    // Immediate lines never wait, so no queue was made.
    EXPECT_EQ(Speech().queue(), nullptr);
}

TEST_F(SpeechSteps, ThreeImmediatesSayOneLineTheSoundLayerChooses) {
    layer.add_line(5, 0, 3);
    layer.add_line(7, 0, 4);
    layer.add_line(9, 0, 5);
    // The lowest number wins: kind 4 with priority 1 is chosen over 2 and 3. The other two lines
    // are dropped, and their speakers' clocks stay at 0.
    layer.set_priority(3, 2);
    layer.set_priority(4, 1);
    layer.set_priority(5, 3);
    Run(Results({{5, 0, 3}, {7, 0, 4}, {9, 0, 5}}));
    EXPECT_EQ(Trace(), Lines{"speak 7 4 t=0"});
    EXPECT_EQ(Speech().clock_of(7), 0.25);
    EXPECT_EQ(Speech().clock_of(5), 0.0);
    EXPECT_EQ(Speech().clock_of(9), 0.0);
}

TEST_F(SpeechSteps, AnAnswerTakesTheSpeakersClockAndWaitsBehindIt) {
    layer.add_line(5, 0, 2);
    layer.add_line(7, 0, 2);
    Run(Result(5, 2, {{2, {7, 2}}}));
    EXPECT_EQ(Trace(), Lines{"say 5 0 2 t=0"});
    // Speaker 7 has said nothing yet. Its clock was moved to speaker 5's 0.25 when the answer was
    // queued, and that is what holds the answer back.
    EXPECT_EQ(Speech().clock_of(7), 0.25);
    Steps(16);
    // Said 0.25 s after speaker 5's line, and not answered in turn.
    EXPECT_EQ(Trace(), Lines{"speak 7 2 t=0.25"});
    // The answer is itself of kind 2, the key in the table, so a chain of answers would show up in
    // these further 32 steps.
    Steps(32);
    EXPECT_EQ(Trace(), Lines{});
}

TEST_F(SpeechSteps, AnAnswerOfAnImmediateKindIsSaidAtOnce) {
    layer.add_line(5, 0, 2);
    layer.add_line(7, 0, 3);
    Run(Result(5, 2, {{2, {7, 3}}}));
    EXPECT_EQ(Trace(), (Lines{"say 5 0 2 t=0", "say 7 0 3 t=0"}));
    EXPECT_EQ(Speech().clock_of(7), 0.25);
}

TEST_F(SpeechSteps, AnAnswerTableWithoutTheLinesKindAnswersNothing) {
    layer.add_line(5, 0, 2);
    layer.add_line(7, 0, 2);
    // The table is looked up by the kind of the line that was said. Its only key is 3 and the line
    // is of kind 2, so speaker 7's clock is not touched either.
    Run(Result(5, 2, {{3, {7, 2}}}));
    Steps(32);
    EXPECT_EQ(Trace(), Lines{"say 5 0 2 t=0"});
    EXPECT_EQ(Speech().clock_of(7), 0.0);
}

TEST_F(SpeechSteps, KindsThirtyThreeAndThirtyFourPlaySc025WithTheirLineOnly) {
    layer.add_line(5, 0, 33);
    layer.add_line(5, 0, 34);
    Run(Result(5, 33));
    EXPECT_EQ(Trace(), (Lines{"say 5 0 33 t=0", "se sc025 1 t=0"}));
    // Both kinds are queued, so speaker 5's clock has to pass before the kind 34 line can be said
    // directly.
    Steps(16);
    Run(Results({{5, 0, 34}}));
    EXPECT_EQ(Trace(), (Lines{"speak 5 34 t=0.25", "se sc025 1 t=0.25"}));
    // Speaker 7 has no line of kind 33: neither the line nor the sound.
    Run(Result(7, 33));
    EXPECT_EQ(Trace(), Lines{});
}

TEST_F(SpeechSteps, SpeakerOrKindZeroDoesNothing) {
    layer.add_line(5, 0, 2);
    Run(Result(0, 2, {{2, {5, 2}}}));
    // The table has an entry for kind 0, so the silence comes from the zero kind itself and not
    // from a missing answer.
    Run(Result(5, 0, {{0, {5, 2}}}));
    Steps(32);
    EXPECT_EQ(Trace(), Lines{});
    EXPECT_EQ(Speech().clock_of(0), 0.0);
    EXPECT_EQ(Speech().clock_of(5), 0.0);
    EXPECT_EQ(Speech().queue(), nullptr);
}

TEST_F(SpeechSteps, AKindZeroInAListIsQueuedAndReachesTheSoundLayersChoice) {
    layer.add_line(5, 0, 3);
    // Only show_result rejects kind 0. In a list it counts as a queued kind, takes its turn behind
    // the clock and ends as a silent choice.
    Run(Results({{5, 0, 0}, {5, 0, 3}}));
    // The immediate part is said; the kind-0 entry waits behind its line.
    EXPECT_EQ(Trace(), Lines{"speak 5 3 t=0"});
    Steps(16);
    EXPECT_EQ(Trace(), Lines{"silent [5 0 0] t=0.25"});
    // Speaker 7's clock is still 0, so its entry is tried at once, at the present time of 0.25.
    Run(Results({{7, 0, 0}}));
    EXPECT_EQ(Trace(), Lines{"silent [7 0 0] t=0.25"});
}

TEST_F(SpeechSteps, AListGoesBySpeakerAscendingEachSpeakerOneLine) {
    layer.add_line(5, 0, 2);
    layer.add_line(5, 0, 20);
    layer.add_line(7, 0, 2);
    // Priority -1 makes kind 20 win over kind 2 for speaker 5. The losing line is discarded, not
    // kept for later: after 16 more steps only speaker 7 speaks.
    layer.set_priority(20, -1);
    Run(Result(7, 2));
    Run(Results({{7, 0, 2}, {5, 0, 2}, {5, 0, 20}}));
    // Speaker 5 is free and says one of its two; speaker 7 waits.
    EXPECT_EQ(Trace(), (Lines{"say 7 0 2 t=0", "speak 5 20 t=0"}));
    Steps(16);
    EXPECT_EQ(Trace(), Lines{"speak 7 2 t=0.25"});
}

TEST_F(SpeechSteps, WithTheVoiceVolumeOffTheQueueDrainsSilentlyAndNoClockMoves) {
    layer.add_line(5, 0, 2);
    layer.add_line(7, 0, 3);
    Run(Result(5, 2));
    Run(Result(5, 2));
    Run(Result(5, 2));
    EXPECT_EQ(Trace(), Lines{"say 5 0 2 t=0"});
    layer.heard = false;
    // Kind 3 has an answer in the table, but a line that is not heard moves no clock and brings no
    // answer.
    Run(Result(7, 3, {{3, {5, 2}}}));
    Steps(16);
    // Both waiting lines go in the same step, because a silent one leaves the clock at 0.25 and so
    // does not hold back the next.
    EXPECT_EQ(Trace(), (Lines{"silent [5 0 2] t=0.25", "silent [5 0 2] t=0.25"}));
    EXPECT_EQ(Speech().clock_of(5), 0.25);
    EXPECT_EQ(Speech().clock_of(7), 0.0);
    EXPECT_EQ(Speech().queue(), nullptr);
}

TEST_F(SpeechSteps, TheQueueIsGoneWhenEmptyAndMadeAgainByTheNextWait) {
    layer.add_line(5, 0, 2);
    Run(Result(5, 2));
    Run(Result(5, 2));
    // Held weakly so that the test does not keep the queue alive itself.
    const std::weak_ptr<speak_t> first = Speech().queue();
    ASSERT_FALSE(first.expired());
    EXPECT_TRUE(CoreOwnsQueue());
    Steps(16);
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(CoreOwnsQueue());
    // Speaker 5's clock lies at 0.5: the next line waits in a new queue.
    Run(Result(5, 2));
    const std::shared_ptr<speak_t> second = Speech().queue();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(CoreOwnsQueue());
    EXPECT_EQ(second->queues().at(5).size(), 1u);
    Steps(16);
    EXPECT_EQ(Trace(), (Lines{"say 5 0 2 t=0", "speak 5 2 t=0.25", "speak 5 2 t=0.5"}));
}

TEST_F(SpeechSteps, TheQueueRunsWhileTheBattlesTimeStandsStill) {
    layer.add_line(5, 0, 2);
    Run(Result(5, 2));
    Run(Result(5, 2));
    // Steps with running false still advance the speech's time, so the waiting line is due after
    // the usual 16.
    Steps(16, /*running=*/false);
    EXPECT_EQ(Trace(), (Lines{"say 5 0 2 t=0", "speak 5 2 t=0.25"}));
}

TEST_F(SpeechSteps, ANewBattleStartsWithEveryClockAtZero) {
    layer.add_line(5, 0, 2);
    Run(Result(5, 2));
    Run(Result(5, 2));
    EXPECT_EQ(Trace(), Lines{"say 5 0 2 t=0"});
    Build();
    // The old battle's waiting line left with it.
    EXPECT_FALSE(CoreOwnsQueue());
    EXPECT_EQ(maker.made, 2);
    EXPECT_EQ(Speech().clock_of(5), 0.0);
    Run(Result(5, 2));
    EXPECT_EQ(Trace(), Lines{"say 5 0 2 t=0"});
    // Long enough for the first battle's waiting line to come due at 0.25, had it survived the
    // change.
    Steps(32);
    EXPECT_EQ(Trace(), Lines{});
}

TEST_F(SpeechSteps, KindClassesAreTheImmediateAndTheQueued) {
    // Kinds 1 and 14 here and 0 and 15 below lie on either side of the two borders of the
    // immediate range.
    for (const std::int32_t kind : {1, 3, 8, 14})
        EXPECT_TRUE(speech_t::is_immediate(kind)) << kind;
    for (const std::int32_t kind : {-1, 0, 2, 15, 33, 147})
        EXPECT_FALSE(speech_t::is_immediate(kind)) << kind;
}

}  // namespace speech_test
