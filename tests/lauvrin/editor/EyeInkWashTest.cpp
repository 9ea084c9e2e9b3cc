// Ink's wash, run by the eye's own frame step: whatever the wedge held before, its ground comes
// back to the paper colour exactly, away from the blobs drawn now, and the wash keeps its pace
// while the ground is far from the paper.
#include "EditorRig.h"

#include <cmath>

namespace lvrtest
{
namespace
{
const juce::Colour paper (0xFFEFE9DEu); // Ink's eye ground

// Three locked slots of types without grain, every value 0: small blobs that hold still.
lauvrin::Rack stillRack()
{
    return lvrtest::stillRack ({ 2, 3, 5 }); // Filter, Chorus, Delay
}

struct EyeInkWash : EditorTest
{
    EyeInkWash()
    {
        processor->look.store (0);
        frames (kFrame);
    }

    void loadStillRack()
    {
        processor->outputRms.store (0.0f);
        processor->loadRack (stillRack(), {});
        frames (0.5); // the replaced shards fade out within 0.4 s
    }

    // Whether an image pixel may lie under a blob the eye draws now: within the largest radius a
    // locked piece's blob takes (plus a margin) of one of its three mirrored centres.
    bool underABlob (int px, int py)
    {
        auto& e = eye();
        const float seg = juce::MathConstants<float>::twoPi / static_cast<float> (e.segments);
        const juce::Point<float> at ((static_cast<float> (px) + 0.5f) / e.pixelScale,
                                     (static_cast<float> (py) + 0.5f) / e.pixelScale - 0.12f * e.radius);
        const float c2 = std::cos (2.0f * seg), s2 = std::sin (2.0f * seg);
        for (const auto& shard : e.shards)
        {
            if (shard.appear <= 0.0f)
                continue;
            for (int piece = 0; piece < 2; ++piece)
            {
                const float a = shard.value (piece, LauvrinEye::Shard::turn) * seg;
                const float r = shard.value (piece, LauvrinEye::Shard::reach) * e.radius;
                const float s = shard.value (piece, LauvrinEye::Shard::size) * e.radius * 0.7f;
                const float reach = std::max (1.7f * s, 2.0f) * 1.1f * (1.0f + 0.5f * shard.flash) + 2.0f;
                const juce::Point<float> p (r * std::cos (a), r * std::sin (a));
                for (const auto& q : { p, juce::Point<float> (p.x, -p.y),
                                       juce::Point<float> (p.x * c2 + p.y * s2, p.x * s2 - p.y * c2) })
                    if (q.getDistanceFrom (at) <= reach)
                        return true;
            }
        }
        return false;
    }

    // The pixels away from every blob drawn now.
    std::vector<juce::Point<int>> ground()
    {
        std::vector<juce::Point<int>> points;
        for (int y = 0; y < eye().wedge.getHeight(); ++y)
            for (int x = 0; x < eye().wedge.getWidth(); ++x)
                if (! underABlob (x, y))
                    points.push_back ({ x, y });
        return points;
    }
};

juce::String hex (juce::Colour c)
{
    return "#" + c.toDisplayString (false);
}

TEST_F (EyeInkWash, TheGroundReachesThePaperExactly)
{
    struct Case
    {
        const char* what;
        bool trails; // laid by a factory rack turning at a loud level, else the image starts black
    };
    for (const auto c : { Case { "a black image", false }, Case { "the trails of a moving rack", true } })
    {
        SCOPED_TRACE (c.what);
        if (c.trails)
        {
            ASSERT_TRUE (processor->applyFactoryPreset (1));
            processor->outputRms.store (0.3f);
            frames (3.0);
        }
        const auto before = eye().wedge.createCopy();
        loadStillRack();
        if (! c.trails)
            eye().wedge.clear (eye().wedge.getBounds(), juce::Colours::black);

        const auto points = ground();
        const int pixels = eye().wedge.getWidth() * eye().wedge.getHeight();
        ASSERT_GT (static_cast<int> (points.size()), pixels / 3) << "most of the wedge is ground";
        if (c.trails)
        {
            int stained = 0;
            for (const auto& p : points)
                stained += before.getPixelAt (p.x, p.y) != paper ? 1 : 0;
            ASSERT_GT (stained, 5000) << "the moving rack left trails where the still one draws nothing";
        }

        frames (1200 * kFrame);
        int off = 0;
        juce::Colour worst = paper;
        for (const auto& p : points)
        {
            const auto pixel = eye().wedge.getPixelAt (p.x, p.y);
            if (pixel != paper)
            {
                ++off;
                worst = pixel;
            }
        }
        EXPECT_EQ (off, 0) << "ground pixels still off the paper after 1,200 frames, e.g. " << hex (worst);
    }
}

// Far from the paper the wash closes its share of the distance each frame, as a fill of the paper
// at the frame's alpha does (rounded to 8 bits; 0.12 every twelfth frame): making it reach the
// paper must not make it faster or slower there.
TEST_F (EyeInkWash, FarFromThePaperTheWashKeepsItsPace)
{
    loadStillRack();
    eye().wedge.clear (eye().wedge.getBounds(), juce::Colours::black);
    const auto points = ground();
    ASSERT_FALSE (points.empty());
    const auto probe = points[points.size() / 2];
    float expected[3] = { 0.0f, 0.0f, 0.0f };
    const float target[3] = { 239.0f, 233.0f, 222.0f };
    for (int frame = 0; frame < 40; ++frame)
    {
        const float fade = std::clamp (eye().fade, 0.0f, 1.0f);
        const float alpha = (eye().frameCounter + 1) % 12 == 0 ? 31.0f / 255.0f : std::round (fade * 255.0f) / 255.0f;
        frames (kFrame);
        for (int k = 0; k < 3; ++k)
            expected[k] += (target[k] - expected[k]) * alpha;
        const auto pixel = eye().wedge.getPixelAt (probe.x, probe.y);
        const float got[3] = { static_cast<float> (pixel.getRed()), static_cast<float> (pixel.getGreen()),
                               static_cast<float> (pixel.getBlue()) };
        // The distance left to the paper, within a few 8-bit steps of the exact wash.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (target[k] - got[k], target[k] - expected[k], 3.0f)
                << "frame " << frame << ", channel " << k;
    }
}
} // namespace
} // namespace lvrtest
