// The random button: rolls that stay on the current page, keep their musical invariants,
// repeat for a repeated seed and reach the host as one gesture per value.
#include "HostEventLog.h"
#include "TrevassaRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using trevassa_test::HostEventLog;
using trevassa_test::Rig;

namespace
{
    struct Page
    {
        const char* name;
        bool easy;
        int firstProgram; // the factory presets of this page start here (seven each)
    };

    constexpr Page pages[] = { { "Easy", true, 0 }, { "Pro", false, 7 } };

    // The deck values only the Pro page shows.
    const juce::StringArray proOnlyIds { "l_delay", "l_rate", "l_depth", "l_wow", "l_flutter", "l_lowcut", "l_highcut",
                                         "r_delay", "r_rate", "r_depth", "r_wow", "r_flutter", "r_lowcut", "r_highcut" };

    const juce::StringArray rolledEasyTrims { "rate_trim", "depth_trim" };
    const juce::StringArray untouchedEasyTrims { "wow_trim", "flutter_trim", "r_delay_trim", "r_rate_trim",
                                                 "r_depth_trim", "r_wow_trim", "r_flutter_trim" };

    // The macros and trims only the Easy page shows.
    juce::StringArray easyOnlyIds()
    {
        juce::StringArray ids { "varispeed", "movement", "offset" };
        ids.addArray (rolledEasyTrims);
        ids.addArray (untouchedEasyTrims);
        return ids;
    }

    // JUCE's generator turns small seeds into small first draws (seeds 1 to 500 all roll the
    // classic character), so every seed is also used spread across the generator's range.
    juce::int64 spread (int seed)
    {
        return (juce::int64) ((juce::uint64) seed * 0x9e3779b97f4a7c15ULL);
    }

    // Seeds 1 to 500, then the same spread.
    std::vector<juce::int64> invariantSeeds()
    {
        std::vector<juce::int64> seeds;

        for (int n = 1; n <= 500; ++n)
            seeds.push_back (n);

        for (int n = 1; n <= 500; ++n)
            seeds.push_back (spread (n));

        return seeds;
    }

    std::map<juce::String, float> allValues (Rig& rig)
    {
        std::map<juce::String, float> values;

        for (auto* p : rig.processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->paramID;
            values[id] = rig.value (id);
        }

        return values;
    }

    // Puts the processor on the page, starting from one of that page's factory presets so the
    // untouched values differ from roll to roll.
    void startOn (Rig& rig, const Page& page, int seed)
    {
        rig.processor.setCurrentProgram (page.firstProgram + seed % 7);
        ASSERT_EQ (rig.value ("mode"), page.easy ? 0.0f : 1.0f);
    }

    bool contains (const std::vector<juce::String>& list, const juce::String& id)
    {
        return std::find (list.begin(), list.end(), id) != list.end();
    }

    void expectWithin (Rig& rig, const char* id, float low, float high)
    {
        const float v = rig.value (id);
        EXPECT_TRUE (v >= low && v <= high) << id << " = " << v << " outside " << low << " to " << high;
    }
}

TEST (TrevassaRandomise, InvariantsHoldForEverySeedOnBothPages)
{
    Rig rig;
    HostEventLog log (rig.processor);
    const auto easyIds = easyOnlyIds();

    for (const auto& page : pages)
    {
        int roll = 0;

        for (const auto seed : invariantSeeds())
        {
            SCOPED_TRACE (juce::String (page.name) + " page, seed " + juce::String (seed));
            startOn (rig, page, roll++);
            const auto before = allValues (rig);

            log.clear();
            juce::Random random (seed);
            rig.processor.randomise (random);
            const auto heard = log.summary();

            // Shared values, both pages.
            EXPECT_EQ (rig.value ("l_pan"), -rig.value ("r_pan"));
            expectWithin (rig, "r_pan", 35.0f, 100.0f);
            expectWithin (rig, "l_level", -8.0f, 0.0f);
            expectWithin (rig, "r_level", -8.0f, 0.0f);
            expectWithin (rig, "s_level", -2.0f, 0.0f);
            expectWithin (rig, "s_drive", 0.0f, 25.0f);
            EXPECT_EQ (rig.value ("s_invert"), 0.0f);
            EXPECT_EQ (rig.value ("l_invert"), 0.0f);

            // Only short (phasing) delays may flip Tape R.
            const float baseDelay = rig.value (page.easy ? "varispeed" : "l_delay");
            if (rig.value ("r_invert") > 0.5f)
            {
                EXPECT_LE (baseDelay, 6.0f);
            }

            // Nothing the roll does not own moves.
            for (const char* id : { "mode", "l_mute", "r_mute", "s_mute", "output" })
            {
                EXPECT_EQ (rig.value (id), before.at (id)) << id;
                EXPECT_FALSE (contains (heard.gestured, id)) << id;
            }

            const auto& untouched = page.easy ? proOnlyIds : easyIds;

            for (const auto& id : untouched)
            {
                EXPECT_EQ (rig.value (id), before.at (id)) << id;
                EXPECT_FALSE (contains (heard.gestured, id)) << id;
            }

            if (page.easy)
            {
                expectWithin (rig, "varispeed", 0.6f, 40.0f);
                expectWithin (rig, "movement", 15.0f, 70.0f);
                expectWithin (rig, "offset", 20.0f, 90.0f);

                for (const auto& id : rolledEasyTrims)
                    expectWithin (rig, id.toRawUTF8(), -0.2f, 0.2f);

                for (const auto& id : untouchedEasyTrims)
                    EXPECT_EQ (rig.value (id), 0.0f) << id;
            }
            else
            {
                EXPECT_GT (rig.value ("r_delay"), rig.value ("l_delay"));
                EXPECT_GT (rig.value ("r_rate"), rig.value ("l_rate"));
                expectWithin (rig, "l_delay", 0.6f, 100.0f);
                expectWithin (rig, "r_delay", 0.6f, 120.0f);
                expectWithin (rig, "l_depth", 0.0f, 20.0f);
                expectWithin (rig, "r_depth", 0.0f, 20.0f);

                for (const char* shared : { "wow", "flutter", "lowcut", "highcut" })
                    EXPECT_EQ (rig.value (juce::String ("l_") + shared), rig.value (juce::String ("r_") + shared)) << shared;
            }

            // The sound is now "Random", with no program, and the host hears each value as its own edit.
            EXPECT_EQ (rig.processor.getCurrentProgram(), -1);
            EXPECT_EQ (rig.processor.getPresetName(), "Random");
            EXPECT_EQ (log.programChangedNotices, 1);
            EXPECT_TRUE (heard.wellFormed);
            EXPECT_EQ (heard.valuesOutsideGestures, 0);
            EXPECT_GE (heard.gestured.size(), page.easy ? 25u : 27u);
        }
    }
}

TEST (TrevassaRandomise, EqualSeedsGiveEqualSounds)
{
    for (const auto& page : pages)
    {
        for (juce::int64 seed : { 3LL, 99LL, 123456789LL })
        {
            Rig first, second;
            startOn (first, page, 2);
            startOn (second, page, 2);
            juce::Random a (seed), b (seed);
            first.processor.randomise (a);
            second.processor.randomise (b);
            EXPECT_EQ (allValues (first), allValues (second)) << page.name << " seed " << seed;

            // A different seed rolls a different sound.
            juce::Random other (seed + 1);
            second.processor.randomise (other);
            EXPECT_NE (allValues (first), allValues (second)) << page.name << " seed " << seed;
        }
    }
}

// Mostly classic doubles, some short phasing delays and some long ones; slaps only on the Pro page.
TEST (TrevassaRandomise, DelayCharactersComeInTheirShares)
{
    for (const auto& page : pages)
    {
        Rig rig;
        int phasing = 0, classic = 0, longer = 0, slap = 0;
        const int rolls = 500;

        for (int n = 1; n <= rolls; ++n)
        {
            startOn (rig, page, n);
            juce::Random random (spread (n));
            rig.processor.randomise (random);
            const float delay = rig.value (page.easy ? "varispeed" : "l_delay");

            if (delay <= 6.0f)
                ++phasing;
            else if (delay >= 8.0f && delay <= 30.0f)
                ++classic;
            else if (delay <= 60.0f)
                ++longer;
            else
                ++slap;
        }

        SCOPED_TRACE (page.name);
        EXPECT_NEAR (classic / (double) rolls, 0.65, 0.07);
        EXPECT_NEAR (phasing / (double) rolls, 0.15, 0.05);

        if (page.easy)
        {
            EXPECT_NEAR (longer / (double) rolls, 0.20, 0.06);
            EXPECT_EQ (slap, 0);
        }
        else
        {
            EXPECT_NEAR (longer / (double) rolls, 0.12, 0.05);
            EXPECT_NEAR (slap / (double) rolls, 0.08, 0.04);
        }
    }
}
