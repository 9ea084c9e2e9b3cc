// The hood's status line, from an input record and from a real processor.
#include "EditorRig.h"

#include "wendraxa/editor/StatusLine.h"

namespace
{
using wnd::ui::StatusInputs;

// The dot takes two bytes in UTF-8, so it goes through CharPointer_UTF8; a plain char literal
// given to juce::String is meant to hold ASCII only.
const juce::String dot(juce::CharPointer_UTF8(" \xc2\xb7 "));

// Puts the separator between parts only, so an expected line neither starts nor ends with a dot.
juce::String joined(std::initializer_list<const char*> parts)
{
    juce::StringArray list;
    for (const auto* part : parts)
        list.add(juce::String(juce::CharPointer_UTF8(part)));
    return list.joinIntoString(dot);
}

struct Case
{
    const char* name;
    StatusInputs in;
    juce::String expected;
};

// The starting point of the cases. The fields not set here keep their defaults, which the "nothing
// heard" case shows to give just the memory part and the hint.
StatusInputs base()
{
    StatusInputs in;
    in.fill = 590400; // 12.3 s at 48 kHz
    in.sampleRate = 48000.0;
    in.memorySeconds = 30.0f;
    return in;
}

// Changes a fresh copy of the base, so a case lists only what differs and cannot affect the next
// one. It is a template because every lambda has a type of its own.
template <typename Change>
StatusInputs with(Change change)
{
    auto in = base();
    change(in);
    return in;
}

// Takes the record by value, so it can be wrapped around base() or with(). Only the distance from
// start to end shows in the line: 115200 / 48000 = 2.4 s, wherever the phrase starts.
StatusInputs phrase(StatusInputs in, int64_t count, int64_t onsets)
{
    in.phraseCount = count;
    in.phraseStart = 96000;
    in.phraseEnd = 96000 + 115200; // 2.4 s
    in.phraseOnsets = onsets;
    return in;
}

TEST(WendraxaStatusLine, EachCaseReadsAsWritten)
{
    // The parts come in a fixed order: memory, sync, state, then the phrase or the hint. Learning
    // replaces all but the memory part. Of the states only one shows: paused wins over frozen,
    // frozen over answering, answering over a scheduled answer, and that over listening. Sync
    // counts as on above 0.5, so 0.6 shows it and 0.5 does not. A scheduled 26400 samples are 0.55
    // s, shown as 0.6. An open phrase may start at sample 0, so zero must not be read as "none".
    const Case cases[] = {
        {"nothing heard", base(), joined({"memory 12.3 / 30 s", "play, pause, then tap the spiral"})},
        {"memory setting rounded", with([](auto& in) { in.memorySeconds = 29.6f; in.fill = 0; }),
         joined({"memory 0.0 / 30 s", "play, pause, then tap the spiral"})},
        {"learning the freeze note", with([](auto& in) { in.learning = "freezeNote"; in.paused = true; in.sync = 1.0f; in.phraseCount = 3; }),
         joined({"memory 12.3 / 30 s", "MIDI learn: play a note for FREEZE"})},
        {"learning a controller", with([](auto& in) { in.learning = "cheek"; }),
         joined({"memory 12.3 / 30 s", "MIDI learn: move a controller for cheek"})},
        {"sync with a tempo", with([](auto& in) { in.sync = 1.0f; in.hostTempo = 120.0; }),
         joined({"memory 12.3 / 30 s", "sync 120 bpm", "play, pause, then tap the spiral"})},
        {"sync with a broken tempo", with([](auto& in) { in.sync = 1.0f; in.hostTempo = 98.5; }),
         joined({"memory 12.3 / 30 s", "sync 98.5 bpm", "play, pause, then tap the spiral"})},
        {"sync without a tempo", with([](auto& in) { in.sync = 0.6f; }),
         joined({"memory 12.3 / 30 s", "sync (stopped: free)", "play, pause, then tap the spiral"})},
        {"sync off", with([](auto& in) { in.sync = 0.5f; in.hostTempo = 120.0; }),
         joined({"memory 12.3 / 30 s", "play, pause, then tap the spiral"})},
        {"paused and frozen", with([](auto& in) { in.paused = true; in.frozen = true; in.answering = true; }),
         joined({"memory 12.3 / 30 s", "paused (transport stopped)", "play, pause, then tap the spiral"})},
        {"frozen while answering", with([](auto& in) { in.frozen = true; in.answering = true; }),
         joined({"memory 12.3 / 30 s", "frozen", "play, pause, then tap the spiral"})},
        {"answering with one scheduled", with([](auto& in) { in.answering = true; in.pendingAnswerSamples = 4800; }),
         joined({"memory 12.3 / 30 s", "answering", "play, pause, then tap the spiral"})},
        {"answer scheduled", with([](auto& in) { in.pendingAnswerSamples = 26400; in.openPhraseStart = 5; }),
         joined({"memory 12.3 / 30 s", "answer in 0.6 s", "play, pause, then tap the spiral"})},
        {"listening", with([](auto& in) { in.openPhraseStart = 0; }),
         joined({"memory 12.3 / 30 s", "listening", "play, pause, then tap the spiral"})},
        {"one snippet", phrase(base(), 1, 1), joined({"memory 12.3 / 30 s", "phrase 1", "1 snippet", "2.4 s"})},
        {"no snippets", phrase(base(), 2, 0), joined({"memory 12.3 / 30 s", "phrase 2", "0 snippets", "2.4 s"})},
        {"everything", phrase(with([](auto& in) { in.fill = 384000; in.sync = 1.0f; in.hostTempo = 120.0; in.openPhraseStart = 7; }), 3, 5),
         joined({"memory 8.0 / 30 s", "sync 120 bpm", "listening", "phrase 3", "5 snippets", "2.4 s"})},
        {"past the phrase ring", phrase(base(), 300, 2), joined({"memory 12.3 / 30 s", "phrase 300", "2 snippets", "2.4 s"})},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(wnd::ui::statusLine(c.in), c.expected) << c.name;
}

// A suite name of its own is needed because GoogleTest does not allow TEST and TEST_F to share
// one.
class WendraxaStatusFromProcessor : public wnd::test::EditorTest
{
};

TEST_F(WendraxaStatusFromProcessor, AFreshProcessorAndOneHeardPhrase)
{
    EXPECT_EQ(editor->statusText(), joined({"memory 0.0 / 30 s", "play, pause, then tap the spiral"}));

    // Two bursts, then a second of silence: one phrase of two snippets, 1.2 s long at most.
    auto signal = wnd::test::toneBursts(96000, 4800, 24000, 9600, 0.4f);
    // The length sets the memory time checked below: 144000 samples at 48 kHz are 3.0 s. The added
    // samples are zeros, a pause that lets the phrase end.
    signal.resize(48000 + 96000, 0.0f);
    rig.play(signal);
    const auto in = wnd::ui::statusInputs(processor());
    // Stops the test here if no phrase was completed, since phrase(0) below reads the first one.
    // The count starts at 1 and the index at 0.
    ASSERT_EQ(in.phraseCount, 1);
    const auto latest = processor().detector.phrase(0);
    // Compared with the detector's own record instead of fixed numbers, so this checks that the
    // inputs are passed on correctly, not where the detector sets the phrase's limits.
    EXPECT_EQ(in.phraseOnsets, latest.onsetCount);
    EXPECT_EQ(in.phraseEnd - in.phraseStart, latest.end - latest.start);
    EXPECT_TRUE(editor->statusText().startsWith("memory 3.0 / 30 s" + dot)) << editor->statusText();
    // The separators on both sides make the match exact: "phrase 10" would not pass as "phrase 1".
    EXPECT_TRUE(editor->statusText().contains(dot + "phrase 1" + dot)) << editor->statusText();
    // Matches "1 snippet" as well as "2 snippets", so the number stays open here.
    EXPECT_TRUE(editor->statusText().contains("snippet")) << editor->statusText();
}

TEST_F(WendraxaStatusFromProcessor, MidiLearnTakesOverTheLine)
{
    processor().armNoteLearn();
    EXPECT_EQ(editor->statusText(), joined({"memory 0.0 / 30 s", "MIDI learn: play a note for FREEZE"}));
    // Ends the note learn first, so the second line comes from arming the controller alone. The
    // text is asked for directly each time, without waiting for a timer tick.
    processor().cancelLearn();
    processor().armControllerLearn("cheek");
    EXPECT_EQ(editor->statusText(), joined({"memory 0.0 / 30 s", "MIDI learn: move a controller for cheek"}));
}
} // namespace
