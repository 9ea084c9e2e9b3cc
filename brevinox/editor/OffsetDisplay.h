#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevinox
{
// How far Deck B's playback head runs behind Deck A's, on a 0 to 40 ms ruler: Deck A's head at
// 0 ms, Deck B's at its current delay with the range it recently swept, and the delay as text.
// Passive; the editor's timer writes the fields and repaints.
class OffsetDisplay : public juce::Component
{
public:
    float headMs = 0.0f; // Deck B's current head delay
    float lowMs = 0.0f;  // the recently swept range
    float highMs = 0.0f;
    bool active = true;  // Deck B is not muted

    // One tick of the editor's timer with Deck B's published head delay: the range opens at once
    // toward a new extreme and closes in by 4 % per tick from the other side. Then repaints.
    void follow (float delayMs, bool isActive);

    // The value as drawn: "12.3 ms", or "B muted".
    juce::String valueText() const;

    void paint (juce::Graphics& g) override;
};
} // namespace brevinox
