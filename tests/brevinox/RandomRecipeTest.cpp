// The random button's sound replayed draw by draw: a second generator with the same seed walks
// the recipe below, and the processor must end with exactly its values, over enough seeds that
// every split of the recipe is taken both ways.
#include "BrevinoxRig.h"

#include "support/RandomRollReplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
using cskl::test::Branches;

// The recipe, from the same generator state the processor starts from. Returns the values the
// roll writes, in write order.
std::vector<std::pair<const char*, float>> recipe (juce::Random& random, bool pro, Branches& branches)
{
    // Every draw goes through this one function and moves the generator on. The order and number
    // of calls must match the processor's exactly, since one draw too many or too few shifts every
    // value after it.
    auto u = [&random] { return random.nextFloat(); };
    std::vector<std::pair<const char*, float>> out;

    // The delay.
    float d;
    // This draw only picks the range; a second one places the delay within it. An r of 0.9 gives
    // 30 to 40 ms on the Easy page but 30 to 60 ms in Pro, where the longest range starts at 0.92.
    const float r = u();

    if (r < 0.65f)
    {
        branches.note ("delay 8-30");
        d = 8.0f + 22.0f * u();
    }
    else if (r < 0.8f)
    {
        branches.note ("delay 0.6-6");
        d = 0.6f + 5.4f * u();
    }
    else if (! pro)
    {
        branches.note ("delay 30-40");
        d = 30.0f + 10.0f * u();
    }
    else if (r < 0.92f)
    {
        branches.note ("delay 30-60");
        d = 30.0f + 30.0f * u();
    }
    else
    {
        branches.note ("delay 60-120");
        d = 60.0f + 60.0f * u();
    }

    // The pans.
    const float s = u(), p = u(), q = u();
    // All three numbers are drawn before the split, whichever pair follows, and the declaration
    // fixes their order from left to right.
    float panA, panB;

    if (s < 0.35f)
    {
        branches.note ("narrow pair");
        panA = std::round (30.0f * p - 15.0f);
        panB = std::round (40.0f * q - 20.0f);
    }
    else
    {
        // The decks take opposite sides. With p = 0.5, q = 0.5 and another 0.5 for k, w is 70 and
        // k is 0.8, so A goes to -70 and B to 56. The draw for k happens only in this branch.
        const float side = q < 0.7f ? 1.0f : -1.0f;
        branches.note (side > 0 ? "wide, A left" : "wide, A right");
        const float w = 40.0f + 60.0f * p;
        const float k = 0.6f + 0.4f * u();
        panA = std::round (-side * w);
        panB = std::round (side * w * k);
    }

    // One draw decides whether Deck A is driven, and only the driven case takes a second for the
    // amount. The exponent favours small amounts: a draw of 0.25 gives 3.75 instead of 7.5.
    if (u() < 0.4f)
    {
        branches.note ("A drive off");
        out.push_back ({ "a_drive", 0.0f });
    }
    else
    {
        branches.note ("A drive on");
        out.push_back ({ "a_drive", 30.0f * std::pow (u(), 1.5f) });
    }

    out.push_back ({ "b_drive", 60.0f * std::pow (u(), 1.3f) });
    out.push_back ({ "a_level", -2.0f + 2.0f * u() });
    out.push_back ({ "b_level", -8.0f + 8.0f * u() });
    // The pans were drawn before the drives and levels but are written after them. The list
    // follows the order of writing, not of drawing.
    out.push_back ({ "a_pan", panA });
    out.push_back ({ "b_pan", panB });
    out.push_back ({ "a_invert", 0.0f });

    // Under 6 ms the inversion is an even chance, otherwise 12 in 100. Either way it costs one
    // draw, so the branch does not shift the draws that follow.
    const bool invert = u() < (d < 6.0f ? 0.5f : 0.12f);
    branches.note (std::string (d < 6.0f ? "short" : "long") + (invert ? " inverted" : " upright"));
    out.push_back ({ "b_invert", invert ? 1.0f : 0.0f });
    out.push_back ({ "a_mute", 0.0f });
    out.push_back ({ "b_mute", 0.0f });

    const float shape = u();
    // The shares are 55, 25 and 20 in 100 for shapes 0, 1 and 2.
    const float shapeIndex = shape < 0.55f ? 0.0f : (shape < 0.8f ? 1.0f : 2.0f);
    branches.note ("shape " + std::to_string ((int) shapeIndex));
    out.push_back ({ "b_shape", shapeIndex });

    if (u() < 0.5f)
    {
        branches.note ("no spread");
        out.push_back ({ "spread", 0.0f });
    }
    else
    {
        branches.note ("spread");
        out.push_back ({ "spread", 10.0f + 50.0f * u() });
    }

    // The pages part here. Easy puts the delay into varispeed and returns early, so none of the
    // draws below happen for it.
    if (! pro)
    {
        out.push_back ({ "varispeed", d });
        // Short delays get a movement of 20 to 60, the others 15 to 70, at one draw each.
        out.push_back ({ "movement", d < 6.0f ? 20.0f + 40.0f * u() : 15.0f + 55.0f * u() });

        // The trims are handled one after the other: a draw to decide, then a second only if the
        // trim moves. The wow and flutter trims below are fixed at zero and draw nothing.
        for (const char* trim : { "rate_trim", "depth_trim" })
        {
            if (u() < 0.4f)
            {
                branches.note (std::string (trim) + " moved");
                out.push_back ({ trim, -0.2f + 0.4f * u() });
            }
            else
            {
                branches.note (std::string (trim) + " zero");
                out.push_back ({ trim, 0.0f });
            }
        }

        out.push_back ({ "wow_trim", 0.0f });
        out.push_back ({ "flutter_trim", 0.0f });
        return out;
    }

    // The depth is drawn before b_rate although it is written after it, so it must stay above the
    // list entries. For a short delay it is 0.3 to 0.9 of the delay and thus stays below it: 4 ms
    // and a draw of 0.5 give 2.4.
    const float depth = d < 6.0f ? (0.3f + 0.6f * u()) * d
                                 : std::min (20.0f, 0.2f + std::pow (u(), 1.6f) * (0.12f * d + 1.8f));
    out.push_back ({ "b_delay", d });
    out.push_back ({ "b_rate", 0.1f + 2.1f * std::pow (u(), 2.0f) });
    out.push_back ({ "b_depth", depth });
    out.push_back ({ "b_wow", 55.0f * std::pow (u(), 1.4f) });
    out.push_back ({ "b_flutter", 40.0f * std::pow (u(), 1.4f) });

    // An open filter is written as the fixed value 20 without a second draw. The high cuts do the
    // same with 20000.
    if (u() < 0.5f)
    {
        branches.note ("low cut open");
        out.push_back ({ "b_lowcut", 20.0f });
    }
    else
    {
        branches.note ("low cut");
        out.push_back ({ "b_lowcut", 40.0f + 160.0f * std::pow (u(), 1.5f) });
    }

    if (u() < 0.35f)
    {
        branches.note ("high cut open");
        out.push_back ({ "b_highcut", 20000.0f });
    }
    else
    {
        branches.note ("high cut");
        out.push_back ({ "b_highcut", 6000.0f + 10000.0f * u() });
    }

    // Deck A stands still in Pro: these zeros are written like any other value but use no draws.
    for (const char* id : { "a_delay", "a_depth", "a_wow", "a_flutter" })
        out.push_back ({ id, 0.0f });

    out.push_back ({ "a_lowcut", 20.0f });

    if (u() < 0.7f)
    {
        branches.note ("A high cut open");
        out.push_back ({ "a_highcut", 20000.0f });
    }
    else
    {
        branches.note ("A high cut");
        out.push_back ({ "a_highcut", 12000.0f + 6000.0f * u() });
    }

    return out;
}
} // namespace

TEST (BrevinoxRandomRecipe, EverySeedGivesTheRecipesValuesAndLeavesTheRestAlone)
{
    for (const bool pro : { false, true })
    {
        // Gathers the branches of all 400 seeds of one page, and starts afresh for the next page
        // so that Easy cannot vouch for Pro.
        Branches branches;

        for (juce::int64 k = 1; k <= 400; ++k)
        {
            brevinox_test::Rig rig;
            cskl::test::expectRollReplays (rig.processor, k, pro, [&] (juce::Random& replay) { return recipe (replay, pro, branches); });

            // Stops at the first bad seed. The later ones would most likely repeat the same
            // failure, and the branch check would be working on an incomplete walk.
            if (HasFailure())
                return;
        }

        // Each split of the recipe went both ways at least once.
        std::vector<std::string> everyBranch { "delay 8-30", "delay 0.6-6", "narrow pair", "wide, A left", "wide, A right",
                                               "A drive off", "A drive on", "short inverted", "short upright",
                                               "long inverted", "long upright", "shape 0", "shape 1", "shape 2",
                                               "no spread", "spread" };
        // These are the branches only one page can reach. The names must match the notes in the
        // recipe letter for letter, and a new branch there needs an entry here or it goes
        // unchecked.
        const std::vector<std::string> page = pro ? std::vector<std::string> { "delay 30-60", "delay 60-120", "low cut open",
                                                                               "low cut", "high cut open", "high cut",
                                                                               "A high cut open", "A high cut" }
                                                  : std::vector<std::string> { "delay 30-40", "rate_trim moved", "rate_trim zero",
                                                                               "depth_trim moved", "depth_trim zero" };
        everyBranch.insert (everyBranch.end(), page.begin(), page.end());

        branches.expectEveryOneTaken (everyBranch, pro ? "Pro" : "Easy");
    }
}
