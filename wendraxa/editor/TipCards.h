#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The texts of the tip cards: one tip per id, each naming the chapter of the manual that tells
// more, with the page that chapter starts on.
namespace wnd::tips
{
struct Tip
{
    const char* id;
    const char* title;
    const char* explanation;
    const char* heading; // the manual chapter
};

// Every tip, in table order.
const std::vector<Tip>& all();

// "<title>\n<explanation>\nManual: <heading>[ · p. <page>]"; empty for an unknown id.
juce::String text(const juce::String& id);

// The page a manual chapter starts on, from the page map the manual's build writes; 0 if unknown.
int page(const juce::String& heading);

// The three lines of a tip string (missing lines are empty).
struct Parts
{
    juce::String title, explanation, manual;
};
Parts split(const juce::String& tipString);
} // namespace wnd::tips
