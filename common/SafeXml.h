#pragma once

#include <juce_core/juce_core.h>

// XML from outside (preset files, plug-in state, clipboard text) is size- and depth-capped and may
// not carry a DOCTYPE: JUCE's parser is recursive (deep nesting would overflow the stack) and would
// otherwise follow entity declarations.
namespace cskl
{
constexpr size_t maxXmlBytes = 4 * 1024 * 1024;
constexpr int maxXmlDepth = 256; // elements inside elements; far beyond any file of ours

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);
std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t size);
// Reads a regular file of at most maxXmlBytes; symlinks and other file kinds are refused.
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file);

// Unwraps the framework's binary state wrapper ("VC2!", a 32-bit little-endian length, the text)
// and parses the text as above; null when any of it fails.
std::unique_ptr<juce::XmlElement> parseStateBlobSafely (const void* data, int size);

// Tag comparison that accepts another letter case (JUCE 7's hasTagName asserts on a mismatch).
bool tagNameIs (const juce::XmlElement& element, const juce::String& name);
} // namespace cskl
