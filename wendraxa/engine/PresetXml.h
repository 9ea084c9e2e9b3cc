#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The sound as one XML element: the carried parameters as attributes of WendraxaPreset, in plain
// units. User preset files and clipboard text both hold it.
namespace wnd::presets
{

// The current sound of the tree: version "1.0" first, then one attribute per carried ID.
std::unique_ptr<juce::XmlElement> toXml(const juce::AudioProcessorValueTreeState& tree);

// The same element as text in the framework's default XML format (declaration, CR LF, wrapped
// attributes): what files and the clipboard hold.
juce::String toText(const juce::AudioProcessorValueTreeState& tree);

// Loads a sound into the tree. Text that is not XML (or too large, or carrying a DOCTYPE) and a
// root other than WendraxaPreset (any letter case) load nothing and return false. Otherwise every
// carried parameter takes its attribute (text without a number reads as 0, NaN or infinity as the
// default) or, when the attribute is missing, its default; the range clamps it.
bool read(juce::AudioProcessorValueTreeState& tree, const juce::XmlElement* root);
bool readText(juce::AudioProcessorValueTreeState& tree, const juce::String& text);
bool readFile(juce::AudioProcessorValueTreeState& tree, const juce::File& file);

} // namespace wnd::presets
