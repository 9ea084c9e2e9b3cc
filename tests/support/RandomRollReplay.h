#pragma once

// A tape doubler's random sound against a recipe written down in a test: the processor rolls from
// a seed, a second generator with the same seed walks the recipe, and the processor must end with
// exactly the recipe's values and everything else as it was. The recipe notes which side of each
// split it took, so a test can show its seeds reach every one.
#include "support/ParameterValues.h"
#include "support/ProgramTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace cskl::test
{
// Which side of each split a roll took.
struct Branches
{
    std::set<std::string> taken;
    void note (const std::string& name) { taken.insert (name); }

    void expectEveryOneTaken (const std::vector<std::string>& names, const char* page) const
    {
        for (const auto& name : names)
            EXPECT_EQ (taken.count (name), 1u) << name << " (" << page << ")";
    }
};

// Seed k spread over the generator's range, as the editor's random seeding gives them
// (neighbouring small seeds start with nearly the same first draw).
inline juce::int64 spreadSeed (juce::int64 k)
{
    return (juce::int64) ((juce::uint64) k * 0x9E3779B97F4A7C15ull >> 17);
}

inline const char* idText (const char* id) { return id; }
inline const char* idText (const std::string& id) { return id.c_str(); }

// Scatters the parameters (k picks where), puts "mode" on the page (Pro or Easy), rolls from
// spreadSeed (k) and checks the result against recipe (generator), a container of (ID, value)
// pairs walked from a generator with the same seed.
template <typename Processor, typename Recipe>
void expectRollReplays (Processor& processor, juce::int64 k, bool pro, const Recipe& recipe)
{
    const juce::int64 seed = spreadSeed (k);
    scatterParameters (processor, 0.03f * (float) (k % 29));
    setRealValue (processor, "mode", pro ? 1.0f : 0.0f);
    const auto before = realValuesById (processor);

    juce::Random random (seed), replay (seed);
    processor.randomise (random);
    const auto written = recipe (replay);

    ProgramRow expected { pro ? "Pro roll" : "Easy roll", {} };
    for (const auto& [id, value] : written)
        expected.values.push_back ({ idText (id), value });

    // A roll writes only the recipe's values; everything else keeps what it had.
    std::set<juce::String> untouched;
    for (const auto& [id, value] : before)
        if (std::none_of (expected.values.begin(), expected.values.end(), [&] (auto& pair) { return id == pair.first; }))
            untouched.insert (id);

    SCOPED_TRACE ("seed " + std::to_string (seed));
    expectLoaded (processor, expected, before, untouched, Grid::anyValue);
}
} // namespace cskl::test
