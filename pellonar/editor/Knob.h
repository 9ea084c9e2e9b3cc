#pragma once

#include "common/ShownControlAttachments.h"
#include "pellonar/editor/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace pln::ui
{
// A rotary control bound to one parameter: label, eleven-tick scale, value arc, a dark body with a
// pointer and the parameter's value text. What it shows may come from its owner (`heard`, in plain
// units; NaN shows its own value) and it fades while its module is off (`alive` <= 0.02).
class Knob : public juce::Slider
{
public:
    Knob (const pln::theme::Riso& theme, juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
          const juce::String& label, bool fromCentre);
    ~Knob() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<float()> heard;
    std::function<float()> alive;
    int diameter = 56;

    // The value the knob shows: the owner's heard value when finite, else the slider's own.
    double shownValue() const;

private:
    const pln::theme::Riso& theme;
    juce::String paramId;
    juce::String label;
    bool fromCentre;
    std::unique_ptr<cskl::SliderAttachment> attachment;
};
} // namespace pln::ui
