/*
 * Draws two level meters and their gain handles around a circle and turns mouse drags on the
 * handles into parameter changes. Positions go through two steps: a dB value becomes a fraction of
 * a half ring, then angle and ringPoint turn that into a place, for painting and hit testing
 * alike. A press sets drag and opens a change gesture, dragging writes the gain, and the release
 * closes the gesture. Separately, advanceMeters updates level and hold, which paint reads.
 */
#include "wendraxa/editor/LevelRing.h"

#include "common/ShownParameterValue.h"
#include "wendraxa/editor/MidiLearnRequest.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/engine/PluginProcessor.h"

#include <cmath>

namespace wnd::ui
{
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kMeterRadius = 236.0f;
constexpr float kHandleRadius = 245.0f; // centre of a handle's hit circle, and the labels' height
constexpr float kHitRadius = 13.0f;
constexpr float kMinGainDb = -24.0f;
constexpr float kMaxGainDb = 12.0f;

const char* const kIds[2] = {"inputGain", "outputGain"};
const char* const kTitles[2] = {"INPUT", "OUTPUT"};

int whole(float value)
{
    // Cuts towards zero rather than rounding, so 12.9 gives 12.
    return static_cast<int>(value);
}
} // namespace

LevelRing::LevelRing(WendraxaProcessor& owner) : processor(owner)
{
    for (int side = 0; side < 2; ++side)
        gains[static_cast<size_t>(side)] = processor.parameters.getParameter(kIds[side]);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

LevelRing::~LevelRing() = default;

// Both halves start at the bottom and meet at the top. Fraction 0.5 gives 1.5 pi on the left side
// (9 o'clock) and 0.5 pi on the right (3 o'clock).
float LevelRing::angle(int side, float fraction)
{
    return side == 0 ? kPi + fraction * kPi : kPi - fraction * kPi;
}

juce::Point<float> LevelRing::ringPoint(float theta, float radius) const
{
    const juce::Point<float> centre(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
    // Screen y grows downwards, hence the minus: angle 0 lands straight above the centre.
    return centre + juce::Point<float>(radius * std::sin(theta), -radius * std::cos(theta));
}

float LevelRing::meterFraction(float db)
{
    // -48 dB gives 0, -24 dB gives 0.5 and 0 dB gives 1; levels beyond either end stay at that
    // end.
    return juce::jlimit(0.0f, 1.0f, (db + 48.0f) / 48.0f);
}

float LevelRing::gainFraction(float db)
{
    // Keeps the handles off the ends of the arc: -24 dB sits at 0.15, 0 dB at about 0.62 and +12
    // dB at 0.85. There is no clamp here; the gain's range sets the limits.
    return (db + 24.0f) * 0.7f / 36.0f + 0.15f;
}

// Neighbouring bands meet in the same colour, so the meter has no hard steps. At -15 dB the result
// is halfway from the quiet text colour to amber, at -9 dB halfway from amber to orange, and above
// 0 dB it stays hot.
juce::Colour LevelRing::meterColour(float db, juce::Colour text)
{
    const auto quiet = text.withAlpha(static_cast<juce::uint8>(0xcc));
    if (db < -18.0f)
        return quiet;
    if (db < -12.0f)
        return quiet.interpolatedWith(amber, (db + 18.0f) / 6.0f);
    if (db < -6.0f)
        return amber.interpolatedWith(orange, (db + 12.0f) / 6.0f);
    if (db < -3.0f)
        return orange;
    return orange.interpolatedWith(theme::colour::hot, std::min((db + 3.0f) / 3.0f, 1.0f));
}

float LevelRing::gainDb(int side) const
{
    const auto* gain = gains[static_cast<size_t>(side)];
    return gain != nullptr ? cskl::shownPlainValue(*gain) : 0.0f;
}

void LevelRing::setGain(int side, float db)
{
    // The host works with normalised values, so the dB figure is converted first. Callers wrap
    // this in a change gesture.
    if (auto* gain = gains[static_cast<size_t>(side)])
        gain->setValueNotifyingHost(gain->convertTo0to1(db));
}

int LevelRing::sideAt(juce::Point<float> point) const
{
    // The hit circles are placed from the current gains, so they travel with the handles.
    for (int side = 0; side < 2; ++side)
        if (point.getDistanceFrom(ringPoint(angle(side, gainFraction(gainDb(side))), kHandleRadius)) <= kHitRadius)
            return side;
    return -1;
}

void LevelRing::setHover(int side)
{
    // Mouse moves arrive constantly; without this return each one would repaint the whole ring.
    if (side == hover)
        return;
    hover = side;
    tips::tag(*this, side == 0 ? "inputGain" : "outputGain");
    setMouseCursor(side >= 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

bool LevelRing::hitTest(int x, int y)
{
    // During a drag the whole component counts as hit, as the pointer may leave the handle's small
    // circle.
    return drag >= 0 || sideAt({static_cast<float>(x), static_cast<float>(y)}) >= 0;
}

void LevelRing::mouseMove(const juce::MouseEvent& event)
{
    setHover(sideAt(event.position));
}

void LevelRing::mouseExit(const juce::MouseEvent&)
{
    // A dragged handle keeps its highlight and value card when the pointer leaves; mouseUp sorts
    // out the hover afterwards.
    if (drag < 0)
        setHover(-1);
}

void LevelRing::mouseDown(const juce::MouseEvent& event)
{
    const int side = sideAt(event.position);
    if (side < 0)
        return;
    // A popup click returns before drag is set, so the drag and release that follow it leave the
    // gain alone.
    if (isPopupClick(event))
    {
        requestMidiLearn(*this, kIds[side], kTitles[side]);
        return;
    }
    drag = side;
    dragStartDb = gainDb(side);
    if (auto* gain = gains[static_cast<size_t>(side)])
        gain->beginChangeGesture();
}

void LevelRing::mouseDrag(const juce::MouseEvent& event)
{
    if (drag < 0)
        return;
    // The gain is worked out from the whole distance since the press, not from the last event, so
    // rounding does not add up. Moving 40 units up adds 6 dB, or 1.2 dB with shift held.
    const int dy = juce::roundToInt(event.position.y - event.mouseDownPosition.y);
    const float step = event.mods.isShiftDown() ? 0.03f : 0.15f;
    setGain(drag, juce::jlimit(kMinGainDb, kMaxGainDb, dragStartDb - static_cast<float>(dy) * step));
    repaint();
}

void LevelRing::mouseUp(const juce::MouseEvent& event)
{
    // The gesture must end before drag is cleared, since drag tells which parameter it was opened
    // on.
    if (drag >= 0)
        if (auto* gain = gains[static_cast<size_t>(drag)])
            gain->endChangeGesture();
    drag = -1;
    setHover(sideAt(event.position));
}

void LevelRing::mouseDoubleClick(const juce::MouseEvent& event)
{
    const int side = sideAt(event.position);
    if (side < 0)
        return;
    if (auto* gain = gains[static_cast<size_t>(side)])
    {
        // The release has already ended the press's gesture, so the reset to 0 dB opens and closes
        // one of its own.
        gain->beginChangeGesture();
        setGain(side, 0.0f);
        gain->endChangeGesture();
    }
}

void LevelRing::advanceMeters(std::array<float, 2> peaks, double now)
{
    // The first call has no earlier time to compare with, so it covers 0 s. The longest step, 0.2
    // s, lets a meter fall by 4 dB.
    const double dt = lastTick <= 0.0 ? 0.0 : juce::jlimit(0.0, kLongestStep, now - lastTick);
    lastTick = now;
    const auto fall = static_cast<float>(kFallDbPerSecond * dt);
    for (size_t side = 0; side < 2; ++side)
    {
        const float peak = peaks[side];
        // A peak of 0.5 gives about -6 dB. Zero has no logarithm, so silence takes the floor
        // value.
        const float peakDb = peak > 0.0f ? std::max(20.0f * std::log10(peak), kFloorDb) : kFloorDb;
        // The level rises at once but falls at a limited rate: from -10 dB, a silent step of 0.05
        // s leads to -11 dB.
        level[side] = std::max(level[side] - fall, peakDb);
        if (level[side] >= hold[side])
        {
            hold[side] = level[side];
            holdTime[side] = kHoldSeconds;
        }
        else if (holdTime[side] > 0.0f)
        {
            holdTime[side] -= static_cast<float>(dt);
        }
        else
        {
            // Once the hold time is used up the mark sinks at the meter's own rate, but not below
            // the level.
            hold[side] = std::max(hold[side] - fall, level[side]);
        }
    }
}

void LevelRing::paint(juce::Graphics& g)
{
    const auto& p = theme::palette(theme::lookOf(*this));
    const juce::PathStrokeType stroke(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::Point<float> centre(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);

    const auto arc = [&](int side, float from, float to, juce::Colour colour)
    {
        juce::Path path;
        path.addCentredArc(centre.x, centre.y, kMeterRadius, kMeterRadius, 0.0f, angle(side, from), angle(side, to),
                           true);
        g.setColour(colour);
        g.strokePath(path, stroke);
    };

    for (int side = 0; side < 2; ++side)
    {
        const auto s = static_cast<size_t>(side);
        arc(side, 0.0f, 1.0f, p.track);

        if (level[s] > -48.0f)
        {
            const float f = meterFraction(level[s]);
            // The lit arc is drawn in pieces of 1/90 so that each can have its own colour. A
            // fraction of 0.505 takes 46 pieces, the last cut short at the level; the extra 0.002
            // overlaps the seams.
            for (int piece = 0; f > 0.0f && static_cast<float>(piece) / 90.0f < f; ++piece)
            {
                const float from = static_cast<float>(piece) / 90.0f;
                const float to = std::min(from + 1.0f / 90.0f, f);
                const float middleDb = (from + to) / 2.0f * 48.0f - 48.0f;
                arc(side, from, to + 0.002f, meterColour(middleDb, p.text));
            }
        }

        // At -48 dB or below the mark is left out, as it would otherwise sit at the bottom during
        // silence. Above 0 dB it stays at the top and turns hot.
        if (hold[s] > -48.0f)
        {
            const float theta = angle(side, meterFraction(hold[s]));
            g.setColour(hold[s] > 0.0f ? theme::colour::hot : p.text);
            g.drawLine(juce::Line<float>(ringPoint(theta, 230.0f), ringPoint(theta, 242.0f)), 2.0f);
        }
    }

    for (int side = 0; side < 2; ++side)
    {
        const float theta = angle(side, gainFraction(gainDb(side)));
        const float sine = std::sin(theta), cosine = std::cos(theta);
        const bool active = side == hover || side == drag;

        // The handle points inwards, its tip at radius 240 and its base at 250. The offset
        // (cosine, sine) runs along the ring, so the base stays square to the radius at every
        // angle.
        const auto base = ringPoint(theta, 250.0f);
        juce::Path handle;
        handle.addTriangle(ringPoint(theta, 240.0f), base + juce::Point<float>(6.0f * cosine, 6.0f * sine),
                           base - juce::Point<float>(6.0f * cosine, 6.0f * sine));
        g.setColour(p.text.withAlpha(static_cast<juce::uint8>(active ? 0xff : 0xd9)));
        g.fillPath(handle);

        g.setColour(p.textDim);
        g.setFont(fonts->caption);
        const int labelY = whole(centre.y - kHandleRadius * cosine) - 12;
        if (side == 0)
            g.drawSingleLineText("IN", 4, labelY);
        else
            g.drawSingleLineText("OUT", getWidth() - 4, labelY, juce::Justification::right);

        if (active)
        {
            // Half the card's size, 37 by 15, is taken off so that the card is centred on a point
            // inside the ring.
            const auto corner = ringPoint(theta, 192.0f) + juce::Point<float>(-37.0f, -15.0f);
            const juce::Rectangle<float> card(corner.x, corner.y, 74.0f, 30.0f);
            g.setColour(p.card);
            g.fillRoundedRectangle(card, 6.0f);
            g.setColour(p.line);
            g.drawRoundedRectangle(card, 6.0f, 1.0f);
            g.setColour(p.textDim);
            g.setFont(fonts->caption);
            g.drawSingleLineText(kTitles[side], whole(corner.x) + 9, whole(corner.y) + 12);
            g.setColour(p.text);
            g.setFont(fonts->value);
            const auto* gain = gains[static_cast<size_t>(side)];
            g.drawSingleLineText(gain != nullptr ? gain->getCurrentValueAsText() : juce::String(),
                                 whole(corner.x) + 9, whole(corner.y) + 25);
        }
    }

    juce::Path now;
    now.addTriangle(centre.x - 6.0f, centre.y - 248.0f, centre.x + 6.0f, centre.y - 248.0f, centre.x, centre.y - 239.0f);
    g.setColour(p.text);
    g.fillPath(now);
    g.setFont(fonts->label);
    g.drawSingleLineText("now", whole(centre.x) + 12, whole(centre.y - 239.0f) - 1);
}
} // namespace wnd::ui
