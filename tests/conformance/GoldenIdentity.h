#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace cskl::conformance
{
// One parameter as a saved project knows it.
struct GoldenParameter
{
    juce::String id, name, kind, label;
    juce::NormalisableRange<float> range;
    float defaultValue = 0.0f; // in the parameter's own units
    int versionHint = 0;
    juce::StringArray choices;
};

// What hosts and saved projects hold on to: the product's name, its plug-in codes and the class
// ID derived from them, its LV2 URI, every parameter in host order and the program names. Written
// as text, one item per line, so that a change shows as a readable difference.
struct GoldenIdentity
{
    juce::String name, manufacturerCode, pluginCode, vst3ClassId, lv2Uri;
    std::vector<GoldenParameter> parameters;
    juce::StringArray programs;

    // -1 when no parameter has that ID.
    int indexOf (const juce::String& id) const;

    juce::String toText() const;
    // Missing or unreadable lines leave their fields empty.
    static GoldenIdentity fromText (const juce::String& text);
};

// The identity of a processor built in process; the codes and URI are the product's build settings.
GoldenIdentity identityOf (juce::AudioProcessor&, const juce::String& manufacturerCode,
                           const juce::String& pluginCode, const juce::String& lv2Uri);

// The VST3 component class ID that JUCE derives from the two codes, as four 32-bit hex words.
juce::String vst3ClassIdFor (const juce::String& manufacturerCode, const juce::String& pluginCode);

// The 32-bit hash under which JUCE's VST3 host describes a component of that class ID.
int vst3DescriptionIdFor (const juce::String& vst3ClassId);
} // namespace cskl::conformance
