// The eye: taps roll, holds mutate with one undo step, the frame step follows the rack (wedges,
// dimmed slots, rings, looks), and the wedge is drawn in each look's style.
#include "EditorRig.h"

#include <map>

namespace lvrtest
{
namespace
{
// A frame of 10 ms puts the limits on a known grid: 27 frames end just inside the 0.28 s tap
// window, and the first frame past it is at 0.29 s.
constexpr float kStep = 0.01f;

struct EyeTest : EditorTest
{
    EyeTest()
    {
        frames (kFrame); // the first frame takes the look and the rack
        // A fixed seed makes the eye's random choices repeat from run to run.
        eye().random.setSeed (7);
    }

    void press (juce::ModifierKeys mods = {})
    {
        // The eye's disc has a radius of 209, so (210, 210) is close to its centre and well inside
        // the hit area.
        eye().mouseDown (uitest::mouseAt (eye(), { 210.0f, 210.0f }, mods));
    }
    void release (juce::ModifierKeys mods = {})
    {
        eye().mouseUp (uitest::mouseAt (eye(), { 210.0f, 210.0f }, mods));
    }

    // Values of the rack by slot uid, so that swapped slots still compare.
    static std::map<int, std::array<float, 4>> valuesByUid (const lauvrin::Rack& rack)
    {
        std::map<int, std::array<float, 4>> values;
        for (int s = 0; s < rack.numSlots; ++s)
            values[rack.slots[s].uid] = { rack.slots[s].value[0], rack.slots[s].value[1], rack.slots[s].value[2],
                                          rack.slots[s].value[3] };
        return values;
    }
    // The largest move of any single value, whichever slot it is in: if one value goes from 0.50
    // to 0.53 and the rest move less, the result is 0.03. b.at() throws when a uid has gone, so a
    // step that replaced a slot cannot pass for a small change.
    static float largestChange (const lauvrin::Rack& before, const lauvrin::Rack& after)
    {
        const auto a = valuesByUid (before), b = valuesByUid (after);
        float largest = 0.0f;
        for (const auto& [uid, values] : a)
            for (int m = 0; m < 4; ++m)
                largest = std::max (largest, std::abs (b.at (uid)[static_cast<std::size_t> (m)] - values[static_cast<std::size_t> (m)]));
        return largest;
    }

    const juce::ModifierKeys popup { juce::ModifierKeys::rightButtonModifier };
};

TEST_F (EyeTest, AReleaseAtPointTwoSevenSecondsRollsOnce)
{
    const int undo = processor->undoCount();
    const int structure = processor->structureView.load();
    const int version = processor->rackVersion.load();
    press();
    frames (0.27, kStep);
    EXPECT_EQ (processor->rackVersion.load(), version) << "no mutation inside the tap window";
    release();
    EXPECT_EQ (processor->structureView.load(), structure + 1);
    EXPECT_EQ (processor->undoCount(), undo + 1);
    frames (kFrame);
    EXPECT_GT (eye().flash, 0.9f) << "a new roll flashes";
    EXPECT_GT (eye().burst, 0.6f);
}

TEST_F (EyeTest, AReleaseAtPointThreeSecondsMutatedOnceAndDoesNotRoll)
{
    const int undo = processor->undoCount();
    const int structure = processor->structureView.load();
    const int version = processor->rackVersion.load();
    const auto before = processor->rackCopy();
    press();
    // The first step falls at 0.29 s and the next is not due until 0.45 s, so a release at 0.30 s
    // leaves exactly one.
    frames (0.30, kStep);
    release();
    EXPECT_EQ (processor->structureView.load(), structure);
    EXPECT_EQ (processor->rackVersion.load(), version + 1) << "one mutation step";
    EXPECT_EQ (processor->undoCount(), undo + 1);
    const float change = largestChange (before, processor->rackCopy());
    // At 0.29 s the growth term is 0.3 * (0.01 / 2.5)^2, about 0.000005, so the amount is still
    // practically 0.04. The lower bound below proves that something really moved.
    EXPECT_LE (change, 0.0401f) << "amount 0.04";
    EXPECT_GT (change, 0.01f);
}

TEST_F (EyeTest, AThreeSecondHoldMutatesEveryPointOneSixSecondsWithOneUndoEntry)
{
    const int undo = processor->undoCount();
    const int structure = processor->structureView.load();
    press();
    std::vector<double> stepTimes;
    float lastChange = 0.0f;
    // The small tolerance absorbs the rounding error of adding up 10 ms steps, which could
    // otherwise let one extra frame in.
    while (eye().clock - eye().pressStart < 3.0 - 1.0e-9)
    {
        // Copied before every frame, so the difference measured below belongs to a single step and
        // not to the whole hold.
        const auto before = processor->rackCopy();
        const int version = processor->rackVersion.load();
        eye().advance (kStep);
        if (processor->rackVersion.load() == version)
            continue;
        const double held = eye().clock - eye().pressStart;
        stepTimes.push_back (held);
        // The expected amount grows with the square of the hold: at 1.53 s, x is 1.25 / 2.5 = 0.5
        // and the amount 0.04 + 0.3 * 0.25 = 0.115. From 2.78 s on, x stays at 1 and the amount at
        // 0.34.
        const float x = std::clamp (static_cast<float> (held - 0.28) / 2.5f, 0.0f, 1.0f);
        const float amount = 0.04f + 0.3f * x * x;
        lastChange = largestChange (before, processor->rackCopy());
        EXPECT_LE (lastChange, amount + 1.0e-4f) << "step at " << held;
    }
    release();
    ASSERT_GE (stepTimes.size(), 2u);
    EXPECT_NEAR (stepTimes.front(), 0.29, 1.0e-6) << "the first frame after 0.28 s";
    for (std::size_t i = 1; i < stepTimes.size(); ++i)
        EXPECT_NEAR (stepTimes[i] - stepTimes[i - 1], 0.16, 0.0101) << i;
    // Steps at 0.29 s and every 0.16 s after it put the 17th at 0.29 + 16 * 0.16 = 2.85 s; an 18th
    // would come at 3.01 s, after the release.
    EXPECT_EQ (stepTimes.size(), 17u);
    EXPECT_GT (lastChange, 0.15f) << "the amount has grown towards 0.34";
    // However many steps the hold takes, one undo must bring back the sound from before the press.
    EXPECT_EQ (processor->undoCount(), undo + 1);
    EXPECT_EQ (processor->structureView.load(), structure);
    // The unclamped arc would be (3.0 - 0.28) / 2.2, about 1.24, so this also checks that it stops
    // at a full circle.
    EXPECT_FLOAT_EQ (eye().holdArc, 1.0f);
}

TEST_F (EyeTest, ARightClickMidHoldEndsTheHoldWithoutARoll)
{
    const int undo = processor->undoCount();
    const int structure = processor->structureView.load();
    const int version = processor->rackVersion.load();
    press();
    frames (0.1, kStep);
    press (popup);
    EXPECT_TRUE (eye().menuOpen);
    EXPECT_FALSE (eye().pressed);
    // Both buttons come up after the hold has ended, and neither release may count as a tap.
    release();
    release (popup);
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::pumpMessages();
    EXPECT_FALSE (eye().menuOpen);
    // Long enough to pass the 0.28 s limit, so a press that was still alive would show up as a
    // mutation in rackVersion.
    frames (0.5, kStep);
    EXPECT_EQ (processor->structureView.load(), structure);
    EXPECT_EQ (processor->undoCount(), undo);
    EXPECT_EQ (processor->rackVersion.load(), version);
}

// A repeatable rack with no random part: six slots get the types 2, 5, 8, 11, 14 and 1, all
// different, with uids from 100 up and the values 0.2, 0.3, 0.4 and 0.5.
lauvrin::Rack rackOf (int slots, int seed = 1)
{
    lauvrin::Rack rack;
    rack.numSlots = slots;
    rack.seed = seed;
    for (int s = 0; s < slots; ++s)
    {
        rack.slots[s].type = (2 + 3 * s) % 16;
        rack.slots[s].uid = 100 + s;
        rack.slots[s].colour = s;
        for (int m = 0; m < 4; ++m)
            rack.slots[s].value[m] = 0.2f + 0.1f * static_cast<float> (m);
    }
    return rack;
}

TEST_F (EyeTest, TheWedgeCountFollowsTheSlotCount)
{
    // Indexed by slot count: two wedges per slot, but never fewer than six, so an empty rack still
    // has a figure. The loop visits 0, 3, 4, 5 and 6.
    const int expected[] = { 6, 0, 0, 6, 8, 10, 12 };
    for (const int n : { 0, 3, 4, 5, 6 })
    {
        eye().followRack (rackOf (n), 1000 + n);
        EXPECT_EQ (eye().segments, expected[n]) << n << " slots";
        EXPECT_EQ (eye().shards.size(), static_cast<std::size_t> (n));
    }
}

TEST_F (EyeTest, TheFigureTurnsByTheSeedAndTheRateOfItsModulation)
{
    auto rack = rackOf (3, 3);
    rack.heat = 0.5f;
    rack.slots[0].type = 3; // Mod with p3 = 1
    rack.slots[0].value[2] = 1.0f;
    eye().followRack (rack, 2000);
    // The 0.25 comes from the modulation's third value at 1, and the 1.5 is 1 plus the heat of
    // 0.5. An odd seed turns one way and an even seed the other, as the next check shows.
    EXPECT_FLOAT_EQ (eye().spinTarget, 0.25f * 1.5f);
    rack.seed = 4;
    eye().followRack (rack, 2000);
    EXPECT_FLOAT_EQ (eye().spinTarget, -0.25f * 1.5f);
    rack.slots[2].type = 4; // a Tremolo later in the rack wins
    rack.slots[2].value[0] = 0.0f;
    eye().followRack (rack, 2000);
    // Slot 0 still holds its fast modulation, so the slow 0.03 can only come from the later slot
    // taking over.
    EXPECT_FLOAT_EQ (eye().spinTarget, -0.03f * 1.5f);
}

TEST_F (EyeTest, AMutedSlotDimsAndASoloDimsTheOthers)
{
    const auto rack = processor->rackCopy();
    const int muted = rack.slots[1].uid;
    processor->editRack (LauvrinProcessor::Change::muteOrSolo, false, [] (lauvrin::Rack& r) { r.slots[1].mute = true; });
    // Exact comparisons work because the fade lands on its target instead of only creeping towards
    // it.
    frames (1.0);
    for (const auto& shard : eye().shards)
        EXPECT_FLOAT_EQ (shard.appear, shard.uid == muted ? 0.3f : 1.0f) << shard.uid;

    const int soloed = rack.slots[0].uid;
    // The mute is lifted in the same edit that sets the solo, so slot 1 stays dim because of the
    // solo alone.
    processor->editRack (LauvrinProcessor::Change::muteOrSolo, false,
                         [] (lauvrin::Rack& r) { r.slots[1].mute = false; r.slots[0].solo = true; });
    frames (0.25);
    for (const auto& shard : eye().shards)
        EXPECT_FLOAT_EQ (shard.appear, shard.uid == soloed ? 1.0f : 0.3f) << shard.uid;
}

TEST_F (EyeTest, SignalRingsStartAtMostOncePerPointOneTwoSecondsAndNowhereElse)
{
    // Signal comes last, so no rings left over from it can reach the checks of the other two
    // looks.
    for (const int look : { 0, 1, 2 })
    {
        processor->look.store (look);
        frames (kFrame);
        std::vector<double> births;
        std::size_t count = eye().rings.size();
        for (int burst = 0; burst < 6; ++burst)
        {
            // The level jumps between loud and nearly silent every 30 frames, giving the rings
            // repeated onsets to answer.
            processor->outputRms.store (burst % 2 == 0 ? 0.5f : 0.001f);
            for (int f = 0; f < 30; ++f)
            {
                eye().advance (kFrame);
                if (eye().rings.size() > count)
                    births.push_back (eye().clock);
                // Follows the size down as well as up, so that a birth is counted against the
                // previous frame and not against an old maximum.
                count = eye().rings.size();
            }
        }
        if (look != 2)
        {
            EXPECT_TRUE (births.empty()) << look;
            EXPECT_TRUE (eye().rings.empty()) << look;
            continue;
        }
        EXPECT_GE (births.size(), 3u);
        for (std::size_t i = 1; i < births.size(); ++i)
            EXPECT_GE (births[i] - births[i - 1], 0.12 - 1.0e-6) << i;
    }
}

TEST_F (EyeTest, ALookChangeClearsTheRingsRefillsTheImageAndCallsOnce)
{
    processor->look.store (2);
    processor->outputRms.store (0.5f);
    frames (0.3);
    ASSERT_FALSE (eye().rings.empty());
    int calls = 0;
    eye().onLookChanged = [&] { ++calls; };
    const juce::Colour paper (0xFFEFE9DE); // Ink's eyeFill
    const auto area = eye().wedge.getBounds();
    // A baseline: the Signal image has no pixel near the paper colour, so those counted after the
    // change must come from the refill.
    EXPECT_EQ (uitest::countNear (eye().wedge, area, paper, 10), 0);
    processor->look.store (0);
    eye().shards.clear(); // found again next frame, but fading in from nothing: the ground shows
    frames (kFrame);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (eye().rings.empty());
    EXPECT_GT (uitest::countNear (eye().wedge, area, paper, 10), area.getWidth() * area.getHeight() * 9 / 10)
        << "the new image starts from Ink's paper";
    // More frames with the same look must not report the change again.
    frames (0.2);
    EXPECT_EQ (calls, 1);
}

TEST_F (EyeTest, TheWedgeImageCoversRadiusByOnePointOneTwoRadiusAtTwicePixelScale)
{
    EXPECT_FLOAT_EQ (eye().radius, 209.0f);
    EXPECT_EQ (eye().wedge.getWidth(), 418);
    // The width is 2 * 209 = 418 and the height 2 * 1.12 * 209 = 468.16, cut to 468.
    EXPECT_EQ (eye().wedge.getHeight(), 468);
    EXPECT_TRUE (eye().hitTest (210, 1 + 0));
    // The component's corner lies outside the round eye, so clicks there are not taken.
    EXPECT_FALSE (eye().hitTest (2, 2));
}

TEST_F (EyeTest, TheInkWashClearsHarderEveryTwelfthFrame)
{
    processor->look.store (0);
    frames (kFrame);
    // Without shards nothing is drawn over the ground, so the probed pixel shows the wash alone.
    eye().shards.clear();
    eye().fade = 0.035f;
    struct Case
    {
        int counterBefore;
        int alpha;
    };
    // renderWedge() counts its own frame, so 11 and 23 become the 12th and 24th and get alpha 31
    // (0.12 * 255 rounded). The others use the fade: 0.035 * 255 is 8.9, so 9. Over black, red
    // then comes to about 239 * 31 / 255 = 29 or 239 * 9 / 255 = 8.
    for (const auto c : { Case { 10, 9 }, Case { 11, 31 }, Case { 23, 31 }, Case { 24, 9 } })
    {
        eye().wedge.clear (eye().wedge.getBounds(), juce::Colours::black);
        eye().frameCounter = c.counterBefore;
        eye().renderWedge();
        const auto pixel = eye().wedge.getPixelAt (10, 10);
        EXPECT_NEAR (pixel.getRed(), 0xEF * c.alpha / 255, 2) << c.counterBefore;
        EXPECT_NEAR (pixel.getBlue(), 0xDE * c.alpha / 255, 2) << c.counterBefore;
    }
}

TEST_F (EyeTest, AnInkGrainSitsAtSixTenthsOfThePiecesCentre)
{
    processor->look.store (0);
    frames (kFrame);
    LauvrinEye::Shard shard;
    shard.uid = 1;
    shard.appear = 1.0f;
    shard.locked = true; // no sway, no level scaling: the centre is exactly where reach and turn put it
    const float piece[6] = { 0.8f, 0.5f, 0.1f, 0.0f, 0.5f, 0.5f };
    // The twelve numbers are two pieces of six, here identical. Current equals target, so no
    // easing is left to move them.
    for (int i = 0; i < 12; ++i)
        shard.current[i] = shard.target[i] = piece[i % 6];
    eye().segments = 6;
    // With six wedges, a turn of 0.5 is 30 degrees, and r is 0.8 * 209 = 167.2. The grain then
    // lies 100.3 from the centre, at about (86.9, 50.2).
    const float a = 0.5f * juce::MathConstants<float>::twoPi / 6.0f, r = 0.8f * eye().radius;
    const juce::Point<float> grain (0.6f * r * std::cos (a), 0.6f * r * std::sin (a));
    // The image begins 0.12 of a radius before the wedge's axis, hence the shift in y before
    // scaling to pixels.
    const auto at = juce::Point<float> (grain.x, grain.y + 0.12f * eye().radius) * eye().pixelScale;
    const juce::Colour paper (0xFFEFE9DE);
    for (const int grit : { 0, 1 })
    {
        eye().wedge.clear (eye().wedge.getBounds(), paper);
        eye().shards = { shard };
        eye().gritCount = grit;
        eye().renderWedge();
        const auto pixel = eye().wedge.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y));
        if (grit == 0)
        {
            // Shows that the blob itself does not reach this pixel, so the darkness in the other
            // case must come from the grain.
            EXPECT_TRUE (uitest::pixelNear (eye().wedge, juce::roundToInt (at.x), juce::roundToInt (at.y), paper, 3));
        }
        else
        {
            EXPECT_LT (pixel.getPerceivedBrightness(), 0.6f) << "a dark grain";
        }
    }
}

TEST (LauvrinEyeShapes, GrainsVerticesAndSpokes)
{
    struct GrainCase
    {
        int grit;
        std::vector<int> withGrain;
    };
    // No grit gives no grains, a grit of 1 marks every third piece, and 2 or more marks every
    // second one; 4 is no denser than 2.
    for (const auto& c : { GrainCase { 0, {} }, GrainCase { 1, { 0, 3, 6, 9 } }, GrainCase { 2, { 0, 2, 4, 6, 8, 10 } },
                           GrainCase { 4, { 0, 2, 4, 6, 8, 10 } } })
        for (int index = 0; index < 12; ++index)
            EXPECT_EQ (LauvrinEye::hasGrain (index, c.grit),
                       std::find (c.withGrain.begin(), c.withGrain.end(), index) != c.withGrain.end())
                << "grit " << c.grit << ", piece " << index;

    struct VertexCase
    {
        float form;
        int vertices;
    };
    // Each quarter of the range adds a corner, from 3 up to 6. At exactly 1.0 the count wraps
    // round to 3 again, while 0.99 still has 6.
    for (const auto c : { VertexCase { 0.0f, 3 }, VertexCase { 0.25f, 4 }, VertexCase { 0.5f, 5 }, VertexCase { 0.75f, 6 },
                          VertexCase { 0.99f, 6 }, VertexCase { 1.0f, 3 } })
        EXPECT_EQ (LauvrinEye::glassVertexCount (c.form), c.vertices) << c.form;
}

TEST_F (EyeTest, ALockedShardDrawsStraightSpokes)
{
    processor->look.store (2);
    processor->outputRms.store (0.5f);
    frames (0.5);
    ASSERT_FALSE (eye().shards.empty());
    // A copy, so switching locked below leaves the eye's own shard as it was.
    auto shard = eye().shards.front();
    ASSERT_GT (eye().level, 0.3f);
    // Points on a straight line out from the centre share one angle, so the spread is nearly zero
    // for a straight spoke and grows with any wobble. The starting values of 10 and -10 lie
    // outside the range of atan2, so the first point replaces both.
    const auto angleSpread = [] (const std::array<juce::Point<float>, 15>& points)
    {
        float lowest = 10.0f, highest = -10.0f;
        for (const auto& p : points)
        {
            lowest = std::min (lowest, std::atan2 (p.y, p.x));
            highest = std::max (highest, std::atan2 (p.y, p.x));
        }
        return highest - lowest;
    };
    shard.locked = false;
    EXPECT_GT (angleSpread (eye().spokePoints (shard, 0)), 0.01f) << "free spokes wobble";
    shard.locked = true;
    EXPECT_LT (angleSpread (eye().spokePoints (shard, 0)), 1.0e-5f);
    EXPECT_LT (angleSpread (eye().spokePoints (shard, 1)), 1.0e-5f);
}

TEST_F (EyeTest, FlashingAnUnknownSlotChangesNothing)
{
    // Gives any flash left from loading the rack time to fade below the 0.01 the checks allow.
    frames (1.0);
    eye().flashSlot (999999u);
    for (const auto& shard : eye().shards)
        EXPECT_LT (shard.flash, 0.01f);
    eye().flashSlot (static_cast<unsigned int> (eye().shards[1].uid));
    // No frame has run since the call, so the flash is set at once and only for the matching uid.
    EXPECT_FLOAT_EQ (eye().shards[1].flash, 1.0f);
    EXPECT_LT (eye().shards[0].flash, 0.01f);
}

TEST_F (EyeTest, EyePicturesPerLookForAFactoryRack)
{
    ASSERT_TRUE (processor->applyFactoryPreset (1));
    processor->outputRms.store (0.2f);
    for (int look = 0; look < 3; ++look)
    {
        processor->look.store (look);
        frames (1.5);
        const auto image = cskl::test::snapshot (eye());
        // The pictures are saved for looking at by eye; the test itself only asks that over half
        // of each is painted and that the wedge count fits the rack.
        cskl::test::savePng (image, "lauvrin-eye-look" + juce::String (look));
        EXPECT_GT (cskl::test::paintedFraction (image), 0.5) << look;
        EXPECT_EQ (eye().segments, 2 * std::max (processor->rackCopy().numSlots, 3));
    }
}

TEST_F (EyeTest, ItsOwnTimerRunsTheFrames)
{
    const double start = eye().clock;
    // frames() is not called here: pumpUntil only runs the message loop, so the clock can move
    // only if the eye's own timer is running.
    EXPECT_TRUE (pumpUntil ([&] { return eye().clock > start + 0.1; }, 3000));
    EXPECT_GT (eye().frameCounter, 3);
}
} // namespace
} // namespace lvrtest
