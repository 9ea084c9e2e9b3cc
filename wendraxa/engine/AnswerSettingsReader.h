#pragma once

#include "wendraxa/engine/dsp/Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace wnd
{

// Reads the chance settings of an answer from the parameters' raw values and the editor's mute
// and solo switches. Safe on the audio thread: only atomic loads, no allocation.
class AnswerSettingsReader
{
public:
    // Looks up the parameters once; the tree must outlive the reader.
    explicit AnswerSettingsReader(juce::AudioProcessorValueTreeState& tree);

    dsp::Settings read(const std::atomic<bool> (&mute)[dsp::kRowCount], const std::atomic<bool> (&solo)[dsp::kRowCount],
                       bool tempoKnown) const noexcept;

private:
    enum Handle
    {
        cheek, shuffle, reverse, pitch, stretch, shape,
        shuffleOrder, shuffleDrop, shuffleDouble, shuffleKeepFirst,
        reverseSnippets, reversePhrase,
        pitchThird, pitchFifth, pitchOctaveUp, pitchOctaveDown, pitchMinor,
        stretchHalf, stretchDouble, stretchFree,
        shapeFilter, shapeSwell,
        handleCount
    };

    float value(Handle h) const noexcept { return handles[h]->load(std::memory_order_relaxed); }
    bool on(Handle h) const noexcept { return value(h) > 0.5f; }

    std::atomic<float>* handles[handleCount];
};

} // namespace wnd
