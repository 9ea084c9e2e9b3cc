#pragma once

#include "pellonar/editor/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace pln::ui
{
// A row of options of one choice (or bool) parameter, one click choosing one. Options starting
// with "@" name a small drawn icon. Two looks: key caps sized by their words, or a segmented strip
// of equal cells (a module's kind picker, the morph slider's small switches).
class Switch : public juce::Component, public juce::AudioProcessorParameter::Listener, public juce::AsyncUpdater
{
public:
    Switch (const pln::theme::Riso& theme, juce::RangedAudioParameter& parameter, const juce::StringArray& options);
    ~Switch() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override;
    void handleAsyncUpdate() override;

    int module = -1;
    bool segmented = false;
    std::function<int()> heardIndex;
    std::function<float()> alive;
    int hover = -1;

    juce::Rectangle<float> cell (int i) const;
    void icon (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> cell) const;

private:
    bool isSegmented() const { return module >= 0 || segmented; }
    int optionAt (float x) const;
    int setIndex() const;
    void paintCaps (juce::Graphics& g, int set, int hot);
    void paintSegments (juce::Graphics& g, int set, int hot);

    const pln::theme::Riso& theme;
    juce::RangedAudioParameter& parameter;
    juce::StringArray options;
};
} // namespace pln::ui
