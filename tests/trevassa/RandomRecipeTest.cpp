// The random button's sound replayed draw by draw: a second generator with the same seed walks
// the recipe below, and the processor must end with exactly its values, over enough seeds that
// every split of the recipe is taken both ways.
#include "TrevassaRig.h"

#include "support/RandomRollReplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace
{
using cskl::test::Branches;

// The values a roll leaves behind, by ID (a later write of the same ID replaces an earlier one).
using Written = std::map<std::string, float>;

// The recipe, from the same generator state the processor starts from.
Written recipe (juce::Random& random, bool pro, Branches& branches)
{
    // Each call takes one number from the generator, so the order and the count of these calls are
    // what the replay checks. A draw added, dropped or moved here shifts the values that come
    // after it.
    auto u = [&random] { return random.nextFloat(); };
    auto from = [&u] (float a, float b) { return a + u() * (b - a); };
    // A power above 1 pulls the result toward a while still taking a single draw: shaped (0, 60,
    // 1.3) with a draw of 0.5 gives about 24.4 instead of 30.
    auto shaped = [&u] (float a, float b, float power) { return a + std::pow (u(), power) * (b - a); };
    Written out;

    // 1. The delay character and the base delay B.
    float b;
    // One draw picks the character and a second one places b inside its range, so the branches
    // stay in step. The shares are 65 % classic and 15 % phasing; the last 20 % is one long range
    // on Easy, but 12 % long and 8 % slap on Pro.
    const float character = u();
    if (character < 0.65f)
    {
        branches.note ("classic");
        b = from (8.0f, 30.0f);
    }
    else if (character < 0.8f)
    {
        branches.note ("phasing");
        b = from (0.6f, 6.0f);
    }
    else if (! pro)
    {
        branches.note ("long 30-40");
        b = from (30.0f, 40.0f);
    }
    else if (character < 0.92f)
    {
        branches.note ("long 30-60");
        b = from (30.0f, 60.0f);
    }
    else
    {
        branches.note ("slap");
        b = from (60.0f, 100.0f);
    }

    // 2. to 4. Pan width, drive centre, level centre.
    const float wide = u();
    branches.note (wide < 0.7f ? "width 80-100" : "width 35-80");
    const float width = wide < 0.7f ? from (80.0f, 100.0f) : from (35.0f, 80.0f);
    const float driveCentre = shaped (0.0f, 60.0f, 1.3f);
    const float levelCentre = from (-7.0f, -1.0f);

    // 5. to 7. The signal deck.
    if (u() < 0.6f)
    {
        // Off takes one draw and on takes two, so from here the position of later values in the
        // generator's sequence depends on this choice.
        branches.note ("signal drive off");
        out["s_drive"] = 0.0f;
    }
    else
    {
        branches.note ("signal drive on");
        out["s_drive"] = shaped (0.0f, 25.0f, 1.5f);
    }
    out["s_level"] = from (-2.0f, 0.0f);
    out["s_invert"] = 0.0f;

    // 8. Tape L, then Tape R.
    for (const char* deck : { "l_", "r_" })
    {
        const std::string d (deck);
        // The centre lies in 0 to 60 and the spread is 5 either way, so the clamp only acts at the
        // bottom: a centre of 2 with a spread of -4 ends at 0.
        out[d + "drive"] = std::clamp (driveCentre + from (-5.0f, 5.0f), 0.0f, 100.0f);
        // No clamp is needed: a centre of -7 to -1 with 1 dB either way stays within -8 to 0.
        out[d + "level"] = levelCentre + from (-1.0f, 1.0f);
        // Both decks use the one rounded width and no new draw, which makes the two pans exact
        // mirror images.
        out[d + "pan"] = (d == "l_" ? -1.0f : 1.0f) * std::round (width);
        out[d + "invert"] = 0.0f;
    }

    // 9. A short delay may flip Tape R.
    if (b < 6.0f)
    {
        // This draw is taken only for a short delay; longer ones skip it altogether. A flip then
        // replaces the 0 written for r_invert in step 8.
        const bool flip = u() < 0.5f;
        branches.note (flip ? "R inverted" : "R upright");
        if (flip)
            out["r_invert"] = 1.0f;
    }

    // 10. and 11. The shapes.
    const auto shapeOf = [] (float v) { return v < 0.55f ? 0.0f : (v < 0.8f ? 1.0f : 2.0f); };
    // Shares of 55, 25 and 20 % for shapes 0, 1 and 2.
    out["l_shape"] = shapeOf (u());
    branches.note ("L shape " + std::to_string ((int) out["l_shape"]));
    if (u() < 0.8f)
    {
        branches.note ("R shape same");
        out["r_shape"] = out["l_shape"];
    }
    else
    {
        // A draw is below 1, so the product stays below 2.99 and the floor gives 0, 1 or 2. The
        // result may match the left shape again.
        out["r_shape"] = std::floor (2.99f * u());
        branches.note ("R shape own " + std::to_string ((int) out["r_shape"]));
    }

    if (! pro)
    {
        // Easy writes the base delay itself as varispeed, while Pro turns it into one delay per
        // deck further down.
        out["varispeed"] = b;
        out["movement"] = b < 6.0f ? from (20.0f, 60.0f) : from (15.0f, 70.0f);
        out["offset"] = from (20.0f, 90.0f);
        for (const char* trim : { "rate_trim", "depth_trim" })
        {
            // A moved trim takes a second draw and a zero trim does not, so the rate trim's
            // outcome decides which draws the depth trim sees.
            const bool moved = u() < 0.4f;
            branches.note (std::string (trim) + (moved ? " moved" : " zero"));
            out[trim] = moved ? from (-0.2f, 0.2f) : 0.0f;
        }
        for (const char* trim : { "wow_trim", "flutter_trim", "r_delay_trim", "r_rate_trim", "r_depth_trim", "r_wow_trim", "r_flutter_trim" })
            out[trim] = 0.0f;
        return out;
    }

    // Pro 12. to 14.
    const float a = u(), bw = u(), c = u();
    // The three draws are taken before any of them is used, in the order a, bw, c. Squaring
    // favours slow rates: a draw of 0.5 gives 0.575 in a range of 0.1 to 2.
    const float rate = 0.1f + a * a * 1.9f;
    const float wow = std::pow (bw, 1.4f) * 55.0f;
    const float flutter = std::pow (c, 1.4f) * 40.0f;
    // These fully open values stand when a cut's branch is not taken; the open branches draw
    // nothing further.
    float lowCut = 20.0f, highCut = 20000.0f;
    if (u() < 0.5f)
        branches.note ("low cut open");
    else
    {
        branches.note ("low cut");
        lowCut = shaped (40.0f, 200.0f, 1.5f);
    }
    if (u() < 0.35f)
        branches.note ("high cut open");
    else
    {
        branches.note ("high cut");
        highCut = from (6000.0f, 16000.0f);
    }

    // Pro 15.
    for (const char* deck : { "l_", "r_" })
    {
        const std::string d (deck);
        const bool tapeR = d == "r_";
        // Tape L uses a plain 1 here and for g and takes no draw for either. Tape R draws f, depth
        // and g in that order.
        const float f = tapeR ? 1.1f + 0.35000002f * u() : 1.0f;
        // The cap matters only for Tape R: a base of 100 with f = 1.45 would be 145. Tape L stops
        // at 100, so R remains the longer one.
        const float delay = std::min (b * f, 120.0f);
        // The test is on b and not on this deck's delay, so both decks take the same side, with
        // one draw each. A short delay is swept by 30 to 90 % of itself; for a longer one the
        // upper bound grows with the delay, 4.4 for a delay of 20.
        const float depth = b < 6.0f ? delay * (0.3f + 0.59999996f * u())
                                     : std::min (shaped (0.2f, delay * 0.12f + 2.0f, 1.6f), 20.0f);
        const float g = tapeR ? 1.15f + 0.45000005f * u() : 1.0f;
        out[d + "delay"] = delay;
        out[d + "rate"] = std::min (rate * g, 3.0f);
        out[d + "depth"] = depth;
        out[d + "wow"] = wow;
        out[d + "flutter"] = flutter;
        out[d + "lowcut"] = lowCut;
        out[d + "highcut"] = highCut;
    }
    return out;
}
} // namespace

TEST (TrevassaRandomRecipe, EverySeedGivesTheRecipesValuesAndLeavesTheRestAlone)
{
    for (const bool pro : { false, true })
    {
        Branches branches;

        for (juce::int64 k = 1; k <= 300; ++k)
        {
            // A new rig for each seed keeps one roll's values from carrying over into the next.
            trevassa_test::Rig rig;
            cskl::test::expectRollReplays (rig.processor, k, pro, [&] (juce::Random& replay) { return recipe (replay, pro, branches); });
            EXPECT_EQ (rig.processor.getCurrentProgram(), -1);
            EXPECT_EQ (rig.processor.getPresetName(), "Random");

            if (HasFailure())
                return;
        }

        // These names must match the strings given to note() letter for letter. A branch added to
        // the recipe needs its name here or in the page list below, or nothing checks that it was
        // reached.
        std::vector<std::string> everyBranch { "classic", "phasing", "width 80-100", "width 35-80", "signal drive off",
                                               "signal drive on", "R inverted", "R upright", "L shape 0", "L shape 1",
                                               "L shape 2", "R shape same", "R shape own 0", "R shape own 1", "R shape own 2" };
        const std::vector<std::string> page = pro ? std::vector<std::string> { "long 30-60", "slap", "low cut open", "low cut",
                                                                               "high cut open", "high cut" }
                                                  : std::vector<std::string> { "long 30-40", "rate_trim moved", "rate_trim zero",
                                                                               "depth_trim moved", "depth_trim zero" };
        everyBranch.insert (everyBranch.end(), page.begin(), page.end());

        branches.expectEveryOneTaken (everyBranch, pro ? "Pro" : "Easy");
    }
}
