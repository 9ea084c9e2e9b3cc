/*
 * Rolls a sound by drawing a base delay first and fitting the motion to it. randomiseSound writes
 * the values common to both pages, then ends with either the Easy macros and trims or the Pro deck
 * values. All draws come from one Roll in a fixed order, so adding, removing or moving a draw
 * changes what the later ones give for the same seed.
 */
#include "trevassa/Randomiser.h"

#include "tapedeck/processor/RandomRoll.h"
#include "trevassa/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Roll = RandomRoll;

    // Tape L first, then Tape R.
    constexpr bool tapes[] = { false, true };

    juce::String deckId (bool isTapeR, const char* suffix)
    {
        return juce::String (isTapeR ? "r_" : "l_") + suffix;
    }

    // The base delay B in ms; the Easy page's long character stops at the top of "varispeed".
    float rollBaseDelay (Roll& roll, bool easyPage)
    {
        // One draw picks the band, and the Easy page only differs from 0.8 upwards: a draw of 0.95
        // gives 30 to 40 ms there, but 60 to 100 ms on the Pro page.
        const float character = roll.draw();

        if (character < 0.65f)
            return roll.from (8.0f, 30.0f);     // classic double

        if (character < 0.8f)
            return roll.from (0.6f, 6.0f);      // phasing and flanging

        if (easyPage)
            return roll.from (30.0f, 40.0f);

        if (character < 0.92f)
            return roll.from (30.0f, 60.0f);

        return roll.from (60.0f, 100.0f);       // slap
    }

    // 0 Sine below 0.55, 1 Triangle below 0.8, else 2 Random.
    float rollShape (Roll& roll)
    {
        const float u = roll.draw();
        return u < 0.55f ? 0.0f : (u < 0.8f ? 1.0f : 2.0f);
    }

    // Writes all three macros and all nine trims, so no trim of the previous sound survives.
    void rollEasyPage (Roll& roll, float baseDelay)
    {
        roll.write ("varispeed", baseDelay);
        roll.write ("movement", baseDelay < 6.0f ? roll.from (20.0f, 60.0f) : roll.from (15.0f, 70.0f));
        roll.write ("offset", roll.from (20.0f, 90.0f));

        // Each of these two trims makes its own decision and stays at 0 unless its draw falls
        // below 0.4.
        for (const char* trim : { "rate_trim", "depth_trim" })
            roll.write (trim, roll.draw() < 0.4f ? roll.from (-0.2f, 0.2f) : 0.0f);

        for (const char* trim : { "wow_trim", "flutter_trim", "r_delay_trim", "r_rate_trim", "r_depth_trim",
                                  "r_wow_trim", "r_flutter_trim" })
            roll.write (trim, 0.0f);
    }

    void rollProPage (Roll& roll, float baseDelay)
    {
        // Separate statements fix the order of the three draws; inside one expression C++ could
        // evaluate them in another order and break the repeatability of a seed.
        const float a = roll.draw();
        const float b = roll.draw();
        const float c = roll.draw();
        // Squaring favours slow rates: a draw of 0.5 gives 0.1 + 0.25 * 1.9 = 0.575, not the
        // midpoint 1.05. The powers of 1.4 pull wow and flutter towards their low ends in the same
        // way.
        const float rateCentre = 0.1f + a * a * 1.9f;
        const float wow = std::pow (b, 1.4f) * 55.0f;
        const float flutter = std::pow (c, 1.4f) * 40.0f;

        // The cuts, like wow and flutter, are drawn before the loop, so both tapes share them;
        // only delay, rate and depth differ between the tapes.
        const float lowCut = roll.draw() < 0.5f ? 20.0f : roll.from (40.0f, 200.0f, 1.5f);
        const float highCut = roll.draw() < 0.35f ? 20000.0f : roll.from (6000.0f, 16000.0f);

        for (const bool isTapeR : tapes)
        {
            // Tape R runs later and faster than Tape L.
            const float delayFactor = isTapeR ? 1.1f + 0.35000002f * roll.draw() : 1.0f;
            // The cap matters for long delays: a base of 100 ms with a factor of 1.4 would give
            // 140 ms and is held at 120.
            const float deckDelay = std::min (baseDelay * delayFactor, 120.0f);

            // For short delays the depth is a share of the deck's own delay, 0.3 to 0.9 of it, so
            // it stays below that delay. Otherwise its upper bound grows slowly: 30 ms gives 30 *
            // 0.12 + 2 = 5.6. The test uses baseDelay, so both tapes take the same branch even
            // when Tape R's own delay passes 6 ms.
            float depth;
            if (baseDelay < 6.0f)
                depth = deckDelay * (0.3f + 0.59999996f * roll.draw());
            else
                depth = std::min (roll.from (0.2f, deckDelay * 0.12f + 2.0f, 1.6f), 20.0f);

            roll.write (deckId (isTapeR, "delay"), deckDelay);

            // The largest centre and factor would give 2.0 * 1.6 = 3.2, hence the limit of 3 on
            // the next line.
            const float rateFactor = isTapeR ? 1.15f + 0.45000005f * roll.draw() : 1.0f;
            roll.write (deckId (isTapeR, "rate"), std::min (rateCentre * rateFactor, 3.0f));

            roll.write (deckId (isTapeR, "depth"), depth);
            roll.write (deckId (isTapeR, "wow"), wow);
            roll.write (deckId (isTapeR, "flutter"), flutter);
            roll.write (deckId (isTapeR, "lowcut"), lowCut);
            roll.write (deckId (isTapeR, "highcut"), highCut);
        }
    }
}

void randomiseSound (juce::AudioProcessorValueTreeState& parameters, juce::Random& random)
{
    Roll roll (parameters, random);
    // Read once, so that the base delay and the final branch agree on the page.
    const bool easyPage = roll.isEasyPage();

    const float baseDelay = rollBaseDelay (roll, easyPage);
    const float panWidth = roll.draw() < 0.7f ? roll.from (80.0f, 100.0f) : roll.from (35.0f, 80.0f);
    const float driveCentre = roll.from (0.0f, 60.0f, 1.3f);
    const float levelCentre = roll.from (-7.0f, -1.0f);

    roll.write ("s_drive", roll.draw() < 0.6f ? 0.0f : roll.from (0.0f, 25.0f, 1.5f));
    roll.write ("s_level", roll.from (-2.0f, 0.0f));
    roll.write ("s_invert", 0.0f);

    for (const bool isTapeR : tapes)
    {
        // Both tapes get the same rounded width on opposite sides: 87.4 gives -87 for Tape L and
        // 87 for Tape R.
        const float side = isTapeR ? 1.0f : -1.0f;
        // The centre can be as low as 0, where the spread of 5 would go negative without the
        // clamp. The level below needs none, as it stays between -8 and 0.
        roll.write (deckId (isTapeR, "drive"), std::clamp (driveCentre + roll.from (-5.0f, 5.0f), 0.0f, 100.0f));
        roll.write (deckId (isTapeR, "level"), levelCentre + roll.from (-1.0f, 1.0f));
        roll.write (deckId (isTapeR, "pan"), side * std::round (panWidth));
        // Clears an inversion left by the previous sound; Tape R's may be set again after the
        // loop.
        roll.write (deckId (isTapeR, "invert"), 0.0f);
    }

    // Short delays comb against the signal deck; half of them flip Tape R's phase for a phasing sweep.
    if (baseDelay < 6.0f && roll.draw() < 0.5f)
        roll.write ("r_invert", 1.0f);

    const float shapeL = rollShape (roll);
    roll.write ("l_shape", shapeL);
    // Tape R usually copies Tape L's shape. Otherwise the cast truncates to 0, 1 or 2: a draw of
    // 0.5 gives 1.495 and so 1, and even a draw of 1.0 would stop at 2. This second roll can still
    // land on Tape L's shape.
    roll.write ("r_shape", roll.draw() < 0.8f ? shapeL : (float) (int) (2.99f * roll.draw()));

    if (easyPage)
        rollEasyPage (roll, baseDelay);
    else
        rollProPage (roll, baseDelay);
}

void TrevassaProcessor::randomise (juce::Random& random)
{
    // Rolled for the page the sound is on when it lands, named with it.
    const cskl::SoundLoader::Turn turn (loads());
    // The turn lives until the function returns, so it covers both the roll and the naming.
    randomiseSound (parameters, random);
    finishRandomSound();
}
