// The tide view painted headless from scripted frame sequences (saved as PNGs to look at).
#include "sollweir/TideView.h"

#include "sollweir/PluginEditor.h"
#include "sollweir/PluginProcessor.h"
#include "support/Snapshot.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Frame = slw::Engine::Frame;

struct ViewRig
{
    // The geometry constants below hold for this size only.
    ViewRig() { view.setBounds (0, 0, 280, 280); }

    // Hands over n copies of one frame in a single call, so the view's history holds a level
    // stretch.
    void feed (int n, Frame frame)
    {
        std::vector<Frame> frames ((size_t) n, frame);
        view.takeFrames (frames.data(), n);
    }

    juce::Image paint (const juce::String& name)
    {
        auto image = cskl::test::snapshot (view);
        cskl::test::savePng (image, name);
        return image;
    }

    // Declared before the view, which is built from it and must be destroyed first.
    slw::theme::Riso theme;
    TideView view { theme, nullptr };
};

// Geometry of a 280-pixel view: area 274 wide from (3, 3).
constexpr float r = 137.0f, cx = 140.0f, cy = 140.0f, nowX = cx + r / 2.0f;
// Gives the y of a value: clamped to -1..1, then bent by the power 0.6, which works on the
// magnitude so the sign is put back separately. For 0.8 the power gives 0.875, times 0.62 · 137 is
// 74.3, so the surface stands at 140 - 74.3 = 65.7.
float heightOf (float v)
{
    const float c = juce::jlimit (-1.0f, 1.0f, v);
    return cy - 0.62f * r * (c > 0 ? 1.0f : c < 0 ? -1.0f : 0.0f) * std::pow (std::abs (c), 0.6f);
}

bool isBluish (juce::Colour c) { return c.getBlue() > c.getRed() + 40; }
bool isPinkish (juce::Colour c) { return c.getRed() > c.getGreen() + 50 && c.getRed() > c.getBlue() + 20; }
bool isDark (juce::Colour c) { return c.getBrightness() < 0.35f; }

int countInBox (const juce::Image& image, juce::Rectangle<int> box, bool (*test) (juce::Colour))
{
    int n = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

TEST (SollweirTideView, WithoutFramesTheWaterFillsTheLowerHalfAndTheDotSitsOnTheRestLine)
{
    ViewRig rig;
    EXPECT_EQ (rig.view.framesReceived(), 0);
    const auto image = rig.paint ("sollweir-tide-flat");

    // The boxes keep 20 pixels clear of the rest line at y = 140. Each holds 12000 pixels, so the
    // limit of 1000 leaves room for the gaps between halftone dots.
    const int above = countInBox (image, { 40, 60, 200, 60 }, isBluish);
    const int below = countInBox (image, { 40, 160, 200, 60 }, isBluish);
    EXPECT_EQ (above, 0) << "no water above the surface";
    EXPECT_GT (below, 1000) << "halftone water below it";
    EXPECT_TRUE (isDark (image.getPixelAt ((int) nowX, (int) cy))) << "the target dot on the rest line";
    // Both start true so that the check fails unless the view reports false.
    bool clicks = true, childClicks = true;
    rig.view.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
    EXPECT_FALSE (rig.view.getWantsKeyboardFocus());
}

TEST (SollweirTideView, AStepRaisesTheWaterAndTheTargetWithARiserWhereItJumped)
{
    ViewRig rig;
    rig.feed (200, {});
    // The 400 frames spread from x = 3 (oldest) to nowX = 208.5 (newest). The jump lies halfway
    // between two frames, 199.5 steps back from the newest: 208.5 - 199.5 · 205.5 / 399 = 105.75,
    // so column 105.
    rig.feed (200, { 0.8f, 0.8f, 0.0f });
    EXPECT_EQ (rig.view.framesReceived(), 400);
    const auto image = rig.paint ("sollweir-tide-step");

    // Right of the step the surface stands at y(0.8); left of it, at rest.
    const int stepX = (int) (nowX - 199.5f * (nowX - 3.0f) / 399.0f);
    const int surfaceHigh = (int) heightOf (0.8f);
    EXPECT_GT (countInBox (image, { stepX + 20, surfaceHigh + 6, 40, 20 }, isBluish), 50) << "water under the raised surface";
    EXPECT_EQ (countInBox (image, { stepX - 60, surfaceHigh + 6, 40, 20 }, isBluish), 0) << "none left of the step at that height";
    EXPECT_TRUE (isDark (image.getPixelAt ((int) nowX, surfaceHigh))) << "the target dot at the new level";

    // The riser: ink between the two levels in the step's column.
    int inkInRiser = 0;
    // Two pixels are left out at each end so that the surface lines themselves add little to the
    // count.
    for (int y = surfaceHigh + 2; y < (int) cy - 2; ++y)
        for (int x = stepX - 2; x <= stepX + 2; ++x)
            inkInRiser += image.getPixelAt (x, y).getBrightness() < 0.6f ? 1 : 0;
    EXPECT_GT (inkInRiser, 5);
}

TEST (SollweirTideView, TheGlowSwellsAsTheGateOpensAndSettles)
{
    ViewRig closed;
    closed.feed (10, { 0.0f, 0.0f, 0.0f });
    const int closedGlow = countInBox (closed.paint ("sollweir-tide-gate-closed"), { (int) nowX - 70, (int) cy - 70, 140, 140 }, isPinkish);

    ViewRig open;
    open.feed (10, { 0.0f, 0.0f, 1.0f });
    // A call without frames still advances the easing by one tick; 40 of them bring the gate
    // within 0.002 of 1.
    for (int tick = 0; tick < 40; ++tick)
        open.view.takeFrames (nullptr, 0);
    EXPECT_NEAR (open.view.getEasedGate(), 1.0f, 0.002f);
    const int openGlow = countInBox (open.paint ("sollweir-tide-gate-open"), { (int) nowX - 70, (int) cy - 70, 140, 140 }, isPinkish);
    // The floor of 1 keeps the threshold above zero when the closed gate shows no pink at all.
    EXPECT_GT (openGlow, 4 * std::max (1, closedGlow));

    // Settled and idle: no more repaints.
    EXPECT_FALSE (open.view.takeFrames (nullptr, 0));
    // The return value tells whether a repaint is needed, and one new frame is enough to need one.
    EXPECT_TRUE (open.view.takeFrames (std::vector<Frame> (1).data(), 1));
}

TEST (SollweirTideView, ValuesBeyondTheRangeAreDrawnAtItsEdge)
{
    ViewRig beyond, edge;
    beyond.feed (400, { 1.5f, 1.5f, 0.0f });
    edge.feed (400, { 1.0f, 1.0f, 0.0f });
    const auto a = beyond.paint ("sollweir-tide-beyond");
    const auto b = edge.paint ("sollweir-tide-edge");
    // Every third pixel each way gives 94 · 94 samples, and the assertion stops at the first
    // difference.
    for (int y = 0; y < 280; y += 3)
        for (int x = 0; x < 280; x += 3)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << ", " << y;
}
} // namespace

TEST (SollweirTideView, ItDrawsInsideASquareThreePixelsInFromItsEdges)
{
    // The disc and its rim fill the area (3, 3, width - 6, height - 6); nothing lies outside it but
    // the pink rim, printed off register to the right and below.
    for (int side : { 280, 200 })
    {
        ViewRig rig;
        rig.view.setBounds (0, 0, side, side);
        const auto image = rig.paint ("sollweir-tide-bounds-" + juce::String (side));
        const int middle = side / 2;
        // The alpha threshold skips faint antialiased pixels, which would otherwise put the edge
        // too far out.
        auto opaque = [&image] (int x, int y) { return image.getPixelAt (x, y).getAlpha() > 64; };

        // Walks inwards along the middle row and column, stopping at the centre so that an empty
        // image fails the checks without running off the end.
        int left = 0, top = 0;
        while (left < middle && ! opaque (left, middle))
            ++left;
        while (top < middle && ! opaque (middle, top))
            ++top;
        EXPECT_EQ (left, 3) << side;
        EXPECT_EQ (top, 3) << side;
        // The rim's inked ring is centred 0.75 pixels inside the area, so its inside edge lies
        // near 4.6: the paper behind it starts there.
        EXPECT_TRUE (opaque (6, middle)) << side;
    }

    // In the window, the view sits at (120, 128), 280 pixels square.
    cskl::test::TempHome home;
    // Created after the temporary home, because constructing a processor moves older presets found
    // in the home folder.
    SollweirProcessor processor;
    SollweirEditor editor (processor);
    TideView* view = nullptr;
    for (auto* child : editor.getChildren())
        if (auto* tide = dynamic_cast<TideView*> (child))
            view = tide;
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (120, 128, 280, 280));
}
