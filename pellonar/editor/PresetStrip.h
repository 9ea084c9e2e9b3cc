#pragma once

#include "pellonar/editor/Theme.h"
#include "pellonar/processor/Presets.h"

namespace pln::ui
{
// Previous and next chevrons round a plate with the current preset's group and name. The name
// plate opens the preset menu; the chevrons step through the presets.
class PresetStrip : public juce::Component, public juce::ValueTree::Listener, public juce::AsyncUpdater
{
public:
    PresetStrip (const pln::theme::Riso& theme, pln::Presets& presets, juce::ValueTree state);
    ~PresetStrip() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void handleAsyncUpdate() override;

    std::function<void()> onOpen;
    std::function<void (int)> onStep;

    // The group shown before the name: empty for a user preset or a name no factory preset has.
    juce::String groupOf (const juce::String& name) const;

    int hover = -1;

private:
    int zoneAt (int x) const;

    const pln::theme::Riso& theme;
    pln::Presets& presets;
    juce::ValueTree state;
};
} // namespace pln::ui
