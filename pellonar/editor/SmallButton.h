#pragma once

#include "pellonar/editor/Theme.h"

namespace pln::ui
{
// A small key-cap button with a text and, when `glow` is set, a lamp dot left of the text.
class SmallButton : public juce::Button
{
public:
    SmallButton (const pln::theme::Riso& theme, const juce::String& text, bool spaced);
    ~SmallButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    std::function<float()> glow;

private:
    const pln::theme::Riso& theme;
    bool spaced;
};
} // namespace pln::ui
