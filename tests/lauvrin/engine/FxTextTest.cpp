/*
 * Checks the text shown for effect values, variants and note lengths. Hand-picked cases cover the
 * edges, such as signs, clamping and values that are not numbers. A second, independent set of
 * formatting rules then works out the expected text for every parameter of the sixteen types, from
 * a typed table of ranges and units. The two approaches complement each other: the table sweep
 * leaves out rounding ties and uses variant 0, while the picked cases also reach other variants.
 */
#include "lauvrin/engine/FxText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using lauvrin::fxtext::formatValue;
using lauvrin::fxtext::variantName;

// A plain char pointer would not be read as UTF-8 by juce::String, so the bytes of the minus,
// times and dash signs have to be marked as such.
juce::String utf8(const char* text) { return juce::String(juce::CharPointer_UTF8(text)); }

// One expected reading: which value of which effect, its normalised position, and the text it must
// give.
struct ValueCase
{
    int type, variant, parameter;
    float normalised;
    const char* text; // UTF-8
};

// Holds no state; it only ties the list of cases below to the test body.
class FxTextValues : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(FxTextValues, ReadsAsTheUserSeesIt)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(formatValue(c.type, c.variant, c.parameter, c.normalised), utf8(c.text))
        << c.type << "/" << c.variant << "/" << c.parameter << " at " << c.normalised;
}

// Some literals are split, as in the minus sign followed by 0.70, because a hex escape takes in
// all hex digits that follow it and would swallow the 0. The tempo-synced tremolo cases check that
// 1.0 stays on the last note name, the same one as 0.99.
INSTANTIATE_TEST_SUITE_P(
    EdgeCasesAndFormats, FxTextValues,
    ::testing::Values(
        ValueCase { 0, 0, 0, 0.0f, "6.0 dB" }, ValueCase { 0, 0, 0, 1.0f, "30.0 dB" },
        ValueCase { 0, 0, 1, 1.0f, "9.0 kHz" }, ValueCase { 0, 0, 1, 0.0f, "1.2 kHz" }, // 1200 is not below 1000
        ValueCase { 7, 0, 2, 0.0f, "\xe2\x88\x92" "0.70" },                             // a true minus sign
        ValueCase { 7, 0, 2, 0.4666f, "0.00" },                                          // −0.0001 shows no sign
        ValueCase { 1, 0, 3, 0.3f, "\xe2\x80\x94" }, ValueCase { 1, 0, 3, 1.0f, "\xe2\x80\x94" },
        ValueCase { 1, 0, 1, 0.0f, "\xc3\x97" "1.0" }, ValueCase { 1, 0, 0, 0.5f, "8.0 bit" },
        ValueCase { 4, 1, 0, 0.5f, "1/8 T" }, ValueCase { 4, 1, 0, 0.99f, "1/16 T" },
        ValueCase { 4, 1, 0, 0.1f, "1/4" }, ValueCase { 4, 1, 0, 1.0f, "1/16 T" },
        ValueCase { 4, 1, -1, 0.3f, "1/8" }, // a parameter at or below 0 is the rate
        ValueCase { 4, 0, 0, 0.0f, "1.00 Hz" }, ValueCase { 4, 0, 0, 1.0f, "9.00 Hz" },
        ValueCase { 9, 0, 3, 1.0f, "15 ct" }, ValueCase { 4, 0, 1, 1.0f, "85 %" },
        ValueCase { 2, 0, 0, 0.0f, "250 Hz" }, ValueCase { 2, 0, 3, 1.0f, "2.00 oct" },
        ValueCase { 3, 0, 0, 0.0f, "1.0 ms" }, ValueCase { 3, 0, 0, 1.0f, "22 ms" },
        ValueCase { 3, 0, 3, 0.0f, "\xe2\x88\x92" "0.65" }, ValueCase { 3, 0, 3, 1.0f, "0.65" },
        ValueCase { 11, 0, 2, 0.5f, "6.0 dB" }, ValueCase { 5, 0, 2, 1.0f, "0.55" },
        ValueCase { 6, 0, 0, 0.0f, "0.35" }, ValueCase { 10, 0, 0, 1.0f, "70 %" },
        ValueCase { 13, 0, 0, 1.0f, "\xc3\x97" "8.0" }, ValueCase { 14, 0, 2, 0.0f, "1.5 kHz" },
        ValueCase { 8, 0, 0, 0.0f, "30 Hz" }, ValueCase { 8, 0, 0, 1.0f, "1.8 kHz" },
        ValueCase { 7, 0, 0, 0.0f, "0.05 Hz" },
        ValueCase { 99, 0, 7, 1.0f, "0.60" },                                     // clamped to shimmer's damping
        ValueCase { 2, 0, 0, std::numeric_limits<float>::quiet_NaN(), "250 Hz" }, // not a number counts as 0
        ValueCase { 4, 1, 0, std::numeric_limits<float>::quiet_NaN(), "1/4" }));

// The effect texts as the user reads them: per type its display name and per value its label,
// range (linear or logarithmic) and unit, typed from the effect text table. Each value is read at
// both ends and six points between (those not on a rounding tie) and compared with the text
// written by the formatting rules below.
enum Unit { plain, signedPlain, dB, Hz, ms, pct, ct, bit, factor, oct, dash };

// One value's label, range and way of being written.
struct ParameterText
{
    const char* label;
    // The physical values at normalised 0 and 1. A logarithmic range needs both above 0, because
    // their ratio is raised to a power.
    double low, high;
    bool log;
    Unit unit;
};

struct TypeText
{
    const char* name;
    ParameterText parameters[4];
};

// Rows are in order of type number. The names are the displayed ones and can differ from those in
// fxInfo: type 3 is Chorus here and Mod there, type 13 Wavefolder and Fold. Percentages are kept
// as fractions, so 0.85 reads as 85 %.
const TypeText kTexts[16] = {
    { "Drive", { { "GAIN", 6, 30, false, dB }, { "TONE", 1200, 9000, true, Hz }, { "ASYM", 0, 0.35, false, plain }, { "CLIP", 0, 1, false, pct } } },
    { "Crusher", { { "BITS", 4, 12, false, bit }, { "DOWNSAMPLE", 1, 12, true, factor }, { "MIX", 0.35, 1, false, plain }, { "", 0, 1, false, dash } } },
    { "Filter", { { "CUTOFF", 250, 5000, true, Hz }, { "RESONANCE", 0.7, 5, true, plain }, { "RATE", 0.08, 5, true, Hz }, { "DEPTH", 0, 2, false, oct } } },
    { "Chorus", { { "DELAY", 1, 22, true, ms }, { "DEPTH", 0.2, 5, true, ms }, { "RATE", 0.05, 2.5, true, Hz }, { "FEEDBACK", -0.65, 0.65, false, signedPlain } } },
    { "Tremolo", { { "RATE", 1, 9, true, Hz }, { "DEPTH", 0.2, 0.85, false, pct }, { "SHAPE", 0, 1, false, pct }, { "SPREAD", 0, 1, false, pct } } },
    { "Delay", { { "FEEDBACK", 0.1, 0.82, false, plain }, { "TONE", 1500, 8000, true, Hz }, { "MIX", 0.25, 0.55, false, plain }, { "SPREAD", 0, 1, false, pct } } },
    { "Reverb", { { "SIZE", 0.35, 0.97, false, plain }, { "DAMPING", 0.15, 0.8, false, plain }, { "WIDTH", 0.5, 1, false, plain }, { "WET", 0.2, 0.55, false, plain } } },
    { "Phaser", { { "RATE", 0.05, 4, true, Hz }, { "DEPTH", 0.2, 1, false, plain }, { "FEEDBACK", -0.7, 0.8, false, signedPlain }, { "CENTRE", 300, 2000, true, Hz } } },
    { "Ringmod", { { "FREQ", 30, 1800, true, Hz }, { "MIX", 0.4, 1, false, plain }, { "DRIFT", 0, 1, false, plain }, { "OFFSET", 0, 0.5, false, plain } } },
    { "Pitch", { { "MIX", 0.3, 0.8, false, plain }, { "WINDOW", 25, 80, true, ms }, { "FEEDBACK", 0, 0.5, false, plain }, { "DETUNE", 0, 15, false, ct } } },
    { "Stutter", { { "CHANCE", 0.15, 0.7, false, pct }, { "DECAY", 0.6, 1, false, plain }, { "REPEAT", 0.3, 0.85, false, pct }, { "REVERSE", 0, 0.5, false, pct } } },
    { "Tape", { { "WOW", 0, 2.5, false, ms }, { "FLUTTER", 0, 0.25, false, ms }, { "DRIVE", 0, 12, false, dB }, { "TONE", 3000, 14000, true, Hz } } },
    { "Comb", { { "FREQ", 60, 1200, true, Hz }, { "FEEDBACK", 0.3, 0.93, false, plain }, { "MIX", 0.3, 0.7, false, plain }, { "DRIFT", 0, 1, false, plain } } },
    { "Wavefolder", { { "GAIN", 1, 8, true, factor }, { "BIAS", 0, 0.6, false, plain }, { "MIX", 0.4, 1, false, plain }, { "TONE", 2000, 12000, true, Hz } } },
    { "Reverse", { { "MIX", 0.3, 0.7, false, plain }, { "FEEDBACK", 0, 0.6, false, plain }, { "TONE", 1500, 9000, true, Hz }, { "SPREAD", 0, 1, false, pct } } },
    { "Shimmer", { { "SIZE", 0.6, 0.98, false, plain }, { "SHIMMER", 0.2, 0.65, false, plain }, { "WET", 0.25, 0.6, false, plain }, { "DAMPING", 0.1, 0.6, false, plain } } },
};

// The sign is decided on the rounded text, not on the number: -0.0001 with two decimals gives the
// digits 0.00 and stays unsigned, while -0.65 gets the true minus sign. Formatting the absolute
// value keeps an ordinary hyphen out of the text.
juce::String withSign(double x, int decimals)
{
    const juce::String digits(std::abs(x), decimals);
    const bool zero = digits.removeCharacters("0.").isEmpty();
    return (x < 0.0 && ! zero ? utf8("\xe2\x88\x92") : juce::String()) + digits;
}

// The text of a value, or nothing where the number lies on a rounding tie, which the rules leave open.
juce::String written(const ParameterText& p, double value)
{
    // Logarithmic: 250 to 5000 Hz at 0.5 is 250 × √20, about 1118, written as 1.1 kHz. Linear: 6
    // to 30 dB at 0.25 is 12.0 dB.
    const double x = p.log ? p.low * std::pow(p.high / p.low, value) : p.low + (p.high - p.low) * value;
    // True when the first digit dropped lies within a thousandth of a half. The reverb's width at
    // 0.25 is 0.625, which scales to 62.5 for two decimals and is left out. The margin also
    // absorbs small differences between float and double arithmetic.
    const auto tie = [](double shown, int decimals)
    {
        const double scaled = std::abs(shown) * std::pow(10.0, decimals);
        return std::abs(scaled - std::floor(scaled) - 0.5) < 1.0e-3;
    };
    const auto decimals = [&](double shown, int d) { return tie(shown, d) ? juce::String() : juce::String(shown, d); };
    const auto whole = [&](double shown) { return tie(shown, 0) ? juce::String() : juce::String(juce::roundToInt(shown)); };
    // Passes an empty number on without its suffix. A suffix alone would look like a real
    // expectation to the caller, which skips empty results.
    const auto unit = [](const juce::String& number, const char* suffix) { return number.isEmpty() ? number : number + suffix; };
    switch (p.unit)
    {
        case plain: return decimals(x, 2);
        case signedPlain: return tie(x, 2) ? juce::String() : withSign(x, 2);
        case dB: return tie(x, 1) ? juce::String() : withSign(x, 1) + " dB";
        // The scale is chosen from the unrounded value: 1200 becomes 1.2 kHz, 250 is written whole
        // as 250 Hz, and 0.05 keeps two decimals. Milliseconds below follow the same idea with a
        // single limit at 10.
        case Hz: return x >= 1000.0 ? unit(decimals(x / 1000.0, 1), " kHz") : unit(x >= 10.0 ? whole(x) : decimals(x, 2), " Hz");
        case ms: return unit(x >= 10.0 ? whole(x) : decimals(x, 1), " ms");
        case pct: return unit(whole(100.0 * x), " %");
        case ct: return unit(whole(x), " ct");
        case bit: return unit(decimals(x, 1), " bit");
        // The times sign goes in front, so the suffix helper does not fit and the tie has to be
        // tested before the sign is added.
        case factor: return decimals(x, 1).isEmpty() ? juce::String() : utf8("\xc3\x97") + decimals(x, 1);
        case oct: return unit(decimals(x, 2), " oct");
        case dash: return utf8("\xe2\x80\x94");
    }
    // Reached only for a unit outside the enum.
    return {};
}

// Sweeps the whole table through formatValue. Variant 0 matters for the tremolo, whose rate reads
// in hertz there but as a note length in variant 1.
TEST(FxTextTable, EveryValueReadsInItsRangeAndUnit)
{
    for (int type = 0; type < 16; ++type)
    {
        const auto& text = kTexts[type];
        EXPECT_STREQ(lauvrin::fxtext::entry(type).name, text.name) << type;
        for (int k = 0; k < 4; ++k)
        {
            const auto& p = text.parameters[k];
            EXPECT_STREQ(lauvrin::fxtext::entry(type).label[k], p.label) << text.name << " " << k;
            int read = 0;
            // Both ends and six inner points, so a wrong end, a wrong curve or a wrong unit limit
            // shows up in at least one reading.
            for (const float value : { 0.0f, 0.1f, 0.25f, 0.37f, 0.5f, 0.61f, 0.83f, 1.0f })
            {
                const auto expected = written(p, value);
                if (expected.isEmpty())
                    continue;
                ++read;
                EXPECT_EQ(formatValue(type, 0, k, value), expected) << text.name << " " << p.label << " at " << value;
            }
            // Makes sure that skipped ties cannot hollow out the test: at least half of the eight
            // points must have been compared.
            EXPECT_GE(read, 4) << text.name << " " << p.label;
        }
    }
}

// The row lookup clamps like fxInfo does: -5 gives the first row and 40 the last.
TEST(FxTextLabels, TableRowsAndLookupClamp)
{
    const auto& chorus = lauvrin::fxtext::entry(3);
    EXPECT_STREQ(chorus.name, "Chorus");
    EXPECT_STREQ(lauvrin::fxtext::entry(13).name, "Wavefolder");
    EXPECT_STREQ(lauvrin::fxtext::entry(-5).name, "Drive");
    EXPECT_STREQ(lauvrin::fxtext::entry(40).name, "Shimmer");
    EXPECT_STREQ(lauvrin::fxtext::entry(1).label[3], "");
    EXPECT_STREQ(lauvrin::fxtext::entry(1).label[1], "DOWNSAMPLE");
    EXPECT_STREQ(lauvrin::fxtext::entry(7).label[3], "CENTRE");
    EXPECT_STREQ(lauvrin::fxtext::entry(10).label[2], "REPEAT");
}

struct NameCase
{
    int type, variant;
    const char* name; // UTF-8
};

// Variants outside a type's range mostly clamp to the nearest name, so filter variant 5 reads as
// variant 2 and delay variant -3 as variant 0. The tremolo differs: variant 2 reads as free, not
// as its neighbour 1. Types outside the table are not clamped here, unlike in entry.
TEST(FxTextVariants, EveryTypeNamesItsVariants)
{
    const NameCase cases[] = {
        { 0, 0, "SOFT \xe2\x86\x92 HARD" }, { 1, 0, "BITS & RATE" },
        { 2, 0, "LOW PASS" }, { 2, 1, "BAND PASS" }, { 2, 2, "HIGH PASS" }, { 2, 5, "HIGH PASS" },
        { 3, 0, "CHORUS \xc2\xb7 FLANGER" },
        { 4, 0, "FREE" }, { 4, 1, "IN TIME" }, { 4, 2, "FREE" },
        { 5, 0, "1/16" }, { 5, 1, "1/8" }, { 5, 2, "1/8 T" }, { 5, 3, "1/8 DOTTED" }, { 5, 4, "1/4" },
        { 5, 5, "1/4 DOTTED" }, { 5, 6, "1/2" }, { 5, 7, "1/16 PING-PONG" }, { 5, 11, "1/4 PING-PONG" },
        { 5, 13, "1/2 PING-PONG" }, { 5, 20, "1/2 PING-PONG" }, { 5, -3, "1/16" },
        { 6, 0, "ROOM \xc2\xb7 HALL" },
        { 7, 0, "4 STAGES" }, { 7, 1, "6 STAGES" }, { 7, 2, "8 STAGES" }, { 7, -1, "4 STAGES" }, { 7, 7, "8 STAGES" },
        { 8, 0, "SINE" }, { 8, 1, "SQUARE" },
        { 9, 0, "OCTAVE DOWN" }, { 9, 1, "OCTAVE UP" }, { 9, 2, "FIFTH UP" }, { 9, 3, "FIFTH DOWN" },
        { 10, 0, "1/32 SLICES" }, { 10, 1, "1/16 SLICES" }, { 10, 2, "1/8 SLICES" }, { 10, 3, "1/4 SLICES" },
        { 11, 0, "WOW & FLUTTER" }, { 12, 0, "POSITIVE" }, { 12, 1, "NEGATIVE" }, { 13, 0, "SINE FOLD" },
        { 14, 0, "1/8 CHUNKS" }, { 14, 1, "1/4 CHUNKS" }, { 14, 2, "1/2 CHUNKS" },
        { 15, 0, "OCTAVE UP" }, { 15, 1, "FIFTH UP" },
        { 16, 0, "" }, { -1, 0, "" },
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(variantName(c.type, c.variant), utf8(c.name)) << c.type << "/" << c.variant;
}

// Lengths are in beats. 0.759 is 0.009 away from the dotted eighth at 0.75 and takes its name, but
// 0.77 is 0.02 away and is written as a number. A sixth of a beat is a sixteenth triplet.
TEST(FxTextNotes, LengthsWithinAHundredthAreNamedOthersCountBeats)
{
    using lauvrin::fxtext::noteName;
    EXPECT_EQ(noteName(0.6f), "0.60 BEATS");
    EXPECT_EQ(noteName(0.759f), "1/8 DOTTED");
    EXPECT_EQ(noteName(0.77f), "0.77 BEATS");
    EXPECT_EQ(noteName(1.0f / 6.0f), "1/16 T");
    EXPECT_EQ(noteName(3.0f), "3.00 BEATS");
}

// The same rule as withSign above, checked on the function itself: -0.004 rounds to 0.00 and loses
// its sign, -0.006 rounds to 0.01 and keeps it.
TEST(FxTextNumbers, SignOnlyWhenTheTextIsNotZero)
{
    using lauvrin::fxtext::number;
    EXPECT_EQ(number(-0.004f, 2), "0.00");
    EXPECT_EQ(number(-0.006f, 2), utf8("\xe2\x88\x92" "0.01"));
    EXPECT_EQ(number(-12.0f, 1), utf8("\xe2\x88\x92" "12.0"));
    EXPECT_EQ(number(3.14159f, 2), "3.14");
}
} // namespace
