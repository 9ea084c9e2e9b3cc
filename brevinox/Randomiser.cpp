// The random button's sound: one delay character for Deck B, a narrow or wide pair
// of pans, drives and levels around a plausible double, and the page's own motion
// controls. Only the page that "mode" selects is touched; "mode", "output",
// "a_rate" and "a_shape" never are.
#include "brevinox/PluginProcessor.h"
#include "tapedeck/processor/RandomRoll.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Deck B's delay in ms: mostly a classic double, sometimes phasing, sometimes a
    // slap (the Easy page's delay stops at 40 ms).
    float rollDelay (RandomRoll& roll, bool easyPage)
    {
        const float r = roll.draw();

        if (r < 0.65f)
            return 8.0f + 22.0f * roll.draw();

        if (r < 0.8f)
            return 0.6f + 5.4f * roll.draw();

        if (easyPage)
            return 30.0f + 10.0f * roll.draw();

        if (r < 0.92f)
            return 30.0f + 30.0f * roll.draw();

        return 60.0f + 60.0f * roll.draw();
    }

    struct Pans
    {
        float a, b;
    };

    // A narrow pair near the centre, or Deck A to one side (the left seven times in
    // ten) and Deck B to the other by 60 to 100 % of that.
    Pans rollPans (RandomRoll& roll)
    {
        const float s = roll.draw();
        const float p = roll.draw();
        const float q = roll.draw();

        if (s < 0.35f)
            return { std::round (30.0f * p - 15.0f), std::round (40.0f * q - 20.0f) };

        const float side = q < 0.7f ? 1.0f : -1.0f;
        const float w = 40.0f + 60.0f * p;
        const float k = 0.6f + 0.4f * roll.draw();
        return { std::round (-side * w), std::round (side * w * k) };
    }

    float rollTrim (RandomRoll& roll)
    {
        return roll.draw() < 0.4f ? -0.2f + 0.4f * roll.draw() : 0.0f;
    }

    void rollEasyPage (RandomRoll& roll, float delay)
    {
        roll.write ("varispeed", delay);
        roll.write ("movement", delay < 6.0f ? 20.0f + 40.0f * roll.draw() : 15.0f + 55.0f * roll.draw());
        roll.write ("rate_trim", rollTrim (roll));
        roll.write ("depth_trim", rollTrim (roll));
        roll.write ("wow_trim", 0.0f);
        roll.write ("flutter_trim", 0.0f);
    }

    void rollProPage (RandomRoll& roll, float delay)
    {
        // Short delays sweep around the signal, longer ones wobble in proportion.
        const float depth = delay < 6.0f ? (0.3f + 0.6f * roll.draw()) * delay
                                         : std::min (20.0f, 0.2f + std::pow (roll.draw(), 1.6f) * (0.12f * delay + 1.8f));
        roll.write ("b_delay", delay);

        const float u = roll.draw();
        roll.write ("b_rate", 0.1f + 2.1f * u * u);
        roll.write ("b_depth", depth);
        roll.write ("b_wow", 55.0f * std::pow (roll.draw(), 1.4f));
        roll.write ("b_flutter", 40.0f * std::pow (roll.draw(), 1.4f));
        roll.write ("b_lowcut", roll.draw() < 0.5f ? 20.0f : 40.0f + 160.0f * std::pow (roll.draw(), 1.5f));
        roll.write ("b_highcut", roll.draw() < 0.35f ? 20000.0f : 6000.0f + 10000.0f * roll.draw());

        // Deck A stays the clean signal.
        roll.write ("a_delay", 0.0f);
        roll.write ("a_depth", 0.0f);
        roll.write ("a_wow", 0.0f);
        roll.write ("a_flutter", 0.0f);
        roll.write ("a_lowcut", 20.0f);
        roll.write ("a_highcut", roll.draw() < 0.7f ? 20000.0f : 12000.0f + 6000.0f * roll.draw());
    }
}

void BrevinoxProcessor::randomise (juce::Random& random)
{
    // Rolled for the page the sound is on when it lands, named with it.
    const cskl::SoundLoader::Turn turn (loads());
    RandomRoll roll (parameters, random);
    const bool easyPage = roll.isEasyPage();

    const float delay = rollDelay (roll, easyPage);
    const Pans pans = rollPans (roll);

    roll.write ("a_drive", roll.draw() < 0.4f ? 0.0f : 30.0f * std::pow (roll.draw(), 1.5f));
    roll.write ("b_drive", 60.0f * std::pow (roll.draw(), 1.3f));
    roll.write ("a_level", -2.0f + 2.0f * roll.draw());
    roll.write ("b_level", -8.0f + 8.0f * roll.draw());
    roll.write ("a_pan", pans.a);
    roll.write ("b_pan", pans.b);
    roll.write ("a_invert", 0.0f);
    roll.write ("b_invert", roll.draw() < (delay < 6.0f ? 0.5f : 0.12f) ? 1.0f : 0.0f);
    roll.write ("a_mute", 0.0f);
    roll.write ("b_mute", 0.0f);

    const float shape = roll.draw();
    roll.write ("b_shape", shape < 0.55f ? 0.0f : (shape < 0.8f ? 1.0f : 2.0f));
    roll.write ("spread", roll.draw() < 0.5f ? 0.0f : 10.0f + 50.0f * roll.draw());

    if (easyPage)
        rollEasyPage (roll, delay);
    else
        rollProPage (roll, delay);

    finishRandomSound();
}
