/*
 * Draws live spectra of two signals with a falling peak line above them. While the view is
 * visible, a 30 Hz timer runs tick, which copies 4096 samples from each of three rings, has
 * measure turn them into band levels, and moves the dry, wet and peak arrays towards the result in
 * decibels. paint only reads those arrays, smooths copies of them across the bands and draws them
 * as curves. Timer callbacks and painting both run on JUCE's message thread, so the arrays and the
 * work buffers need no lock.
 */
#include "pellonar/editor/SpectrumView.h"

#include "pellonar/editor/GlassPanel.h"
#include "pellonar/editor/RingReader.h"
#include "pellonar/processor/PluginProcessor.h"

namespace pln::ui
{
using namespace pln::theme;

namespace
{
constexpr float kBandRatio = 1.075422076112561f; // 1000^(1/95): 20 Hz to 20 kHz in 96 bands
constexpr float kHalfBand = 1.037025590866764f;  // its square root

// Maps decibels linearly to a y position: -84 dB lies on `bottom` and -12 dB at y = 8, with values
// outside held at those ends. With `bottom` at 100, -48 dB is halfway, so y = 100 - 0.5 * 92 = 54.
float levelY (float d, float bottom)
{
    if (d < -84.0f)
        return bottom;
    return bottom - ((std::min (d, -12.0f) + 84.0f) / 72.0f) * (bottom - 8.0f);
}

// A smooth curve through the 96 values (Catmull-Rom as cubic Beziers).
juce::Path curveThrough (const std::array<float, SpectrumView::kBands>& v, float w, float bottom)
{
    auto point = [&] (int p)
    {
        // The control points below ask for indices -1 and 96 at the two ends; clamping repeats the
        // end point there instead of reading outside the array.
        p = std::clamp (p, 0, SpectrumView::kBands - 1);
        return juce::Point<float> { (float) p / 95.0f * w, levelY (v[(size_t) p], bottom) };
    };
    juce::Path path;
    path.startNewSubPath (point (0));
    for (int j = 0; j < SpectrumView::kBands - 1; ++j)
    {
        // A sixth of the distance between a point's two neighbours gives both segments that meet
        // there the same tangent, so the joints show no corner.
        const auto c1 = point (j) + (point (j + 1) - point (j - 1)) / 6.0f;
        const auto c2 = point (j + 1) - (point (j + 2) - point (j)) / 6.0f;
        path.cubicTo (c1, c2, point (j + 1));
    }
    return path;
}

// A weighted mean over neighbouring bands, in decibels. Dividing by the sum of the weights keeps a
// flat spectrum at its level, and the end bands stand in for neighbours beyond the edge. The
// weights should be odd in number so that the middle one falls on the band itself.
std::array<float, SpectrumView::kBands> smoothed (const std::array<float, SpectrumView::kBands>& v, std::initializer_list<float> weights)
{
    std::array<float, SpectrumView::kBands> out {};
    const int half = (int) weights.size() / 2;
    float total = 0.0f;
    for (float weight : weights)
        total += weight;
    for (int p = 0; p < SpectrumView::kBands; ++p)
    {
        float sum = 0.0f;
        int k = -half;
        for (float weight : weights)
            sum += weight * v[(size_t) std::clamp (p + k++, 0, SpectrumView::kBands - 1)];
        out[(size_t) p] = sum / total;
    }
    return out;
}
} // namespace

// kSize must stay 2 to the power of the transform's order, 12. `buffer` is twice that long because
// JUCE's frequency-only transform works in place and needs the extra room; `samples` holds one
// block per ring.
SpectrumView::SpectrumView (const Riso& riso, PellonarProcessor& p)
    : theme (riso), processor (p), window ((size_t) kSize), buffer ((size_t) 2 * kSize), samples ((size_t) 3 * kSize)
{
    // A Hann window, zero at both ends, which keeps a loud tone from spreading over distant bins.
    for (int i = 0; i < kSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (kSize - 1));
    // -120 dB is also the floor that measure returns, so the arrays start out as silence.
    dry.fill (-120.0f);
    wet.fill (-120.0f);
    peak.fill (-120.0f);
    setTitle ("Spectrum");
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

SpectrumView::~SpectrumView()
{
    // Stopped here, while the members still exist; the Timer base is destroyed only after them.
    stopTimer();
}

void SpectrumView::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void SpectrumView::timerCallback()
{
    tick();
    repaint();
}

// The sample rate of the ring contents: the processor's rate divided by the ring step, so 96000
// with a step of 2 gives 48000. Before a rate is known 48000 stands in, and steps below 2 count as
// 1, which also rules out a division by zero.
double SpectrumView::ringRate() const
{
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    const int step = processor.engine.ringStep.load (std::memory_order_relaxed);
    return rate / (double) (step < 2 ? 1 : step);
}

void SpectrumView::measure (const float* x, float* levels)
{
    // The mean is removed before windowing; otherwise a constant offset would leak into the lowest
    // bins and lift the bass bands.
    float mean = 0.0f;
    for (int i = 0; i < kSize; ++i)
        mean += x[i];
    mean *= 1.0f / (float) kSize;
    for (int i = 0; i < kSize; ++i)
        buffer[(size_t) i] = (x[i] - mean) * window[(size_t) i];
    std::fill (buffer.begin() + kSize, buffer.end(), 0.0f);
    transform.performFrequencyOnlyForwardTransform (buffer.data());

    const auto fr = (float) ringRate();
    for (int p = 0; p < kBands; ++p)
    {
        // The band's centre as a fractional bin number. At a ring rate of 48000 a bin is about
        // 11.7 Hz wide, so the 20 Hz band sits near bin 1.7. `l` and `u` are its edges, half a
        // band to either side.
        const float c = 20.0f * std::pow (kBandRatio, (float) p) * (float) kSize / fr;
        const float u = c * kHalfBand;
        const float l = c / kHalfBand;
        float mag = 0.0f;
        // Below about bin 20 a band is narrower than 1.5 bins and might contain none, so its level
        // is interpolated between the two bins around its centre. Wider bands take their loudest
        // bin, which keeps a single tone at full height.
        if (u - l < 1.5f)
        {
            const int i = std::clamp ((int) c, 0, 2047);
            mag = buffer[(size_t) i] + (buffer[(size_t) i + 1] - buffer[(size_t) i]) * (c - (float) i);
        }
        else
        {
            const int a = std::max ((int) std::ceil (l), 1);
            // Bin 2048 is the Nyquist frequency. A band wholly above it gets an empty loop and so
            // the floor: at a ring rate of 24000 the 20 kHz band would start near bin 3291.
            const int b = std::min ((int) u, 2048);
            for (int k = a; k <= b; ++k)
                mag = std::max (mag, buffer[(size_t) k]);
        }
        // A sine of amplitude 1 peaks at 4096 / 2, halved again by the window's mean of 0.5, so
        // 1024 stands for 0 dB and 512 for about -6 dB. The test for zero keeps log10 away from
        // it.
        levels[p] = mag > 0.0f ? std::max (20.0f * std::log10 (mag / 1024.0f), -120.0f) : -120.0f;
    }
}

void SpectrumView::tick()
{
    // One count is taken and passed to all three reads, so that the rings are read at the same
    // position.
    const auto write = ringCount (processor.engine);
    for (int r = 0; r < 3; ++r)
        readRing (processor.engine, r, write, kSize, samples.data() + r * kSize);
    float* mid = samples.data() + kSize;
    const float* right = samples.data() + 2 * kSize;
    // The second block is overwritten with the mean of the second and third, which halves neither
    // if they are equal but cancels them if they are opposite.
    for (int i = 0; i < kSize; ++i)
        mid[i] = (mid[i] + right[i]) * 0.5f;

    float dryNow[kBands];
    float wetNow[kBands];
    measure (samples.data(), dryNow);
    measure (mid, wetNow);

    // The share of the remaining distance covered in one tick, so the speeds depend on the timer
    // rate. A level 10 dB too low is about 6.2 dB short after one tick; one 10 dB too high is
    // still about 9.3 dB over.
    constexpr float rise = 0.37885487f;
    constexpr float fall = 0.071397126f;
    for (int p = 0; p < kBands; ++p)
    {
        auto& d = dry[(size_t) p];
        auto& w = wet[(size_t) p];
        // The first tick jumps from the -120 dB floor instead of gliding up from it. Later the dry
        // level falls at 0.6 of the wet one's rate.
        const float dryK = firstTick ? (d < dryNow[p] ? 1.0f : 0.6f) : (d < dryNow[p] ? rise : fall * 0.6f);
        const float wetK = firstTick ? 1.0f : (w < wetNow[p] ? rise : fall);
        d += (dryNow[p] - d) * dryK;
        w += (wetNow[p] - w) * wetK;
        auto& top = peak[(size_t) p];
        // The peak sinks 0.3 dB a tick, 9 dB a second at 30 Hz, and is held at or above the wet
        // level.
        top = firstTick ? w : std::max (top - 0.3f, w);
    }
    // Not set again when the view is hidden and shown, so the levels then glide on from where they
    // stopped.
    firstTick = false;
}

void SpectrumView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float bottom = h - 18.0f;
    drawGlassPanel (g, w, h);

    {
        // Confines the grid and curves to the rounded panel; the end of this block lifts the clip
        // for the labels drawn later.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f)), 5.0f);
        g.reduceClipRegion (clip);

        g.setFont (Riso::sized (theme.book, 9.0f, 0.0f));
        for (int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
        {
            // 6.9077554 is ln 1000, so this is the same log axis on which curveThrough spaces the
            // bands: 200 Hz lands at a third of the width. The rounding makes the line fill one
            // whole pixel column.
            const float x = (float) std::round (std::log ((float) f / 20.0f) / 6.9077554f * w) + 0.5f;
            g.setColour (desk::glassLine);
            g.fillRect (juce::Rectangle<float> (x - 0.5f, 8.0f, 1.0f, h - 22.0f));
            g.setColour (desk::glassText);
            g.drawText (f < 1000 ? juce::String (f) : juce::String (f / 1000) + "k", juce::Rectangle<float> (x - 16.0f, h - 14.0f, 32.0f, 11.0f),
                        juce::Justification::centred, false);
        }
        g.setColour (desk::glassLine);
        // The lines stop short of the right edge to leave room for their labels; the top one stops
        // earlier because its label also carries the unit.
        g.fillRect (juce::Rectangle<float> (0.0f, (float) std::round (levelY (-24.0f, bottom)), w - 46.0f, 1.0f));
        g.fillRect (juce::Rectangle<float> (0.0f, (float) std::round (levelY (-48.0f, bottom)), w - 30.0f, 1.0f));
        g.fillRect (juce::Rectangle<float> (0.0f, (float) std::round (levelY (-72.0f, bottom)), w - 30.0f, 1.0f));

        const auto dryShown = smoothed (dry, { 1, 2, 3, 4, 3, 2, 1 });
        const auto wetShown = smoothed (wet, { 1, 2, 1 });
        auto peakShown = smoothed (peak, { 1, 2, 3, 2, 1 });
        // The peak's wider smoothing flattens narrow spikes more than the wet curve's does: a lone
        // 40 dB spike keeps 20 dB in the wet curve but about 13 dB in the peak. Without this floor
        // the peak line could dip below the wet one.
        for (int p = 0; p < kBands; ++p)
            peakShown[(size_t) p] = std::max (peakShown[(size_t) p], wetShown[(size_t) p] + 1.0f);

        auto area = [&] (const juce::Path& curve, juce::Colour top, juce::Colour low)
        {
            // A copy is closed along the bottom edge, so the open wet curve can still be stroked
            // without an outline around its area.
            auto closed = curve;
            closed.lineTo (w, bottom);
            closed.lineTo (0.0f, bottom);
            closed.closeSubPath();
            g.setGradientFill (juce::ColourGradient (top, 0.0f, 8.0f, low, 0.0f, bottom, false));
            g.fillPath (closed);
        };
        const auto dryCurve = curveThrough (dryShown, w, bottom);
        const auto wetCurve = curveThrough (wetShown, w, bottom);
        area (dryCurve, desk::shade.withAlpha ((juce::uint8) 0x80), desk::shade.withAlpha ((juce::uint8) 0x38));
        area (wetCurve, desk::bone.withAlpha ((juce::uint8) 0x57), desk::bone.withAlpha ((juce::uint8) 0x08));
        g.setColour (desk::amber.withAlpha ((juce::uint8) 0x8C));
        g.strokePath (curveThrough (peakShown, w, bottom),
                      juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (desk::bone);
        g.strokePath (wetCurve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (juce::Colour (0xFF3A433E));
    g.fillRect (juce::Rectangle<float> (0.0f, bottom, w, 1.0f));

    g.setColour (desk::glassText);
    g.setFont (Riso::sized (theme.book, 9.0f, 0.0f));
    for (int d : { -24, -48, -72 })
    {
        const auto y = (float) std::round (levelY ((float) d, bottom));
        g.drawText (kMinus + juce::String (-d) + (d == -24 ? " dB" : ""), juce::Rectangle<float> (w - 60.0f, y - 5.5f, 51.0f, 12.0f),
                    juce::Justification::centredRight, false);
    }
    g.setFont (Riso::sized (theme.semi, 9.5f, 0.12f));
    g.drawText ("SPECTRUM", juce::Rectangle<float> (11.0f, 7.0f, 120.0f, 13.0f), juce::Justification::centredLeft, false);
    g.setColour (desk::glassDim);
    g.setFont (Riso::sized (theme.book, 9.0f, 0.0f));
    g.drawText ("Hz", juce::Rectangle<float> (9.0f, h - 14.0f, 20.0f, 11.0f), juce::Justification::centredLeft, false);

    // The legend is placed from the right edge, and its line samples use the stroke widths of the
    // curves they explain.
    const float x0 = w - 152.0f;
    g.setColour (desk::shade.withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle ({ x0, 7.0f, 12.0f, 7.0f }, 1.5f);
    g.setColour (desk::bone);
    g.drawLine (x0 + 40.0f, 10.5f, x0 + 52.0f, 10.5f, 2.0f);
    g.setColour (desk::amber.withAlpha ((juce::uint8) 0xB2));
    g.drawLine (x0 + 88.0f, 10.5f, x0 + 100.0f, 10.5f, 1.1f);
    g.setColour (desk::glassText);
    g.setFont (Riso::sized (theme.semi, 9.0f, 0.07f));
    g.drawText ("IN", juce::Rectangle<float> (x0 + 17.0f, 4.0f, 22.0f, 13.0f), juce::Justification::centredLeft, false);
    g.drawText ("OUT", juce::Rectangle<float> (x0 + 57.0f, 4.0f, 30.0f, 13.0f), juce::Justification::centredLeft, false);
    g.drawText ("PEAK", juce::Rectangle<float> (x0 + 105.0f, 4.0f, 40.0f, 13.0f), juce::Justification::centredLeft, false);
}
} // namespace pln::ui
