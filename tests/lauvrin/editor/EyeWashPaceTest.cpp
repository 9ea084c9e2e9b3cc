// How fast each look's wash clears old trails, with the eye's own 60 Hz timer running: Ink washes
// the wedge toward its paper at the frame's trail fade (0.035 for a rack without echoes or rooms)
// and at 0.12 every twelfth frame, Glass clears it at every frame, Signal washes at alpha 0x4C;
// a new roll washes Ink and Signal at alpha 0xD9 first. A pixel outside the disc holds nothing but
// the ground and the washes, so its distance to the ground after the frames the timer ran is known.
#include "EditorRig.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lvrtest
{
namespace
{
// Three locked slots of types that change neither the trail fade nor the grain: small shapes at
// the centre that hold still.
lauvrin::Rack stillRack()
{
    return lvrtest::stillRack ({ 2, 3, 4 }); // Filter, Chorus, Tremolo
}

struct Look
{
    int index;
    const char* name;
    juce::uint32 ground; // the look's eye fill
    juce::Colour stain;  // what the test paints, far from the ground
};

const Look looks[] = {
    { 0, "Ink", 0xFFEFE9DEu, juce::Colours::black },
    { 1, "Glass", 0xFF0E0D12u, juce::Colours::white },
    { 2, "Signal", 0xFF060A14u, juce::Colours::white },
};

// The wash of one frame of a look, as a share of the distance to the ground.
double frameWash (int look, int frame)
{
    switch (look)
    {
        case 0: return frame % 12 == 0 ? std::round (0.12 * 255.0) / 255.0 : std::round (0.035 * 255.0) / 255.0;
        case 1: return 1.0;
        default: return 0x4C / 255.0;
    }
}

struct EyeWashPace : EditorTest
{
    // Runs the message loop until the eye's timer has run at least one more frame; the frame count.
    int nextFrames()
    {
        const int before = eye().frameCounter;
        EXPECT_TRUE (uitest::pumpUntil ([&] { return eye().frameCounter != before; }, 2000));
        return eye().frameCounter;
    }

    juce::Point<int> probe() { return { eye().wedge.getWidth() - 2, eye().wedge.getHeight() - 2 }; }

    void stain (juce::Colour colour)
    {
        const auto p = probe();
        eye().wedge.clear ({ p.x - 2, p.y - 2, 4, 4 }, colour);
    }

    // The distance of the probe to the ground, per channel, largest first.
    std::array<double, 3> distance (juce::Colour ground)
    {
        const auto p = probe();
        const auto pixel = eye().wedge.getPixelAt (p.x, p.y);
        return { std::abs ((double) pixel.getRed() - ground.getRed()), std::abs ((double) pixel.getGreen() - ground.getGreen()),
                 std::abs ((double) pixel.getBlue() - ground.getBlue()) };
    }
};

TEST_F (EyeWashPace, EachLookWashesOldTrailsAtItsOwnPaceWithTheTimerRunning)
{
    for (const auto& look : looks)
    {
        SCOPED_TRACE (look.name);
        const juce::Colour ground (look.ground);
        processor->look.store (look.index);
        processor->outputRms.store (0.0f);
        processor->loadRack (stillRack(), {});
        ASSERT_TRUE (uitest::pumpUntil ([&] { return eye().look == look.index && eye().wedge.isValid(); }, 2000));
        uitest::pumpFor (300);
        if (look.index == 0)
        {
            ASSERT_FLOAT_EQ (eye().fade, 0.035f) << "the trail fade of a rack without echoes or rooms";
        }
        ASSERT_EQ (eye().wedge.getPixelAt (probe().x, probe().y).getARGB(), look.ground) << "the ground outside the disc";

        // From the stain toward the ground, frame by frame as the timer runs them.
        stain (look.stain);
        const auto start = distance (ground);
        std::array<double, 3> expected = start;
        int frame = eye().frameCounter;
        int checked = 0;
        // Far from the ground, where an 8-bit step is a small share of the distance.
        while (std::max ({ expected[0], expected[1], expected[2] }) > 40.0)
        {
            const int now = nextFrames();
            for (++frame; frame <= now; ++frame)
                for (auto& e : expected)
                    e *= 1.0 - frameWash (look.index, frame);
            frame = now;
            const auto got = distance (ground);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR (got[(size_t) k], expected[(size_t) k], 3.0) << "frame " << now << ", channel " << k;
            ++checked;
            ASSERT_LT (checked, 400);
        }
        EXPECT_GE (checked, look.index == 1 ? 1 : 5);

        // A new roll washes at 0xD9 before the frame's own wash (Glass clears every frame anyway).
        stain (look.stain);
        const auto stained = distance (ground);
        const int before = eye().frameCounter;
        processor->loadRack (stillRack(), {});
        const int now = nextFrames();
        double left = look.index == 1 ? 1.0 : 1.0 - 0xD9 / 255.0; // the roll's wash, on its first frame
        for (int f = before + 1; f <= now; ++f)
            left *= 1.0 - frameWash (look.index, f);
        const auto got = distance (ground);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (got[(size_t) k], stained[(size_t) k] * left, 3.0) << "channel " << k << ", frames " << now - before;
    }
}
} // namespace
} // namespace lvrtest
