#pragma once

#include <juce_graphics/juce_graphics.h>

namespace pln::ui
{
// The small icons of the kind pickers and the morph slider's shape switch, drawn in the current
// colour into an 18 x 10 box whose top-left corner is `origin`. An unknown name draws nothing.
void drawSwitchIcon (juce::Graphics& g, const juce::String& name, juce::Point<float> origin);

// Whether `name` is one of the icons above.
bool isSwitchIcon (const juce::String& name);
} // namespace pln::ui

namespace pln::ui
{
// The kind picker of each module, in the engine's module order: its parameter and its icons in
// the parameter's choice order.
struct KindPicker
{
    const char* paramId;
    const char* icons[3];
};

inline constexpr KindPicker kKindPickers[8] {
    { "tapeAge", { "@new", "@old", "@worn" } },    { "squashType", { "@opto", "@fet", "@tube" } },
    { "phaseType", { "@phase", "@flange" } },      { "filterType", { "@low", "@band", "@high" } },
    { "echoStereo", { "@ping", "@auto", "@mono" } }, { "spaceType", { "@box", "@chamber", "@plate" } },
    { "panShape", { "@sine", "@square", "@random" } }, { "rotorSpeed", { "@slow", "@stop", "@fast" } },
};

inline juce::StringArray kindIcons (int module)
{
    juce::StringArray icons;
    for (auto* icon : kKindPickers[module & 7].icons)
        if (icon != nullptr)
            icons.add (icon);
    return icons;
}
} // namespace pln::ui
