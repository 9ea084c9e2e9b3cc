#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A square header button that draws its own glyph. Clicks reach the owner through onClick.
class IconButton : public juce::Button
{
public:
    enum Kind
    {
        previous = 0, // triangle pointing left
        next = 1,     // triangle pointing right
        random = 2,   // die face with five pips
        help = 3      // question mark
    };

    // The tooltip is also the button's name.
    IconButton (int kind, const juce::String& tooltip);

    const int kind;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
