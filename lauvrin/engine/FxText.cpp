/*
 * Turns effect types, variants and normalised values into the text shown for them. formatValue
 * first maps a value through mqe::toPhysical, then writes it in the notation that the type's row
 * names for that parameter. Lengths in beats go through noteName, which variantName shares, so a
 * note reads the same as a value and as a variant. The tables are constant and each call builds
 * its own string.
 */
#include "lauvrin/engine/FxText.h"

#include "lauvrin/engine/FxInfo.h"
#include "lauvrin/engine/NoteLengths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lauvrin::fxtext
{
namespace
{
// juce::String takes a plain char pointer as ASCII, so literals with symbols outside it have to
// come through here.
juce::String utf8(const char* text) { return juce::String(juce::CharPointer_UTF8(text)); }

// Fixed-point text with `decimals` decimals.
juce::String fixed(double value, int decimals)
{
    // snprintf cuts the text to this size, so a huge value is shortened and does not run past the
    // buffer.
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

// The nearest integer, halves to even.
juce::String rounded(double value) { return fixed(std::nearbyint(value), 0); }

const char* const minusSign = "\xe2\x88\x92";  // U+2212
const char* const emDash = "\xe2\x80\x94";     // U+2014
const char* const times = "\xc3\x97";          // U+00D7
} // namespace

// Rows follow the type numbers of mqe::fxInfo, and columns follow its ranges, since formatValue
// uses one index for both. Names may differ between the tables: type 3 is "Mod" there and "Chorus"
// here.
const Entry table[16] = {
    { "Drive", { "GAIN", "TONE", "ASYM", "CLIP" }, { 2, 3, 0, 5 } },
    { "Crusher", { "BITS", "DOWNSAMPLE", "MIX", "" }, { 7, 8, 0, 10 } },
    { "Filter", { "CUTOFF", "RESONANCE", "RATE", "DEPTH" }, { 3, 0, 3, 9 } },
    { "Chorus", { "DELAY", "DEPTH", "RATE", "FEEDBACK" }, { 4, 4, 3, 1 } },
    { "Tremolo", { "RATE", "DEPTH", "SHAPE", "SPREAD" }, { 3, 5, 5, 5 } },
    { "Delay", { "FEEDBACK", "TONE", "MIX", "SPREAD" }, { 0, 3, 0, 5 } },
    { "Reverb", { "SIZE", "DAMPING", "WIDTH", "WET" }, { 0, 0, 0, 0 } },
    { "Phaser", { "RATE", "DEPTH", "FEEDBACK", "CENTRE" }, { 3, 0, 1, 3 } },
    { "Ringmod", { "FREQ", "MIX", "DRIFT", "OFFSET" }, { 3, 0, 0, 0 } },
    { "Pitch", { "MIX", "WINDOW", "FEEDBACK", "DETUNE" }, { 0, 4, 0, 6 } },
    { "Stutter", { "CHANCE", "DECAY", "REPEAT", "REVERSE" }, { 5, 0, 5, 5 } },
    { "Tape", { "WOW", "FLUTTER", "DRIVE", "TONE" }, { 4, 4, 2, 3 } },
    { "Comb", { "FREQ", "FEEDBACK", "MIX", "DRIFT" }, { 3, 0, 0, 0 } },
    { "Wavefolder", { "GAIN", "BIAS", "MIX", "TONE" }, { 8, 0, 0, 3 } },
    { "Reverse", { "MIX", "FEEDBACK", "TONE", "SPREAD" }, { 0, 0, 3, 5 } },
    { "Shimmer", { "SIZE", "SHIMMER", "WET", "DAMPING" }, { 0, 0, 0, 0 } },
};

// Each of the sixteen types stands in exactly one group. The last 0 in a group of two is filler
// and would read as Drive, so loops must stop at `count`.
const Group groups[6] = {
    { "Dirt", { 0, 13, 1 }, 3 },
    { "Filter", { 2, 12, 7 }, 3 },
    { "Strange", { 8, 9, 0 }, 2 },
    { "Movement", { 3, 4, 11 }, 3 },
    { "Time", { 5, 14, 10 }, 3 },
    { "Space", { 6, 15, 0 }, 2 },
};

const Entry& entry(int type) noexcept { return table[mqe::clampType(type)]; }

juce::String number(float value, int decimals)
{
    const juce::String digits = fixed(std::abs(static_cast<double>(value)), decimals);
    // Judged on the rounded digits, not the value: −0.004 with two decimals gives "0.00" and no
    // sign, −0.006 gives "0.01" and gets one.
    const bool readsAsZero = ! digits.containsAnyOf("123456789");
    return value < 0.0f && ! readsAsZero ? utf8(minusSign) + digits : digits;
}

juce::String noteName(float beats)
{
    struct Note
    {
        double beats;
        const char* name;
    };
    static constexpr Note notes[] = { { 0.125, "1/32" }, { 1.0 / 6.0, "1/16 T" }, { 0.25, "1/16" },
                                      { 1.0 / 3.0, "1/8 T" }, { 0.5, "1/8" }, { 0.75, "1/8 DOTTED" },
                                      { 1.0, "1/4" }, { 1.5, "1/4 DOTTED" }, { 2.0, "1/2" } };
    // The tolerance takes in thirds that a float holds inexactly. The closest neighbours, 1/8 and
    // 1/6 of a beat, lie about 0.04 apart, so no length matches two notes.
    for (const Note& note : notes)
        if (std::abs(beats - note.beats) <= 0.01)
            return note.name;
    return fixed(beats, 2) + " BEATS";
}

juce::String formatValue(int type, int variant, int parameter, float normalised)
{
    // The in-time tremolo gets its cycle from tremoloDivision on the normalised value, as
    // TremoloFx::process does, so the Hz range must not be applied. Negative parameters count as
    // 0, as in the clamp below.
    if (type == 4 && variant == 1 && parameter <= 0)
        return noteName(mqe::notes::tremoloDivision(normalised));

    const int index = std::clamp(parameter, 0, 3);
    const double v = mqe::toPhysical(type, index, normalised);
    switch (entry(type).format[index])
    {
        case plain2: return fixed(v, 2);
        // Mod's and Phaser's feedback, the two ranges that reach below zero, use this format for
        // its true minus sign.
        case signed2: return number(static_cast<float>(v), 2);
        case decibels: return number(static_cast<float>(v), 1) + " dB";
        case hertz:
            // Decimals shrink as the value grows: 0.08 reads "0.08 Hz", 440 reads "440 Hz" and
            // 5000 reads "5.0 kHz".
            if (v >= 1000.0)
                return fixed(v / 1000.0, 1) + " kHz";
            if (v >= 10.0)
                return rounded(v) + " Hz";
            return fixed(v, 2) + " Hz";
        case milliseconds: return v >= 10.0 ? rounded(v) + " ms" : fixed(v, 1) + " ms";
        // The physical value is a fraction, so 0.35 reads "35 %".
        case percent: return rounded(v * 100.0) + " %";
        case cents: return rounded(v) + " ct";
        case bits: return fixed(v, 1) + " bit";
        case factor: return utf8(times) + fixed(v, 1);
        case octaves: return fixed(v, 2) + " oct";
        default: return utf8(emDash);
    }
}

juce::String variantName(int type, int variant)
{
    // With pick(3), −1 gives 0 and 9 gives 2, the same limits FilterFx and PhaserFx apply to their
    // variants. The two-way cases test for 1 instead, so any other number reads as variant 0.
    const auto pick = [variant](int count) { return std::clamp(variant, 0, count - 1); };
    switch (type)
    {
        case 0: return utf8("SOFT \xe2\x86\x92 HARD");
        case 1: return "BITS & RATE";
        case 2: return juce::StringArray { "LOW PASS", "BAND PASS", "HIGH PASS" }[pick(3)];
        case 3: return utf8("CHORUS \xc2\xb7 FLANGER");
        case 4: return variant == 1 ? "IN TIME" : "FREE";
        case 5:
        {
            const int i = pick(14);
            // The fourteen variants are seven lengths twice, plain and then ping-pong: variant 9
            // takes length 2 (9 % 7) with the suffix.
            return noteName(mqe::notes::delayLengths[i % 7]) + (i > 6 ? " PING-PONG" : "");
        }
        case 6: return utf8("ROOM \xc2\xb7 HALL");
        // Gives 4, 6 or 8, the stage counts PhaserFx::process hands to its cascade.
        case 7: return juce::String(4 + 2 * pick(3)) + " STAGES";
        case 8: return variant == 1 ? "SQUARE" : "SINE";
        case 9: return juce::StringArray { "OCTAVE DOWN", "OCTAVE UP", "FIFTH UP", "FIFTH DOWN" }[pick(4)];
        case 10: return noteName(mqe::notes::stutterSlices[pick(4)]) + " SLICES";
        case 11: return "WOW & FLUTTER";
        case 12: return variant == 1 ? "NEGATIVE" : "POSITIVE";
        case 13: return "SINE FOLD";
        case 14: return noteName(mqe::notes::reverseChunks[pick(3)]) + " CHUNKS";
        case 15: return variant == 1 ? "FIFTH UP" : "OCTAVE UP";
        default: return {};
    }
}
} // namespace lauvrin::fxtext
