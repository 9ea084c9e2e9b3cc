#pragma once

#include "pellonar/editor/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace pln::ui
{
// The lock beside the mix knob: open while the dry/wet mix follows the morph (`mixMorph` on),
// closed while it stays put. A click flips the parameter as one gesture.
class Lock : public juce::Button, public juce::AudioProcessorParameter::Listener, public juce::AsyncUpdater
{
public:
    explicit Lock (juce::RangedAudioParameter& mixMorph);
    ~Lock() override;

    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override;
    void handleAsyncUpdate() override;

private:
    juce::RangedAudioParameter* parameter;
};
} // namespace pln::ui
