#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small tape transport: two reels turning with the deck's tape speed, the tape over the head
// block, a caption and the speed deviation in cents. Passive; the editor timer feeds it.
class ReelDisplay : public juce::Component
{
public:
    explicit ReelDisplay (juce::Colour accent);

    juce::Colour colour;                    // the deck's accent
    juce::String caption { "TAPE SPEED" };
    float angle = 0.0f;                     // left reel rotation, radians clockwise
    float cents = 0.0f;                     // tape speed deviation
    float activity = 1.0f;                  // 1 running, 0 stopped

    // One tick of the 30 Hz editor timer with the deck's published speed (1 = nominal) and
    // audibility: eases the activity, turns the reels, follows the cents figure and repaints.
    void advance (float tapeSpeed, bool tapeActive);

    // The speed figure as drawn: one decimal, a plus sign from zero up, then " ¢".
    static juce::String speedText (float cents);

    void paint (juce::Graphics& g) override;
};
