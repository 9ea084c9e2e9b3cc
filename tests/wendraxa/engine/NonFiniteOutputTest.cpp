// A sample that leaves the output stage not finite is written as silence, and the block it came
// in ends with the room and the halo cleared: their tails stop instead of ringing on with what the
// broken sample left in them.
#include "ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
using wnd::test::noisePhrase;
using wnd::test::ProcessorRig;
using wnd::test::setPlain;

constexpr double kRate = 48000.0;

// Fills the room (or the halo) from the fog, then stops the fog, freezes the memory and plays one
// block of silence in which sample 100 is `spike`, then half a second of silence. Returns the
// output after the spike's block.
std::vector<float> tailAfter (bool halo, float spike)
{
    ProcessorRig rig;
    setPlain (*rig.processor, "fog", 100.0f);
    setPlain (*rig.processor, "room", 20.0f);
    setPlain (*rig.processor, "halo", halo ? 1.0f : 0.0f);
    setPlain (*rig.processor, "patience", 4.0f); // no answer within the test
    setPlain (*rig.processor, "inputGain", 12.0f);
    setPlain (*rig.processor, "limit", 0.0f); // nothing between the mix and the output's check
    rig.play (noisePhrase ((int) kRate, 0, (int) kRate, 0.1f));

    setPlain (*rig.processor, "fog", 0.0f);
    setPlain (*rig.processor, "freeze", 1.0f);
    rig.silence (512);
    std::vector<float> block (512, 0.0f);
    block[100] = spike; // finite, but four times it is not
    rig.play (block);
    if (spike != 0.0f)
        EXPECT_EQ (rig.left[rig.left.size() - 512 + 100], 0.0f);

    const size_t from = rig.left.size();
    rig.silence ((int) (0.5 * kRate));
    return std::vector<float> (rig.left.begin() + (long) from, rig.left.end());
}

float loudest (const std::vector<float>& signal)
{
    float peak = 0.0f;
    for (const float v : signal)
        peak = std::max (peak, std::abs (v));
    return peak;
}
} // namespace

TEST (WendraxaNonFiniteOutput, TheRoomAndTheHaloAreClearedAfterIt)
{
    for (const bool halo : { false, true })
    {
        SCOPED_TRACE (halo ? "halo" : "room");
        EXPECT_GT (loudest (tailAfter (halo, 0.0f)), 1.0e-3f) << "without the broken sample the tail rings on";
        EXPECT_EQ (loudest (tailAfter (halo, 1.0e38f)), 0.0f);
    }
}
