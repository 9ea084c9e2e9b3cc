// The whole window painted headless, at 100 % and at 200 %, after a second of music through a
// morph pair held halfway between its two sounds: saved as PNGs for a person to look at, and
// checked for what a user would see at once.
#include "EditorRig.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"
#include "support/Snapshot.h"

namespace
{
using plntest::EditorTest;
using namespace pln::theme;

class EditorSnapshot : public EditorTest
{
protected:
    // One second at 48 kHz in 30 slices, the displays ticking after each as their timers would.
    void playOneSecond()
    {
        cskl::test::ProcessorRenderer host (*processor, 48000.0, 512);
        const int slice = 1600;
        for (int i = 0; i < 30; ++i)
        {
            const auto left = cskl::test::sine (slice, 220.0, 48000.0, 0.4f);
            const auto right = cskl::test::noise (slice, (std::uint32_t) (i + 1), 0.2f);
            host.render (cskl::test::channels (left, right), cskl::test::BlockPlan::fixed (400));
            tickDisplays();
        }
    }

    void tickDisplays()
    {
        auto& e = *editor;
        e.inMeter.timerCallback();
        e.outMeter.timerCallback();
        for (juce::Timer* t : std::initializer_list<juce::Timer*> { &e.inLevel, &e.outLevel, &e.spectrum, &e.scope,
                                                                    &e.correlation, &e.heat, &e.infoLine, &e.lens })
            t->timerCallback();
        e.timerCallback();
    }
};

TEST_F (EditorSnapshot, TheWindowAfterASecondOfAMorphPairHalfway)
{
    // Sound B: the echo and the rotor on, more kaputt; the fader halfway.
    set ("echoOn", 1.0f);
    set ("rotorOn", 1.0f);
    set ("kaputt", 0.6f);
    processor->presets.setSlots (0, processor->presets.toText());
    set ("rotorOn", 0.0f);
    set ("kaputt", 0.15f);
    set ("morph", 0.5f);
    editor->refresh();

    playOneSecond();

    EXPECT_TRUE (editor->infoLine.text.contains ("morph 50 %")) << editor->infoLine.text;
    const auto small = cskl::test::snapshot (*editor);
    ASSERT_EQ (small.getWidth(), 1200);
    ASSERT_EQ (small.getHeight(), 600);
    cskl::test::savePng (small, "pellonar_editor_100");

    editor->helpMenuResult (300);
    tickDisplays();
    const auto large = cskl::test::snapshot (*editor);
    ASSERT_EQ (large.getWidth(), 2400);
    ASSERT_EQ (large.getHeight(), 1200);
    cskl::test::savePng (large, "pellonar_editor_200");

    // The same picture twice as large: the band, the panel and the glass of the spectrum.
    for (const auto& [x, y, colour] : { std::tuple { 10, 100, desk::band }, std::tuple { 300, 590, desk::panel },
                                         std::tuple { 1190, 480, desk::panel } })
    {
        EXPECT_TRUE (uitest::pixelNear (small, x, y, colour, 6)) << x << "," << y;
        EXPECT_TRUE (uitest::pixelNear (large, 2 * x, 2 * y, colour, 6)) << x << "," << y;
    }
    // The spectrum shows the music: its glass is not one flat colour.
    const auto spectrumArea = editor->spectrum.getBounds().reduced (8);
    EXPECT_LT (uitest::countNear (small, spectrumArea, small.getPixelAt (spectrumArea.getCentreX(), spectrumArea.getY() + 4), 4),
               spectrumArea.getWidth() * spectrumArea.getHeight() * 95 / 100);
    EXPECT_GT (cskl::test::paintedFraction (small), 0.3);
}
} // namespace
