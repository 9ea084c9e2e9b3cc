#pragma once

#include "pellonar/editor/Theme.h"

class PellonarProcessor;

namespace pln::ui
{
// The status line under the analysis views: a dot and a text from the editor, and on the right the
// squash module's gain reduction while the squash is heard.
class InfoLine : public juce::Component, public juce::Timer
{
public:
    InfoLine (const pln::theme::Riso& theme, PellonarProcessor& processor);
    ~InfoLine() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // One tick: true when it repainted.
    bool update();
    // "−3.5 dB" while the squash is heard, else "off".
    juce::String squashText() const;

    juce::String text;
    bool lit = false;

private:
    const pln::theme::Riso& theme;
    PellonarProcessor& processor;
    bool squashHeard = false;
    float squashDb = 0.0f;
};
} // namespace pln::ui
