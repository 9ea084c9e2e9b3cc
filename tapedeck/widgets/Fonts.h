#pragma once

#include <juce_graphics/juce_graphics.h>

// The two embedded Lato faces and the one font function every tape-deck widget, the look-and-feel
// and the editor draw their text with. Message thread, except the face lookup, which any thread
// drawing text may call.

// The shared bold or regular face, made from the embedded font data on the first call (both at
// once, regular first) and kept for the life of the library; null when the data is unusable.
juce::Typeface::Ptr latoFace (bool bold);

// A font of the given height in the bold or regular Lato face.
juce::Font uiFont (float height, bool bold);

// The step behind uiFont, open to tests so they can feed it a missing face.
// A font of the face at the given height; without a face, a font of the default family whose
// style name ("Bold" or "Regular") lets the look-and-feel resolve it.
juce::Font fontForFace (const juce::Typeface::Ptr& face, float height, bool bold);
