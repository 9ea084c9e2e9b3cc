#pragma once

#include <juce_core/juce_core.h>

// Everything the user reads about an effect: display names, value labels, variant names and the
// formatted values with their units. Stateless; any thread may call it.
namespace lauvrin::fxtext
{
// How a physical value is written (see formatValue).
enum Format
{
    plain2 = 0,        // two decimals
    signed2 = 1,       // two decimals, a true minus sign, never a sign on zero
    decibels = 2,      // " dB", one decimal
    hertz = 3,         // " Hz", or " kHz" from 1000 up
    milliseconds = 4,  // " ms"
    percent = 5,       // " %", whole numbers
    cents = 6,         // " ct", whole numbers
    bits = 7,          // " bit", one decimal
    factor = 8,        // "×" before the value
    octaves = 9,       // " oct", two decimals
    unused = 10,       // an em dash, for a value that drives nothing
};

struct Entry
{
    const char* name;      // display name
    const char* label[4];  // upper case; empty for a value that drives nothing
    int format[4];
};

extern const Entry table[16];

// The row of `type`, clamped to 0..15.
const Entry& entry(int type) noexcept;

// The effect menu's headings, each with up to three types in the menu's order.
struct Group
{
    const char* name;
    int types[3];
    int count;
};

extern const Group groups[6];

// The name of a variant (upper case), or "" for a type outside the table.
juce::String variantName(int type, int variant);

// The text of value `parameter` of an effect for a normalised value, with its unit; the in-time
// tremolo's rate reads as a note name.
juce::String formatValue(int type, int variant, int parameter, float normalised);

// A length in beats as a note name ("1/8 T", "1/4 DOTTED", ...), or "0.60 BEATS" for other lengths.
juce::String noteName(float beats);

// |value| with `decimals` decimals, with a minus sign U+2212 in front of a negative value that
// does not read as zero.
juce::String number(float value, int decimals);
} // namespace lauvrin::fxtext
