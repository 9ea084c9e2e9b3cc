// Pixels of the painted window at points its layout fixes, in every look: the hood's rules and
// bands, the heat bar and strip, a value slider's thumb, the eye's hold arc and the strength of
// the eye's flash.
#include "HoodRig.h"

#include <cmath>

namespace lvrtest
{
namespace
{
struct LookColours
{
    juce::uint32 background, eyeArc, eyeFlash, panel, line, lineStrong, text, accent, thumb, track;
    float flashStrength;
};

const LookColours looks[3] = {
    { 0xFFEFE9DE, 0xFF2B2622, 0xFFEFE9DE, 0xFFF4EFE6, 0xFFD8CFC0, 0xFFC9BFAE, 0xFF2B2622, 0xFFA8452E, 0xFFFBF8F2,
      0xFFD8CFC0, 0.9f },
    { 0xFF16151B, 0xFFF3E3B8, 0xFFFFF6E2, 0xFF1B1A21, 0xFF302E37, 0xFF45424D, 0xFFE9E4D8, 0xFFC9A86A, 0xFF0E0D12,
      0xFF35323D, 0.45f },
    { 0xFF070B16, 0xFF7FE0FF, 0xFF78C8FF, 0xFF0A1020, 0xFF1B2640, 0xFF2A3858, 0xFFDCE6F5, 0xFF7FE0FF, 0xFF060A14,
      0xFF1F2C48, 0.3f },
};

// Solid fills come out exact; a few steps allow for the blending of translucent ones, and more
// for a pixel on a line 1.5 wide, which the line does not cover whole.
constexpr int kTolerance = 3;
constexpr int kThinLineTolerance = 12;

struct Probe
{
    const char* what;
    int x, y;
    juce::uint32 LookColours::*colour;
    int tolerance = kTolerance;
};

// The eye's centre and radius in the window: the eye is 420 x 420 at (50, 104).
const juce::Point<float> eyeCentre { 260.0f, 314.0f };
constexpr float eyeRadius = 209.0f;

// The pixel under the point at a distance from the eye's centre and an angle in degrees clockwise
// from the top.
juce::Point<int> onTheEye (float distance, float degrees)
{
    const float a = juce::degreesToRadians (degrees);
    return { static_cast<int> (std::floor (eyeCentre.x + distance * std::sin (a))),
             static_cast<int> (std::floor (eyeCentre.y - distance * std::cos (a))) };
}

struct PixelProbesTest : HoodTest
{
    void inLook (int look)
    {
        processor->look.store (look);
        frames (kFrame);
        hood().refresh();
        eye().flash = 0.0f;
        eye().holdArc = 0.0f;
    }

    // The window painted in each look, each probe in the look's colour.
    template <std::size_t n>
    void probeEveryLook (const Probe (&probes)[n])
    {
        for (int look = 0; look < 3; ++look)
        {
            inLook (look);
            const auto image = cskl::test::snapshot (*editor);
            for (const auto& p : probes)
                expectAt (image, p.x, p.y, looks[look].*(p.colour), juce::String (p.what) + ", look " + juce::String (look),
                          p.tolerance);
        }
    }

    static void expectAt (const juce::Image& image, int x, int y, juce::uint32 argb, const juce::String& what,
                          int tolerance = kTolerance)
    {
        const auto c = image.getPixelAt (x, y);
        EXPECT_TRUE (uitest::pixelNear (image, x, y, juce::Colour (argb), tolerance))
            << what << " at " << x << ", " << y << ": " << c.toDisplayString (true) << " instead of "
            << juce::Colour (argb).toDisplayString (true);
    }
};

TEST_F (PixelProbesTest, RulesBandsHeatBarAndStripOfTheHood)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    hood().heatButtons[2]->onClick(); // "med": the bar half full
    const Probe probes[] = {
        { "window background", 5, 5, &LookColours::background },
        { "the hood's left rule", 520, 90, &LookColours::line },
        { "beside the hood's rule", 521, 90, &LookColours::panel },
        { "the rule above the rows", 600, 98, &LookColours::line },
        { "above that rule", 600, 97, &LookColours::panel },
        { "a row's bottom rule", 713, 154, &LookColours::line },
        { "a row's ground", 713, 153, &LookColours::panel },
        { "the next row's ground", 713, 155, &LookColours::panel },
        { "left of the heat bar", 906, 40, &LookColours::panel },
        { "the heat bar's filled half", 925, 40, &LookColours::accent },
        { "the heat bar's empty half", 975, 40, &LookColours::track },
        { "right of the heat bar", 994, 40, &LookColours::panel },
        { "above the heat bar", 925, 36, &LookColours::panel },
        { "below the heat bar", 925, 43, &LookColours::panel },
        { "the heat strip's top edge", 744, 540, &LookColours::lineStrong },
        { "inside an off heat chip", 744, 542, &LookColours::panel },
        { "the heat strip's bottom edge", 744, 569, &LookColours::lineStrong },
        { "the heat strip's rounded corner", 720, 540, &LookColours::panel },
        { "the divider before the second chip", 768, 555, &LookColours::lineStrong },
        { "left of that divider", 767, 555, &LookColours::panel },
        { "the divider before the fourth chip", 864, 555, &LookColours::lineStrong },
        { "the chip that is on", 820, 545, &LookColours::text },
    };
    probeEveryLook (probes);
}

TEST_F (PixelProbesTest, TheGlideSlidersThumbSitsAtItsValueOnTheTrack)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb }));
    // Glide 1.5 s sits at ln (1.5 / 0.05) / ln 120 of the 78-pixel track from x 6 of the slider at (720, 578, 90, 40);
    // the thumb's centre is 6.5 above the slider's bottom: a disc 11 across in `thumb` ringed at 9.5 across, 1.5 wide.
    const float value = std::log (1.5f / 0.05f) / std::log (120.0f);
    const float cx = 720.0f + 6.0f + value * 78.0f, cy = 578.0f + 40.0f - 6.5f;
    const int x = static_cast<int> (std::floor (cx)), y = static_cast<int> (std::floor (cy));
    const Probe probes[] = {
        { "the thumb's centre", x, y, &LookColours::thumb },
        { "the ring's top", x, static_cast<int> (std::floor (cy - 4.75f)), &LookColours::text, kThinLineTolerance },
        { "the ring's bottom", x, static_cast<int> (std::floor (cy + 4.75f)), &LookColours::text, kThinLineTolerance },
        { "the ring's left", static_cast<int> (std::floor (cx - 4.75f)), y, &LookColours::text, kThinLineTolerance },
        { "above the thumb", x, static_cast<int> (std::floor (cy - 7.0f)), &LookColours::panel },
        { "the fill left of the thumb", static_cast<int> (std::floor (cx - 7.0f)), y, &LookColours::text },
        { "the track right of the thumb", static_cast<int> (std::floor (cx + 7.0f)), y, &LookColours::track },
        { "the fill near the track's start", 740, y, &LookColours::text },
        { "the track near its end", 800, y, &LookColours::track },
        { "above the track", 800, y - 2, &LookColours::panel },
    };
    probeEveryLook (probes);
}

TEST_F (PixelProbesTest, TheHoldArcRunsClockwiseFromTheTopTwelvePixelsInsideTheRim)
{
    for (int look = 0; look < 3; ++look)
    {
        inLook (look);
        const auto without = cskl::test::snapshot (*editor);
        eye().holdArc = 0.25f; // a quarter: from the top to three o'clock
        const auto with = cskl::test::snapshot (*editor);
        const auto tag = ", look " + juce::String (look);

        // On the arc: radius 209 - 12, stroked 4 wide.
        for (const float degrees : { 2.0f, 45.0f, 88.0f })
            for (const float distance : { 196.0f, 197.0f })
            {
                const auto p = onTheEye (distance, degrees);
                expectAt (with, p.x, p.y, looks[look].eyeArc, "the arc at " + juce::String (degrees) + " degrees, "
                                                               + juce::String (distance) + tag);
            }
        // At the top the stroke covers rows 115 to 118 (radius 195 to 199 from the centre at y 314);
        // the path's flattening leaves the edge rows a little short of whole.
        constexpr int edge = 20;
        expectAt (with, 262, 116, looks[look].eyeArc, "the arc at the top" + tag);
        expectAt (with, 262, 117, looks[look].eyeArc, "the arc at the top" + tag);
        expectAt (with, 262, 115, looks[look].eyeArc, "the arc's outer row at the top" + tag, edge);
        expectAt (with, 262, 118, looks[look].eyeArc, "the arc's inner row at the top" + tag, edge);
        expectAt (with, 262, 114, without.getPixelAt (262, 114).getARGB(), "outside the arc at the top" + tag, edge);
        expectAt (with, 262, 119, without.getPixelAt (262, 119).getARGB(), "inside the arc at the top" + tag, edge);
        // Off it: before the top, past the quarter, inside and outside the stroke, the picture is as without.
        for (const auto& [distance, degrees] : { std::pair { 197.0f, -6.0f }, std::pair { 197.0f, 96.0f },
                                                std::pair { 192.0f, 45.0f }, std::pair { 202.0f, 45.0f } })
        {
            const auto p = onTheEye (distance, degrees);
            expectAt (with, p.x, p.y, without.getPixelAt (p.x, p.y).getARGB(),
                      "off the arc at " + juce::String (degrees) + " degrees, " + juce::String (distance) + tag);
        }
    }
}

TEST_F (PixelProbesTest, TheFlashCoversTheDiscAtEachLooksStrength)
{
    for (int look = 0; look < 3; ++look)
    {
        inLook (look);
        // A wedge of one dark colour, so that the flash shows against it in every look.
        const juce::Colour ground (0xFF202020);
        eye().wedge.clear (eye().wedge.getBounds(), ground);
        const auto flashColour = juce::Colour (looks[look].eyeFlash);
        const float strength = looks[look].flashStrength;
        const auto expected = juce::Colour::fromFloatRGBA (
            ground.getFloatRed() + (flashColour.getFloatRed() - ground.getFloatRed()) * strength,
            ground.getFloatGreen() + (flashColour.getFloatGreen() - ground.getFloatGreen()) * strength,
            ground.getFloatBlue() + (flashColour.getFloatBlue() - ground.getFloatBlue()) * strength, 1.0f);

        const auto without = cskl::test::snapshot (*editor);
        eye().flash = 1.0f;
        const auto with = cskl::test::snapshot (*editor);
        eye().flash = 0.0f;
        const auto tag = ", look " + juce::String (look);
        for (const auto& [distance, degrees] : { std::pair { 100.0f, 0.0f }, std::pair { 150.0f, 130.0f },
                                                std::pair { 60.0f, 250.0f }, std::pair { 185.0f, 300.0f } })
        {
            const auto p = onTheEye (distance, degrees);
            expectAt (without, p.x, p.y, ground.getARGB(), "the wedge's ground" + tag);
            expectAt (with, p.x, p.y, expected.getARGB(), "the flash at " + juce::String (degrees) + " degrees" + tag);
        }
        // Outside the disc the flash leaves the window alone.
        const auto outside = onTheEye (eyeRadius + 4.0f, 45.0f);
        expectAt (with, outside.x, outside.y, looks[look].background, "outside the disc" + tag);
    }
}
} // namespace
} // namespace lvrtest
