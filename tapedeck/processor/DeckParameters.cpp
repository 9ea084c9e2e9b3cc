/*
 * Builds the tape decks' host parameters and turns their values into text. addDeckGroup,
 * addEasyMacros, addTrims and outputParameter make their float parameters through floatParameter,
 * which attaches one common reader for typed text, while the attribute builders supply the unit
 * label and the display text. IDs for a deck come from deckParameterId, and the processor's
 * bindDeck looks the values up by the same IDs, so a suffix changed on one side must change on the
 * other. The texts round for display only and leave the stored value alone.
 */
#include "tapedeck/processor/DeckParameters.h"

#include "common/FiniteNumber.h"
#include "common/FiniteTextParameters.h"
#include "tapedeck/widgets/ShapeNames.h"

#include <cmath>

namespace
{
    // Nearest integer, ties to even (the default floating-point rounding mode).
    long long roundedToEven (float value)
    {
        return (long long) std::nearbyint ((double) value);
    }

    juce::String fixed (float value, int decimals)
    {
        return juce::String ((double) value, decimals);
    }

    // Text typed into a host is read as the framework reads it: the number at
    // its start (0 when there is none), in the parameter's units and limited to
    // its range, so "-inf" (a level's text at the bottom of its range) reads as
    // that bottom. Only "nan" gives the default, since the range would let a
    // NaN through to the audio thread.
    template <typename Attributes>
    Attributes readingFiniteNumbers (Attributes attributes, juce::NormalisableRange<float> range, float defaultValue)
    {
        // The lambda outlives this call, so it holds its own copies of the range and the default.
        return attributes.withValueFromStringFunction ([range, defaultValue] (const juce::String& text)
        {
            const float number = text.getFloatValue();

            // Infinity is handled before the fallback, so it lands on an end of the range: "-inf"
            // gives -60 for a deck level and -24 for the output.
            if (std::isinf (number))
                return number < 0.0f ? range.start : range.end;

            return cskl::finiteOr (number, defaultValue);
        });
    }
}

// The text reader is attached last, so a value-from-string function already in the attributes is
// replaced, while their label and display function are kept.
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::String& id, const juce::String& name,
                                                           juce::NormalisableRange<float> range, float defaultValue,
                                                           juce::AudioParameterFloatAttributes attributes)
{
    return std::make_unique<cskl::FloatParameter> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                        readingFiniteNumbers (std::move (attributes), range, defaultValue));
}

// A skew below 1 gives low values more of the control's travel, above 1 less. The value at
// mid-travel is start + (end - start) * 0.5^(1 / skew).
juce::NormalisableRange<float> skewedRange (float start, float end, float step, float skew)
{
    return { start, end, step, skew };
}

std::unique_ptr<juce::AudioParameterBool> boolParameter (const juce::String& id, const juce::String& name)
{
    return std::make_unique<cskl::BoolParameter> (juce::ParameterID { id, 1 }, name, false);
}

juce::String deckParameterId (char letter, const char* suffix)
{
    // The letter becomes a string first, because adding a char to a literal would be pointer
    // arithmetic. 'A' and "delay" give "A_delay".
    return juce::String::charToString ((juce::juce_wchar) letter) + "_" + suffix;
}

juce::String percentText (float value, int)
{
    // The 0.1 steps are not shown: 12.4 and exactly 12.5 both read "12 %", the latter because ties
    // go to the even number.
    return juce::String (roundedToEven (value)) + " %";
}

juce::String decibelText (float value, int)
{
    // The same limit at which the processor's gainFromDecibels turns to silence, so text and sound
    // agree.
    if (value <= -59.9f)
        return "-inf";

    return fixed (value, 1) + " dB";
}

juce::String millisecondText (float value, int)
{
    // The decimals are chosen before rounding: 9.5 gives "9.50 ms" and 12.34 gives "12.3 ms", but
    // 9.996 gives "10.00 ms".
    return fixed (value, value < 10.0f ? 2 : 1) + " ms";
}

juce::String frequencyText (float value, int)
{
    // 2500 gives "2.50 kHz" and 12000 gives "12.0 kHz".
    if (value >= 1000.0f)
        return juce::String ((double) value / 1000.0, value >= 10000.0f ? 1 : 2) + " kHz";

    return juce::String (roundedToEven (value)) + " Hz";
}

juce::String panAttr (float value, int)
{
    // The side is chosen after rounding, so -0.4 reads "C" and "L0" cannot appear.
    const auto n = roundedToEven (value);

    if (n == 0)
        return "C";

    return n > 0 ? "R" + juce::String (n) : "L" + juce::String (-n);
}

juce::String hzAttr (float value, int)
{
    return fixed (value, value < 1.0f ? 2 : 1) + " Hz";
}

juce::AudioParameterFloatAttributes pctAttr()
{
    return juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (percentText);
}

juce::AudioParameterFloatAttributes dbAttr()
{
    return juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (decibelText);
}

juce::AudioParameterFloatAttributes msAttr()
{
    return juce::AudioParameterFloatAttributes().withLabel ("ms").withStringFromValueFunction (millisecondText);
}

juce::AudioParameterFloatAttributes freqAttr()
{
    return juce::AudioParameterFloatAttributes().withLabel ("Hz").withStringFromValueFunction (frequencyText);
}

void addDeckGroup (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const DeckGroupNames& names, char letter,
                   float delayDefault, float rateDefault, float panDefault)
{
    const juce::String prefix = names.namePrefix;
    auto id = [letter] (const char* suffix) { return deckParameterId (letter, suffix); };

    // Children appear to the host in the order they are added.
    auto group = std::make_unique<juce::AudioProcessorParameterGroup> (names.groupId, names.groupName, groupSeparator);

    // Mid-travel is 20 ms: the skew makes 0.5^(1 / skew) one sixth of the 120 ms span.
    group->addChild (floatParameter (id ("delay"), prefix + "Delay", skewedRange (0.0f, 120.0f, 0.01f, 0.386852801f), delayDefault, msAttr()));
    group->addChild (floatParameter (id ("rate"), prefix + "Osc Rate", skewedRange (0.0f, 3.0f, 0.001f, 0.43067655f), rateDefault,
                                     juce::AudioParameterFloatAttributes().withLabel ("Hz").withStringFromValueFunction (hzAttr)));
    group->addChild (floatParameter (id ("depth"), prefix + "Osc Depth", skewedRange (0.0f, 20.0f, 0.001f, 0.365368128f), 0.0f, msAttr()));
    group->addChild (floatParameter (id ("wow"), prefix + "Wow", skewedRange (0.0f, 100.0f, 0.1f, 1.0f), 0.0f, pctAttr()));
    group->addChild (floatParameter (id ("flutter"), prefix + "Flutter", skewedRange (0.0f, 100.0f, 0.1f, 1.0f), 0.0f, pctAttr()));
    group->addChild (floatParameter (id ("drive"), prefix + "Drive", skewedRange (0.0f, 100.0f, 0.1f, 1.0f), 0.0f, pctAttr()));
    // Mid-travel is about 100 Hz here and 8 kHz for the high cut. Both defaults sit at the outer
    // end of their range.
    group->addChild (floatParameter (id ("lowcut"), prefix + "Low Cut", skewedRange (20.0f, 600.0f, 1.0f, 0.349897355f), 20.0f, freqAttr()));
    group->addChild (floatParameter (id ("highcut"), prefix + "High Cut", skewedRange (2000.0f, 20000.0f, 10.0f, 0.630929768f), 20000.0f, freqAttr()));
    // The skew above 1 puts about -12 dB at mid-travel, leaving the upper half for the levels from
    // there to +6 dB.
    group->addChild (floatParameter (id ("level"), prefix + "Level", skewedRange (-60.0f, 6.0f, 0.1f, 2.1766026f), 0.0f, dbAttr()));
    group->addChild (floatParameter (id ("pan"), prefix + "Pan", skewedRange (-100.0f, 100.0f, 1.0f, 1.0f), panDefault,
                                     juce::AudioParameterFloatAttributes().withStringFromValueFunction (panAttr)));
    group->addChild (boolParameter (id ("invert"), prefix + "Phase Invert"));
    group->addChild (boolParameter (id ("mute"), prefix + "Mute"));
    // The value is an index into shapeNames(), so reordering those names changes what a saved
    // index selects.
    group->addChild (std::make_unique<cskl::ChoiceParameter> (juce::ParameterID { id ("shape"), 1 }, prefix + "Osc Shape", shapeNames(), 0));

    // The layout takes ownership, so the group pointer is empty afterwards.
    layout.add (std::move (group));
}

void addEasyMacros (juce::AudioProcessorParameterGroup& easy)
{
    // Index 0 must stay "Easy": RandomRoll takes a raw value below 0.5 as the Easy page.
    easy.addChild (std::make_unique<cskl::ChoiceParameter> (juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "Easy", "Pro" }, 0));
    easy.addChild (floatParameter ("varispeed", "Delay (Easy)", skewedRange (0.0f, 40.0f, 0.01f, 0.575716615f), 18.0f, msAttr()));
    easy.addChild (floatParameter ("movement", "Movement", skewedRange (0.0f, 100.0f, 0.1f, 1.0f), 40.0f, pctAttr()));
}

void addTrims (juce::AudioProcessorParameterGroup& easy, const std::vector<TrimParameter>& trims)
{
    for (const auto& trim : trims)
        easy.addChild (floatParameter (trim.id, trim.name, skewedRange (-trim.limit, trim.limit, trim.step, 1.0f), 0.0f));
}

std::vector<TrimParameter> movementTrims (float percentStep)
{
    return { { "rate_trim", "Movement Rate Trim", 1.0f },
             { "depth_trim", "Movement Depth Trim", 1.0f },
             { "wow_trim", "Movement Wow Trim", 100.0f, percentStep },
             { "flutter_trim", "Movement Flutter Trim", 100.0f, percentStep } };
}

std::unique_ptr<juce::AudioParameterFloat> outputParameter()
{
    // With no skew, 0 dB sits two thirds of the way up, 24 of 36 dB.
    return floatParameter ("output", "Output", skewedRange (-24.0f, 12.0f, 0.1f, 1.0f), 0.0f, dbAttr());
}
