#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's visual vocabulary: a print-style light desk with dark ink, key caps, letter-spaced
// capitals and dark glass displays. Message thread only.
namespace pln::theme
{
// The fixed desk palette (0xAARRGGBB), never written after load.
namespace desk
{
inline const juce::Colour panel { 0xFFCFD4C8 };
inline const juce::Colour band { 0xFFC4CABD };
inline const juce::Colour hair { 0xFF9AA297 };
inline const juce::Colour ink { 0xFF1A1F1C };
inline const juce::Colour ink2 { 0xFF3F4842 };
inline const juce::Colour ink3 { 0xFF626B64 };
inline const juce::Colour faint { 0xFF8D958B };
inline const juce::Colour cap { 0xFFF6F7F1 };
inline const juce::Colour edge { 0xFFA4AB9F };
inline const juce::Colour lampOff { 0xFFB3BAB0 };
inline const juce::Colour glass { 0xFF151917 };
inline const juce::Colour glassRim { 0xFF2C342F };
inline const juce::Colour glassLine { 0xFF2A322D };
inline const juce::Colour glassText { 0xFF8B958C };
inline const juce::Colour glassDim { 0xFF6D776F };
inline const juce::Colour track { 0xFF29302C };
inline const juce::Colour shade { 0xFF6F7D74 };
inline const juce::Colour bone { 0xFFE9E2CD };
inline const juce::Colour amber { 0xFFD9A441 };
inline const juce::Colour hot { 0xFFE2603F };
inline const juce::Colour red { 0xFFC4472F };
inline const juce::Colour housing { 0xFF17191A };
inline const juce::Colour dial { 0xFFF3EEDF };

// The lamp colour of module i in the engine's module order (tape, squash, phase, filter, echo,
// space, pan, rotor); any integer maps into the table by its low three bits.
juce::Colour lamp (int i);
} // namespace desk

// U+2212 MINUS SIGN, which the value texts put before negative decibels.
inline const juce::String kMinus = juce::String::charToString ((juce::juce_wchar) 0x2212);

// The three embedded Jost faces, shared by every editor of the process through a
// juce::SharedResourcePointer: loaded when the first editor opens, freed when the last closes.
class Riso
{
public:
    Riso();

    // The only maker of fonts in the editor: `size` is the point (em) size of the face, and
    // `tracking` the extra kerning factor (0.1 adds a tenth of the font height after each letter).
    static juce::Font sized (const juce::Typeface::Ptr& typeface, float size, float tracking);

    const juce::Typeface::Ptr book;
    const juce::Typeface::Ptr medium;
    const juce::Typeface::Ptr semi;
};

// One key cap filling `area`: `down` for pressed or selected (a solid ink slab one pixel lower),
// `hot` for hovered.
void drawCap (juce::Graphics& g, juce::Rectangle<float> area, bool down, bool hot);

// `text` in the context's current font and colour, centred in `area`; the area is moved right by
// half the tracking so that letter-spaced text, which ends in a gap, still looks centred.
void drawSpaced (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);
} // namespace pln::theme
