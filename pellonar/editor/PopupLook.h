#pragma once

#include "pellonar/editor/Theme.h"

namespace pln::ui
{
// The desk look of every popup menu the editor opens: cap background with an edge border, ink
// text in Jost Book 14, ink highlight with cap text, headers in the tertiary ink. Everything else
// is the framework's own menu drawing in these colours.
class Look : public juce::LookAndFeel_V4
{
public:
    explicit Look (const pln::theme::Riso& theme);
    ~Look() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

private:
    const pln::theme::Riso& theme;
};
} // namespace pln::ui
