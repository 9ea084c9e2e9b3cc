/*
 * Draws one module's row and turns mouse input into an on/off click, a menu call or a drag. The
 * row does not reorder anything itself: it reports a drag through onDragStart, onDragMove and
 * onDrop, with dragPoint updated before each move call. Its knobs and kind switch ask it, through
 * callbacks, how lively to look. The solo choice lives in the processor and is shared by the rows,
 * so changing it affects more than the row clicked.
 */
#include "pellonar/editor/ModuleRow.h"

#include "pellonar/editor/HeardSound.h"
#include "pellonar/editor/SwitchIcons.h"
#include "pellonar/processor/PluginProcessor.h"

namespace pln::ui
{
using namespace pln::theme;

namespace
{
// Eases 0..1 with a flat start and end: 0.25 becomes about 0.16, 0.5 stays 0.5. Input beyond that
// range would bend back, so the caller caps it.
float smoothstep (float s)
{
    return s * s * (3.0f - 2.0f * s);
}

bool isMenuClick (const juce::MouseEvent& e)
{
    return e.mods.isPopupMenu() || e.mods.isCtrlDown();
}

void quiet (juce::Component& c)
{
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
}

std::function<float()> heardValueOf (const PellonarProcessor& processor, const juce::String& id)
{
    // Ids with a crazyIndex are read through heard::wobbled, the others through heard::value. The
    // callbacks hold the processor by reference, so it must outlive them, while the index or id is
    // copied.
    const int k = pln::law::crazyIndex (id);
    if (k >= 0)
        return [&processor, k] { return heard::wobbled (processor, k); };
    return [&processor, id] { return heard::value (processor, id); };
}
} // namespace

// ---- SoloDot ----

SoloDot::SoloDot (const Riso& riso, PellonarProcessor& p, int m) : theme (riso), processor (p), module (m)
{
    quiet (*this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Solo");
}

void SoloDot::mouseEnter (const juce::MouseEvent&) { repaint(); }

void SoloDot::mouseExit (const juce::MouseEvent&) { repaint(); }

void SoloDot::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag, or a menu click, leaves the solo alone.
    if (e.mouseWasDraggedSinceMouseDown() || isMenuClick (e))
        return;
    const int current = processor.solo.load();
    // One number holds the solo, -1 meaning none, so at most one module is soloed. With 5 soloed,
    // a click on module 2 gives 2, and a second click there gives -1.
    processor.solo.exchange (current == module ? -1 : module);
    // Repaints the row's parent, not just this dot, because the previously soloed dot and the
    // liveliness of other rows change too.
    if (auto* row = getParentComponent())
        if (auto* list = row->getParentComponent())
            list->repaint();
}

void SoloDot::paint (juce::Graphics& g)
{
    const bool soloed = processor.solo.load() == module;
    const bool hot = isMouseOver();
    const auto area = getLocalBounds().toFloat();
    drawCap (g, area, soloed, hot);
    g.setColour (soloed ? desk::cap : (hot ? desk::ink : desk::faint));
    g.setFont (Riso::sized (theme.medium, 10.5f, 0.0f));
    g.drawText ("S", area.translated (0.0f, soloed ? 0.5f : -0.5f), juce::Justification::centred, false);
}

// ---- ModuleRow ----

ModuleRow::ModuleRow (const Riso& riso, PellonarProcessor& p, int m)
    : module (std::clamp (m, 0, 7)),
      theme (riso),
      processor (p),
      first (riso, p.tree, kFaces[module].firstId, kFaces[module].firstLabel, kFaces[module].firstFromCentre),
      second (riso, p.tree, kFaces[module].secondId, kFaces[module].secondLabel, module == 3),
      soloDot (riso, p, module)
{
    for (auto* knob : { &first, &second })
    {
        // Both knobs share the row's liveliness, so they fade together. Capturing this is sound
        // because the knobs are members of the row.
        knob->alive = [this] { return liveliness(); };
        knob->heard = heardValueOf (processor, knob == &first ? kFaces[module].firstId : kFaces[module].secondId);
        addAndMakeVisible (*knob);
    }

    const auto& pick = kKindPickers[module];
    // The picker's id must name a parameter in the tree, since the result is dereferenced
    // directly.
    kind = std::make_unique<Switch> (riso, *p.tree.getParameter (pick.paramId), kindIcons (module));
    kind->module = module;
    kind->heardIndex = [this, id = juce::String (pick.paramId)] { return juce::roundToInt (processor.heardParameter (id)); };
    kind->alive = [this] { return liveliness(); };
    addAndMakeVisible (*kind);

    addAndMakeVisible (soloDot);
    setTitle (kFaces[module].title);
    quiet (*this);
}

void ModuleRow::resized()
{
    // Fixed pixel positions that must agree with inSwitch, inGrip and paint: the grip and the
    // on/off switch are drawn by the row itself, and the children sit clear of both areas so the
    // row gets those clicks.
    first.setBounds (0, 86, 92, 87);
    second.setBounds (0, 184, 92, 87);
    kind->setBounds (7, 284, 78, 24);
    soloDot.setBounds (61, 50, 24, 24);
}

juce::String ModuleRow::title() const
{
    // This module goes by two names, chosen by the type being heard, so its title can change while
    // it is shown.
    if (module == 2)
        return juce::roundToInt (processor.heardParameter ("phaseType")) == 1 ? "Flanger" : "Phaser";
    const juce::String name (kFaces[module].title);
    return name.substring (0, 1) + name.substring (1).toLowerCase();
}

bool ModuleRow::isOn() const
{
    return processor.getParameter (PellonarProcessor::onId (module)) > 0.5f;
}

float ModuleRow::soundLevel() const
{
    return heard::onLevel (processor, module);
}

float ModuleRow::shownLevel() const
{
    // A negative shownOn means no override, and the heard level is used. Otherwise shownOn is
    // capped at 1 and eased, so 0.25 shows as about 0.16.
    return shownOn >= 0.0f ? smoothstep (std::min (shownOn, 1.0f)) : soundLevel();
}

float ModuleRow::liveliness() const
{
    const int soloed = processor.solo.load();
    // Solo outranks the on level: the soloed module counts as fully alive even when switched off,
    // the others as dead. The row's own lamp and title use shownLevel() and do not follow the
    // solo.
    if (soloed >= 0)
        return soloed == module ? 1.0f : 0.0f;
    return shownLevel();
}

bool ModuleRow::inSwitch (juce::Point<int> p)
{
    // A few pixels larger on each side than the button drawn in paint, to make it easier to hit.
    return p.x >= 5 && p.x < 57 && p.y >= 48 && p.y < 76;
}

bool ModuleRow::inGrip (juce::Point<int> p)
{
    return p.x >= 7 && p.x < 85 && p.y >= 6 && p.y < 42;
}

void ModuleRow::mouseMove (const juce::MouseEvent& e)
{
    const bool overSwitch = inSwitch (e.getPosition());
    const bool overGrip = inGrip (e.getPosition());
    setMouseCursor (overSwitch ? juce::MouseCursor::PointingHandCursor
                               : (overGrip ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor));
    // Moves arrive for every small step, so the row repaints just when a hover state flips.
    if (overSwitch != hoverSwitch || overGrip != hoverGrip)
    {
        hoverSwitch = overSwitch;
        hoverGrip = overGrip;
        repaint();
    }
}

void ModuleRow::mouseExit (const juce::MouseEvent&)
{
    hoverSwitch = false;
    hoverGrip = false;
    repaint();
}

void ModuleRow::mouseDown (const juce::MouseEvent& e)
{
    if (isMenuClick (e))
    {
        if (onMenu)
            onMenu (*this);
        return;
    }
    dragging = false;
    downPoint = e.getPosition();
    // Where the press began decides what it can do: a drag from the grip goes on after the pointer
    // leaves it, and a drag from elsewhere moves nothing.
    pressOnSwitch = inSwitch (downPoint);
    pressOnGrip = inGrip (downPoint);
}

void ModuleRow::mouseDrag (const juce::MouseEvent& e)
{
    if (isMenuClick (e) || ! pressOnGrip)
        return;
    if (! dragging)
    {
        // The distance is rounded first, so 4.4 pixels is still a click and 4.6 starts the drag.
        // Once dragging is set, this test is skipped and the pointer may come back.
        if (juce::roundToInt (e.getPosition().toFloat().getDistanceFrom (downPoint.toFloat())) < 5)
            return;
        dragging = true;
        // Draws the dragged row above its siblings; false keeps it from taking the keyboard focus.
        toFront (false);
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        if (onDragStart)
            onDragStart (*this);
        repaint();
    }
    if (onDragMove)
    {
        // Given in the parent's coordinates, which stay put if the row is moved under the pointer
        // during the drag.
        if (auto* parent = getParentComponent())
            dragPoint = parent->getLocalPoint (this, e.position).roundToInt();
        else
            dragPoint = e.getPosition();
        onDragMove (*this);
    }
}

void ModuleRow::mouseUp (const juce::MouseEvent& e)
{
    if (isMenuClick (e))
        return;
    if (dragging)
    {
        // Cleared before onDrop, so the owner's callback already finds the drag finished. The
        // return below keeps a drop from also flipping the switch.
        dragging = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        if (onDrop)
            onDrop (*this);
        repaint();
        return;
    }
    // Press and release must both be on the switch without a drag between them, so sliding off
    // cancels the click.
    if (pressOnSwitch && inSwitch (e.getPosition()) && ! e.mouseWasDraggedSinceMouseDown())
    {
        const char* id = PellonarProcessor::onId (module);
        processor.setParameter (id, processor.getParameter (id) > 0.5f ? 0.0f : 1.0f);
        repaint();
    }
}

void ModuleRow::paint (juce::Graphics& g)
{
    const auto& readout = processor.engine.readout;
    const float on = shownLevel();
    // The percentage appears just between these bounds; fully on or off is told by the lamp and
    // the ON or OFF text.
    const bool partly = on > 0.02f && on < 0.99f;
    const bool flipped = readout.flipped[module].load (std::memory_order_relaxed);
    const bool gripLit = hoverGrip || dragging;

    g.setColour (desk::ink.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle ({ 7.5f, 8.0f, 77.0f, 33.5f }, 5.0f);
    g.setColour (gripLit ? juce::Colour (0xFFFFFFFF) : desk::cap);
    g.fillRoundedRectangle ({ 7.5f, 6.5f, 77.0f, 33.5f }, 5.0f);
    g.setColour (gripLit ? desk::ink3 : desk::edge);
    g.drawRoundedRectangle ({ 7.5f, 6.5f, 77.0f, 33.5f }, 5.0f, 1.0f);

    if (swapped)
    {
        juce::Path outline;
        outline.addRoundedRectangle (juce::Rectangle<float> { 8.0f, 7.0f, 76.0f, 32.5f }, 5.0f);
        juce::Path dashed;
        const float dashes[] { 4.0f, 3.0f };
        // createDashedStroke yields the outline of the dashes, 4 pixels on and 3 off, so the
        // result is filled and not stroked.
        juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (desk::red);
        g.fillPath (dashed);
    }

    g.setColour (gripLit ? desk::ink : desk::ink3);
    for (float x : { 12.0f, 16.0f })
        for (float y : { 11.0f, 15.0f, 19.0f })
            g.fillEllipse (x, y, 2.0f, 2.0f);

    g.setFont (Riso::sized (theme.medium, 10.0f, 0.04f));
    g.setColour (swapped ? desk::red : desk::ink3);
    g.drawText ("0" + juce::String (position), juce::Rectangle<float> (7.0f, 9.0f, 71.0f, 12.0f), juce::Justification::centredRight,
                false);

    const auto percent = juce::String (juce::roundToInt (100.0f * on)) + " %";
    const bool kicked = readout.kickLevel.load (std::memory_order_relaxed) > 0.05f
                        && readout.kickModule.load (std::memory_order_relaxed) == module;
    if (kicked)
    {
        g.setColour (desk::red);
        // The kick dot moves left from 38 to 23 when a percentage needs the room beside it.
        g.fillEllipse (partly ? 23.0f : 38.0f, 12.0f, 6.0f, 6.0f);
        if (partly)
        {
            g.setColour (desk::ink2);
            g.drawText (percent, juce::Rectangle<float> (30.0f, 9.0f, 30.0f, 12.0f), juce::Justification::centred, false);
        }
    }
    else if (partly)
    {
        g.setColour (desk::ink2);
        g.drawText (percent, juce::Rectangle<float> (22.0f, 9.0f, 38.0f, 12.0f), juce::Justification::centred, false);
    }

    const auto titleColour = on > 0.02f ? desk::ink : desk::faint;
    g.setColour (titleColour);
    g.setFont (Riso::sized (theme.semi, 12.5f, 0.11f));
    drawSpaced (g, title().toUpperCase(), { 7.0f, 22.0f, 78.0f, 17.0f });

    g.setColour (desk::ink.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle ({ 7.5f, 52.0f, 47.0f, 21.5f }, 5.0f);
    g.setColour (hoverSwitch ? juce::Colour (0xFFFFFFFF) : desk::cap);
    g.fillRoundedRectangle ({ 7.5f, 50.5f, 47.0f, 21.5f }, 5.0f);
    g.setColour (hoverSwitch ? desk::ink3 : desk::edge);
    g.drawRoundedRectangle ({ 7.5f, 50.5f, 47.0f, 21.5f }, 5.0f, 1.0f);

    if (flipped)
    {
        const double t = juce::Time::getMillisecondCounterHiRes();
        // The glow swings between 0.2 and 0.45 opacity about twice a second. The phase comes from
        // the clock, so it moves just as often as something else repaints the row.
        const float alpha = 0.2f + 0.25f * (0.5f + 0.5f * (float) std::sin (0.012 * t));
        g.setColour (desk::red.withAlpha ((juce::uint8) juce::roundToInt (255.0f * alpha)));
        g.drawRoundedRectangle ({ 5.5f, 48.5f, 51.0f, 25.5f }, 6.5f, 3.0f);
        g.setColour (desk::red);
        g.drawRoundedRectangle ({ 7.5f, 50.5f, 47.0f, 21.5f }, 5.0f, 1.5f);
    }

    const juce::Rectangle<float> lamp { 15.0f, 56.0f, 10.0f, 10.0f };
    g.setColour (desk::lampOff);
    g.fillEllipse (lamp);
    if (on > 0.0f)
    {
        juce::Graphics::ScopedSaveState state (g);
        // The lamp fills from the bottom like a gauge: at 0.3 the clip starts at 63 and shows the
        // lowest 3 of its 10 pixels, at 1 it starts at 56 and shows it whole.
        const int top = juce::roundToInt (66.0f - 10.0f * on);
        g.reduceClipRegion (15, top, 10, 66 - top);
        g.setColour (flipped ? desk::red : desk::lamp (module));
        g.fillEllipse (lamp);
    }
    g.setColour (desk::ink.withAlpha ((juce::uint8) 0x47));
    g.drawEllipse ({ 15.5f, 56.5f, 9.0f, 9.0f }, 1.0f);

    g.setColour (flipped ? desk::red : titleColour);
    g.setFont (Riso::sized (theme.medium, 10.5f, 0.08f));
    // Uses the same 0.02 limit as the title colour, so OFF and the faint title appear together.
    drawSpaced (g, on > 0.02f ? "ON" : "OFF", { 27.0f, 49.0f, 28.0f, 24.0f });
}
} // namespace pln::ui
