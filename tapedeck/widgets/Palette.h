#pragma once

#include <juce_graphics/juce_graphics.h>

// The named colours of the tape-deck interface, all opaque.
namespace palette
{
inline const juce::Colour panel { 0xffe8dfc8 };
inline const juce::Colour panelDark { 0xffd6cbb0 };
inline const juce::Colour ink { 0xff2b2621 };
inline const juce::Colour inkSoft { 0xff6b6156 };
inline const juce::Colour header { 0xff26231f };
inline const juce::Colour cream { 0xfff3ecdb };
// What belongs to Tape L, Tape R and to both (the signal deck and the shared controls).
inline const juce::Colour accentL { 0xffb5652a };
inline const juce::Colour accentR { 0xff2f6e6a };
inline const juce::Colour accentM { 0xff8a7a3a };
// The two-deck doubler's names for the same accents: Deck A (the signal) and Deck B (the double).
inline const juce::Colour accentA = accentL;
inline const juce::Colour accentB = accentR;
} // namespace palette
