#pragma once

#include "pellonar/editor/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PellonarProcessor;

namespace pln::ui
{
// The round "SHAKE" button: pressing it holds `kick` on; its face warms with the heat and lights
// while a shake or accident sounds.
class Lens : public juce::Component, public juce::Timer
{
public:
    Lens (const pln::theme::Riso& theme, PellonarProcessor& processor);
    ~Lens() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // One tick: true when it repainted.
    bool update();

    std::function<void()> onPopup;
    bool isPressed() const { return pressed; }

private:
    float faceWidth() const { return std::max ((float) getWidth() - 10.0f, 0.0f); }
    float faceHeight() const { return std::max (std::max ((float) getHeight() - 10.0f, 0.0f) - 4.0f, 0.0f); }
    void release();

    const pln::theme::Riso& theme;
    PellonarProcessor& processor;
    juce::RangedAudioParameter* shake;
    bool pressed = false;
    float kickLevel = 0.0f;
    float heat = 0.0f;
    float paintedKick = -1.0f;
    float paintedHeat = -1.0f;
};
} // namespace pln::ui
