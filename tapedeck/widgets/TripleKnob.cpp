/*
 * Draws and drives one knob with three concentric zones: the outer ring sets movement, the middle
 * disc depth and the inner disc rate. The mouse handlers find a zone with zoneAt; drags and wheel
 * moves then work with a position 0..1 that normFor reads and setNormFor writes. The two discs
 * show the effective value from the variant's reader but store only a trim, the distance from an
 * untrimmed base. Drag and wheel writes go through the zone's attachment between beginGesture and
 * endGesture. The attachments' callbacks ask for a repaint, and paint reads the values anew.
 */
#include "tapedeck/widgets/TripleKnob.h"

#include "common/ShownParameterValue.h"
#include "tapedeck/widgets/ColourShades.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float titleStrip = 18.0f;
constexpr float legendStrip = 50.0f;

// Hit-test limits as fractions of the outer radius; each limit belongs to the inner zone.
constexpr float outsideLimit = 1.02f;
// This limit and the next lie a little outside the drawn caps (0.52 and 0.33), so a near miss
// still takes the cap. With R = 60 the middle cap ends at 31.2 pixels, but the depth zone reaches
// 33.6.
constexpr float movementLimit = 0.56f;
constexpr float depthLimit = 0.36f;

// A position 0..1 sweeps 288 degrees from lower left (216 degrees) to lower right.
constexpr float startAngle = 3.7699115f;
// Angles run clockwise from the top, so position 0.5 lies at 216 + 144 = 360 degrees, straight up,
// and position 1 at 504, which is 144 degrees.
constexpr float sweepAngle = 5.0265474f;

// The skews of the Pro depth (0..20 ms) and rate (0..3 Hz) knobs: the disc positions are those
// knobs' positions.
constexpr float depthSkew = 0.36536813f;
constexpr float rateSkew = 0.43067655f;
constexpr float depthTop = 20.0f;
constexpr float rateTop = 3.0f;

// Pixels of drag for the whole travel; the finer drag with Shift.
constexpr float dragPixels = 220.0f;
// A drag of 110 pixels upwards moves the position by 0.5 normally and by 0.11 with Shift.
constexpr float fineDragPixels = 1000.0f;
constexpr float wheelStep = 0.08f;

// Radii as fractions of the outer radius R.
constexpr float bodyRadius = 0.72f;
constexpr float middleRadius = 0.52f;
constexpr float innerRadius = 0.33f;

const juce::Colour bodyColour { 0xff15120f };
const juce::Colour gripColour { 0xff3a332c };
const juce::Colour middleCapLight { 0xff3b332c };
const juce::Colour middleCapDark { 0xff1a1613 };
const juce::Colour innerCapLight { 0xff554a40 };
const juce::Colour innerCapDark { 0xff120f0d };

float angleFor (float position)
{
    return startAngle + position * sweepAngle;
}

float depthPosition (float depthMs)
{
    // The exponent below 1 gives small depths more of the travel: 3 ms is 0.15 of the range but
    // lands at about 0.5, the middle. Values outside 0..20 ms stop at the ends.
    return std::pow (juce::jlimit (0.0f, 1.0f, depthMs / depthTop), depthSkew);
}

float ratePosition (float rateHz)
{
    // Here 0.6 Hz, a fifth of the range, lands at about 0.5.
    return std::pow (juce::jlimit (0.0f, 1.0f, rateHz / rateTop), rateSkew);
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    // Sine gives x and the negated cosine y, because y grows downwards on screen and angle 0
    // points up. This matches the angles of addCentredArc, so pointers and arcs end at the same
    // place.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

void drawCircle (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness)
{
    g.drawEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, thickness);
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float position, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, angleFor (position), true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawPointer (juce::Graphics& g, juce::Point<float> centre, float angle, float from, float to, float thickness)
{
    g.drawLine (juce::Line<float> (polar (centre, from, angle), polar (centre, to, angle)), thickness);
}

// A cap lit from the upper left: a radial gradient from the light colour at (-0.5 r, -0.7 r) to
// the dark one at (0.6 r, 0.8 r).
void fillCap (juce::Graphics& g, juce::Point<float> centre, float r, juce::Colour light, juce::Colour dark)
{
    g.setGradientFill (juce::ColourGradient (light, centre.translated (-0.5f * r, -0.7f * r), dark,
                                             centre.translated (0.6f * r, 0.8f * r), true));
    fillCircle (g, centre, r);
}

// Red, green and blue times 10/13, truncated: the marker of the untrimmed value.
juce::Colour markerShade (juce::Colour c)
{
    constexpr float factor = 0.7692308f;
    return juce::Colour::fromRGBA ((juce::uint8) ((float) c.getRed() * factor), (juce::uint8) ((float) c.getGreen() * factor),
                                   (juce::uint8) ((float) c.getBlue() * factor), c.getAlpha());
}

juce::Colour zoneColour (int zone)
{
    switch (zone)
    {
        case TripleKnob::movement: return palette::accentM;
        case TripleKnob::depth: return palette::accentR;
        default: return palette::accentL;
    }
}

float zoneRadius (int zone)
{
    switch (zone)
    {
        case TripleKnob::movement: return bodyRadius;
        case TripleKnob::depth: return middleRadius;
        default: return innerRadius;
    }
}

bool isTrimmed (float trim)
{
    // Trims this close to zero count as none, which decides both the base markers on the rings and
    // the asterisks in the legend.
    return std::abs (trim) > 0.001f;
}

// Fixed decimals, never scientific notation.
juce::String fixed (float value, int decimals)
{
    return juce::String ((double) value, decimals);
}

// Built with fromUTF8 because juce::String's plain char constructor expects ASCII text.
const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 ");

// Sets a parameter in real units as one complete gesture, even when it holds that value already.
void setInOwnGesture (juce::RangedAudioParameter& parameter, float realValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (realValue));
    parameter.endChangeGesture();
}

// Trevassa's knob: both tapes follow Tape L's depth and rate trims, so the knob shows Tape L's
// values and the legend both tapes'. A double-click on the outer ring clears every movement
// trim; "rate_trim" and "depth_trim" belong to the discs and stay.
TripleKnob::Variant bothTapes (juce::AudioProcessorValueTreeState& tree, const bvx::EasyRefs& easyRefs)
{
    TripleKnob::Variant variant;
    // Captures its own copy of the references, so the reader does not depend on the constructor's
    // argument staying alive. The initialiser is positional and has to follow the order of
    // Reading's fields; trims[1] is the depth trim and trims[0] the rate trim.
    variant.read = [easyRefs]
    {
        const auto mapping = easyRefs.readMapping();
        return TripleKnob::Reading { mapping.depthMsL,  mapping.rateHzL,          mapping.depthBaseL,
                                     mapping.rateBaseL, easyRefs.trims[1](), easyRefs.trims[0]() };
    };

    auto* movement = tree.getParameter ("movement");
    variant.legendValues = [easyRefs, movement]
    {
        const auto mapping = easyRefs.readMapping();
        const float movementValue = cskl::shownPlainValue (*movement);
        // The larger of the two depths picks the decimals for both: 9.5 and 12 ms are shown as 9.5
        // and 12.0, while 2.5 and 3 ms are shown as 2.50 and 3.00.
        const int depthDecimals = juce::jmax (mapping.depthMsL, mapping.depthMsR) < 10.0f ? 2 : 1;
        const auto mark = [] (bool trimmed) { return trimmed ? juce::String (" *") : juce::String(); };

        // std::nearbyint rounds halves to the even neighbour.
        return juce::StringArray {
            juce::String ((long long) std::nearbyint ((double) movementValue)) + " %",
            fixed (mapping.depthMsL, depthDecimals) + separator + fixed (mapping.depthMsR, depthDecimals) + " ms"
                + mark (isTrimmed (easyRefs.trims[1]())),
            fixed (mapping.rateHzL, 2) + separator + fixed (mapping.rateHzR, 2) + " Hz" + mark (isTrimmed (easyRefs.trims[0]()))
        };
    };
    variant.captions = { "MOVEMENT", "DEPTH L/R", "RATE L/R" };
    variant.movementResetTrims = { "wow_trim", "flutter_trim", "r_delay_trim", "r_rate_trim", "r_depth_trim", "r_wow_trim", "r_flutter_trim" };
    return variant;
}
} // namespace

TripleKnob::TripleKnob (juce::AudioProcessorValueTreeState& tree, const bvx::EasyRefs& refs)
    : TripleKnob (tree, bothTapes (tree, refs))
{
}

TripleKnob::TripleKnob (juce::AudioProcessorValueTreeState& tree, Variant variant_)
    : state (tree),
      variant (std::move (variant_)),
      movementParam (tree.getParameter ("movement")),
      rateTrimParam (tree.getParameter ("rate_trim")),
      depthTrimParam (tree.getParameter ("depth_trim"))
{
    // Parameters with these three IDs have to exist in the tree, because the attachments below
    // dereference the pointers and jassert checks only in debug builds.
    jassert (movementParam != nullptr && rateTrimParam != nullptr && depthTrimParam != nullptr);

    // The value passed in is ignored. A change of any of the three can move several parts of the
    // picture, so the whole knob is redrawn from fresh readings.
    auto repaintAll = [this] (float) { repaint(); };
    movementAttachment = std::make_unique<cskl::ShownParameterAttachment> (*movementParam, repaintAll, nullptr);
    rateTrimAttachment = std::make_unique<cskl::ShownParameterAttachment> (*rateTrimParam, repaintAll, nullptr);
    depthTrimAttachment = std::make_unique<cskl::ShownParameterAttachment> (*depthTrimParam, repaintAll, nullptr);

    // The knob repaints itself when the hovered zone changes.
    setRepaintsOnMouseActivity (false);
}

TripleKnob::~TripleKnob() = default;

// Fits the largest circle between the title and legend strips. At 120 x 188 the strips take 18 and
// 50, which leaves 120 x 120: radius 60, centre (60, 78). The jmin calls keep every height from
// going negative; at a height of 68 or less nothing is left and the radius is 0.
TripleKnob::Geometry TripleKnob::geometry() const
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float top = juce::jmin (h, titleStrip);
    const float rest = h - top;
    const float bottom = juce::jmin (rest, legendStrip);
    const float free = rest - bottom;
    const float size = juce::jmin (free, w);
    const float radius = size / 2.0f;
    return { { (w - size) / 2.0f + radius, top + (free - size) / 2.0f + radius }, radius };
}

TripleKnob::Zone TripleKnob::zoneAt (juce::Point<float> position) const
{
    const auto [centre, radius] = geometry();
    const float d = position.getDistanceFrom (centre) / radius;

    // A radius of 0 makes d infinite, or NaN at the exact centre. NaN fails every comparison and
    // would fall through to rate, so it is tested by itself.
    if (d > outsideLimit || std::isnan (d))
        return none;
    if (d > movementLimit)
        return movement;
    if (d > depthLimit)
        return depth;
    return rate;
}

// Gives the position a zone shows now. For depth and rate that is the effective value with its
// trim, not the trim parameter's own position, so a drag starts where the pointer stands.
float TripleKnob::normFor (Zone zone) const
{
    switch (zone)
    {
        case movement: return cskl::shownValue (*movementParam);
        case depth: return depthPosition (variant.read().depthMs);
        case rate: return ratePosition (variant.read().rateHz);
        case none: break;
    }
    return 0.0f;
}

// The counterpart of normFor, to be called only inside an open gesture of the zone's attachment.
// The position is clamped first, so dragging beyond the end of the travel has no further effect.
void TripleKnob::setNormFor (Zone zone, float position)
{
    const auto reading = variant.read();
    position = juce::jlimit (0.0f, 1.0f, position);

    switch (zone)
    {
        case movement:
            movementAttachment->setValueAsPartOfGesture (movementParam->convertFrom0to1 (position));
            break;
        case depth:
            // The trim is the distance from the base position, in units of travel. With a base of
            // 3 ms, at about 0.5, moving the disc to 0.7 stores a trim of about 0.2, and moving it
            // to 0 stores about -0.5.
            depthTrimAttachment->setValueAsPartOfGesture (
                juce::jlimit (-1.0f, 1.0f, position - depthPosition (reading.depthBaseMs)));
            break;
        case rate:
            rateTrimAttachment->setValueAsPartOfGesture (
                juce::jlimit (-1.0f, 1.0f, position - ratePosition (reading.rateBaseHz)));
            break;
        case none: break;
    }
}

// Null for none, so callers have to rule that zone out before they use the result.
cskl::ShownParameterAttachment* TripleKnob::attachmentFor (Zone zone) const
{
    switch (zone)
    {
        case movement: return movementAttachment.get();
        case depth: return depthTrimAttachment.get();
        case rate: return rateTrimAttachment.get();
        case none: break;
    }
    return nullptr;
}

juce::StringArray TripleKnob::legendValues() const
{
    return variant.legendValues();
}

void TripleKnob::mouseMove (const juce::MouseEvent& e)
{
    const int zone = zoneAt (e.position);
    // Repaints only when the zone changes, not on every pixel of movement.
    if (zone != hoverZone)
    {
        hoverZone = zone;
        repaint();
    }
}

void TripleKnob::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone != none)
    {
        hoverZone = none;
        repaint();
    }
}

void TripleKnob::mouseDown (const juce::MouseEvent& e)
{
    const auto zone = zoneAt (e.position);
    // Stored even when it is none, so that the drag and release that follow a press outside the
    // knob do nothing.
    dragZone = zone;
    if (zone == none)
        return;

    attachmentFor (zone)->beginGesture();
    // Fixed for the whole drag. mouseDrag adds the total distance from the press to it, so
    // rounding or clamping in one step does not build up in the next.
    dragStartNorm = normFor (zone);
}

void TripleKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (dragZone == none)
        return;

    // Up is positive; sideways counts half.
    const float dx = (float) e.getDistanceFromDragStartX();
    const float dy = (float) e.getDistanceFromDragStartY();
    const float pixels = e.mods.isShiftDown() ? fineDragPixels : dragPixels;
    // From a start at 0.5, 44 pixels up give 0.5 + 44 / 220 = 0.7, and 44 pixels to the right give
    // 0.6.
    setNormFor ((Zone) dragZone, dragStartNorm + (0.5f * dx - dy) / pixels);
}

void TripleKnob::mouseUp (const juce::MouseEvent&)
{
    // Uses the zone of the press, not the one under the pointer now, so the gesture that was begun
    // is the one that ends.
    if (dragZone != none)
        attachmentFor ((Zone) dragZone)->endGesture();

    dragZone = none;
}

void TripleKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    switch (zoneAt (e.position))
    {
        case movement:
            // The default is a normalised value, while the attachment takes real units, hence the
            // conversion.
            movementAttachment->setValueAsCompleteGesture (movementParam->convertFrom0to1 (movementParam->getDefaultValue()));
            // The trims have no attachment here and are looked up by ID; an ID the tree does not
            // have is skipped.
            for (const auto& id : variant.movementResetTrims)
                if (auto* trim = state.getParameter (id))
                    setInOwnGesture (*trim, 0.0f);
            break;
        // A trim of 0 puts the disc back on its base value.
        case depth: depthTrimAttachment->setValueAsCompleteGesture (0.0f); break;
        case rate: rateTrimAttachment->setValueAsCompleteGesture (0.0f); break;
        case none: break;
    }
}

void TripleKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto zone = zoneAt (e.position);
    if (zone == none)
        return;

    // Flipped for reversed scrolling, so the wheel turns the knob the same way under either system
    // setting. A deltaY of 0.25 moves the position by 0.02.
    const float step = wheel.isReversed ? -wheelStep : wheelStep;
    auto* attachment = attachmentFor (zone);
    // Each wheel event is a complete gesture of its own, since no release follows that could end
    // it.
    attachment->beginGesture();
    setNormFor (zone, normFor (zone) + step * wheel.deltaY);
    attachment->endGesture();
}

void TripleKnob::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const auto [centre, R] = geometry();

    // Read once, so that arcs, markers and pointers all show the same moment.
    const auto reading = variant.read();
    const float pm = cskl::shownValue (*movementParam);
    const float pd = depthPosition (reading.depthMs);
    const float pr = ratePosition (reading.rateHz);
    const float bd = depthPosition (reading.depthBaseMs);
    const float br = ratePosition (reading.rateBaseHz);
    const bool depthTrimmed = isTrimmed (reading.depthTrim);
    const bool rateTrimmed = isTrimmed (reading.rateTrim);

    // Title.
    g.setColour (palette::ink);
    g.setFont (uiFont (11.0f, true));
    g.drawText ("MOTION", juce::Rectangle<float> (0.0f, 0.0f, w, juce::jmin (h, 16.0f)), juce::Justification::centred, true);

    // Tracks and value arcs: movement outside, depth in the middle, rate inside.
    const struct
    {
        float radius;
        juce::Colour colour;
        float position;
    } rings[] = { { 0.96f * R, palette::accentM, pm }, { 0.88f * R, palette::accentR, pd }, { 0.80f * R, palette::accentL, pr } };

    // All tracks come before the value arcs. The rings lie 0.08 R apart and outside the body,
    // which ends at 0.72 R.
    for (const auto& ring : rings)
    {
        // The cast picks the 0..255 overload of withAlpha; a bare int would be ambiguous between
        // that and the 0..1 float one.
        g.setColour (ring.colour.withAlpha ((juce::uint8) 0x26));
        strokeArc (g, centre, ring.radius, 1.0f, 2.2f);
    }
    for (const auto& ring : rings)
    {
        g.setColour (ring.colour);
        strokeArc (g, centre, ring.radius, ring.position, 2.6f);
    }

    // Where depth and rate would sit without their trims.
    if (depthTrimmed)
    {
        g.setColour (markerShade (palette::accentR));
        drawCircle (g, polar (centre, 0.88f * R, angleFor (bd)), 3.0f, 1.3f);
    }
    if (rateTrimmed)
    {
        g.setColour (markerShade (palette::accentL));
        drawCircle (g, polar (centre, 0.80f * R, angleFor (br)), 3.0f, 1.3f);
    }

    // Body with its shadow and grip lines; the grip turns with the movement.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
    fillCircle (g, centre.translated (1.5f, 3.0f), bodyRadius * R);
    g.setColour (bodyColour);
    fillCircle (g, centre, bodyRadius * R);

    const float movementAngle = angleFor (pm);
    g.setColour (gripColour);
    // The lines stand 11.25 degrees apart, counted from the movement angle, so the first lies
    // under the movement pointer drawn next.
    for (int i = 0; i < 32; ++i)
        drawPointer (g, centre, movementAngle + (float) i * juce::MathConstants<float>::twoPi / 32.0f, 0.576f * R,
                     0.7056f * R, 1.0f);

    g.setColour (towardWhite (palette::accentM, 0.6666667f));
    drawPointer (g, centre, movementAngle, middleRadius * R + 2.0f, bodyRadius * R - 1.5f, 3.0f);

    // Middle cap and depth pointer.
    const float middle = middleRadius * R;
    // Painted from the outside in: each cap covers the centre of what lies below it, and each
    // pointer stays in the visible ring between its own cap's edge and the next smaller cap.
    fillCap (g, centre, middle, middleCapLight, middleCapDark);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    drawCircle (g, centre, middle, 1.2f);

    g.setColour (towardWhite (palette::accentR, 0.625f));
    drawPointer (g, centre, angleFor (pd), innerRadius * R + 2.0f, middle - 2.0f, 2.6f);

    // Inner cap and rate pointer.
    const float inner = innerRadius * R;
    fillCap (g, centre, inner, innerCapLight, innerCapDark);
    g.setColour (palette::cream);
    drawPointer (g, centre, angleFor (pr), 0.15f * inner, 0.9f * inner, 2.4f);

    // Highlight of the zone being dragged, or else of the zone under the pointer.
    const int highlighted = dragZone != none ? dragZone : hoverZone;
    if (highlighted != none)
    {
        g.setColour (zoneColour (highlighted).withAlpha ((juce::uint8) 0xcc));
        drawCircle (g, centre, zoneRadius (highlighted) * R + 1.0f, 1.6f);
    }

    // Legend: movement, depth and rate.
    const float legendHeight = juce::jmin (h, 48.0f);
    auto legend = juce::Rectangle<float> (8.0f, h - legendHeight, juce::jmax (w - 16.0f, 0.0f), legendHeight);
    const auto values = legendValues();
    // In the order of captions and values, and matching the ring colours, so that each dot names
    // its ring.
    const juce::Colour rowColours[] = { palette::accentM, palette::accentR, palette::accentL };

    for (int i = 0; i < 3; ++i)
    {
        const auto row = legend.removeFromTop (juce::jmin (16.0f, legend.getHeight()));

        g.setColour (rowColours[i]);
        g.fillEllipse (row.getX(), row.getCentreY() - 3.5f, 7.0f, 7.0f);

        g.setColour (palette::ink);
        g.setFont (uiFont (11.0f, true));
        g.drawText (variant.captions[i], row.withTrimmedLeft (12.0f), juce::Justification::centredLeft, true);
        g.setFont (uiFont (12.0f, false));
        // Shares the row with the caption: one is aligned left, the other right.
        g.drawText (values[i], row, juce::Justification::centredRight, true);
    }
}
