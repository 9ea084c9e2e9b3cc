/*
 * Turns pointer input into host gestures on the morph parameter, either as a direct drag or as a
 * timed glide towards one end. The two exclude each other: a press on the track stops a glide
 * before the drag begins, and switching the automation on stops one too. The timer steps the glide
 * and blinks the auto key, while parameter changes from elsewhere come in through an async update
 * that refreshes the controls. When a drag or glide completes, the fader's final position decides
 * which sound slot is chosen.
 */
#include "pellonar/editor/MorphSlider.h"

#include "pellonar/editor/Fader.h"
#include "pellonar/engine/Law.h"

#include <optional>

namespace pln::ui
{
using namespace pln::theme;

namespace
{
constexpr float kSnap = 0.03f;      // a fader left this close to an end lands on it
constexpr float kAtEnd = 0.0001f;   // a cap click this close to its end only confirms the slot
constexpr double kMinGlide = 0.05;  // seconds for the whole travel, at least

juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

// Pulls a value near an end onto it exactly: 0.02 gives 0, 0.98 gives 1 and 0.5 stays as it is.
float snapped (float v)
{
    return (v < kSnap || v > 1.0f - kSnap) ? (v < 0.5f ? 0.0f : 1.0f) : v;
}
} // namespace

MorphSlider::MorphSlider (const Riso& riso, juce::AudioProcessorValueTreeState& state)
    : theme (riso),
      morphParam (parameterOf (state, "morph")),
      syncParam (parameterOf (state, "morphSync")),
      autoParam (parameterOf (state, "morphAuto")),
      barsKnob (riso, state, "morphBars", "Glide", false),
      secondsKnob (riso, state, "morphSeconds", "Glide", false),
      syncSwitch (riso, parameterOf (state, "morphSync"), { "bar", "sec" }),
      shapeSwitch (riso, parameterOf (state, "morphShape"), { "@swing", "@ramp" })
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle ("Morph A to B");

    // Both glide knobs share one place, so they start hidden and handleAsyncUpdate shows the one
    // for the current unit.
    for (auto* knob : { &barsKnob, &secondsKnob })
    {
        knob->diameter = 34;
        addChildComponent (*knob);
    }
    syncSwitch.segmented = true;
    addAndMakeVisible (syncSwitch);
    shapeSwitch.segmented = true;
    shapeSwitch.alive = [this] { return autoOn() ? 1.0f : 0.3f; };
    shapeSwitch.setTitle ("Auto: swing or ramp");
    addAndMakeVisible (shapeSwitch);

    for (auto* parameter : { &morphParam, &syncParam, &autoParam })
        parameter->addListener (this);
    // Called directly so the right knob shows, and the timer runs if the automation is already on,
    // without waiting for a first parameter change.
    handleAsyncUpdate();
}

MorphSlider::~MorphSlider()
{
    // A slider closed mid-glide or mid-drag still closes what it opened.
    stopGlide();
    if (dragging)
    {
        dragging = false;
        morphParam.endChangeGesture();
    }
    stopTimer();
    for (auto* parameter : { &morphParam, &syncParam, &autoParam })
        parameter->removeListener (this);
    // Comes after the listeners are removed, so no parameter change can queue another update
    // behind it.
    cancelPendingUpdate();
}

// Derived from the sync switch so the painted key follows it: with the switch at y 171 and 22
// high, the key starts at 197.
juce::Rectangle<float> MorphSlider::autoArea() const
{
    const auto sync = syncSwitch.getBounds().toFloat();
    return sync.translated (0.0f, sync.getHeight() + 4.0f);
}

// The ranges are half-open. The track reaches 6 pixels past the painted fader on both sides, 22 to
// 90 against 28 to 84, so it can be grabbed a little off its edge.
MorphSlider::Zone MorphSlider::zoneAt (juce::Point<float> p) const
{
    if (p.x >= 106.0f && p.x < 154.0f && p.y >= 253.0f && p.y < 291.0f)
        return capA;
    if (p.x >= 106.0f && p.x < 154.0f && p.y >= 59.0f && p.y < 97.0f)
        return capB;
    if (autoArea().contains (p))
        return autoButton;
    if (p.x >= 22.0f && p.x < 90.0f && p.y >= 59.0f && p.y < 293.0f)
        return track;
    return none;
}

void MorphSlider::setAsGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

std::optional<cskl::SoundLoader::Turn> MorphSlider::turnOfLoads() const
{
    if (loads == nullptr)
        return std::nullopt;
    // Built in place, so the turn lasts as long as the caller keeps the optional. Turns nest on
    // one thread: a glide ending in timerCallback holds one, chooseSlotFromMorph takes another and
    // the editor's onChooseSlot a third.
    return std::optional<cskl::SoundLoader::Turn> (std::in_place, *loads);
}

void MorphSlider::chooseSlotFromMorph()
{
    // The swap reads the fader in the same turn as it loads the sound.
    const auto turn = turnOfLoads();
    // The midpoint belongs to B: 0.5 picks slot 1, 0.49 picks slot 0.
    if (onChooseSlot)
        onChooseSlot (morphValue() >= 0.5f ? 1 : 0);
}

// A glide takes precedence over the automation's slower rate. Call this after changing either
// state, since the timer does not notice by itself.
void MorphSlider::updateTimer()
{
    if (gliding)
        startTimerHz (60);
    else if (autoOn())
        startTimerHz (30);
    else
        stopTimer();
}

void MorphSlider::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = zoneAt (e.position);
    if (zone != hover)
    {
        hover = zone;
        repaint();
    }
}

void MorphSlider::mouseExit (const juce::MouseEvent&)
{
    if (hover != none)
    {
        hover = none;
        repaint();
    }
}

void MorphSlider::mouseDown (const juce::MouseEvent& e)
{
    // The caps, the auto key and the menus act on release, so a press counts on the track alone.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown() || zoneAt (e.position) != track)
        return;

    // Closes the glide's gesture before the drag opens its own on the same parameter.
    stopGlide();
    if (autoOn())
    {
        if (onFollowSong)
            onFollowSong();
        setAsGesture (autoParam, 0.0f);
        updateTimer();
    }
    dragging = true;
    morphParam.beginChangeGesture();
    // The press itself moves the fader to the pointer, before any movement.
    mouseDrag (e);
}

void MorphSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // Written unsnapped so the fader follows the pointer right up to the ends; mouseUp does the
    // snapping.
    morphParam.setValueNotifyingHost (Fader::valueAt (e.position.y));
    repaint();
}

void MorphSlider::mouseUp (const juce::MouseEvent& e)
{
    const auto zone = zoneAt (e.position);
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        if (zone == capA || zone == capB || zone == track)
        {
            if (onSlotMenu)
                onSlotMenu();
        }
        else if (zone == autoButton)
        {
            if (onAutoMenu)
                onAutoMenu();
            else if (onSlotMenu)
                onSlotMenu();
        }
        return;
    }

    if (dragging)
    {
        dragging = false;
        const auto v = morphValue();
        // The snap is written inside the open gesture, and before the slot is chosen, because that
        // choice reads the fader.
        if (snapped (v) != v)
            morphParam.setValueNotifyingHost (snapped (v));
        morphParam.endChangeGesture();
        chooseSlotFromMorph();
        repaint();
        return;
    }

    if (zone == capA || zone == capB)
        clickCap (zone == capA ? 0 : 1);
    else if (zone == autoButton)
        clickAuto();
}

// With the automation on, a cap pins its sound, and a click on the pinned cap releases it. With it
// off, a cap starts a glide, and a second click on the same cap completes that glide at once.
void MorphSlider::clickCap (int slot)
{
    if (autoOn())
    {
        if (pinnedSlot && pinnedSlot() == slot)
        {
            if (onUnpin)
                onUnpin();
        }
        else
        {
            if (onPin)
                onPin (slot);
            if (onChooseSlot)
                onChooseSlot (slot);
        }
        repaint();
        return;
    }

    const float target = (float) slot;
    if (gliding && glideTo == target)
    {
        finishGlide();
        return;
    }

    const float current = morphValue();
    if (std::abs (current - target) < kAtEnd)
    {
        // The fader still stands at the clicked end: a glide just begun towards the other end
        // (not yet moved) is abandoned, and the clicked end's sound is confirmed.
        stopGlide();
        chooseSlotFromMorph();
        repaint();
        return;
    }

    // A glide turned round midway keeps its open gesture, so a new one begins only from rest. The
    // edit waits for the first step, because PellonarEditor::mouseUp runs after this handler and
    // ends the edit belonging to the click.
    if (! gliding)
    {
        morphParam.beginChangeGesture();
        pendingEdit = true;
    }
    glideFrom = current;
    glideTo = target;

    double base = 0.0;
    if (cskl::shownValue (syncParam) < 0.5f)
    {
        // The knob's value is an index into kMorphBars, clamped before the lookup. Without a tempo
        // callback a bar counts as 2 seconds.
        const int index = juce::jlimit (0, 6, juce::roundToInt (barsKnob.getValue()));
        base = (double) pln::law::kMorphBars[index] * (secondsPerBar ? secondsPerBar() : 2.0);
    }
    else
    {
        base = secondsKnob.getValue();
    }
    // The set length is for the whole travel, so a shorter way takes less time: from 0.25 to B
    // with 4 s set, the glide lasts 0.75 * 4 = 3 s.
    glideSeconds = std::abs (target - current) * std::max (base, kMinGlide);
    glideElapsed = 0.0;
    // Starts the measure here, so the first tick counts the time since the click and not since
    // some earlier tick.
    lastTick = clock();
    gliding = true;
    startTimerHz (60);
    repaint();
}

void MorphSlider::clickAuto()
{
    // State 2 is the pinned or waiting state. A click then lets the automation run on instead of
    // switching it off.
    if (autoOn() && autoState && autoState() == 2)
    {
        if (onFreeRun)
            onFreeRun();
        repaint();
        return;
    }

    if (autoOn())
    {
        // The fader stays where the sound was when the automation stops.
        const float heard = shownPosition ? shownPosition() : morphValue();
        // NaN is caught first because jlimit would pass it through unchanged.
        const float p = snapped (std::isnan (heard) ? 0.0f : juce::jlimit (0.0f, 1.0f, heard));
        // The fader takes the heard position while the automation is still on, so the value is
        // already in place when the morph parameter counts again.
        setAsGesture (morphParam, p);
        if (onFollowSong)
            onFollowSong();
        setAsGesture (autoParam, 0.0f);
        chooseSlotFromMorph();
        repaint();
        updateTimer();
        repaint();
        return;
    }

    stopGlide();
    if (onFollowSong)
        onFollowSong();
    setAsGesture (autoParam, 1.0f);
    updateTimer();
    repaint();
}

void MorphSlider::timerCallback()
{
    // A glide's step writes the morph on a timer: never in the middle of a host's load.
    const auto turn = turnOfLoads();
    const double now = clock();
    // The clock is in milliseconds and a step is held to 0.25 s: after a stall of 2 s the glide
    // moves on by a quarter second instead of leaping.
    advance (juce::jlimit (0.0, 0.25, (now - lastTick) / 1000.0));
    lastTick = now;
    if (autoOn())
    {
        // The phase flips every 450 ms: at 900 ms the quotient is 2 and blink is true, at 1400 ms
        // it is 3 and blink is false.
        blink = ((juce::int64) now / 450) % 2 == 0;
        repaint();
    }
}

void MorphSlider::advance (double seconds)
{
    if (! gliding)
        return;
    // The first step opens the edit that clickCap held back, before the fader moves.
    if (pendingEdit)
    {
        pendingEdit = false;
        if (onGesture)
            onGesture (true);
    }
    glideElapsed += seconds;
    const auto s = (float) juce::jlimit (0.0, 1.0, glideElapsed / std::max (glideSeconds, 0.001));
    if (s >= 1.0f)
    {
        finishGlide();
        return;
    }
    // Eases in and out: a quarter of the time covers about 0.16 of the way, half the time exactly
    // half.
    morphParam.setValueNotifyingHost (glideFrom + (glideTo - glideFrom) * s * s * (3.0f - 2.0f * s));
    repaint();
}

void MorphSlider::finishGlide()
{
    if (! gliding)
        return;
    gliding = false;
    // Must follow the cleared flag, or the timer would keep its glide rate.
    updateTimer();
    // A second click can finish a glide before its first step; the edit is opened here so the
    // closing call below has its partner.
    if (pendingEdit)
    {
        pendingEdit = false;
        if (onGesture)
            onGesture (true);
    }
    morphParam.setValueNotifyingHost (glideTo);
    morphParam.endChangeGesture();
    // Runs once the exact end is written, and before the edit closes, so the slot change falls
    // inside that edit.
    chooseSlotFromMorph();
    repaint();
    if (onGesture)
        onGesture (false);
}

// Abandons a glide where it stands: the fader keeps its value and no slot is chosen.
void MorphSlider::stopGlide()
{
    if (! gliding)
        return;
    gliding = false;
    updateTimer();
    morphParam.endChangeGesture();
    // The edit is closed only if a step had opened it; one still pending was never announced.
    if (! pendingEdit && onGesture)
        onGesture (false);
    pendingEdit = false;
    repaint();
}

// Listener calls may come from the audio thread, so the work is handed to the message thread,
// where several changes can merge into one update.
void MorphSlider::parameterValueChanged (int, float)
{
    triggerAsyncUpdate();
}

void MorphSlider::parameterGestureChanged (int, bool) {}

void MorphSlider::handleAsyncUpdate()
{
    const bool bars = cskl::shownValue (syncParam) < 0.5f;
    barsKnob.setVisible (bars);
    secondsKnob.setVisible (! bars);
    // The host can switch the automation on during a glide, and the two must not both steer the
    // sound.
    if (autoOn() && gliding)
        stopGlide();
    updateTimer();
    shapeSwitch.repaint();
    repaint();
}

void MorphSlider::resized()
{
    for (auto* knob : { &barsKnob, &secondsKnob })
        knob->setBounds (100, 102, 60, knob->diameter + 31);
    syncSwitch.setBounds (106, 171, 48, 22);
    shapeSwitch.setBounds (syncSwitch.getBounds().translated (0, 52));
}

void MorphSlider::paint (juce::Graphics& g)
{
    const int slot = activeSlot ? activeSlot() : 0;
    float v = morphValue();
    if (autoOn() && shownPosition)
    {
        const auto heard = shownPosition();
        v = std::isnan (heard) ? 0.0f : juce::jlimit (0.0f, 1.0f, heard);
    }

    // Halves round to the even number in the default rounding mode: 12.5 shows as 12.
    const auto percent = (int) std::nearbyint (100.0f * v);
    Fader::drawHead (g, theme, { 0.0f, 0.0f, 112.0f, 50.0f }, "MORPH", juce::String (percent) + " %");
    Fader::draw (g, theme, { 28.0f, 59.0f, 56.0f, 234.0f }, v, false, { "A", "", "B" }, true, dragging || hover == track);

    paintCap (g, 0, slot);
    paintCap (g, 1, slot);
    paintAutoButton (g);
}

void MorphSlider::paintCap (juce::Graphics& g, int capSlot, int slot)
{
    const float y = capSlot == 0 ? 253.0f : 59.0f;
    const bool down = slot == capSlot;
    drawCap (g, { 106.0f, y, 48.0f, 38.0f }, down, hover == (capSlot == 0 ? capA : capB));
    // Rings the cap the glide is heading for, while the pressed look still marks the active slot.
    const bool glidingHere = gliding && (capSlot == 0 ? glideTo <= 0.5f : glideTo > 0.5f);
    if (glidingHere)
    {
        g.setColour (desk::ink);
        g.drawRoundedRectangle ({ 104.0f, y - 2.0f, 52.0f, 40.5f }, 7.0f, 1.5f);
    }
    g.setColour (down ? desk::cap : desk::ink);
    g.setFont (Riso::sized (theme.medium, 19.0f, 0.0f));
    g.drawText (capSlot == 0 ? "A" : "B", juce::Rectangle<float> (106.0f, y + (down ? 0.5f : -0.5f), 48.0f, 38.0f),
                juce::Justification::centred, false);
}

void MorphSlider::paintAutoButton (juce::Graphics& g)
{
    const auto area = autoArea();
    // While waiting, the key alternates between lit and unlit; otherwise it is lit whenever the
    // automation is on.
    const bool waiting = autoOn() && autoState && autoState() == 2;
    const bool lit = waiting ? blink : autoOn();
    const juce::Rectangle<float> face { area.getX() + 0.5f, area.getY() + 0.5f, std::max (area.getWidth() - 1.0f, 0.0f),
                                        std::max (std::max (area.getHeight() - 1.0f, 0.0f) - 1.5f, 0.0f) };
    g.setColour (desk::ink.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (face.translated (0.0f, 1.5f), 5.0f);
    g.setColour (lit ? desk::ink : desk::cap);
    g.fillRoundedRectangle (face, 5.0f);
    if (! lit && hover == autoButton)
    {
        g.setColour (desk::ink.withAlpha ((juce::uint8) 0x12));
        g.fillRoundedRectangle (face, 5.0f);
    }
    // The dark phase of the blink gets a heavier outline, which tells it apart from a key that is
    // simply off.
    if (waiting && ! lit)
    {
        g.setColour (desk::ink);
        g.drawRoundedRectangle ({ face.getX() + 0.25f, face.getY() + 0.25f, std::max (face.getWidth() - 0.5f, 0.0f),
                                  std::max (face.getHeight() - 0.5f, 0.0f) },
                                5.0f, 1.5f);
    }
    else
    {
        g.setColour (desk::edge);
        g.drawRoundedRectangle (face, 5.0f, 1.0f);
    }
    g.setColour (lit ? desk::cap : desk::ink);
    g.setFont (Riso::sized (theme.medium, 10.5f, 0.0f));
    g.drawText ("auto", area, juce::Justification::centred, false);
}
} // namespace pln::ui
