#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The system clipboard as plain text, behind a seam: the editor's copy and paste go through here,
// and tests put their own reader and writer in place so that they need no display.
namespace cskl::clipboard
{

using Reader = std::function<juce::String()>;
using Writer = std::function<void(const juce::String&)>;

// Puts text on the clipboard.
void copy(const juce::String& text);

// The clipboard's text, or an empty string when it is larger than anything a sound can be (the
// same cap as every parse of outside XML), so an oversized paste is never parsed.
juce::String paste();

// Replaces the system clipboard (empty functions restore it).
void setForTesting(Reader reader, Writer writer);

} // namespace cskl::clipboard
