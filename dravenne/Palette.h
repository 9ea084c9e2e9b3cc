#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours and the small shared texts of the Dravenne window: a dark page with a cream panel,
// rust for the tone and drive stages, teal for the time-based ones, brass for mix and output.
namespace dvn::palette
{
inline const juce::Colour page { 0xff2b2824 };
inline const juce::Colour header { 0xff26231f };
inline const juce::Colour panel { 0xffe8dfc8 };
inline const juce::Colour rule { 0xffd3c8b0 };
inline const juce::Colour ink { 0xff2b2621 };
inline const juce::Colour inkSoft { 0xff6b6156 };
inline const juce::Colour inkFaint { 0xff8b8172 };
inline const juce::Colour cream { 0xfff3ecdb };
inline const juce::Colour headText { 0xffa59c8c };
inline const juce::Colour chip { 0xff3a352f };
inline const juce::Colour chipEdge { 0xff5a5148 };
inline const juce::Colour well { 0xffd9cfb6 };
inline const juce::Colour wellEdge { 0xffb9ae98 };
inline const juce::Colour rust { 0xffb5652a };
inline const juce::Colour teal { 0xff2f6e6a };
inline const juce::Colour brass { 0xff8a7a3a };
inline const juce::Colour red { 0xffa8362a };
inline const juce::Colour amber { 0xffe0a34a };
inline const juce::Colour menu { 0xff26231f };

// Between a category and a name, and in the subtitle.
inline const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
// The minus sign of displayed numbers (U+2212), not the hyphen.
inline const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");
} // namespace dvn::palette
