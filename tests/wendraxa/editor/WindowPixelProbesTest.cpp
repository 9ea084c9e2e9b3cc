// The window painted whole in each look, probed at the pixels its geometry fixes: the seam rule
// and the dashed rule of the hood, the rows' rules and stripes, chip and tips-chip outlines, a
// slider's thumb at both ends of its track and the level ring's peak-hold marks.
#include "EditorRig.h"

#include "wendraxa/editor/TipsSwitch.h"

namespace
{
struct Look
{
    const char* name;
    juce::uint32 background, panel, line, lineStrong, text, card, track;
};
const Look kLooks[] = {
    {"ink", 0xffefe9de, 0xfff4efe6, 0xffd8cfc0, 0xffc9bfae, 0xff2b2622, 0xfffbf8f2, 0xffd8cfc0},
    {"glass", 0xff16151b, 0xff1b1a21, 0xff302e37, 0xff45424d, 0xffe9e4d8, 0xff0e0d12, 0xff35323d},
    {"signal", 0xff070b16, 0xff0a1020, 0xff1b2640, 0xff2a3858, 0xffdce6f5, 0xff060a14, 0xff1f2c48},
};
const juce::Colour kShuffle{0xffc08a2b}, kPitch{0xffa8338a}, kHot{0xffa83428};

// A colour with the given alpha laid over an opaque one, as the renderer blends it.
juce::Colour over(juce::Colour below, juce::Colour colour, int alpha)
{
    return below.overlaidWith(colour.withAlpha(static_cast<juce::uint8>(alpha)));
}

struct Probe
{
    const char* what;
    int x, y;
    juce::Colour colour;
};

class WindowPixelProbes : public wnd::test::EditorTest
{
protected:
    WindowPixelProbes()
    {
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>>{
                 {"limit", 1.0f}, {"pauseOnStop", 0.0f}, {"outputGain", 0.0f}, {"inputGain", 0.0f}})
            wnd::test::setPlain(processor(), id, value);
        wnd::tips::setEnabled(true);
        processor().hoodOpen = true;
        reopen();
    }

    void expectProbes(const juce::Image& image, const std::vector<Probe>& probes, int tolerance = 3)
    {
        for (const auto& probe : probes)
            EXPECT_TRUE(uitest::pixelNear(image, probe.x, probe.y, probe.colour, tolerance))
                << probe.what << " at (" << probe.x << ", " << probe.y << "): drawn "
                << image.getPixelAt(probe.x, probe.y).toDisplayString(true) << ", wanted "
                << probe.colour.toDisplayString(true);
    }
};

TEST_F(WindowPixelProbes, RulesStripesAndOutlinesInEveryLook)
{
    for (int look = 0; look < 3; ++look)
    {
        const auto& l = kLooks[look];
        SCOPED_TRACE(l.name);
        editor->getProperties().set("wndLook", look);
        const auto image = cskl::test::snapshot(*editor);
        const juce::Colour background(l.background), panel(l.panel), line(l.line), text(l.text);
        expectProbes(image, {
            // The hood's panel meets the face at a one-unit rule.
            {"face", 519, 300, background},
            {"seam rule", 520, 300, line},
            {"hood panel", 521, 300, panel},
            // The dashed rule under the transcript: 4 on, 4 off from x 552, one unit at y 466.
            {"first dash", 553, 466, juce::Colour(l.lineStrong)},
            {"first gap", 557, 466, panel},
            {"second dash", 561, 466, juce::Colour(l.lineStrong)},
            {"last dash", 1161, 466, juce::Colour(l.lineStrong)},
            {"last gap", 1166, 466, panel},
            {"above the dashes", 553, 465, panel},
            {"below the dashes", 553, 467, panel},
            // Each row has a rule along its top and bottom edges and its colour's stripe.
            {"row 0 top rule", 1160, 120, line},
            {"inside row 0", 1160, 121, panel},
            {"row 0 bottom rule", 1160, 169, line},
            {"row 1 top rule", 1160, 170, line},
            {"row 0 stripe", 555, 145, kShuffle},
            {"right of the stripe", 556, 145, panel},
            {"row 2 stripe", 552, 245, kPitch},
            // The limit chip (on) outlined in its colour over a faint fill of it; the pause chip
            // (off) outlined in the line colour.
            {"limit chip outline", 457, 622, kHot},
            {"limit chip fill", 460, 615, over(background, kHot, 0x29)},
            {"left of the limit chip", 456, 622, background},
            {"pause chip outline", 344, 622, line},
            {"pause chip inside", 347, 615, background},
            // The tips chip (on) framed in the text colour at 0xb2.
            {"tips chip frame", 14, 46, over(background, text, 0xb2)},
            {"inside the tips chip", 17, 36, background},
        });
    }
}

TEST_F(WindowPixelProbes, ASlidersThumbSitsSevenUnitsInFromEachEndOfItsTrack)
{
    // The cheek slider at (705, 479): its track is 22 high from y 24, so its middle is y 514,
    // and runs from x 7 to 135 inside the slider.
    for (int look = 0; look < 3; ++look)
    {
        const auto& l = kLooks[look];
        SCOPED_TRACE(l.name);
        editor->getProperties().set("wndLook", look);
        const juce::Colour panel(l.panel), text(l.text), card(l.card), track(l.track);

        wnd::test::setPlain(processor(), "cheek", processor().parameters.getParameter("cheek")->getNormalisableRange().start);
        expectProbes(cskl::test::snapshot(*editor), {
            {"thumb's middle at the bottom of the range", 712, 514, card},
            {"thumb's left edge", 705, 514, text},
            {"thumb's right edge", 718, 514, text},
            {"thumb's top edge", 712, 507, text},
            {"below the thumb", 712, 522, panel},
            {"empty track", 760, 514, track},
            {"under the track", 760, 517, panel},
        }, 12);

        wnd::test::setPlain(processor(), "cheek", processor().parameters.getParameter("cheek")->getNormalisableRange().end);
        expectProbes(cskl::test::snapshot(*editor), {
            {"thumb's middle at the top of the range", 840, 514, card},
            {"thumb's left edge", 833, 514, text},
            {"thumb's right edge", 846, 514, text},
            {"filled track (no accent: text)", 760, 514, text},
            {"track's left end", 714, 514, text},
            {"left of the track", 710, 514, panel},
        }, 12);
    }
}

TEST_F(WindowPixelProbes, PeakHoldMarksRunFrom230To242AndTurnHotAboveZeroDb)
{
    // The ring's centre is (260, 330) in the window. The output side at -24 dB is half way up,
    // at 3 o'clock; the input side above 0 dB is at the very top.
    auto& ring = editor->levelRing;
    for (int look = 0; look < 3; ++look)
    {
        const auto& l = kLooks[look];
        SCOPED_TRACE(l.name);
        editor->getProperties().set("wndLook", look);
        ring.level = {-100.0f, -100.0f};
        ring.hold = {0.5f, -24.0f};
        const juce::Colour background(l.background), text(l.text);
        expectProbes(cskl::test::snapshot(*editor), {
            {"output hold mark's inner end", 491, 329, text},
            {"output hold mark's outer end", 501, 330, text},
            {"inside the output mark", 488, 329, background},
            {"outside the output mark", 503, 329, background},
            {"above the output mark", 491, 326, background},
            {"hot input hold mark", 259, 97, kHot},
            {"hot input hold mark", 260, 99, kHot},
            {"beside the input mark", 262, 97, background},
        }, 12);
    }
    ring.hold = {-100.0f, -100.0f};
}
} // namespace
