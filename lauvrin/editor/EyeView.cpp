// The eye's input and its frame step: taps, holds, following the rack, the animation.
#include "lauvrin/editor/LauvrinEye.h"

#include "lauvrin/engine/FxInfo.h"
#include "lauvrin/processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Divides a tap from a hold. `holdStep` repeats it as the literal 0.28f in its ramps, so the
// values belong together.
constexpr double kTapSeconds = 0.28;
constexpr double kMutationInterval = 0.16;

double secondsNow()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

// Moves `value` by a share of the distance left. Callers pass 1 - exp(-rate * dt), which stays
// below 1, so there is no overshoot and the speed does not depend on the frame rate.
float towards (float value, float target, float fraction)
{
    return value + (target - value) * fraction;
}

// The eye menu's click: the right button, or any click with the control key held.
bool isPopupClick (const juce::MouseEvent& e)
{
    return e.mods.isPopupMenu() || e.mods.isCtrlDown();
}

float fractionOf (float x)
{
    return x - std::floor (x);
}

// How a slot's type sets its shard's intensity and pace, and what it does to the whole eye.
struct TypeLook
{
    float intensity;
    float pace;
};

// `type` is clamped, so a negative one looks like 0 and one above 15 like 15. A value of 0..1 used
// for the pace gives 0.5..1.5, so the pace does not fall to 0 with it.
TypeLook typeLook (int type, const float p[4])
{
    const float p1 = p[0], p2 = p[1], p3 = p[2], p4 = p[3];
    switch (std::clamp (type, 0, 15))
    {
        case 0: return { (p1 + p4) / 2.0f, 1.0f };
        case 1: return { p3, 1.0f };
        case 2: return { p4, p3 + 0.5f };
        case 3: return { p2, p3 + 0.5f };
        case 4: return { p2, p1 + 0.5f };
        case 5: return { p3, 1.0f };
        case 6: return { p4, 1.0f };
        case 7: return { p2, p1 + 0.5f };
        case 8: return { p2, p1 + 0.5f };
        case 9: return { p1, 1.0f };
        case 10: return { p1, p3 + 0.5f };
        case 11: return { p3, p1 + 0.5f };
        case 12: return { p3, p4 + 0.5f };
        case 13: return { (p1 + p3) / 2.0f, 1.0f };
        case 14: return { p1, 1.0f };
        default: return { p3, 1.0f };
    }
}
} // namespace

LauvrinEye::LauvrinEye (LauvrinProcessor& p) : processor (p)
{
    setTitle ("Marquene Lauvrin");
    setDescription ("Tap to roll a new sound. Hold to mutate it. Quick taps make it wilder.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    lastTick = secondsNow();
    startTimerHz (60);
}

LauvrinEye::~LauvrinEye()
{
    stopTimer();
}

// ---- Input ------------------------------------------------------------------------------------

void LauvrinEye::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
    {
        showMenu (nullptr);
        return;
    }
    pressed = true;
    mutatedThisHold = false;
    // Times the press on `clock`, which `advance` moves by at most 0.05 seconds a frame, so one
    // stalled frame does not turn a tap into a hold.
    pressStart = lastMutation = clock;
}

void LauvrinEye::mouseUp (const juce::MouseEvent& e)
{
    // `showMenu` clears `pressed`, so the release of a press that the menu cut short ends here.
    if (isPopupClick (e) || menuOpen || ! pressed)
        return;
    pressed = false;
    if (clock - pressStart < kTapSeconds)
        processor.roll();
}

bool LauvrinEye::hitTest (int x, int y)
{
    const float dx = static_cast<float> (x) - static_cast<float> (getWidth()) / 2.0f;
    const float dy = static_cast<float> (y) - static_cast<float> (getHeight()) / 2.0f;
    return std::sqrt (dx * dx + dy * dy) <= radius + 1.0f;
}

void LauvrinEye::resized()
{
    radius = static_cast<float> (std::min (getWidth(), getHeight())) / 2.0f - 1.0f;
}

void LauvrinEye::flashSlot (unsigned int uid)
{
    for (auto& shard : shards)
        if (static_cast<unsigned int> (shard.uid) == uid)
            shard.flash = 1.0f;
}

// ---- Frames -------------------------------------------------------------------------------------

void LauvrinEye::timerCallback()
{
    const double now = secondsNow();
    // After a stall of 2 seconds the animation moves on by just 0.05, so nothing jumps; a clock
    // that went back counts as 0.
    const double dt = std::clamp (now - lastTick, 0.0, 0.05);
    lastTick = now;
    advance (static_cast<float> (dt));
    repaint();
}

void LauvrinEye::advance (float dt)
{
    clock += dt;

    if (const int current = processor.look.load(); current != look)
    {
        look = current;
        // Drops the old look's picture so `renderWedge` starts again from the new ground colour
        // and no trails carry over.
        wedge = {};
        rings.clear();
        if (onLookChanged)
            onLookChanged();
    }

    holdStep (dt);
    // The order matters: `followRack` sets the targets, `animate` moves the shards towards them
    // and `renderWedge` draws where they have got to.
    followRack (processor.rackCopy(), processor.structureView.load());
    animate (dt);
    renderWedge();
}

void LauvrinEye::holdStep (float dt)
{
    if (! pressed)
    {
        holdArc = std::max (holdArc - 1.5f * dt, 0.0f);
        holdGlow = std::max (holdGlow - 0.8f * dt, 0.0f);
        return;
    }
    const float held = static_cast<float> (clock - pressStart);
    if (held > static_cast<float> (kTapSeconds))
    {
        // The arc is empty at 0.28 seconds, half full at 1.38 and full at 2.48.
        holdArc = std::min ((held - 0.28f) / 2.2f, 1.0f);
        if (clock - lastMutation >= kMutationInterval)
        {
            lastMutation = clock;
            const float x = std::clamp ((held - 0.28f) / 2.5f, 0.0f, 1.0f);
            // Squaring keeps early mutations gentle: 0.04 at the start, 0.115 after 1.53 seconds
            // held, and 0.34 from 2.78 on.
            const float amount = 0.04f + 0.3f * x * x;
            if (! mutatedThisHold)
                processor.pushUndoStep(); // one undo step for the whole hold
            processor.mutate (amount);
            mutatedThisHold = true;
        }
        holdGlow = std::min (holdGlow + 2.0f * dt, 1.0f);
    }
    else if (holdArc == 0.0f)
    {
        // In the first moments of a press, glow left from an earlier hold fades on once the arc is
        // empty; while some arc is left, both stand still.
        holdGlow = std::max (holdGlow - 0.8f * dt, 0.0f);
    }
}

void LauvrinEye::followRack (const lauvrin::Rack& rack, int structure)
{
    const bool changed = structure != lastStructure;
    const bool newRoll = changed || firstFrame;
    lastStructure = structure;

    // Mark and sweep: the slots below revive their shards by uid, and the ones left dead fade out
    // in `animate` or, after a structure change, go at once.
    for (auto& shard : shards)
        shard.alive = false;

    const float dir = (rack.seed % 2 != 0) ? 1.0f : -1.0f;
    float frameSpin = 0.06f * dir;
    float frameFade = 0.035f;
    int grit = 0;

    const int n = std::clamp (rack.numSlots, 0, lauvrin::Rack::kMaxSlots);
    bool anySolo = false;
    for (int k = 0; k < n; ++k)
        anySolo = anySolo || rack.slots[k].solo;

    for (int k = 0; k < n; ++k)
    {
        const auto& slot = rack.slots[k];
        auto found = std::find_if (shards.begin(), shards.end(), [&] (const Shard& s) { return s.uid == slot.uid; });
        if (found == shards.end())
        {
            Shard fresh;
            fresh.uid = slot.uid;
            const float start[6] = { 0.5f, 0.5f, 0.1f, 0.0f, 0.5f, 0.5f };
            for (int i = 0; i < 12; ++i)
                fresh.current[i] = fresh.target[i] = start[i % 6];
            fresh.sway[0] = 2.0f * static_cast<float> (k);
            fresh.sway[1] = 2.0f * static_cast<float> (k) + 1.0f;
            fresh.appear = newRoll ? 1.0f : 0.0f;
            shards.push_back (fresh);
            // push_back may move the vector's storage, which makes `found` invalid, so it is taken
            // afresh.
            found = std::prev (shards.end());
        }
        auto& shard = *found;

        const float* p = slot.value;
        for (int m = 0; m < 4; ++m)
        {
            if (p[m] != shard.lastValue[m])
            {
                // For 0.4 seconds `animate` then follows at its quick rate, so an edit shows
                // promptly. Changes during a hold get no pulse and drift in slowly.
                if (! pressed)
                    shard.pulse = 0.4f;
                shard.lastValue[m] = p[m];
            }
        }
        shard.alive = true;
        shard.type = slot.type;
        shard.colour = std::max (slot.colour, 0);
        shard.locked = slot.locked;
        // Solo wins over mute: once any slot is soloed, a soloed slot counts as audible even when
        // muted.
        shard.audible = anySolo ? slot.solo : ! slot.mute;

        const auto [a, pace] = typeLook (slot.type, p);
        shard.pace = pace;
        // Slots share 0.12..0.96 of the wedge in rack order. With 4 slots, slot 2 starts at 0.54
        // and is 0.21 wide, so a p[0] of 0.5 aims at 0.645.
        const float start = 0.12f + 0.84f * static_cast<float> (k) / static_cast<float> (n);
        const float span = 0.84f / static_cast<float> (n);
        const float targets[12] = { start + p[0] * span, p[1], 0.06f + 0.2f * a, (p[1] - 0.5f) * 1.6f,
                                    0.3f + 0.7f * a,     p[3], start + p[2] * span, p[3], 0.05f + 0.18f * a,
                                    (p[3] - 0.5f) * 1.6f, 0.3f + 0.7f * a, (p[0] + p[1]) / 2.0f };
        for (int i = 0; i < 12; ++i)
        {
            shard.target[i] = targets[i];
            if (newRoll)
                shard.current[i] = targets[i];
        }

        // Where several slots set the spin, the last one wins; the fade keeps the smallest value
        // whatever the order.
        switch (slot.type)
        {
            case 0: case 1: case 8: case 13: ++grit; break;
            case 3: frameSpin = (0.03f + 0.22f * p[2]) * dir; break;
            case 4: frameSpin = (0.03f + 0.22f * p[0]) * dir; break;
            case 7: frameSpin = (0.03f + 0.22f * p[2]) * dir; break;
            case 5: case 10: case 14: frameFade = std::min (frameFade, 0.026f); break;
            case 6: case 15: frameFade = std::min (frameFade, 0.012f + 0.02f * (1.0f - p[0])); break;
            default: break;
        }
    }

    // Even, as the mirrored pairs in `paint` need, and at least 6: 1 slot gives 6, 5 slots give
    // 10.
    segments = 2 * std::max (n, 3);
    heat = rack.heat;
    gritCount = grit;
    spinTarget = (1.0f + heat) * frameSpin;
    fadeTarget = frameFade;
    const auto patch = rack.toPatch();
    int cost = 0;
    for (int s = 0; s < patch.count; ++s)
        cost += mqe::fxInfo (patch.slots[s].type).cost;
    // A summed cost of 9 counts as fully wild: with heat 0 that makes the vividness target 0.28 +
    // 0.42 = 0.7.
    const float wildness = std::clamp (static_cast<float> (cost) / 9.0f, 0.0f, 1.0f);
    vividnessTarget = std::min (0.28f + 0.42f * wildness + 0.2f * heat, 0.95f);
    if (n > 0)
        accentHue = paletteHue (rack.slots[0].colour);
    if (newRoll)
    {
        spin = spinTarget;
        fade = fadeTarget;
        vividness = vividnessTarget;
    }

    if (changed)
    {
        if (! firstFrame)
        {
            burst = heat + 0.7f;
            flash = 1.0f;
            // Covers the old picture to about 85 percent so a ghost of it stays; look 1 repaints
            // its ground each frame anyway.
            if (wedge.isValid() && look != 1)
            {
                juce::Graphics wash (wedge);
                wash.fillAll ((*themes)[look].eyeFill.withAlpha (static_cast<juce::uint8> (0xD9)));
            }
        }
        shards.erase (std::remove_if (shards.begin(), shards.end(), [] (const Shard& s) { return ! s.alive; }),
                      shards.end());
    }
    firstFrame = false;
}

void LauvrinEye::animate (float dt)
{
    const float rms = processor.outputRms.load();
    // log10 of 0 is minus infinity, so silence is set to -100 dB. The level then maps -48 dB to 0
    // and -6 dB to 1; an rms of 0.1, which is -20 dB, gives 0.67.
    const float decibels = rms > 0.0f ? std::max (20.0f * std::log10 (rms), -100.0f) : -100.0f;
    const float levelTarget = std::clamp ((decibels + 48.0f) / 42.0f, 0.0f, 1.0f);
    level = towards (level, levelTarget, 1.0f - std::exp (-8.0f * dt));

    const float k = 1.0f - std::exp (-1.4f * dt);
    vividness = towards (vividness, vividnessTarget, k);
    spin = towards (spin, spinTarget, k);
    fade = towards (fade, fadeTarget, k);
    const float energy = (1.0f + 0.6f * heat) * (0.35f + 0.9f * level);

    const float quick = 1.0f - std::exp (-8.0f * dt);
    const float flashDecay = std::exp (-4.0f * dt);
    for (auto& shard : shards)
    {
        const float follow = shard.pulse > 0.0f ? quick : k;
        shard.pulse = std::max (shard.pulse - dt, 0.0f);
        for (int i = 0; i < 12; ++i)
            shard.current[i] = towards (shard.current[i], shard.target[i], follow);
        // A locked shard neither sways nor advances its phase, but it still follows its targets.
        if (! shard.locked)
        {
            for (int piece = 0; piece < 2; ++piece)
                shard.sway[piece] += shard.value (piece, Shard::swing) * energy * dt * 0.6f * shard.pace;
            shard.phase += 18.0f * energy * dt * shard.pace * shard.value (0, Shard::glow);
        }
        if (shard.alive)
        {
            const float goal = shard.audible ? 1.0f : 0.3f;
            const float step = 3.0f * dt;
            shard.appear = shard.appear < goal ? std::min (shard.appear + step, goal) : std::max (shard.appear - step, goal);
        }
        else
        {
            shard.appear -= 2.5f * dt;
        }
        shard.flash *= flashDecay;
    }
    shards.erase (std::remove_if (shards.begin(), shards.end(),
                                  [] (const Shard& s) { return ! s.alive && s.appear <= 0.0f; }),
                  shards.end());

    slowLevel = towards (slowLevel, level, 1.0f - std::exp (-2.0f * dt));
    ringCountdown -= dt;
    // `slowLevel` trails `level`, so a gap above 0.06 marks a sudden rise in sound. nextInt needs
    // a range above 0, hence the check for shards.
    if (std::min (look, 2) == 2 && level - slowLevel > 0.06f && ringCountdown <= 0.0f && ! shards.empty())
    {
        const auto& shard = shards[static_cast<std::size_t> (random.nextInt (static_cast<int> (shards.size())))];
        Ring ring;
        ring.t = 0.05f;
        ring.hue = paletteHue (shard.colour)
                   + std::sin (animClock * 1.3f + static_cast<float> (shard.uid % 17)) * 8.0f * holdGlow;
        rings.push_back (ring);
        ringCountdown = 0.12f;
    }
    for (auto& ring : rings)
        ring.t += dt * 0.42f * (1.0f + 0.5f * heat);
    rings.erase (std::remove_if (rings.begin(), rings.end(), [] (const Ring& r) { return r.t >= 1.0f; }), rings.end());

    animClock += energy * dt;
    burst *= std::exp (-5.0f * dt);
    flash *= std::exp (-3.5f * dt);
    // The burst adds to the angle whatever the sign of `spin`: one of 0.7 turns the picture about
    // 1.26 radians in all before it dies away.
    phase += burst * 9.0f * dt + (0.4f + 0.8f * level) * spin * dt;
}

float LauvrinEye::paletteHue (int colour) const noexcept
{
    return processor.colourPalette().hue[std::clamp (colour, 0, 15)];
}

float LauvrinEye::shardHue (const Shard& shard) const noexcept
{
    const float shimmer = std::sin (animClock * 1.3f + static_cast<float> (shard.uid % 17)) * 8.0f * holdGlow;
    // Hue in turns, wrapped: 356 degrees plus a shimmer of 8 becomes 4 degrees, or 0.011. The uid
    // shifts the shimmer in time, so shards need not shimmer in step.
    return fractionOf ((paletteHue (shard.colour) + shimmer) / 360.0f);
}
