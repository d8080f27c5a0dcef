// The program's sound port: sound effects by name, and the voice operations
// as the speech's bodies (voice, speak, show_result, show_results).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "speech_fixture.h"

namespace speech_port_test {

using namespace sound_testing;
using Lines = std::vector<std::string>;

// Drives the facade's sound operations against a sound double and compares the text trace they
// leave. Nodes come from harness.facade(), do nothing until Run starts them, and time moves only
// with Steps, at 1/64 s a step. Trace hands over just what was recorded since its last call, so
// the order of the checks is part of each test.
class SpeechPort : public SpeechFixture {};

// Entries as "speaker variant kind".
Lines Texts(const std::vector<result_entry_t>& entries) {
    Lines lines;
    for (const result_entry_t& e : entries) {
        lines.push_back(std::to_string(e.speaker) + " " + std::to_string(e.variant) + " " +
                        std::to_string(e.kind));
    }
    return lines;
}

TEST_F(SpeechPort, SoundEffectsPlayByNameAtTheirVolume) {
    const node_ptr node = harness.facade().se(u"se001", 0.5f);
    EXPECT_EQ(Trace(), Lines{});
    Run(node);
    Run(harness.facade().se(tavrin::basic_string_t<char16_t>(), 1.0f));
    EXPECT_EQ(Trace(), (Lines{"se se001 0.5 t=0", "se \"\" 1 t=0"}));
}

TEST_F(SpeechPort, AVoiceIsAResultOfTheNumbersKindWithoutAnswers) {
    layer.add_line(5, 0, 2);
    layer.add_line(5, 0, 4);
    const node_ptr first = harness.facade().voice(5, 2);
    // Nothing is said until the node runs.
    EXPECT_EQ(Trace(), Lines{});
    Run(first);
    Run(harness.facade().voice(5, 2));
    // Kind 4 passes the kind 2 line still waiting: it is said at t=0 although speaker 5's clock
    // already lies at 0.25.
    Run(harness.facade().voice(5, 4));
    EXPECT_EQ(Trace(), (Lines{"say 5 0 2 t=0", "say 5 0 4 t=0"}));
    Steps(16);
    EXPECT_EQ(Trace(), Lines{"speak 5 2 t=0.25"});
}

TEST_F(SpeechPort, SpeakVoicesACopyWithTheVoiceSetAsTheAnswerTable) {
    layer.add_line(5, 0, 2);
    layer.add_line(7, 0, 2);
    const auto voices = std::make_shared<const std::vector<result_entry_t>>(
        std::vector<result_entry_t>{{5, 0, 3}, {5, 0, 2}});
    // The table maps a said kind to its answer: once speaker 5 says kind 2, speaker 7 answers with
    // kind 2, due at 0.25.
    Run(harness.facade().speak(voices, {{2, {7, 2}}}));
    // Speaker 5 has no line of kind 3: the immediate part says nothing.
    EXPECT_EQ(Trace(), (Lines{"silent [5 0 3] t=0", "speak 5 2 t=0"}));
    // The shared list is const and keeps both entries, unlike the list given to show_results,
    // which is shortened in place.
    EXPECT_EQ(Texts(*voices), (Lines{"5 0 3", "5 0 2"}));
    Steps(16);
    EXPECT_EQ(Trace(), Lines{"speak 7 2 t=0.25"});
}

TEST_F(SpeechPort, SpeakWithoutALineListAndAnEmptyListDoNothing) {
    layer.add_line(5, 0, 2);
    Run(harness.facade().speak(nullptr, {{2, {5, 2}}}));
    Run(harness.facade().speak(std::make_shared<const std::vector<result_entry_t>>(), {}));
    Run(harness.facade().show_results(std::vector<result_entry_t>{}, {}));
    Run(harness.facade().show_results(std::shared_ptr<std::vector<result_entry_t>>(), {}));
    EXPECT_EQ(Trace(), Lines{});
    EXPECT_EQ(Speech().queue(), nullptr);
}

TEST_F(SpeechPort, ShowResultsShortensTheCallersListToItsQueuedPart) {
    layer.add_line(5, 0, 3);
    layer.add_line(7, 0, 2);
    auto entries = std::make_shared<std::vector<result_entry_t>>(
        std::vector<result_entry_t>{{5, 0, 3}, {7, 0, 2}, {9, 0, 1}});
    Run(harness.facade().show_results(entries, {}));
    EXPECT_EQ(Trace(), (Lines{"speak 5 3 t=0", "speak 7 2 t=0"}));
    // Kinds 3 and 1 are immediate and leave the list. The queued kind 2 entry stays in it even
    // though its line was already spoken at t=0.
    EXPECT_EQ(Texts(*entries), Lines{"7 0 2"});
}

TEST_F(SpeechPort, AShowResultBuiltByAnEndedBattleSaysNothing) {
    layer.add_line(5, 0, 2);
    const node_ptr old = harness.facade().show_result(5, 2, {});
    // The node is made for the first battle but run only after Build has replaced it, so it must
    // not reach the new battle's speech.
    Build();
    Run(old);
    EXPECT_EQ(Trace(), Lines{});
    EXPECT_EQ(Speech().clock_of(5), 0.0);
}

}  // namespace speech_port_test
