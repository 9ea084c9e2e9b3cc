// The editor's commands and pop-up menus: the editor menu with undo, accidents and the back
// toggles, the A/B and auto-morph menus of the morph slider, the help menu with the window sizes,
// and the module menu of a plate.
#include "pellonar/editor/PluginEditor.h"

#include "common/FiniteNumber.h"
#include "common/UserFolders.h"
#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Law.h"

#include <cmath>

namespace
{
// Indexed by module number: toggleAll stores and restores memory.on[m] through the same index, so
// the order here must stay in step with the modules.
const char* const kSwitchIds[8] = { "tapeOn", "squashOn", "phaseOn", "filterOn", "echoOn", "spaceOn", "panOn", "rotorOn" };
// Percentages of the normal size. helpMenuResult clamps to 75 to 200, so a size outside that range
// would be listed but not reached.
constexpr int kWindowSizes[] = { 75, 100, 125, 150, 200 };

juce::Point<int> roundedMouse()
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
}
} // namespace

// The menu opens without blocking and the answer comes later, with 0 when the user dismisses it.
// Every result handler therefore has to cope with 0.
void PellonarEditor::showAt (juce::PopupMenu menu, juce::PopupMenu::Options options, std::function<void (int)> answer)
{
    menu.setLookAndFeel (&look);
    menu.showMenuAsync (options.withParentComponent (&surface),
                        [editor = juce::Component::SafePointer<PellonarEditor> (this), answer] (int result)
                        {
                            // The editor can be closed while its menu is still open. The answers
                            // capture a plain `this`, so they may run only while this pointer is
                            // still set.
                            if (editor != nullptr)
                                answer (result);
                        });
}

// ---- Editor menu ------------------------------------------------------------------------------

juce::PopupMenu PellonarEditor::createEditorMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (undoItem, "Undo", ! processor.undoStack.empty());
    menu.addItem (redoItem, "Redo", ! processor.redoStack.empty());
    menu.addSectionHeader ("Accidents");
    // The item ids are 10 plus the parameter value, and editorMenuResult subtracts the 10 again.
    const int accidentsNow = juce::roundToInt (value ("accidents"));
    menu.addItem (10, "Never", true, accidentsNow == 0);
    menu.addItem (11, "Rare (with Kaputt)", true, accidentsNow == 1);
    menu.addItem (12, "Often (with Kaputt)", true, accidentsNow == 2);
    menu.addSeparator();

    // Each of the two slots has its own memories, so a chain or switch state remembered for sound
    // A is not offered while B is heard.
    const auto& memory = backs[processor.presets.getSlot()];
    const bool chainHeld = memory[chainBack].held;
    // Greyed out only when there is nothing to do: no order is remembered and the chain already
    // has the usual one.
    menu.addItem (chainItem, chainHeld ? "Chain as before" : "Chain in the usual order",
                  chainHeld || juce::roundToInt (value ("order")) != pln::law::defaultOrder());
    const bool onHeld = memory[allOnBack].held;
    menu.addItem (allOnItem, onHeld ? "All modules as before" : "All modules on", onHeld || ! allAre (true));
    const bool offHeld = memory[allOffBack].held;
    menu.addItem (allOffItem, offHeld ? "All modules as before" : "All modules off", offHeld || ! allAre (false));
    return menu;
}

void PellonarEditor::editorMenuResult (int result)
{
    // Undo and redo walk the existing stacks, so they stay outside asOneStep, which wraps the
    // commands that change the sound.
    if (result == undoItem || result == redoItem)
    {
        result == undoItem ? processor.undo() : processor.redo();
        refresh();
        return;
    }
    asOneStep ([this, result]
    {
        if (result >= 10 && result <= 12)
            processor.setParameter ("accidents", (float) (result - 10));
        else if (result == chainItem)
            toggleUsualOrder();
        else if (result == allOnItem)
            toggleAll (true);
        else if (result == allOffItem)
            toggleAll (false);
    });
}

void PellonarEditor::showMenu()
{
    const auto at = roundedMouse();
    showAt (createEditorMenu(), juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 0, 0 }),
            [this] (int result) { editorMenuResult (result); });
}

// Works as a two-way switch. The first call remembers the current order code and sets the usual
// one; the next call, if the chain is still in the usual order, puts the remembered code back and
// lets go of it. With the usual order set and nothing remembered, neither branch applies.
void PellonarEditor::toggleUsualOrder()
{
    // Reading the order, remembering it and writing the new one share one turn, so a load by the
    // host cannot come between them and leave the memory with another sound's order.
    const cskl::SoundLoader::Turn turn (processor.sounds);
    auto& memory = backs[processor.presets.getSlot()][chainBack];
    const int current = juce::roundToInt (value ("order"));
    const int usual = pln::law::defaultOrder();
    if (memory.held && current == usual)
    {
        processor.setParameter ("order", (float) memory.order);
        memory.held = false;
    }
    else if (current != usual)
    {
        memory.order = current;
        memory.held = true;
        processor.setParameter ("order", (float) usual);
    }
    updateBackButtons();
}

// Remembers which modules were on before setting them all alike. If only modules 0 and 3 are on,
// "all on" stores those two and switches on all eight; a second call finds all eight still on and
// leaves just 0 and 3 on.
void PellonarEditor::toggleAll (bool on)
{
    // Eight switches at once: in one turn, so a host's load never lands among them.
    const cskl::SoundLoader::Turn turn (processor.sounds);
    // "All on" and "all off" have separate memories, so using one does not overwrite the pattern
    // kept by the other.
    auto& memory = backs[processor.presets.getSlot()][on ? allOnBack : allOffBack];
    // The old pattern returns only while the switches still stand as this command left them. After
    // a change by hand the other branch takes a fresh snapshot instead.
    if (memory.held && allAre (on))
    {
        for (int m = 0; m < 8; ++m)
            processor.setParameter (kSwitchIds[m], memory.on[m] ? 1.0f : 0.0f);
        memory.held = false;
    }
    else if (! allAre (on))
    {
        for (int m = 0; m < 8; ++m)
            memory.on[m] = isOnValue (kSwitchIds[m]);
        memory.held = true;
        for (const auto* id : kSwitchIds)
            processor.setParameter (id, on ? 1.0f : 0.0f);
    }
    updateBackButtons();
}

// ---- A/B menu ---------------------------------------------------------------------------------

juce::PopupMenu PellonarEditor::createABMenu() const
{
    const bool b = processor.presets.getSlot() == 1;
    juce::PopupMenu menu;
    menu.addItem (1, b ? "Copy B to A" : "Copy A to B");
    menu.addItem (2, b ? "Switch to A" : "Switch to B");
    return menu;
}

void PellonarEditor::abMenuResult (int result)
{
    asOneStep ([this, result]
    {
        auto& presets = processor.presets;
        const int slot = presets.getSlot();
        // The slot stays the same and the text of the sound now heard is passed for the other
        // side, which is how one sound comes to fill both.
        if (result == 1)
            presets.setSlots (slot, presets.toText());
        else if (result == 2)
        {
            // `slot` was read before the switch, so below it still means the side being left:
            // leaving A (0) moves the morph to 1, leaving B moves it to 0.
            presets.setActive (1 - slot);
            if (auto* morph = processor.tree.getParameter ("morph"))
            {
                // The begin and end calls bracket the jump, so a host recording automation sees it
                // as one complete gesture.
                morph->beginChangeGesture();
                morph->setValueNotifyingHost (slot == 0 ? 1.0f : 0.0f);
                morph->endChangeGesture();
            }
        }
    });
    morphSlider.repaint();
}

void PellonarEditor::showABMenu()
{
    showAt (createABMenu(), juce::PopupMenu::Options().withTargetComponent (&morphSlider),
            [this] (int result) { abMenuResult (result); });
}

// ---- Auto-morph menu -------------------------------------------------------------------------------

PellonarEditor::AutoPlace PellonarEditor::autoPlace() const
{
    const auto& r = processor.engine.readout;
    AutoPlace place;
    // Kept at 1 or more because the position is divided by it below.
    place.barLength = std::max ((double) r.beatsPerBar.load(), 1.0);
    const double L = place.barLength;
    // Prefers the position reported by the host and falls back to the engine's own count when the
    // host gives none.
    const double p = r.ppqKnown.load() ? r.hostPpq.load() : r.ppq.load();
    const double b = r.hostBarStartPpq.load();
    // The host's bar start counts only if the position really lies in that bar, give or take a
    // millionth of a beat; otherwise bars are counted from zero. With four beats and a bar
    // starting at 16, position 17 gives 16 and position 18 gives 20. Without a bar start, position
    // 10 is 2.5 bars, which rounds to 3 and gives 12.
    if (r.barStartKnown.load() && p >= b - 0.000001 && p - b < L + 0.000001)
        place.nearestBar = p - b < L / 2.0 ? b : b + L;
    else
        place.nearestBar = L * std::round (p / L); // halves away from zero
    return place;
}

juce::PopupMenu PellonarEditor::createAutoMenu (const AutoPlace& place) const
{
    const double o = processor.engine.autoOrigin.load();
    const double L = place.barLength;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Auto: sound A at " + placeText (o));
    menu.addItem (1, "Sound A starts here (" + placeText (place.nearestBar) + ")");
    menu.addItem (2, "Sound B starts here (" + placeText (place.nearestBar) + ")");
    menu.addSeparator();
    menu.addItem (3, "One bar later (" + placeText (o + L) + ")");
    menu.addItem (4, "One bar earlier (" + placeText (o - L) + ")");
    menu.addItem (5, "One beat later (" + placeText (o + 1.0) + ")");
    menu.addItem (6, "One beat earlier (" + placeText (o - 1.0) + ")");
    menu.addSeparator();
    // An exact comparison is enough, since choosing this item stores exactly 0.0.
    menu.addItem (7, "Sound A at bar 1 (no offset)", true, o == 0.0);
    return menu;
}

void PellonarEditor::autoMenuResult (int result, const AutoPlace& place)
{
    // The default case below sets the origin to 0, so the 0 of a dismissed menu has to stop here;
    // otherwise merely closing the menu would reset the origin.
    if (result < 1 || result > 7)
        return;
    asOneStep ([this, result, place]
    {
        const double o = processor.engine.autoOrigin.load();
        const double L = place.barLength;
        double origin = 0.0;
        switch (result)
        {
            case 1: origin = place.nearestBar; break;
            case 2:
            {
                // The origin is where sound A sits, so for B to fall on the chosen bar it must lie
                // one glide earlier. The glide is found in seconds first, from a number of bars or
                // directly from the seconds setting, and then turned into beats. A glide of 4 s
                // with bars of 2 s and four beats is 8 beats, so bar position 32 gives an origin
                // of 24.
                double glide = 0.0;
                if (value ("morphSync") < 0.5f)
                    glide = pln::law::kMorphBars[std::clamp (juce::roundToInt (value ("morphBars")), 0, 6)] * secondsPerBar();
                else
                    glide = value ("morphSeconds");
                const double beats = std::max ((double) processor.engine.readout.beatsPerBar.load(), 1.0);
                // The lower limits keep the glide from shrinking to nothing and the division from
                // meeting a zero bar length.
                origin = place.nearestBar - std::max (glide, 0.05) / std::max (secondsPerBar(), 0.001) * beats;
                break;
            }
            case 3: origin = o + L; break;
            case 4: origin = o - L; break;
            case 5: origin = o + 1.0; break;
            case 6: origin = o - 1.0; break;
            default: origin = 0.0; break;
        }
        processor.setMorphOrigin (origin);
    });
    refresh();
}

void PellonarEditor::showAutoMenu()
{
    // Taken once and shared by the menu and its answer. The transport may run on while the menu is
    // open, yet the bar that is set is the one the item named.
    const auto place = autoPlace();
    const auto area = morphSlider.autoArea().getSmallestIntegerContainer();
    showAt (createAutoMenu (place),
            juce::PopupMenu::Options().withTargetScreenArea (morphSlider.localAreaToGlobal (area)),
            [this, place] (int result) { autoMenuResult (result, place); });
}

// ---- Help menu ---------------------------------------------------------------------------------

juce::PopupMenu PellonarEditor::createHelpMenu() const
{
    juce::PopupMenu sizes;
    // Rounded so that a scale of 1.25 matches the 125 entry despite float error; a scale between
    // the listed sizes ticks none.
    const int percentNow = juce::roundToInt (scale * 100.0f);
    // Offset by 100, so the ids run from 175 to 300 and stay clear of the manual's 1.
    for (const int percent : kWindowSizes)
        sizes.addItem (100 + percent, juce::String (percent) + " %", true, percent == percentNow);
    juce::PopupMenu menu;
    menu.addSubMenu ("Window Size", sizes);
    menu.addItem (1, "Manual");
    return menu;
}

void PellonarEditor::helpMenuResult (int result)
{
    if (result == 1)
    {
        openManual();
        return;
    }
    // Covers a dismissed menu, whose 0 would otherwise be clamped to the smallest window.
    if (result <= 100)
        return;
    // Undoes the id offset: 225 becomes 1.25.
    scale = juce::jlimit (0.75f, 2.0f, (float) (result - 100) / 100.0f);
    {
        // Written at once when the value changed; later editors of every instance open at this size.
        auto settings = cskl::openSettings (settingsOptions());
        settings->setValue ("windowSize", (double) scale);
        settings->saveIfNeeded();
    }
    applyScale();
}

void PellonarEditor::showHelpMenu()
{
    showAt (createHelpMenu(), juce::PopupMenu::Options().withTargetComponent (&helpButton),
            [this] (int result) { helpMenuResult (result); });
}

// ---- Module menu ---------------------------------------------------------------------------------

juce::PopupMenu PellonarEditor::createModuleMenu (int module) const
{
    module = std::clamp (module, 0, 7);
    // row() exists only as a non-const method, hence the cast; the plate is used here just for its
    // title and on state.
    auto& row = const_cast<pln::ui::ChainList&> (chain).row (module);
    int order[8] = {};
    pln::law::decodeOrder (juce::roundToInt (value ("order")), order);
    // order[] lists module numbers by slot, so the index of the match is the module's slot,
    // counted from 0 at the left.
    const int position = (int) (std::find (order, order + 8, module) - order);

    juce::PopupMenu menu;
    menu.addSectionHeader (row.title());
    menu.addItem (1, row.isOn() ? "Switch off" : "Switch on");
    // Each group of settings has its own id range, which lets moduleMenuResult pick the parameter
    // from the id alone without looking at the module.
    if (module == 2)
    {
        menu.addSeparator();
        const bool flanger = value ("phaseType") > 0.5f;
        menu.addItem (10, "Phaser (six stages)", true, ! flanger);
        menu.addItem (11, "Flanger", true, flanger);
    }
    else if (module == 3)
    {
        menu.addSectionHeader ("Sweep (Move to the right)");
        const int rate = juce::roundToInt (value ("filterRate"));
        for (int i = 0; i < 8; ++i)
            menu.addItem (20 + i, "Once in " + PellonarProcessor::describe ("filterRate", (float) i), true, i == rate);
    }
    else if (module == 4)
    {
        menu.addSeparator();
        const int stereo = juce::roundToInt (value ("echoStereo"));
        for (int i = 0; i < 3; ++i)
            menu.addItem (30 + i, PellonarProcessor::describe ("echoStereo", (float) i), true, i == stereo);
    }
    menu.addSeparator();
    menu.addItem (40, "Move left in the chain", position > 0);
    menu.addItem (41, "Move right in the chain", position < 7);
    return menu;
}

// `wasOn` and `position` were read when the menu opened. "Switch off" thus switches off even if
// the host has changed the switch since.
void PellonarEditor::moduleMenuResult (int result, int module, bool wasOn, int position)
{
    if (result == 0)
        return;
    module = std::clamp (module, 0, 7);
    // Captures by reference, so the step has to run before this method returns.
    asOneStep ([&]
    {
        if (result == 1)
            processor.setParameter (PellonarProcessor::onId (module), wasOn ? 0.0f : 1.0f);
        else if (result >= 10 && result <= 11)
            processor.setParameter ("phaseType", (float) (result - 10));
        else if (result >= 20 && result <= 27)
            processor.setParameter ("filterRate", (float) (result - 20));
        else if (result >= 30 && result <= 32)
            processor.setParameter ("echoStereo", (float) (result - 30));
        else if (result == 40 || result == 41)
        {
            int order[8] = {};
            pln::law::decodeOrder (juce::roundToInt (processor.getParameter ("order")), order);
            // Moving swaps two neighbouring slots: from position 2, "left" exchanges slots 2 and
            // 1. The check below stops a move past either end from reading outside the array.
            const int other = result == 40 ? position - 1 : position + 1;
            if (position >= 0 && position <= 7 && other >= 0 && other <= 7)
            {
                std::swap (order[position], order[other]);
                processor.setParameter ("order", (float) pln::law::encodeOrder (order));
            }
        }
    });
}

void PellonarEditor::showModuleMenu (int module)
{
    module = std::clamp (module, 0, 7);
    const bool wasOn = chain.row (module).isOn();
    int order[8] = {};
    pln::law::decodeOrder (juce::roundToInt (value ("order")), order);
    const int position = (int) (std::find (order, order + 8, module) - order);
    const auto at = surface.getLocalPoint (nullptr, roundedMouse());
    showAt (createModuleMenu (module), juce::PopupMenu::Options().withTargetScreenArea (surface.localAreaToGlobal (juce::Rectangle<int> (at.x, at.y, 0, 0))),
            [this, module, wasOn, position] (int result) { moduleMenuResult (result, module, wasOn, position); });
}
