/*
 * Declares the plugin's host parameters and turns their values into display text.
 * createParameterLayout fills one layout through four small helpers (number, percentage, switch,
 * choice), so parameters of one kind share their range handling and text rules. Number parameters
 * carry a text function that the host calls later, for each value it wants to show. Two string
 * lists go with the layout: the note names, whose positions have a meaning in the audio code, and
 * the ids that presets carry, which must match ids declared here.
 */
#include "ParameterLayout.h"

#include "common/FiniteNumber.h"
#include "common/FiniteTextParameters.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace wnd
{

namespace
{

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using TextFunction = std::function<juce::String(float, int)>;

// The format must take exactly one double. Text beyond 47 characters is cut off rather than
// written past the buffer.
juce::String formatted(const char* format, double value)
{
    char text[48];
    std::snprintf(text, sizeof(text), format, value);
    return juce::String(text);
}

// Whole numbers round a half to the even neighbour: 40.5 shows as 40, 41.5 as 42.
double wholeNumber(float value)
{
    return std::nearbyint(static_cast<double>(value));
}

// The parameter moves in steps of 0.1 but shows whole numbers, so 40.4 reads "40 %". The doubled
// percent sign in the format prints one.
juce::String percent(float value, int /*maximumLength*/)
{
    return formatted("%.0f %%", wholeNumber(value));
}

juce::String wholeSeconds(float value, int)
{
    return formatted("%.0f s", wholeNumber(value));
}

juce::String patienceSeconds(float value, int)
{
    // Short waits need the second decimal because the step is 0.01: 0.25 reads "0.25 s", while 1.5
    // reads "1.5 s".
    return formatted(value < 1.0f ? "%.2f s" : "%.1f s", value);
}

juce::String tenthSeconds(float value, int)
{
    return formatted("%.1f s", value);
}

juce::String signedDecibels(float value, int)
{
    // The plus sign starts above 0.05, so a value that rounds to zero does not read "+0.0 dB":
    // 0.04 gives "0.0 dB" and 3 gives "+3.0 dB". Negative values bring their own sign.
    return (value > 0.05f ? "+" : "") + formatted("%.1f dB", value);
}

// The range holds minimum, maximum, step and skew, in that order; a skew of 1 is linear. The
// default is captured by value in the parsing function, because that function outlives this call.
void addFloat(Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range, float initial,
              const char* label, TextFunction text)
{
    // Typed text is read as the number at its start, as hosts expect; a typed "nan" or "inf"
    // gives the default, since the range would let it through to the audio thread.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel(label)
                          .withStringFromValueFunction(std::move(text))
                          .withValueFromStringFunction([initial](const juce::String& typed)
                                                       { return cskl::finiteOr(typed.getFloatValue(), initial); });
    layout.add(std::make_unique<cskl::FloatParameter>(juce::ParameterID{id, 1}, name, range, initial, attributes));
}

void addPercent(Layout& layout, const char* id, const char* name, float initial)
{
    addFloat(layout, id, name, juce::NormalisableRange<float>(0.0f, 100.0f, 0.1f, 1.0f), initial, "%", percent);
}

void addSwitch(Layout& layout, const char* id, const char* name, bool on)
{
    layout.add(std::make_unique<cskl::BoolParameter>(juce::ParameterID{id, 1}, name, on));
}

// The parameter's value is a position in the choices, counted from 0, and so is the default.
// Reordering the names would change what a saved value means.
void addChoice(Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int initial)
{
    layout.add(std::make_unique<cskl::ChoiceParameter>(juce::ParameterID{id, 1}, name, choices, initial));
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    addPercent(layout, "mix", "Mix", 40.0f);
    addFloat(layout, "memory", "Memory", juce::NormalisableRange<float>(10.0f, 60.0f, 1.0f, 1.0f), 30.0f, "s", wholeSeconds);
    // The skew puts 1 s at the middle of the travel: log 0.5 / log((1 - 0.25) / (4 - 0.25)).
    addFloat(layout, "patience", "Patience", juce::NormalisableRange<float>(0.25f, 4.0f, 0.01f, 0.43067655f), 0.5f, "s",
             patienceSeconds);
    addSwitch(layout, "freeze", "Freeze", false);
    addSwitch(layout, "forget", "Forget", false);
    addPercent(layout, "cheek", "Cheek", 40.0f);
    addPercent(layout, "shuffle", "Shuffle Weight", 55.0f);
    addPercent(layout, "reverse", "Reverse Weight", 35.0f);
    addSwitch(layout, "reverseSnippets", "Reverse Snippets", true);
    addSwitch(layout, "reversePhrase", "Reverse Phrase", true);
    addPercent(layout, "pitch", "Pitch Weight", 40.0f);
    addPercent(layout, "stretch", "Stretch Weight", 20.0f);
    addSwitch(layout, "pitchThird", "Pitch Third", false);
    addSwitch(layout, "pitchFifth", "Pitch Fifth", true);
    addSwitch(layout, "pitchOctaveUp", "Pitch Octave Up", true);
    addSwitch(layout, "pitchOctaveDown", "Pitch Octave Down", true);
    // Despite its id this is a choice and not a switch: 0 is Major, 1 is Minor.
    addChoice(layout, "pitchMinor", "Scale", {"Major", "Minor"}, 0);
    addSwitch(layout, "stretchHalf", "Stretch Half Speed", true);
    addSwitch(layout, "stretchDouble", "Stretch Double Speed", true);
    addSwitch(layout, "stretchFree", "Stretch Free Speed", false);
    addSwitch(layout, "shuffleOrder", "Shuffle Order", true);
    addSwitch(layout, "shuffleDrop", "Shuffle Drop", false);
    addSwitch(layout, "shuffleDouble", "Shuffle Double", false);
    addSwitch(layout, "shuffleKeepFirst", "Shuffle Keep First", false);
    addPercent(layout, "shape", "Shape Weight", 25.0f);
    addSwitch(layout, "shapeFilter", "Shape Filter", true);
    addSwitch(layout, "shapeSwell", "Shape Swell", true);
    addPercent(layout, "fog", "Fog", 30.0f);
    addPercent(layout, "chatter", "Chatter", 25.0f);
    // The skew puts 3 s at the middle of the travel.
    addFloat(layout, "room", "Room", juce::NormalisableRange<float>(0.5f, 20.0f, 0.1f, 0.3374418f), 4.0f, "s", tenthSeconds);
    addSwitch(layout, "sync", "Sync", false);
    // Position 2 is "1/4", so a synced wait lasts one quarter note by default.
    addChoice(layout, "patienceNote", "Patience (Sync)", noteNames(), 2);
    layout.add(std::make_unique<cskl::IntParameter>(juce::ParameterID{"seed", 1}, "Seed", 1, 999, 1));
    // The stored value is one less than the number shown: "1" is stored as 0, and the processor's
    // voiceCount adds the one back.
    addChoice(layout, "voices", "Voices", {"1", "2", "3"}, 0);
    addSwitch(layout, "randomSeed", "True Random", false);
    addSwitch(layout, "halo", "Halo", false);
    addFloat(layout, "inputGain", "Input", juce::NormalisableRange<float>(-24.0f, 12.0f, 0.1f, 1.0f), 0.0f, "dB", signedDecibels);
    addFloat(layout, "outputGain", "Output", juce::NormalisableRange<float>(-24.0f, 12.0f, 0.1f, 1.0f), 0.0f, "dB", signedDecibels);
    addSwitch(layout, "limit", "Limit", true);
    addSwitch(layout, "pauseOnStop", "Pause on Stop", false);
    addFloat(layout, "presetLevel", "Preset Level", juce::NormalisableRange<float>(-12.0f, 12.0f, 0.1f, 1.0f), 0.0f, "dB",
             signedDecibels);
    return layout;
}

// processBlock turns positions 0 to 3 into fixed beat lengths and positions 4 and 5 into one and
// two bars, so names and order must change together with that code. The list is built on the first
// call and lives until the program ends, which keeps the returned reference valid.
const juce::StringArray& noteNames()
{
    static const juce::StringArray names{"1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars"};
    return names;
}

namespace presets
{
// Ten parameters are left out and so stay as they are when a preset loads: mix, freeze, forget,
// sync, seed, randomSeed, inputGain, outputGain, limit and pauseOnStop.
const juce::StringArray& carried()
{
    static const juce::StringArray ids{
        "patience",      "patienceNote",  "cheek",        "shuffle",         "reverse",     "reverseSnippets", "reversePhrase",
        "pitch",         "pitchThird",    "pitchFifth",   "pitchOctaveUp",   "pitchOctaveDown", "pitchMinor",  "stretch",
        "stretchHalf",   "stretchDouble", "memory",       "fog",             "room",        "chatter",         "shuffleOrder",
        "shuffleDrop",   "shuffleDouble", "shuffleKeepFirst", "stretchFree", "shape",       "shapeFilter",     "shapeSwell",
        "voices",        "halo",          "presetLevel"};
    return ids;
}
} // namespace presets

} // namespace wnd
