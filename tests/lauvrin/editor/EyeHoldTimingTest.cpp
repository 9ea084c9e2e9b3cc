// The eye's tap and hold thresholds with its own 60 Hz timer running, as in a host: a release
// just before 0.28 s of eye time rolls, the first frame past it mutates instead, the next step
// waits 0.16 s, and the arc grows by 1/2.2 a second.
#include "EditorRig.h"

namespace lvrtest
{
namespace
{
constexpr double kTap = 0.28, kStepInterval = 0.16;
// The eye never steps more than 0.05 s in one frame.
constexpr double kLongestFrame = 0.05;

struct HoldTimingTest : EditorTest
{
    HoldTimingTest() { frames (kFrame); }

    double held() { return eye().clock - eye().pressStart; }
    void press() { eye().mouseDown (uitest::mouseAt (eye(), { 210.0f, 210.0f })); }
    void release() { eye().mouseUp (uitest::mouseAt (eye(), { 210.0f, 210.0f })); }
    // Runs the message loop (the eye's timer with it) until the press has been held that long.
    bool holdUntil (double seconds)
    {
        return pumpUntil ([&] { return held() >= seconds; }, 3000);
    }
};

TEST_F (HoldTimingTest, AReleaseJustBeforeTheTapLimitRolls)
{
    // A release in the last frames before 0.28 s; a slow frame that overshoots makes the press
    // start again.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const int structure = processor->structureView.load();
        const int undo = processor->undoCount();
        press();
        ASSERT_TRUE (holdUntil (kTap - 0.03));
        if (held() >= kTap)
        {
            eye().pressed = false;
            frames (0.5);
            continue;
        }
        const double at = held();
        release();
        EXPECT_EQ (processor->structureView.load(), structure + 1) << "released after " << at << " s";
        EXPECT_EQ (processor->undoCount(), undo + 1);
        return;
    }
    FAIL() << "no frame landed in the last 0.03 s before the tap limit";
}

TEST_F (HoldTimingTest, TheFirstFramePastTheTapLimitMutatesAndItsReleaseDoesNotRoll)
{
    const int structure = processor->structureView.load();
    const int undo = processor->undoCount();
    const int version = processor->rackVersion.load();
    press();
    ASSERT_TRUE (pumpUntil ([&] { return held() > kTap; }, 3000));
    const double at = held();
    EXPECT_LE (at, kTap + kLongestFrame);
    EXPECT_EQ (processor->rackVersion.load(), version + 1) << "one mutation step at " << at << " s";
    EXPECT_EQ (processor->undoCount(), undo + 1);
    release();
    EXPECT_EQ (processor->structureView.load(), structure) << "released after " << at << " s";
    EXPECT_EQ (processor->undoCount(), undo + 1);
}

TEST_F (HoldTimingTest, TheNextStepComesAtTheFirstFrameAPointOneSixSecondsLaterAndTheArcGrows)
{
    const int version = processor->rackVersion.load();
    press();
    ASSERT_TRUE (pumpUntil ([&] { return processor->rackVersion.load() == version + 1; }, 3000));
    const double first = held();
    ASSERT_TRUE (pumpUntil ([&] { return processor->rackVersion.load() == version + 2; }, 3000));
    const double second = held();
    EXPECT_GE (second - first, kStepInterval - 1.0e-6);
    EXPECT_LT (second - first, kStepInterval + kLongestFrame);

    // The arc follows the hold: (held - 0.28) / 2.2 of the circle.
    EXPECT_NEAR (eye().holdArc, (second - kTap) / 2.2, 1.0e-4);
    ASSERT_TRUE (holdUntil (0.75));
    EXPECT_NEAR (eye().holdArc, (held() - kTap) / 2.2, 1.0e-4);
    const int undo = processor->undoCount();
    release();
    EXPECT_EQ (processor->undoCount(), undo);
}
} // namespace
} // namespace lvrtest
