#pragma once

// The values of all parameters at once, for the program, state and preset tests: every real value
// in layout order, to see where a load left the whole processor, and a random set, to move it
// away from where it was before a load.
#include <juce_audio_processors/juce_audio_processors.h>

#include <random>
#include <vector>

namespace trevassa_test
{

inline std::vector<float> allValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    }

    return values;
}

// Every parameter to a random place, the same places for the same seed.
inline void scramble (juce::AudioProcessor& processor, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);

    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (normalised (rng));
}

} // namespace trevassa_test
