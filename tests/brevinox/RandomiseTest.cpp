// The random button's sound: repeatable from its seed, touching only what the page
// allows, each value its own gesture, and named "Random" with no program.
#include "BrevinoxRig.h"

#include <gtest/gtest.h>

#include <set>

using brevinox_test::ProgramNotices;
using brevinox_test::Rig;

namespace
{
    // Parameters a roll may change on each page.
    const std::set<juce::String> sharedByBothPages { "a_drive", "b_drive", "a_level", "b_level", "a_pan", "b_pan",
                                                     "a_invert", "b_invert", "a_mute", "b_mute", "b_shape", "spread" };
    // The two trims a roll always sets to zero belong here too, since writing a zero is still a
    // gesture. Mode is in none of the sets, so a roll must never switch the page.
    const std::set<juce::String> easyOnly { "varispeed", "movement", "rate_trim", "depth_trim", "wow_trim", "flutter_trim" };
    const std::set<juce::String> proOnly { "b_delay", "b_rate", "b_depth", "b_wow", "b_flutter", "b_lowcut", "b_highcut",
                                           "a_delay", "a_depth", "a_wow", "a_flutter", "a_lowcut", "a_highcut" };

    // Counts gestures per parameter ID.
    class GestureLog : private juce::AudioProcessorParameter::Listener
    {
    public:
        // Listens to every parameter until it is destroyed, so it must not outlive the processor.
        // The test declares it after the rig, which makes it go first.
        explicit GestureLog (juce::AudioProcessor& p) : processor (p)
        {
            for (auto* parameter : processor.getParameters())
                parameter->addListener (this);
        }

        ~GestureLog() override
        {
            for (auto* parameter : processor.getParameters())
                parameter->removeListener (this);
        }

        std::map<juce::String, int> begun, ended;

    private:
        juce::AudioProcessor& processor;

        juce::String idOf (int index)
        {
            // The framework reports a parameter by its index, which is looked up in the
            // processor's own list to get the ID.
            return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->paramID;
        }

        void parameterValueChanged (int, float) override {}
        // Picks one of the two maps and counts up in it. An ID not seen before starts from zero.
        void parameterGestureChanged (int index, bool starting) override { ++(starting ? begun : ended)[idOf (index)]; }
    };

    // Sets every parameter to a value a roll never writes, so that any write shows.
    void markEverything (Rig& rig)
    {
        // The value is in the 0 to 1 range and also goes into mode, so the caller has to choose
        // the page afterwards.
        for (auto* parameter : rig.processor.getParameters())
            parameter->setValueNotifyingHost (0.123f);
    }
}

TEST (BrevinoxRandomise, TheSameSeedGivesTheSameSound)
{
    for (float mode : { 0.0f, 1.0f })
    {
        for (juce::int64 seed : { 1, 42, 20261216 })
        {
            Rig first, second;
            // The page is chosen before the roll because it decides which parameters are written.
            first.set ("mode", mode);
            second.set ("mode", mode);
            // Two generators are needed: a shared one would have moved on by the second roll.
            juce::Random a (seed), b (seed);
            first.processor.randomise (a);
            second.processor.randomise (b);
            EXPECT_EQ (first.values(), second.values()) << "seed " << seed;
        }
    }
}

TEST (BrevinoxRandomise, EachPageTouchesOnlyWhatItMayAndEveryWriteIsAGesture)
{
    for (const bool pro : { false, true })
    {
        for (juce::int64 seed = 1; seed <= 60; ++seed)
        {
            Rig rig;
            markEverything (rig);
            rig.set ("mode", pro ? 1.0f : 0.0f);
            const auto before = rig.values();
            // Both listeners are attached after the set-up, so they count only what the roll
            // itself does.
            GestureLog gestures (rig.processor);
            ProgramNotices notices (rig.processor);

            juce::Random random (seed);
            rig.processor.randomise (random);

            const auto after = rig.values();
            // Runs alongside the parameters, because the value snapshots are lists without IDs in
            // the same order.
            int index = 0;

            for (auto* parameter : rig.processor.getParameters())
            {
                const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
                // The other page's own parameters count as forbidden: a Pro roll must leave
                // varispeed alone, for example.
                const bool allowed = sharedByBothPages.count (id) != 0 || (pro ? proOnly : easyOnly).count (id) != 0;

                if (allowed)
                {
                    EXPECT_EQ (gestures.begun[id], 1) << id;
                    EXPECT_EQ (gestures.ended[id], 1) << id;
                }
                else
                {
                    EXPECT_EQ (after[(size_t) index], before[(size_t) index]) << id << " seed " << seed;
                    // Uses count instead of the square brackets, which would insert the missing
                    // ID. An equal value is not enough either, as a gesture that rewrites the old
                    // value is still a touch.
                    EXPECT_EQ (gestures.begun.count (id), 0u) << id;
                }

                ++index;
            }

            EXPECT_EQ (rig.processor.getCurrentProgram(), -1);
            EXPECT_EQ (rig.processor.getPresetName(), "Random");
            // The host is told once for the whole roll, not once for each value.
            EXPECT_EQ (notices.count, 1);

            if (pro)
            {
                for (const char* id : { "a_delay", "a_depth", "a_wow", "a_flutter" })
                    EXPECT_EQ (rig.value (id), 0.0f) << id;

                // The limits are the ends of the recipe's delay ranges: 0.6 ms on both pages, then
                // 120 ms in Pro and 40 ms in Easy.
                EXPECT_GE (rig.value ("b_delay"), 0.6f);
                EXPECT_LE (rig.value ("b_delay"), 120.0f);
            }
            else
            {
                EXPECT_GE (rig.value ("varispeed"), 0.6f);
                EXPECT_LE (rig.value ("varispeed"), 40.0f);
                EXPECT_EQ (rig.value ("wow_trim"), 0.0f);
                EXPECT_EQ (rig.value ("flutter_trim"), 0.0f);
            }

            // Pans come in pairs: a narrow pair near the centre or a wide pair on opposite sides.
            const float panA = rig.value ("a_pan"), panB = rig.value ("b_pan");
            const bool narrow = std::abs (panA) <= 15 && std::abs (panB) <= 20;
            // The spare 1 allows for rounding both pans. A width of 40.6 at the smallest ratio 0.6
            // gives 41 and 24, and 24 is below 0.6 * 41 = 24.6.
            const bool wide = std::abs (panA) >= 40 && panA * panB < 0 && std::abs (panB) >= 0.6f * std::abs (panA) - 1;
            EXPECT_TRUE (narrow || wide) << panA << " " << panB;
            EXPECT_EQ (rig.value ("a_mute"), 0.0f);
            EXPECT_EQ (rig.value ("b_mute"), 0.0f);
            EXPECT_EQ (rig.value ("a_invert"), 0.0f);
        }
    }
}

TEST (BrevinoxRandomise, AKnownSeedGivesTheSoundTheStepsDescribe)
{
    // Replays the documented draws with a second generator of the same seed.
    Rig rig;
    // The rig is fresh and its mode untouched, so the replay follows the Easy recipe, where the
    // last delay range ends at 40 ms.
    juce::Random random (7), replay (7);
    rig.processor.randomise (random);

    auto u = [&replay] { return replay.nextFloat(); };
    const float r = u();
    float d;
    if (r < 0.65f) d = 8.0f + 22.0f * u();
    else if (r < 0.8f) d = 0.6f + 5.4f * u();
    else d = 30.0f + 10.0f * u();
    const float s = u(), p = u(), q = u();
    float panA, panB;
    if (s < 0.35f)
    {
        panA = std::round (30.0f * p - 15.0f);
        panB = std::round (40.0f * q - 20.0f);
    }
    else
    {
        const float side = q < 0.7f ? 1.0f : -1.0f;
        const float w = 40.0f + 60.0f * p;
        // Drawn only for a wide pair. Taking it in both cases would put the drives below out of
        // step.
        const float k = 0.6f + 0.4f * u();
        panA = std::round (-side * w);
        panB = std::round (side * w * k);
    }
    // The condition is drawn first and the amount only if it is needed, so this line uses one draw
    // or two.
    const float aDrive = u() < 0.4f ? 0.0f : 30.0f * std::pow (u(), 1.5f);
    // The last value replayed here. It comes out right only if all the draws before it were made
    // in the same number and order.
    const float bDrive = 60.0f * std::pow (u(), 1.3f);

    // The expected delay takes the same way through the 0 to 1 range as the stored one, so both
    // are rounded alike. The pans are whole numbers and are compared directly.
    auto& varispeed = rig.parameter ("varispeed");
    EXPECT_FLOAT_EQ (rig.value ("varispeed"), varispeed.convertFrom0to1 (varispeed.convertTo0to1 (d)));
    EXPECT_FLOAT_EQ (rig.value ("a_pan"), panA);
    EXPECT_FLOAT_EQ (rig.value ("b_pan"), panB);
    // The range of a_drive also serves for b_drive, which holds as long as both parameters have
    // the same range.
    auto& drive = rig.parameter ("a_drive");
    EXPECT_FLOAT_EQ (rig.value ("a_drive"), drive.convertFrom0to1 (drive.convertTo0to1 (aDrive)));
    EXPECT_FLOAT_EQ (rig.value ("b_drive"), drive.convertFrom0to1 (drive.convertTo0to1 (bDrive)));
}
