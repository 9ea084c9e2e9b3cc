#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in state a host stores: the framework's wrapper ("VC2!", a 32-bit little-endian length,
// the UTF-8 XML of the parameter tree), read back through the guarded parser and repaired before
// the parameter tree takes it over.
namespace cskl
{
// The XML inside a state blob; null when the blob is too short, has the wrong magic, a
// non-positive length or text that does not parse.
std::unique_ptr<juce::XmlElement> unwrapStateXml (const void* data, int sizeInBytes);

// A copy of the stored tree under the given type (in its own letter case) with every parameter
// value a finite number in its parameter's range: a value that is missing or not finite is the
// parameter's default, and a parameter the stored tree leaves out is added at its default. The
// stored tree's own properties are kept.
juce::ValueTree repairedParameterTree (const juce::ValueTree& stored, const juce::Identifier& type,
                                       juce::AudioProcessorValueTreeState& parameters);

// Sets every parameter a PARAM child of `repaired` names to that child's value, telling the host,
// and leaves the parameter tree itself alone: the tree takes the values over on the message thread
// as it does every edit. So a state can be restored on any thread but the audio thread, while the
// window reads the tree on the message thread.
void setParametersFrom (const juce::ValueTree& repaired, juce::AudioProcessorValueTreeState& parameters);
} // namespace cskl
