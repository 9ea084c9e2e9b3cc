/*
 * Shows the stereo picture of the engine's output in two displays that poll its sample rings from
 * their own 30 Hz timers. The scope remembers the frame count of its last tick, draws what has
 * arrived since into a fading image and lets painting only scale that image onto the glass. The
 * correlation display keeps no read position: it measures a fixed window of the newest values
 * again on each tick and smooths the result. Both read ring 1 as left and ring 2 as right, and
 * take the count once per tick so that the two channels line up.
 */
#include "pellonar/editor/ScopeView.h"

#include "pellonar/editor/GlassPanel.h"
#include "pellonar/editor/RingReader.h"
#include "pellonar/processor/PluginProcessor.h"

namespace pln::ui
{
using namespace pln::theme;

namespace
{
// For displays that only show something: mouse clicks pass through to whatever lies behind.
void quietDisplay (juce::Component& c, const juce::String& title)
{
    c.setTitle (title);
    c.setInterceptsMouseClicks (false, false);
    c.setWantsKeyboardFocus (false);
}
} // namespace

ScopeView::ScopeView (const Riso& riso, PellonarProcessor& p) : theme (riso), processor (p)
{
    quietDisplay (*this, "Stereo scope");
}

ScopeView::~ScopeView()
{
    stopTimer();
}

void ScopeView::visibilityChanged()
{
    // The timer runs only while the component is set visible, so a hidden display reads no rings.
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void ScopeView::timerCallback()
{
    tick();
    repaint();
}

void ScopeView::tick()
{
    // The image has twice the component's resolution, for a finer trace, and is at least 16 pixels
    // wide even before the first layout. A change of size starts with an empty image.
    const int side = 2 * std::max (std::min (getWidth(), getHeight()), 8);
    if (image.isNull() || image.getWidth() != side)
        image = juce::Image (juce::Image::ARGB, side, side, true);
    // The factor is exp(-1/3), so a trace falls to about 37 % in three ticks, a tenth of a second.
    // Fading comes before the early return below, so old traces die away even when no new samples
    // arrive.
    image.multiplyAllAlphas (0.71653128f);

    const auto write = ringCount (processor.engine);
    // The unsigned difference stays right when the count wraps; the cap makes it fit an int.
    auto n = (int) std::min<std::uint32_t> (write - readPosition, 1u << 30);
    readPosition = write;
    if (n < 16)
        return;
    // The buffers hold 2048 values per channel; after a longer pause only the newest are drawn.
    n = std::min (n, 2048);
    readRing (processor.engine, 1, write, n, left.data());
    readRing (processor.engine, 2, write, n, right.data());

    float loudest = 0.0f;
    for (int i = 0; i < n; ++i)
        loudest = std::max (loudest, std::abs (left[(size_t) i]) + std::abs (right[(size_t) i]));
    // The larger of |L+R| and |R-L| equals |L|+|R|, so this zoom puts the loudest sample at 0.66
    // of the radius along one axis. With both channels at 0.5, loudest is 1, the target about 0.93
    // and the scale 0.66 times the centre. The floor of 0.003 limits the zoom to 220 in near
    // silence.
    const float target = 0.66f / std::max (0.003f, 0.7071f * loudest);
    // A zoom of 0 means none has been set yet, so the first target is taken whole. After that a
    // louder signal shrinks the picture by about 34 % of the distance per tick, while a quieter
    // one enlarges it by only about 5 %.
    if (zoom > 0.0f)
        zoom += (target - zoom) * (1.0f - std::exp (zoom > target ? -0.41666666f : -0.055555556f));
    else
        zoom = target;

    const float centre = (float) side / 2.0f;
    const float scale = zoom * 0.7071f * centre;
    drawTrace (image, left.data(), right.data(), n, centre, scale);
}

void ScopeView::drawTrace (juce::Image& into, const float* left, const float* right, int n, float centre, float scale)
{
    // Each step of the trace is a segment of its own with round ends: stroked together they cover
    // what one path with curved joints and round ends covers. The framework's curved joint trips
    // its own consistency check where a nearly mono trace turns back on itself.
    juce::Path path;
    juce::Point<float> previous;
    for (int i = 0; i < n; i += 2)
    {
        // Image y grows downwards, hence the minus for mid. A positive sample in the left channel
        // alone goes up and to the left, towards the L label.
        const juce::Point<float> point { centre + (right[i] - left[i]) * scale,
                                         centre - (right[i] + left[i]) * scale };
        if (i > 0)
        {
            path.startNewSubPath (previous);
            path.lineTo (point);
        }
        previous = point;
    }
    juce::Graphics g (into);
    g.setColour (desk::bone.withAlpha ((juce::uint8) 0x08));
    // The wide, faint stroke lies as a halo under the narrow, brighter one. In the double-size
    // image, 7 pixels show as 3.5.
    g.strokePath (path, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (desk::bone.withAlpha ((juce::uint8) 0x33));
    g.strokePath (path, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ScopeView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float r = std::min (w, h) / 2.0f;
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    const float d = 0.7071f * r;

    g.setColour (juce::Colour (0x73FFFFFF));
    g.fillEllipse (0.0f, 1.0f, w, h);
    g.setColour (desk::glass);
    g.fillEllipse (0.0f, 0.0f, w, h);
    g.setColour (desk::glassRim);
    g.drawEllipse ({ 0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) }, 1.0f);
    g.drawEllipse ({ 4.5f, 4.5f, std::max (w - 9.0f, 0.0f), std::max (h - 9.0f, 0.0f) }, 1.0f);

    g.setColour (desk::glassLine);
    g.drawLine (cx, cy - r + 18.0f, cx, cy + r - 6.0f, 1.0f);
    g.drawLine (cx - r + 6.0f, cy, cx + r - 6.0f, cy, 1.0f);
    g.drawLine (cx - d + 12.0f, cy - d + 12.0f, cx + d - 5.0f, cy + d - 5.0f, 1.0f);
    g.drawLine (cx + d - 12.0f, cy - d + 12.0f, cx - d + 5.0f, cy + d - 5.0f, 1.0f);

    if (image.isValid())
    {
        // The saved state limits the clip to the trace, so the labels drawn afterwards are not
        // cut.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addEllipse (5.0f, 5.0f, std::max (w - 10.0f, 0.0f), std::max (h - 10.0f, 0.0f));
        g.reduceClipRegion (clip);
        const auto transform = image.getWidth() > 0 && image.getHeight() > 0
                                   ? juce::AffineTransform::scale (w / (float) image.getWidth(), h / (float) image.getHeight())
                                   : juce::AffineTransform();
        g.drawImageTransformed (image, transform);
    }

    g.setColour (desk::glassText);
    g.setFont (Riso::sized (theme.semi, 9.5f, 0.0f));
    g.drawText ("M", juce::Rectangle<float> (cx - 8.0f, cy - r + 5.0f, 16.0f, 13.0f), juce::Justification::centred, false);
    g.drawText ("L", juce::Rectangle<float> (cx - d - 1.0f, cy - d - 1.0f, 16.0f, 13.0f), juce::Justification::centred, false);
    g.drawText ("R", juce::Rectangle<float> (cx + d - 15.0f, cy - d - 1.0f, 16.0f, 13.0f), juce::Justification::centred, false);
}

CorrelationView::CorrelationView (const Riso& riso, PellonarProcessor& p) : theme (riso), processor (p)
{
    quietDisplay (*this, "Correlation");
}

CorrelationView::~CorrelationView()
{
    stopTimer();
}

void CorrelationView::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void CorrelationView::timerCallback()
{
    const auto write = ringCount (processor.engine);
    readRing (processor.engine, 1, write, 4096, left.data());
    readRing (processor.engine, 2, write, 4096, right.data());
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        lr += (double) left[i] * right[i];
        ll += (double) left[i] * left[i];
        rr += (double) right[i] * right[i];
    }
    // Below a mean power sum of 1e-7 over the 4096 frames the reading is 0, so faint noise does
    // not swing the bar. The 1e-20 keeps the division defined when just one channel is silent: lr
    // and ll * rr are then 0, and the result is 0 instead of a NaN that the smoothing would carry
    // on for good.
    const double rho = ll + rr < 0.0004096 ? 0.0 : lr / std::sqrt (ll * rr + 1e-20);
    // The first reading is taken whole; later ones close about an eighth of the distance per tick,
    // so a jump from 0 to 1 shows 0.12, then 0.23.
    value = firstTick ? (float) rho : value + ((float) rho - value) * 0.12482667f;
    firstTick = false;
    repaint();
}

juce::String CorrelationView::valueText() const
{
    const float c = juce::jlimit (-1.0f, 1.0f, value);
    const auto digits = juce::String (std::abs (value) > 1.0f ? 1.0f : std::abs (value), 2);
    // The sign follows the rounded digits: -0.004 becomes "0.00" and gets a plus, -0.25 keeps its
    // minus.
    const bool allZero = digits.removeCharacters ("0.").isEmpty();
    return (c < 0.0f && ! allZero ? kMinus : juce::String ("+")) + digits;
}

void CorrelationView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float c = juce::jlimit (-1.0f, 1.0f, value);
    drawGlassPanel (g, w, h);

    g.setColour (desk::glassText);
    g.setFont (Riso::sized (theme.semi, 9.5f, 0.12f));
    g.drawText ("STEREO", juce::Rectangle<float> (11.0f, 7.0f, w - 12.0f, 13.0f), juce::Justification::centredLeft, false);
    g.setColour (desk::glassDim);
    g.setFont (Riso::sized (theme.medium, 9.0f, 0.05f));
    g.drawText ("CORRELATION", juce::Rectangle<float> (11.0f, 23.0f, w - 12.0f, 13.0f), juce::Justification::centredLeft, false);

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (juce::Rectangle<float> (21.0f, 52.0f, 7.0f, 72.0f), 3.0f);
        g.reduceClipRegion (clip);
        g.setColour (desk::track);
        g.fillRect (juce::Rectangle<float> (21.0f, 52.0f, 7.0f, 72.0f));
        g.setColour (desk::red.withAlpha ((juce::uint8) 0x4C));
        g.fillRect (juce::Rectangle<float> (21.0f, 88.0f, 7.0f, 36.0f));
        // Zero sits at y 88 with 36 pixels to either end: 0.5 fills from 70 to 88, -0.5 from 88 to
        // 106.
        const float y = 88.0f - 36.0f * c;
        g.setColour (c < 0.0f ? desk::hot : desk::bone);
        g.fillRect (juce::Rectangle<float> (21.0f, std::min (y, 88.0f), 7.0f, std::abs (y - 88.0f)));
    }
    g.setColour (desk::glassText);
    g.fillRect (juce::Rectangle<float> (18.0f, 87.5f, 13.0f, 1.0f));

    g.setFont (Riso::sized (theme.book, 9.0f, 0.0f));
    g.drawText ("+1", juce::Rectangle<float> (35.0f, 48.0f, 18.0f, 12.0f), juce::Justification::centredLeft, false);
    g.drawText ("0", juce::Rectangle<float> (35.0f, 82.0f, 18.0f, 12.0f), juce::Justification::centredLeft, false);
    g.drawText (kMinus + "1", juce::Rectangle<float> (35.0f, 116.0f, 18.0f, 12.0f), juce::Justification::centredLeft, false);
    g.setColour (desk::glassDim);
    g.drawText ("mono", juce::Rectangle<float> (56.0f, 48.0f, 34.0f, 12.0f), juce::Justification::centredLeft, false);
    g.drawText ("wide", juce::Rectangle<float> (56.0f, 82.0f, 34.0f, 12.0f), juce::Justification::centredLeft, false);

    g.setColour (c < 0.0f ? desk::hot : desk::bone);
    g.setFont (Riso::sized (theme.medium, 17.0f, 0.0f));
    g.drawText (valueText(), juce::Rectangle<float> (0.0f, h - 31.0f, w, 22.0f), juce::Justification::centred, false);
}
} // namespace pln::ui
