// The 20 Hz pass that keeps the editor's small states in line with the processor and the engine:
// back buttons, undo keys, master toggles and the limiter lamp, the auto-morph pin, the A/B
// follow-up at the ends of the fader, heard-value repaints and the status line.
#include "pellonar/editor/PluginEditor.h"

#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/SoundBlend.h"

#include <cmath>

namespace
{
// The on switch of each of the eight modules; allAre is what reads them.
const char* const kSwitchIds[8] = { "tapeOn", "squashOn", "phaseOn", "filterOn", "echoOn", "spaceOn", "panOn", "rotorOn" };

// The bytes are the UTF-8 form of a middle dot, so the string has to be built with fromUTF8 and
// not from the plain literal.
juce::String separator()
{
    return juce::String::fromUTF8 (" \xc2\xb7 ");
}

} // namespace

// Stops at the first switch that differs. A mixed set is therefore neither all on nor all off, and
// both allAre (true) and allAre (false) return false.
bool PellonarEditor::allAre (bool on) const
{
    for (const auto* id : kSwitchIds)
        if (isOnValue (id) != on)
            return false;
    return true;
}

// A button with a held memory offers the way back and reads "as before". The memory is dropped as
// soon as the state it belongs to is gone: another order than the default one, or a single switch
// that no longer agrees with the rest.
void PellonarEditor::updateBackButtons()
{
    // Memories are kept per slot, so a change of slot also changes what the three buttons show.
    auto& memory = backs[processor.presets.getSlot()];
    if (memory[chainBack].held && juce::roundToInt (value ("order")) != pln::law::defaultOrder())
        memory[chainBack].held = false;
    if (memory[allOnBack].held && ! allAre (true))
        memory[allOnBack].held = false;
    if (memory[allOffBack].held && ! allAre (false))
        memory[allOffBack].held = false;

    const struct
    {
        juce::Button& button;
        const BackMemory& memory;
        const char* caption;
    } shown[] = { { usualOrderButton, memory[chainBack], "usual order" },
                  { allOnButton, memory[allOnBack], "all on" },
                  { allOffButton, memory[allOffBack], "all off" } };
    // Caption and toggle are touched only when they differ, which spares a repaint on each pass.
    // The toggle is set without notification so that showing a state does not act like a click.
    for (const auto& s : shown)
    {
        const juce::String caption = s.memory.held ? "as before" : s.caption;
        if (s.button.getButtonText() != caption)
        {
            s.button.setButtonText (caption);
            s.button.repaint();
        }
        if (s.button.getToggleState() != s.memory.held)
            s.button.setToggleState (s.memory.held, juce::dontSendNotification);
    }
}

// The order matters: the undo and redo stacks are read after syncEdits, so a change it makes to
// them shows in the same pass, and the A/B swap comes before the slot and blend checks for the
// same reason.
void PellonarEditor::refresh()
{
    updateBackButtons();
    processor.syncEdits();

    // Enabled and empty being equal means the key is wrong either way: enabled with nothing to
    // undo, or disabled with something there.
    if (undoButton.isEnabled() == processor.undoStack.empty())
        undoButton.setEnabled (! processor.undoStack.empty());
    if (redoButton.isEnabled() == processor.redoStack.empty())
        redoButton.setEnabled (! processor.redoStack.empty());

    chain.refresh();

    const struct
    {
        juce::Button& button;
        bool on;
    } toggles[] = { { limitButton, isOnValue ("outLimit") },
                    { monoButton, processor.monoCheck.load() },
                    { matchButton, isOnValue ("outMatch") } };
    for (const auto& t : toggles)
        if (t.button.getToggleState() != t.on)
            t.button.setToggleState (t.on, juce::dontSendNotification);

    auto& engine = processor.engine;
    // Reading and clearing in one atomic step keeps a reduction stored between two passes from
    // being lost or counted twice. The lamp jumps to 1 above 0.05 and then loses 0.2 a pass, so it
    // fades in about a quarter of a second.
    const float reduction = engine.readout.limitReduction.exchange (0.0f);
    limitFlash = reduction > 0.05f ? 1.0f : std::max (limitFlash - 0.2f, 0.0f);
    if (limitFlash != limitFlashShown)
    {
        limitFlashShown = limitFlash;
        limitButton.repaint();
    }

    // A negative autoPin means no pin. With the mouse off the editor and its children the counter
    // runs from 0, and the test first holds when it has reached 19, on the 20th idle pass: one
    // second at 20 Hz. Any hover or drag starts the count again.
    if (engine.autoPin.load() < 0)
        pinIdleTicks = 0;
    else if (isMouseOverOrDragging (true))
        pinIdleTicks = 0;
    else if (pinIdleTicks++ >= 19)
    {
        engine.autoPin.store (-1);
        pinIdleTicks = 0;
        morphSlider.repaint();
    }

    // A fader that comes to rest on the other sound's end makes that sound the editable one. The
    // swap is a load of the window's own: it takes its turn with the host's loads before it reads
    // the fader.
    {
        // Held to the end of this block, so the fader is read and the slot swapped within the same
        // turn.
        const cskl::SoundLoader::Turn turn (processor.sounds);
        const float m = value ("morph");
        // The heard blend must be above zero: with the current sound alone there is nothing to
        // swap to. Auto morph, a drag, a glide or any pressed mouse button means the fader has not
        // come to rest yet.
        if ((m < 0.0001f || m > 0.9999f) && processor.hasOther && processor.heardBlendPosition() > 0.0f
            && ! (value ("morphAuto") > 0.5f) && ! morphSlider.isDragging() && ! morphSlider.isGliding()
            && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        {
            // The swap is the plug-in's own doing, never a value to set again over a waiting program.
            const cskl::SoundLoader::OwnWrites own (processor.sounds);
            // The fader is within 0.0001 of an end here, so the comparison with 0.5 just tells
            // which one: the top gives slot 1, the bottom slot 0.
            processor.presets.setActive (m >= 0.5f ? 1 : 0);
        }
    }

    if (const int slot = processor.presets.getSlot(); slot != shownSlot)
    {
        shownSlot = slot;
        morphSlider.repaint();
    }
    // A moving blend changes what is heard without an edit to the sound's parameters, so these
    // views are repainted from here.
    if (const float x = processor.heardBlendPosition(); x != shownMorph)
    {
        shownMorph = x;
        kaputtFader.repaint();
        mixKnob.repaint();
        accidents.repaint();
    }

    // What a kick is doing takes the place of the status text while there is something to tell,
    // and lights the lamp with it.
    const auto kick = kickLine();
    const auto text = kick.isNotEmpty() ? kick : statusText();
    const bool lit = kick.isNotEmpty();
    if (text != infoLine.text || lit != infoLine.lit)
    {
        infoLine.text = text;
        infoLine.lit = lit;
        infoLine.repaint();
    }
}

// The count, the flow and the solo or hint piece are present in any state; the later pieces join
// when their value is worth showing.
juce::String PellonarEditor::statusText() const
{
    // The cast gives access to row() from a const method; the rows are only read.
    auto& list = const_cast<pln::ui::ChainList&> (chain);
    int lit = 0;
    for (int m = 0; m < 8; ++m)
        if (list.row (m).soundLevel() > 0.5f)
            ++lit;

    juce::StringArray pieces;
    pieces.add (juce::String (lit) + " of 8 lit");
    pieces.add (juce::String::fromUTF8 ("in \xe2\x86\x92 out"));
    if (const int solo = processor.solo.load(); solo >= 0)
        pieces.add ("solo: " + list.row (solo).title());
    else
        pieces.add ("drag a plate to re-patch");

    float weights[8] = {};
    const float kaputt = processor.heardSettings (weights).kaputt;
    // Above 0.005 the rounded figure is at least 1, so "kaputt 0 %" cannot appear.
    if (kaputt > 0.005f)
        pieces.add ("kaputt " + juce::String ((int) std::nearbyint (100.0f * kaputt)) + " %");

    const auto& engine = processor.engine;
    if (value ("morphAuto") > 0.5f)
    {
        // A pin is enough by itself. Without one, a transport that is not rolling counts as
        // waiting only if the position is known and auto is not paused.
        const bool waits = engine.autoPin.load() >= 0
                           || (engine.readout.ppqKnown.load() && ! engine.readout.rolling.load() && ! engine.autoPaused.load());
        juce::String piece = waits ? "morph auto waits" : "morph auto";
        if (const double origin = engine.autoOrigin.load(); origin != 0.0)
            piece << " (A at " << placeText (origin) << ")";
        pieces.add (piece);
    }
    else if (const float m = value ("morph"); processor.hasOther && m > 0.005f && m < 0.995f)
        pieces.add ("morph " + juce::String ((int) std::nearbyint (100.0f * m)) + " %");

    if (isOnValue ("outMatch"))
    {
        const float g = engine.readout.matchGainDb.load();
        // Within 0.05 dB of zero the sign is left out. The number is printed from its absolute
        // value, so -1.24 gives one minus and 1.2.
        const juce::String sign = g > 0.05f ? "+" : g < -0.05f ? pln::theme::kMinus : juce::String();
        pieces.add ("match " + sign + juce::String (std::abs (g), 1) + " dB");
    }
    if (processor.monoCheck.load())
        pieces.add ("mono");
    return pieces.joinIntoString (separator());
}

// Returns an empty string when nothing is going on, which is how refresh knows to fall back on
// statusText. Swaps and flips are reported even when the kick level is under 0.05.
juce::String PellonarEditor::kickLine() const
{
    auto& list = const_cast<pln::ui::ChainList&> (chain);
    const auto& readout = processor.engine.readout;
    juce::StringArray parts;
    const float level = readout.kickLevel.load();
    if (level > 0.05f)
    {
        if (const int module = readout.kickModule.load(); module >= 0 && module <= 7)
            parts.add (list.row (module).title().toLowerCase() + " took it");
        static const char* const tape[] = { "tape drags", "tape jolts", "tape warbles" };
        parts.add (tape[std::clamp (readout.kickTapeKind.load(), 0, 2)]);
    }
    // The index names the first of two neighbouring places, so 6 is the highest: 7 would read
    // order[8], past the end.
    if (const int swap = readout.swapIndex.load(); swap >= 0 && swap <= 6)
    {
        float weights[8] = {};
        int order[8] = {};
        pln::law::decodeOrder (processor.heardSettings (weights).order, order);
        parts.add (list.row (order[swap]).title().toLowerCase() + juce::String::fromUTF8 (" \xe2\x86\x94 ")
                   + list.row (order[swap + 1]).title().toLowerCase());
    }
    // A flipped module sounds opposite to its switch, so a row that is on is reported as "off".
    for (int m = 0; m < 8; ++m)
        if (readout.flipped[m].load())
            parts.add (list.row (m).title().toLowerCase() + (list.row (m).isOn() ? " off" : " on"));

    if (parts.isEmpty())
        return {};
    const juce::String label = level > 0.05f && readout.kickWasAccident.load() ? "accident" : "shake";
    return label + separator() + parts.joinIntoString (separator());
}

// Bars and beats count from 1. With four beats to the bar, 9.5 gives n = 2 and r = 1.5, so "bar 3,
// beat 2.50"; 7.998 leaves r = 3.998, is moved to the next line and reads "bar 3".
juce::String PellonarEditor::placeText (double ppq) const
{
    // At least one beat to the bar keeps the division below from dividing by zero.
    const double b = std::max ((double) processor.engine.readout.beatsPerBar.load(), 1.0);
    // The small addition lifts a position a rounding error short of a bar line onto it. The rest r
    // may then be slightly negative, which the test against 0.001 treats as the line itself.
    double n = std::floor (ppq / b + 0.000001);
    double r = ppq - n * b;
    // So close to the next bar line that the beat would read as one past the bar's last (its
    // whole number or its two decimals): that bar line.
    if (r >= b - 0.005)
    {
        n += 1.0;
        r = 0.0;
    }
    juce::String text = "bar " + juce::String ((juce::int64) n + 1);
    if (r > 0.001)
    {
        const double beat = 1.0 + r;
        text << ", beat "
             << (std::abs (r - std::round (r)) <= 0.001 ? juce::String ((juce::int64) std::llround (beat)) : juce::String (beat, 2));
    }
    return text;
}
