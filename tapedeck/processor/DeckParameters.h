#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The host parameters the tape doublers have in common: the deck group builder,
// the Easy page's macros and movement trims, the output gain, and the value texts
// the host and the editor show. Each product's layout is its createLayout().

// Between a group's name and a parameter's name in the host's lists.
inline constexpr const char* groupSeparator = " | ";

// A deck parameter ID: the deck letter, an underscore and the control name.
juce::String deckParameterId (char letter, const char* suffix);

// A float parameter (version hint 1) whose typed text is read as a finite number.
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::String& id, const juce::String& name,
                                                           juce::NormalisableRange<float> range, float defaultValue,
                                                           juce::AudioParameterFloatAttributes attributes = {});
juce::NormalisableRange<float> skewedRange (float start, float end, float step, float skew);
std::unique_ptr<juce::AudioParameterBool> boolParameter (const juce::String& id, const juce::String& name);

// Value-to-text functions (the length argument is ignored).
juce::String percentText (float value, int maximumLength);
juce::String decibelText (float value, int maximumLength);
juce::String millisecondText (float value, int maximumLength);
juce::String frequencyText (float value, int maximumLength);
juce::String panAttr (float value, int maximumLength);
juce::String hzAttr (float value, int maximumLength);

// Float attributes carrying a unit label and the matching text function.
juce::AudioParameterFloatAttributes pctAttr();
juce::AudioParameterFloatAttributes dbAttr();
juce::AudioParameterFloatAttributes msAttr();
juce::AudioParameterFloatAttributes freqAttr();

// How one deck's group and parameters are named: group ID and name, and the text
// before each parameter's label ("L " gives "L Delay").
struct DeckGroupNames
{
    const char* groupId;
    const char* groupName;
    const char* namePrefix;
};

// Appends one tape deck's group of 13 parameters.
void addDeckGroup (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const DeckGroupNames& names, char letter,
                   float delayDefault, float rateDefault, float panDefault);

// "mode" (Easy, Pro), "varispeed" and "movement", in that order.
void addEasyMacros (juce::AudioProcessorParameterGroup& easy);

// A trim: symmetric around its default 0, no unit; step 0 is continuous.
struct TrimParameter
{
    const char* id;
    const char* name;
    float limit;
    float step = 0.0f;
};

void addTrims (juce::AudioProcessorParameterGroup& easy, const std::vector<TrimParameter>& trims);

// "rate_trim", "depth_trim", "wow_trim" and "flutter_trim": how the movement
// macro's mapped rate, depth, wow and flutter are shifted. The two rate and depth
// trims are continuous; the wow and flutter trims (percentage points) take the step.
std::vector<TrimParameter> movementTrims (float percentStep);

// "output": -24 to +12 dB.
std::unique_ptr<juce::AudioParameterFloat> outputParameter();
