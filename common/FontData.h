#pragma once

#include <juce_graphics/juce_graphics.h>

// Embedded font files turned into typefaces, and the one metric JUCE 7 does not expose.
namespace cskl
{
// A typeface from font file data, null when the data cannot be read as a font.
juce::Typeface::Ptr typefaceFromData (const void* data, int size);

// The face's ascender-to-descender span in ems, from its 'hhea' and 'head' tables. JUCE 7 sizes a
// font by that span (its "height"); multiplying an em size by this gives the height to ask for.
// 1 when the tables cannot be read.
float emToHeightRatio (const void* data, int size);

// The face at a height with extra kerning (JUCE 7 has no font options); a plain font of height 14
// stands in when the face is missing.
juce::Font font (const juce::Typeface::Ptr& typeface, float height, float kerning);
} // namespace cskl
