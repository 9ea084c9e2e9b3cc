#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Pellonar's one sound format (root `PellonarPreset`, one `PARAM` per sound parameter, a `B`
// child for a pair): the stored other A/B sound, the clipboard text and the user preset files.
// Tags are compared in any letter case when read, attribute names exactly.
namespace pln
{

// The current sound as a preset element: `name`, `version` "1.0" and one PARAM (id, plain value)
// per parameter that is not a setup parameter, in parameter order.
std::unique_ptr<juce::XmlElement> soundXml(const juce::AudioProcessorValueTreeState& tree, const juce::String& name);

// The canonical key of a sound text: "id=value" with four decimals for every PARAM child of the
// root (any root), sorted by character code and joined with ";". Empty when the text is not XML
// or holds no PARAM child. Equal keys mean the same sound.
juce::String soundOnly(const juce::String& text);

namespace presetxml
{

// Every PARAM child's id and value, in document order; a later PARAM with the same id replaces
// the earlier value in place. A missing value, or one that is not a finite number, reads as 0.
// A PARAM without an id names no parameter and is left out.
juce::NamedValueSet readSound(const juce::XmlElement& element);

// The element on one line, without a declaration (the stored other sound, the clipboard).
juce::String oneLine(const juce::XmlElement& element);
// The framework's default XML file text: declaration, CR LF, two-space indent, 60-column wrap.
juce::String fileText(const juce::XmlElement& element);

// The whole number at the start of the text (a sign allowed, white space skipped), held inside
// the int range; fallback when the text does not start with a number.
int leadingWholeNumber(const juce::String& text, int fallback);

// The first child element whose tag is `tag` in any letter case, or nullptr.
const juce::XmlElement* childTagged(const juce::XmlElement& element, const juce::String& tag);

} // namespace presetxml

} // namespace pln
