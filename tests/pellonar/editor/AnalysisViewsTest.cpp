/*
 * Plays known signals through a processor and checks what the spectrum, correlation and scope
 * views make of them. Sound has to be rendered before the tick that is meant to see it: the views
 * read what the processor has kept of its latest audio. The tests call measure, tick or
 * timerCallback themselves, so no result depends on a running timer, and the last test checks just
 * the starting and stopping of those timers. Tests that need another sample rate or an untouched
 * history build a processor of their own.
 */
#include "pellonar/editor/ScopeView.h"
#include "pellonar/editor/SpectrumView.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"
#include "support/Snapshot.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace pln::theme;
using pln::ui::CorrelationView;
using pln::ui::ScopeView;
using pln::ui::SpectrumView;

// gtest builds a new fixture for each test, so a test starts with a processor that has played
// nothing. The views are locals of the test bodies and so are destroyed before the processor they
// refer to.
struct AnalysisViews : ::testing::Test
{
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    juce::SharedResourcePointer<Riso> theme;

    // Renders stereo input through the processor with the dry signal passed straight through.
    void render (const std::vector<float>& left, const std::vector<float>& right, double rate = 48000.0)
    {
        // At a mix of 0 the output equals the input, so the levels and correlations expected below
        // can be worked out from the test signal alone.
        plntest::setPlain (*processor, "mix", 0.0f);
        cskl::test::ProcessorRenderer renderer (*processor, rate, 512);
        renderer.render ({ left, right }, cskl::test::BlockPlan::fixed (512));
    }

    static std::vector<float> negated (std::vector<float> x)
    {
        for (auto& v : x)
            v = -v;
        return x;
    }
};

// Band k is centred on 20 Hz x 1.0754^k, and 95 such steps make a factor of 1000, so band 95 sits
// at 20 kHz. For 1000 Hz, ln 50 / ln 1.0754 = 53.8, which rounds to band 54. The frequency must
// not lie below band 0, or the index turns negative.
int bandHolding (double frequency)
{
    // The band whose edges hold the frequency.
    return (int) std::round (std::log (frequency / 20.0) / std::log (1.075422076112561));
}

TEST_F (AnalysisViews, AFullScaleSineAtABinCentreReadsAboutZeroDecibels)
{
    SpectrumView spectrum (*theme, *processor);
    // Bin 85 is 996.09 Hz. A whole number of cycles fits the 4096 samples, so the peak falls on
    // the bin and loses nothing between two bins.
    const double frequency = 85.0 * 48000.0 / 4096.0;
    const auto tone = cskl::test::sine (4096, frequency, 48000.0, 1.0f);
    float levels[SpectrumView::kBands];
    spectrum.measure (tone.data(), levels);
    EXPECT_NEAR (levels[bandHolding (frequency)], 0.0f, 0.1f);
    // Twelve bands down is about 424 Hz, some 49 bins below the tone and well outside the main
    // lobe of the Hann window.
    EXPECT_LT (levels[bandHolding (frequency) - 12], -40.0f);
}

TEST_F (AnalysisViews, TheLowestBandIsInterpolatedBetweenItsTwoBins)
{
    // Band 0 (20 Hz) lies at bin 1.7067 at 48 kHz. A sine at bin 1 gives |X(1)| = 1024 and, through
    // the Hann window, |X(2)| = 512: the band reads 1024 + (512 - 1024) x 0.7067 of 1024.
    SpectrumView spectrum (*theme, *processor);
    const auto tone = cskl::test::sine (4096, 48000.0 / 4096.0, 48000.0, 1.0f);
    float levels[SpectrumView::kBands];
    spectrum.measure (tone.data(), levels);
    // c is the band's position in bins, 1.7067, so the expected level is 20 log10 (1 - 0.5 x
    // 0.7067) = -3.79 dB.
    const double c = 20.0 * 4096.0 / 48000.0;
    EXPECT_NEAR (levels[0], 20.0 * std::log10 (1.0 - 0.5 * (c - 1.0)), 0.05);
}

TEST_F (AnalysisViews, RealAudioLightsItsBandAndSilenceSitsOnTheBottomLine)
{
    SpectrumView spectrum (*theme, *processor);
    spectrum.setSize (446, 168);
    spectrum.tick();
    for (float level : spectrum.wet)
        EXPECT_FLOAT_EQ (level, -120.0f);

    const auto tone = cskl::test::sine (48000, 1000.0, 48000.0, 0.5f);
    render (tone, tone);
    // The levels rise with a 70 ms time constant: after a second they have settled.
    for (int i = 0; i < 30; ++i)
        spectrum.tick();
    const int band = bandHolding (1000.0);
    // Half of full scale is -6.02 dB. The tone lies between bins, at 85.33, hence a wider
    // tolerance than for the tone on a bin centre.
    EXPECT_NEAR (spectrum.wet[(size_t) band], -6.0f, 1.5f);
    EXPECT_NEAR (spectrum.dry[(size_t) band], -6.0f, 1.5f);
    cskl::test::savePng (cskl::test::snapshot (spectrum), "pellonar-spectrum-tone");
}

TEST_F (AnalysisViews, TheRingRateFollowsTheHostRate)
{
    // At 96 kHz the rings keep every second sample: 20 kHz stays inside the transform.
    {
        SpectrumView spectrum (*theme, *processor);
        const auto tone = cskl::test::sine (96000, 19800.0, 96000.0, 0.5f);
        // 19.8 kHz belongs to band 95 (94.86 rounded). Keeping every second sample gives a ring
        // rate of 48 kHz, whose limit of 24 kHz still holds it.
        render (tone, tone, 96000.0);
        EXPECT_EQ (processor->engine.ringStep.load(), 2);
        spectrum.tick();
        EXPECT_GT (spectrum.wet[95], -40.0f);
    }
    // At a ring rate of 32 kHz the top bands lie beyond the transform's last bin.
    auto slow = plntest::makeProcessor();
    plntest::setPlain (*slow, "mix", 0.0f);
    // The fixture's render would use the fixture's own processor, so this one gets its own
    // renderer. Half of 32 kHz is 16 kHz: band 95 at 20 kHz has no bin and stays on the floor,
    // while band 60, near 1.6 kHz, still shows the noise.
    cskl::test::ProcessorRenderer renderer (*slow, 32000.0, 512);
    const auto noise = cskl::test::noise (32000, 7, 0.5f);
    renderer.render ({ noise, noise }, cskl::test::BlockPlan::fixed (512));
    SpectrumView spectrum (*theme, *slow);
    spectrum.tick();
    EXPECT_EQ (slow->engine.ringStep.load(), 1);
    EXPECT_FLOAT_EQ (spectrum.wet[95], -120.0f);
    EXPECT_GT (spectrum.wet[60], -60.0f);
}

TEST_F (AnalysisViews, ThePeakLineFallsAThirdOfADecibelATick)
{
    SpectrumView spectrum (*theme, *processor);
    const auto tone = cskl::test::sine (48000, 1000.0, 48000.0, 0.5f);
    render (tone, tone);
    spectrum.tick();
    const int band = bandHolding (1000.0);
    const float top = spectrum.peak[(size_t) band];
    // A second of silence replaces the tone in the audio the view measures, so the next ticks find
    // nothing that could lift the peak again.
    render (std::vector<float> (48000, 0.0f), std::vector<float> (48000, 0.0f));
    spectrum.tick();
    EXPECT_NEAR (spectrum.peak[(size_t) band], top - 0.3f, 1e-4f);
    spectrum.tick();
    EXPECT_NEAR (spectrum.peak[(size_t) band], top - 0.6f, 1e-4f);
}

TEST_F (AnalysisViews, ATickAllocatesNothing)
{
    SpectrumView spectrum (*theme, *processor);
    CorrelationView correlation (*theme, *processor);
    // The first spectrum tick runs before the guard exists, so anything it sets up once is not
    // counted. The correlation view gets no such warm-up: its first callback must already be free
    // of allocations.
    spectrum.tick();
    cskl::test::AllocationGuard guard;
    spectrum.tick();
    correlation.timerCallback();
    EXPECT_EQ (guard.allocations(), 0u);
}

TEST_F (AnalysisViews, CorrelationOfTheOutput)
{
    const auto tone = cskl::test::sine (8192, 440.0, 48000.0, 0.5f);
    struct Case
    {
        const char* what;
        std::vector<float> left, right;
        const char* text;
        juce::Colour colour;
    };
    // Silence has no energy to divide by and must still read as zero. The minus sign is U+2212 in
    // UTF-8, and its literal is split because the digit 1 would otherwise be read as part of the
    // hex escape.
    const std::vector<Case> cases {
        { "mono", tone, tone, "+1.00", desk::bone },
        { "opposite", tone, negated (tone), "\xe2\x88\x92" "1.00", desk::hot },
        { "silence", std::vector<float> (8192, 0.0f), std::vector<float> (8192, 0.0f), "+0.00", desk::bone },
    };
    for (const auto& c : cases)
    {
        // A new processor keeps the previous case's sound out of this one. The old one can go
        // because the view that referred to it ended with the previous pass of the loop.
        processor = plntest::makeProcessor();
        render (c.left, c.right);
        CorrelationView view (*theme, *processor);
        view.setSize (91, 168);
        view.timerCallback();
        EXPECT_EQ (view.valueText(), juce::String::fromUTF8 (c.text)) << c.what;
        const auto image = cskl::test::snapshot (view);
        EXPECT_GT (uitest::countNear (image, { 0, 168 - 31, 91, 22 }, c.colour, 20), 5) << c.what;
        cskl::test::savePng (image, juce::String ("pellonar-correlation-") + c.what);
    }

    // A slightly negative correlation that rounds to zero still shows as negative.
    CorrelationView view (*theme, *processor);
    // Set directly, with no callback afterwards to overwrite it. The text follows the rounded
    // value, but the colour follows the sign of the unrounded one.
    view.value = -0.001f;
    EXPECT_EQ (view.valueText(), "+0.00");
    view.setSize (91, 168);
    EXPECT_GT (uitest::countNear (cskl::test::snapshot (view), { 0, 168 - 31, 91, 22 }, desk::hot, 20), 5);
}

TEST_F (AnalysisViews, TheScopeZoomsIntoSilenceAndOutOfABurst)
{
    ScopeView scope (*theme, *processor);
    scope.setSize (164, 164);
    render (std::vector<float> (4800, 0.0f), std::vector<float> (4800, 0.0f));
    scope.tick();
    EXPECT_FLOAT_EQ (scope.zoom, 220.0f);

    // 1600 samples are one thirtieth of a second and hold exactly 10 cycles of 300 Hz, so bursts
    // rendered one after another join without a jump.
    const auto burst = cskl::test::sine (1600, 300.0, 48000.0, 0.9f);
    // A burst: the zoom heads for its target a third of the way each tick (1 - e^(-5/12)).
    render (burst, burst);
    scope.tick();
    // Equal channels peaking at 0.9 sum to 1.8, and 0.7071 scales that to 1.273 along the
    // diagonal, so the target is about 0.519. The first tick takes the zoom from 220 to about
    // 145.2.
    const float target = 0.66f / (0.7071f * 1.8f);
    EXPECT_NEAR (scope.zoom, 220.0f + (target - 220.0f) * (1.0f - std::exp (-5.0f / 12.0f)), 0.01f);
    for (int i = 0; i < 30; ++i)
    {
        render (burst, burst);
        scope.tick();
    }
    // After 31 ticks e^(-31 x 5/12) of the distance is left, about 0.0005, which is well inside
    // the one percent allowed.
    EXPECT_NEAR (scope.zoom, target, 0.01f * target);
}

// A nearly mono signal turns the trace back on itself at almost every step; the framework's
// curved joints failed their own check there (a JUCE assertion with the editor open).
TEST (ScopeTrace, ANearlyMonoTraceDrawsWithoutTrippingTheFrameworksChecks)
{
    juce::Random random (1);
    std::vector<float> left (2048), right (2048);
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    for (int round = 0; round < 200; ++round)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = random.nextFloat() * 2.0f - 1.0f;
            // The channels differ by at most 0.05, and by as little as some hundred-millionths, so
            // the turns range from visible to nearly exact reversals.
            right[i] = left[i] + (random.nextFloat() - 0.5f) * std::pow (10.0f, -1.0f - 6.0f * random.nextFloat());
        }
        // The test's main fails the test on any framework assertion.
        ScopeView::drawTrace (image, left.data(), right.data(), (int) left.size(), 100.0f, 50.0f);
    }
    int drawn = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        drawn += image.getPixelAt (100, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (drawn, 100) << "the trace runs up and down the middle";
}

TEST_F (AnalysisViews, MonoDrawsAVerticalTraceAndOppositesAHorizontalOne)
{
    const auto tone = cskl::test::sine (4800, 300.0, 48000.0, 0.5f);
    auto extent = [&] (const std::vector<float>& left, const std::vector<float>& right)
    {
        auto p = plntest::makeProcessor();
        plntest::setPlain (*p, "mix", 0.0f);
        cskl::test::ProcessorRenderer renderer (*p, 48000.0, 512);
        ScopeView scope (*theme, *p);
        scope.setSize (164, 164);
        // This tick passes before any sound, so the second one is the first to find the tone.
        scope.tick();
        renderer.render ({ left, right }, cskl::test::BlockPlan::fixed (512));
        scope.tick();
        const auto& trace = scope.trace();
        // Grows into the smallest rectangle around the clearly lit pixels. The first pixel starts
        // it, since a union with the empty rectangle would pull in the corner at 0, 0. If nothing
        // is lit it stays empty, and the strict comparisons below fail.
        juce::Rectangle<int> lit;
        for (int y = 0; y < trace.getHeight(); ++y)
            for (int x = 0; x < trace.getWidth(); ++x)
                if (trace.getPixelAt (x, y).getAlpha() > 0x20)
                    lit = lit.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : lit.getUnion ({ x, y, 1, 1 });
        return lit;
    };
    const auto mono = extent (tone, tone);
    EXPECT_GT (mono.getHeight(), 4 * mono.getWidth());
    const auto opposite = extent (tone, negated (tone));
    EXPECT_GT (opposite.getWidth(), 4 * opposite.getHeight());
}
} // namespace

namespace
{
TEST_F (AnalysisViews, DisplaysTickOnlyWhileVisible)
{
    std::vector<std::unique_ptr<juce::Component>> views;
    views.push_back (std::make_unique<SpectrumView> (*theme, *processor));
    views.push_back (std::make_unique<ScopeView> (*theme, *processor));
    views.push_back (std::make_unique<CorrelationView> (*theme, *processor));
    for (auto& view : views)
    {
        // The list holds plain components, so the cast finds each view's timer side, and the
        // assertion stops the test before a null pointer is used.
        auto* timer = dynamic_cast<juce::Timer*> (view.get());
        ASSERT_NE (timer, nullptr);
        view->setVisible (true);
        EXPECT_TRUE (timer->isTimerRunning());
        // Integer division makes this 33 ms.
        EXPECT_EQ (timer->getTimerInterval(), 1000 / 30);
        view->setVisible (false);
        EXPECT_FALSE (timer->isTimerRunning());
    }
}
} // namespace
