#pragma once

#include "tapedeck/processor/GestureWrite.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// The random sound's access to the generator and the parameters. Draws are taken
// strictly in the order the caller asks for them (and some only under a
// condition), so a seed always gives the same sound. All arithmetic stays in
// single precision for the same reason. Message thread only.
class RandomRoll
{
public:
    RandomRoll (juce::AudioProcessorValueTreeState& p, juce::Random& r) : parameters (p), random (r) {}

    float draw() { return random.nextFloat(); }

    // a + u (b - a) for a fresh draw u, optionally shaped by a power.
    float from (float a, float b) { return a + draw() * (b - a); }
    float from (float a, float b, float power) { return a + std::pow (draw(), power) * (b - a); }

    // One complete change gesture; an ID that is not in the tree is skipped.
    void write (const juce::String& id, float value)
    {
        if (auto* parameter = parameters.getParameter (id))
            setInOwnGesture (*parameter, value);
    }

    // "mode" below 0.5 (or absent): the sound is made for the Easy page.
    bool isEasyPage() const
    {
        const auto* mode = parameters.getRawParameterValue ("mode");
        return mode == nullptr || mode->load() < 0.5f;
    }

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::Random& random;
};
