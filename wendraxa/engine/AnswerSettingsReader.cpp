/*
 * Collects the current parameter values into one dsp::Settings. The constructor keeps a pointer to
 * each parameter's raw atomic, and read() turns the values into weights and switches. The loads
 * are relaxed and separate, so a change arriving during read() may show in some fields and not yet
 * in others.
 */
#include "AnswerSettingsReader.h"

namespace wnd
{

AnswerSettingsReader::AnswerSettingsReader(juce::AudioProcessorValueTreeState& tree)
{
    // Must follow the order of the Handle enum, since entry i fills handles[i]. Swapping two ids
    // here alone would make read() take each one's value for the other.
    static constexpr const char* kIds[handleCount] = {
        "cheek", "shuffle", "reverse", "pitch", "stretch", "shape",
        "shuffleOrder", "shuffleDrop", "shuffleDouble", "shuffleKeepFirst",
        "reverseSnippets", "reversePhrase",
        "pitchThird", "pitchFifth", "pitchOctaveUp", "pitchOctaveDown", "pitchMinor",
        "stretchHalf", "stretchDouble", "stretchFree",
        "shapeFilter", "shapeSwell"};
    for (int i = 0; i < handleCount; ++i)
    {
        handles[i] = tree.getRawParameterValue(kIds[i]);
        jassert(handles[i] != nullptr);
    }
}

dsp::Settings AnswerSettingsReader::read(const std::atomic<bool> (&mute)[dsp::kRowCount],
                                         const std::atomic<bool> (&solo)[dsp::kRowCount], bool tempoKnown) const noexcept
{
    dsp::Settings s;
    // Percent to fraction: a value of 25 becomes 0.25, and the weights below are scaled the same
    // way.
    s.cheek = value(cheek) / 100.0f;
    s.shuffleWeight = value(shuffle) / 100.0f;
    s.reverseWeight = value(reverse) / 100.0f;
    s.pitchWeight = value(pitch) / 100.0f;
    s.stretchWeight = value(stretch) / 100.0f;
    s.shapeWeight = value(shape) / 100.0f;

    bool muted[dsp::kRowCount], soloed[dsp::kRowCount];
    for (int row = 0; row < dsp::kRowCount; ++row)
    {
        // Copied first, so applyRowSwitches() works on a single reading of each flag.
        muted[row] = mute[row].load(std::memory_order_relaxed);
        soloed[row] = solo[row].load(std::memory_order_relaxed);
    }
    dsp::applyRowSwitches(s, muted, soloed);

    s.shuffleOrder = on(shuffleOrder);
    s.shuffleDrop = on(shuffleDrop);
    s.shuffleDouble = on(shuffleDouble);
    s.shuffleKeepFirst = on(shuffleKeepFirst);
    s.reverseSnippets = on(reverseSnippets);
    s.reversePhrase = on(reversePhrase);
    s.pitchThird = on(pitchThird);
    s.pitchFifth = on(pitchFifth);
    s.pitchOctaveUp = on(pitchOctaveUp);
    s.pitchOctaveDown = on(pitchOctaveDown);
    s.pitchMinor = on(pitchMinor);
    s.stretchHalf = on(stretchHalf);
    s.stretchDouble = on(stretchDouble);
    s.stretchFree = on(stretchFree);
    s.tempoSync = tempoKnown;
    s.shapeFilter = on(shapeFilter);
    s.shapeSwell = on(shapeSwell);
    return s;
}

} // namespace wnd
