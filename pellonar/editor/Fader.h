#pragma once

#include "common/ShownParameterAttachment.h"
#include "pellonar/editor/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace pln::ui
{
// The tall vertical fader: a large value readout above a dark housing with a 0-50-100 scale and a
// cap. A press far from the cap jumps it there; a press on the cap drags it one to one.
class Fader : public juce::Component
{
public:
    Fader (const pln::theme::Riso& theme, juce::RangedAudioParameter& parameter, const juce::String& label, bool accent);
    ~Fader() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    std::function<float()> heard;
    std::function<juce::String (float)> valueText;

    // The fader's drawing without a fader: only the top-left corner of `area` is used.
    static void drawHead (juce::Graphics& g, const pln::theme::Riso& theme, juce::Rectangle<float> area,
                          const juce::String& label, const juce::String& valueText);
    static void draw (juce::Graphics& g, const pln::theme::Riso& theme, juce::Rectangle<float> area, float normalised,
                      bool accent, const juce::StringArray& marks, bool largeMarks, bool hot);

    // The travel: y 81 at the top (normalised 1) down to 271 (normalised 0).
    static float capY (float normalised);
    static float valueAt (float y);

    bool isDragging() const { return dragging; }

private:
    float shownValue() const;
    float bodyX() const;
    bool inPressArea (juce::Point<float> p) const;
    void setNormalisedInGesture (float n);

    const pln::theme::Riso& theme;
    juce::RangedAudioParameter& parameter;
    cskl::ShownParameterAttachment attachment;
    juce::String label;
    bool accent;
    bool dragging = false;
    float dragStartY = 0.0f;
    float dragStartValue = 0.0f;
};
} // namespace pln::ui
