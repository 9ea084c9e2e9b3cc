#pragma once

#include "common/ShownControlAttachments.h"
#include "sollweir/Presets.h"
#include "sollweir/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace slw::ui
{
// A rotary control bound to one parameter, drawn as a risograph dial with a halftone halo.
class Knob final : public juce::Slider
{
public:
    Knob (const theme::Riso& theme, juce::AudioProcessorValueTreeState& state, const juce::String& paramID,
          const juce::String& name, juce::Colour colour);
    ~Knob() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // The dial at an activity of 0 (idle), 0.45 (mouse over) or 1 (button held).
    void paintDial (juce::Graphics& g, float activity);

private:
    const theme::Riso& theme;
    const juce::String paramID;
    const juce::String name;
    const juce::Colour colour;
    std::unique_ptr<cskl::SliderAttachment> attachment;
};

// The round "?" button that opens the help menu.
class Help final : public juce::Button
{
public:
    explicit Help (const theme::Riso& theme);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const theme::Riso& theme;
};

// The strip under the title: the current preset's name, the previous and next presets at its
// ends, the preset menu in its middle.
class PresetStrip final : public juce::Component, private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    PresetStrip (const theme::Riso& theme, Presets& presets, juce::ValueTree& tree);
    ~PresetStrip() override;

    std::function<void()> onMenu;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    int getHoverZone() const noexcept { return hoverZone; } // -1 none, 0 previous, 1 name, 2 next

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void handleAsyncUpdate() override;
    int endZoneWidth() const noexcept { return getHeight() + 6; }

    const theme::Riso& theme;
    Presets& presets;
    juce::ValueTree& tree;
    int hoverZone = -1;
};
} // namespace slw::ui
