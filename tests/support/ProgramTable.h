#pragma once

// A factory program as the test itself writes it down (its name and the values it sets, in the
// parameters' own units), and the check of a loaded program against it: every host parameter is
// read back through the processor's parameter list, as a host sees it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace cskl::test
{
struct ProgramRow
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

// Every host parameter's value in its own units, by ID.
inline std::map<juce::String, float> realValuesById (juce::AudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());

    return values;
}

// Moves every parameter to its own arbitrary place (different per parameter), so that a value a
// load forgets to set shows.
inline void scatterParameters (juce::AudioProcessor& processor, float offset)
{
    int index = 0;

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (std::fmod (offset + 0.377f * (float) ++index, 1.0f));
}

// What a parameter reads after being set to `real` by a host: its range clamps and snaps.
inline float hostRounded (juce::RangedAudioParameter& parameter, float real)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (real));
}

// Whether the row's values must lie on their parameters' grids (a table written by hand: the row
// is then exactly what a host can show) or may lie anywhere (values computed at random).
enum class Grid { valuesOnIt, anyValue };

// After a load of `row`: each listed parameter holds the row's value as the host rounds it, each
// parameter in `untouched` holds what it held before (`before`), and every other parameter holds
// its default.
inline void expectLoaded (juce::AudioProcessor& processor, const ProgramRow& row,
                          const std::map<juce::String, float>& before = {}, const std::set<juce::String>& untouched = {},
                          Grid grid = Grid::valuesOnIt)
{
    std::map<juce::String, float> listed;

    for (const auto& [id, value] : row.values)
    {
        EXPECT_EQ (listed.count (id), 0u) << row.name << ": " << id << " listed twice";
        listed[id] = value;
    }

    std::set<juce::String> seen;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto& id = ranged->paramID;
        const float actual = ranged->convertFrom0to1 (ranged->getValue());
        float expected;

        if (auto found = listed.find (id); found != listed.end())
        {
            seen.insert (id);
            expected = hostRounded (*ranged, found->second);
            const float step = ranged->getNormalisableRange().interval;
            if (grid == Grid::valuesOnIt)
            {
                EXPECT_NEAR (expected, found->second, std::max (step * 0.5f, 1.0e-4f * std::max (1.0f, std::abs (found->second))))
                    << row.name << ": " << id << " = " << found->second << " is not a value the parameter can hold";
            }
        }
        else if (untouched.count (id) != 0)
        {
            expected = before.at (id);
        }
        else
        {
            expected = ranged->convertFrom0to1 (ranged->getDefaultValue());
        }

        EXPECT_NEAR (actual, expected, 1.0e-5f * std::max (1.0f, std::abs (expected))) << row.name << ": " << id;
    }

    for (const auto& [id, value] : listed)
        EXPECT_EQ (seen.count (id), 1u) << row.name << ": no parameter " << id;
}
// Each program, chosen as a host chooses it after every parameter was moved elsewhere, is its row:
// its name, the current program, the sound's name and exactly the row's values.
template <typename Processor>
void expectEveryProgramIsItsRow (Processor& processor, const std::vector<ProgramRow>& rows)
{
    ASSERT_EQ (processor.getNumPrograms(), (int) rows.size());

    for (int program = 0; program < (int) rows.size(); ++program)
    {
        const auto& row = rows[(size_t) program];
        scatterParameters (processor, 0.1f + 0.05f * (float) program);
        processor.setCurrentProgram (program);

        EXPECT_EQ (processor.getProgramName (program), row.name);
        EXPECT_EQ (processor.getCurrentProgram(), program);
        EXPECT_EQ (processor.getPresetName(), row.name);
        expectLoaded (processor, row);
    }
}
} // namespace cskl::test
