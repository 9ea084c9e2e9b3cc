#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A 0 to 60 ms ruler with one pointer per tape deck at its head delay, the range the delay
// sweeps and the delays as text. Passive; the editor timer feeds it.
class OffsetDisplay : public juce::Component
{
public:
    struct Head
    {
        float ms = 0.0f;     // current head delay
        float lowMs = 0.0f;  // the range the delay sweeps
        float highMs = 0.0f;
        bool active = true;  // the deck is audible

        // One timer tick with the deck's published head delay: the band opens at once toward a
        // new extreme and closes in by 4 % per tick from the other side.
        void follow (float delayMs, bool isActive);
    };

    Head headL; // Tape L, drawn above the axis
    Head headR; // Tape R, below

    // One tick of the 30 Hz editor timer for both heads, then a repaint.
    void follow (float delayMsL, bool activeL, float delayMsR, bool activeR);

    // A head's readout as drawn: "L 18.0 ms", or "L muted" when the deck is not audible.
    static juce::String readoutText (char letter, const Head& head);

    void paint (juce::Graphics& g) override;
};
