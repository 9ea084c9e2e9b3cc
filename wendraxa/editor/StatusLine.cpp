/*
 * Builds the status line in two steps: one function copies the processor's live values into a
 * plain struct, the other turns that struct into text. The text depends on nothing but the struct
 * and the separator constant, so a given state can be checked without a running processor.
 */
#include "wendraxa/editor/StatusLine.h"

#include "common/ShownParameterValue.h"
#include "wendraxa/editor/EditorTexts.h"
#include "wendraxa/engine/PluginProcessor.h"

#include <cstdio>

namespace wnd::ui
{
namespace
{
juce::String oneDecimal(double value)
{
    return juce::String(value, 1);
}

// The shortest general form with up to six significant digits: 120, 98.5.
juce::String tempoText(double bpm)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", bpm);
    return text;
}
} // namespace

// Each atomic is loaded on its own, so the fields may stem from slightly different moments; that
// is enough for a display.
StatusInputs statusInputs(const WendraxaProcessor& processor)
{
    StatusInputs in;
    const auto& memory = processor.memory;
    const auto& detector = processor.detector;
    in.fill = memory.fill.load(std::memory_order_relaxed);
    in.sampleRate = memory.sampleRate.load(std::memory_order_relaxed);
    in.memorySeconds = cskl::shownPlainValue(processor.parameters, "memory");
    in.learning = processor.getLearning();
    in.sync = cskl::shownPlainValue(processor.parameters, "sync");
    in.hostTempo = processor.hostTempo.load(std::memory_order_relaxed);
    in.paused = processor.paused.load(std::memory_order_relaxed);
    in.frozen = memory.frozen.load(std::memory_order_relaxed);
    for (const auto& active : processor.viewActive)
        in.answering = in.answering || active.load(std::memory_order_relaxed);
    in.pendingAnswerSamples = processor.pendingAnswerSamples.load(std::memory_order_relaxed);
    in.openPhraseStart = detector.openPhraseStart.load(std::memory_order_relaxed);
    // Acquire keeps the phrase read below from moving ahead of the count it depends on.
    in.phraseCount = detector.phraseTotal.load(std::memory_order_acquire);
    // The count is read again before the slot: a count that fell to 0 meanwhile reads as nothing.
    if (in.phraseCount > 0 && detector.phraseTotal.load(std::memory_order_acquire) > 0)
    {
        // Indices start at 0: with a count of 3 the latest phrase is number 2.
        const auto phrase = detector.phrase(in.phraseCount - 1);
        in.phraseStart = phrase.start;
        in.phraseEnd = phrase.end;
        in.phraseOnsets = phrase.onsetCount;
    }
    return in;
}

juce::String statusLine(const StatusInputs& in)
{
    const auto& dot = theme::kDot;
    // A rate of 0 would divide by zero below. At 48000, a fill of 96000 with a 30 s setting reads
    // "memory 2.0 / 30 s".
    const double rate = in.sampleRate > 0.0 ? in.sampleRate : 48000.0;
    juce::String text = "memory " + oneDecimal(static_cast<double>(in.fill) / rate) + " / "
                        + juce::String(juce::roundToInt(in.memorySeconds)) + " s";

    // MIDI learn returns early, so its prompt replaces sync, state and phrase.
    if (in.learning.isNotEmpty())
    {
        if (in.learning == "freezeNote")
            return text + dot + "MIDI learn: play a note for FREEZE";
        return text + dot + "MIDI learn: move a controller for " + in.learning;
    }

    if (in.sync > 0.5f)
        text << dot << (in.hostTempo > 0.0 ? "sync " + tempoText(in.hostTempo) + " bpm" : juce::String("sync (stopped: free)"));

    // One state at most is shown and the first match wins: a paused, frozen engine reads as
    // paused. Pending samples count from 0 up, so -1 means no answer is due; 24000 at 48000 gives
    // "answer in 0.5 s".
    if (in.paused)
        text << dot << "paused (transport stopped)";
    else if (in.frozen)
        text << dot << "frozen";
    else if (in.answering)
        text << dot << "answering";
    else if (in.pendingAnswerSamples >= 0)
        text << dot << "answer in " << oneDecimal(static_cast<double>(in.pendingAnswerSamples) / rate) << " s";
    else if (in.openPhraseStart >= 0)
        text << dot << "listening";

    if (in.phraseCount <= 0)
        return text + dot + "play, pause, then tap the spiral";

    text << dot << "phrase " << juce::String(in.phraseCount) << dot << juce::String(in.phraseOnsets)
         << (in.phraseOnsets == 1 ? " snippet" : " snippets") << dot
         << oneDecimal(static_cast<double>(in.phraseEnd - in.phraseStart) / rate) << " s";
    return text;
}
} // namespace wnd::ui
