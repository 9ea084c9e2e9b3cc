#include "sollweir/PluginProcessor.h"

#include <cmath>

// The texts the host and the knobs show. The arithmetic is single precision, as the engine's, so
// a value shows what it does (0.015 mix is 1.5 % in floats and shows as 2 %).
namespace
{
// Whole numbers round halves to even.
juce::String whole (float value)
{
    return juce::String ((long long) std::nearbyint ((double) value));
}

// Decimal texts keep their trailing zeros ("2.0 Hz", "1.00 s").
juce::String decimals (float value, int places)
{
    return juce::String ((double) value, places);
}

const juce::String minusSign { juce::CharPointer_UTF8 ("\xe2\x88\x92") }; // U+2212

juce::String rateText (float v)
{
    const float hz = 0.2f * std::pow (100.0f, v);
    if (hz < 1.0f)
        return decimals (hz, 2) + " Hz";
    if (hz < 10.0f)
        return decimals (hz, 1) + " Hz";
    return whole (hz) + " Hz";
}

juce::String dampText (float v)
{
    const float seconds = 0.05f * std::pow (20.0f, v);
    if (seconds >= 0.995f)
        return decimals (seconds, 2) + " s";
    return whole (1000.0f * seconds) + " ms";
}

juce::String volumeText (float v)
{
    const float gain = 4.0f * v * v;
    if (gain < 0.001f)
        return minusSign + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) + " dB";
    const float db = 20.0f * std::log10 (gain);
    const juce::String sign = db > 0.049f ? juce::String ("+") : db < -0.049f ? minusSign : juce::String();
    return sign + decimals (std::fabs (db), 1) + " dB";
}
} // namespace

juce::String SollweirProcessor::describe (const juce::String& id, float value)
{
    // A value that is not a number shows as the parameter's default.
    if (! std::isfinite (value))
        value = slw::params::defaultOf (id);
    const float v = juce::jlimit (0.0f, 1.0f, value);

    if (id == "rate")
        return rateText (v);
    if (id == "damp")
        return dampText (v);
    if (id == "volume")
        return volumeText (v);
    return whole (value * 100.0f) + " %";
}
