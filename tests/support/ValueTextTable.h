#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// A table of value texts read as a host reads them: the parameter is found by its ID, the plain
// value goes through the parameter's own range to the normalised value a host holds, and the host
// asks `getText` for it. Where a row names the value its text reads back as, the text is typed
// back through `getValueForText` and the plain value it gives is compared.
namespace cskl::test
{
inline constexpr float notTypedBack = std::numeric_limits<float>::quiet_NaN();

struct ValueTextRow
{
    const char* id;
    float value;              // plain value, in the parameter's own units
    juce::String text;        // what the host shows for it
    float typedBack = notTypedBack; // plain value the text reads back as (NaN: not checked)
};

inline juce::RangedAudioParameter* rangedParameterOf (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == id)
                return ranged;

    return nullptr;
}

template <typename Rows>
void expectValueTexts (juce::AudioProcessor& processor, const Rows& rows)
{
    for (const ValueTextRow& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " at " + juce::String (row.value, 6));
        auto* parameter = rangedParameterOf (processor, row.id);
        ASSERT_NE (parameter, nullptr);

        const float normalised = parameter->convertTo0to1 (row.value);
        EXPECT_EQ (parameter->getText (normalised, 1024), row.text);

        if (std::isnan (row.typedBack))
            continue;

        const float readBack = parameter->convertFrom0to1 (parameter->getValueForText (row.text));
        EXPECT_NEAR (readBack, row.typedBack, 1.0e-4f * std::max (1.0f, std::abs (row.typedBack))) << row.text;
    }
}
} // namespace cskl::test
