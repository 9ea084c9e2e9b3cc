/*
 * Turns a parameter's id and value into the text a user reads. describe tries its rules from top
 * to bottom and the first match wins: the "On" suffix, the choice lists, then ids with their own
 * format, and a percentage for whatever is left. Choice values are rounded to an index and held
 * inside their list, so a value beyond the ends shows the nearest entry. The helper lists are
 * constants that describe reads and does not change.
 */
#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "Rounding.h"
#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Law.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The display texts of every parameter value, shared by the host and the editor. Everything here
// reads constants only, so any thread may ask.
namespace
{

using namespace pln::params;

const juce::String kMinus = juce::String::charToString(static_cast<juce::juce_wchar>(0x2212));

juce::StringArray listOf(ChoiceList list)
{
    juce::StringArray texts;
    // A ChoiceList is a slice of the shared kChoiceTexts table, given by its first index and its
    // size.
    for (int i = 0; i < list.size; ++i)
        texts.add(kChoiceTexts[list.first + i]);
    return texts;
}

juce::StringArray listOf(const char* const* texts, int size)
{
    juce::StringArray result;
    for (int i = 0; i < size; ++i)
        result.add(texts[i]);
    return result;
}

juce::String pick(const juce::StringArray& list, float value)
{
    // This must come before the clamp, whose upper bound would be -1 for an empty list and so lie
    // below its lower bound.
    if (list.isEmpty())
        return {};
    return list[std::clamp(pln::roundHalfEven(value), 0, list.size() - 1)];
}

juce::String percent(float value)
{
    return juce::String(pln::roundHalfEven(value * 100.0f)) + " %";
}

juce::String hertz(float hz)
{
    if (hz < 1000.0f)
        return juce::String(pln::roundHalfEven(hz)) + " Hz";
    return juce::String(hz / 1000.0f, 1) + " kHz";
}

// Up to six significant digits without trailing zeros ("15", "12.5").
juce::String generalNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

float clamp01(float value)
{
    // NaN is the one value unequal to itself; it becomes 0, while infinities go to the nearest
    // end.
    return value == value ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// The lists that rule 4 of describe picks from, built when the plug-in is loaded so that no
// text request ever builds anything.
const juce::StringArray kRotorSpeedList = listOf(kRotorSpeeds);
// kPhaseTypes is a plain array and not a slice, so the 2 must not exceed its length.
const juce::StringArray kPhaseTypeList = listOf(kPhaseTypes, 2);
const juce::StringArray kEchoStereoList = listOf(kEchoStereoModes);
const juce::StringArray kTapeAgeList = listOf(kTapeAges);
const juce::StringArray kSquashKindList = listOf(kSquashKinds);
const juce::StringArray kFilterKindList = listOf(kFilterKinds);
const juce::StringArray kSpaceKindList = listOf(kSpaceKinds);
const juce::StringArray kPanShapeList = listOf(kPanShapes);
const juce::StringArray kAccidentRateList = listOf(kAccidentRates);

// Finds the prebuilt list for an id. A null result means the id has no such list, and describe
// goes on to its later rules.
const juce::StringArray* kindList(const juce::String& id)
{
    if (id == "rotorSpeed") return &kRotorSpeedList;
    if (id == "phaseType") return &kPhaseTypeList;
    if (id == "echoStereo") return &kEchoStereoList;
    if (id == "tapeAge") return &kTapeAgeList;
    if (id == "squashType") return &kSquashKindList;
    if (id == "filterType") return &kFilterKindList;
    if (id == "spaceType") return &kSpaceKindList;
    if (id == "panShape") return &kPanShapeList;
    if (id == "accidents") return &kAccidentRateList;
    return nullptr;
}

juce::String signedAmount(const char* negativeWord, const char* positiveWord, const char* smallWord, float x)
{
    // Works on the magnitude, then picks the word by sign: with the rotorBalance words, -0.4 gives
    // "Horn 40" and 0.01 gives "Even".
    const int n = pln::roundHalfEven(std::fabs(x) * 100.0f);
    if (n < 3)
        return smallWord;
    return juce::String(x < 0.0f ? negativeWord : positiveWord) + " " + juce::String(n);
}

} // namespace

juce::String PellonarProcessor::describe(const juce::String& id, float x)
{
    if (id.endsWith("On"))
        return x > 0.5f ? "On" : "Off";
    if (id == "phaseRate" || id == "filterRate" || id == "panRate")
        return kChoiceTexts[kBarLengths.first + std::clamp(pln::roundHalfEven(x), 0, kBarLengths.size - 1)];
    if (id == "echoTime")
        return kChoiceTexts[kEchoTimes.first + std::clamp(pln::roundHalfEven(x), 0, kEchoTimes.size - 1)];
    if (const auto* list = kindList(id))
        return pick(*list, x);
    if (id == "rotorBalance")
        return signedAmount("Horn", "Drum", "Even", x);
    if (id == "kick")
        return x > 0.5f ? "Shake!" : "-";
    // Exponential scale from 200 Hz to 4 kHz, a factor of 20: 0 gives "200 Hz", 0.5 gives "894 Hz"
    // and 1 gives "4.0 kHz".
    if (id == "filterFreq")
        return hertz(200.0f * std::pow(20.0f, clamp01(x)));
    if (id == "filterMove")
        return signedAmount("Play", "Sweep", "Still", x);
    if (id == "spaceSize")
    {
        // Exponential from 0.1 to 6 seconds. Times below one second get two decimals, so 0.5 shows
        // "0.77 s" and 1 shows "6.0 s".
        const float seconds = 0.1f * std::pow(60.0f, clamp01(x));
        return juce::String(seconds, seconds < 1.0f ? 2 : 1) + " s";
    }
    if (id == "order")
    {
        // Held inside the code range before rounding so that any float stays a valid int.
        const float code = x == x ? std::clamp(x, -1.0f, static_cast<float>(pln::law::kOrderCodeCount)) : 0.0f;
        // decodeOrder has to fill all eight places with valid module numbers, as each one indexes
        // kModuleNames below.
        int chain[8] = {};
        pln::law::decodeOrder(pln::roundHalfEven(code), chain);
        juce::StringArray names;
        for (const int module : chain)
            names.add(kModuleNames[module]);
        return names.joinIntoString(" > ");
    }
    if (id == "morphBars")
    {
        // The two lengths below one bar are written out because the cast to int further down would
        // cut off their fractions.
        const int i = std::clamp(pln::roundHalfEven(x), 0, 6);
        if (i == 0)
            return "1/4";
        if (i == 1)
            return "1/2";
        return juce::String(static_cast<int>(pln::law::kMorphBars[i])) + (i == 2 ? " bar" : " bars");
    }
    if (id == "morphSeconds")
        return (x < 10.0f ? juce::String(x, 1) : generalNumber(x)) + " s";
    if (id == "morphSync")
        return x < 0.5f ? "Bars" : "Seconds";
    if (id == "morphAuto" || id == "outLimit" || id == "outMatch")
        return x < 0.5f ? "Off" : "On";
    if (id == "mixMorph")
        return x < 0.5f ? "Locked" : "Morphs";
    if (id == "morph")
    {
        // Near the ends the plain letter replaces the percentage: 0.004 gives "A", 0.5 gives "A >
        // B 50 %".
        if (x < 0.005f)
            return "A";
        if (x > 0.995f)
            return "B";
        return "A > B " + percent(x);
    }
    if (id == "output" || id == "input")
    {
        // Values within 0.049 of zero get no sign, so -0.03 shows "0.0 dB". The number is printed
        // from its magnitude, which keeps a plain hyphen from joining kMinus.
        const juce::String sign = x > 0.049f ? juce::String("+") : (x < -0.049f ? kMinus : juce::String());
        return sign + juce::String(std::fabs(x), 1) + " dB";
    }
    return percent(x);
}
