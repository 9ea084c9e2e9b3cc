/*
 * Lays out the editor's controls by hand on one sheet, each bound to a real parameter or given a
 * fixed answer through its callbacks, and saves a picture of the sheet. The callbacks replace what
 * the editor would supply, so states such as faint, glowing or blended can be shown without
 * playing sound. How the controls look is left to the eye; the test itself fails only if too
 * little of the sheet is painted.
 */
#include "pellonar/editor/Fader.h"
#include "pellonar/editor/Knob.h"
#include "pellonar/editor/Lock.h"
#include "pellonar/editor/MorphSlider.h"
#include "pellonar/editor/PresetStrip.h"
#include "pellonar/editor/SmallButton.h"
#include "pellonar/editor/Switch.h"
#include "pellonar/editor/SwitchIcons.h"
#include "pellonar/editor/UndoButton.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/Snapshot.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace pln::theme;

// Every control in its states on one desk-coloured sheet, for a person to look at.
TEST (ContactSheet, EveryControlInItsStates)
{
    // Declared before the processor so that it is in place when the processor is made and is
    // destroyed after it.
    cskl::test::TempHome home;
    auto processor = plntest::makeProcessor();
    auto& tree = processor->tree;
    juce::SharedResourcePointer<Riso> theme;

    juce::Component sheet;
    sheet.setSize (1100, 420);
    struct Desk : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (desk::panel); }
    } background;
    // Added before the controls, because later children are drawn in front of earlier ones.
    background.setBounds (sheet.getLocalBounds());
    sheet.addAndMakeVisible (background);

    // The sheet does not own its children, so this vector keeps them alive until the picture is
    // taken. It is declared after the sheet and so is emptied before the sheet goes.
    std::vector<std::unique_ptr<juce::Component>> controls;
    auto place = [&] (std::unique_ptr<juce::Component> c, juce::Rectangle<int> at) -> juce::Component&
    {
        c->setBounds (at);
        sheet.addAndMakeVisible (*c);
        // This comes last because the move leaves c null. The component itself stays at its
        // address even when the vector grows, so the sheet's pointer and the returned reference
        // stay good.
        controls.push_back (std::move (c));
        return *controls.back();
    };

    plntest::setPlain (*processor, "tapeDrive", 0.6f);
    place (std::make_unique<pln::ui::Knob> (*theme, tree, "tapeDrive", "Drive", false), { 10, 10, 80, 87 });
    auto heard = std::make_unique<pln::ui::Knob> (*theme, tree, "tapeDrive", "Heard", false);
    // This knob shares tapeDrive, set to 0.6, with its neighbours, but reports 0.1 as heard, so
    // the set and the heard value differ visibly.
    heard->heard = [] { return 0.1f; };
    place (std::move (heard), { 100, 10, 80, 87 });
    auto faint = std::make_unique<pln::ui::Knob> (*theme, tree, "tapeDrive", "Off", false);
    faint->alive = [] { return 0.0f; };
    place (std::move (faint), { 190, 10, 80, 87 });
    place (std::make_unique<pln::ui::Knob> (*theme, tree, "filterMove", "Move", true), { 280, 10, 80, 87 });

    place (std::make_unique<pln::ui::Fader> (*theme, *tree.getParameter ("kaputt"), "Kaputt", true), { 370, 10, 68, 300 });
    place (std::make_unique<pln::ui::Fader> (*theme, *tree.getParameter ("mix"), "Mix", false), { 440, 10, 68, 300 });

    auto slider = std::make_unique<pln::ui::MorphSlider> (*theme, tree);
    slider->activeSlot = [] { return 1; };
    place (std::move (slider), { 520, 10, 160, 293 });

    place (std::make_unique<pln::ui::SmallButton> (*theme, "Mono", false), { 10, 110, 70, 24 });
    auto toggled = std::make_unique<pln::ui::SmallButton> (*theme, "Limit", true);
    // Sets the state without telling any listener, since only the look matters here.
    toggled->setToggleState (true, juce::dontSendNotification);
    place (std::move (toggled), { 90, 110, 70, 24 });
    auto glowing = std::make_unique<pln::ui::SmallButton> (*theme, "Match", true);
    glowing->glow = [] { return 0.5f; };
    place (std::move (glowing), { 170, 110, 80, 24 });

    place (std::make_unique<pln::ui::Switch> (*theme, *tree.getParameter ("accidents"), juce::StringArray { "NEVER", "RARE", "OFTEN" }),
           { 10, 145, 172, 22 });
    for (int m = 0; m < 8; ++m)
    {
        auto picker = std::make_unique<pln::ui::Switch> (*theme, *tree.getParameter (pln::ui::kKindPickers[m].paramId),
                                                         pln::ui::kindIcons (m));
        picker->module = m;
        if (m == 3)
            picker->alive = [] { return 0.0f; };
        // Four pickers to a row, 85 pixels apart, rows 30 apart: module 5 lands at x 10 + 85 = 95,
        // y 180 + 30 = 210.
        place (std::move (picker), { 10 + (m % 4) * 85, 180 + (m / 4) * 30, 78, 22 });
    }

    place (std::make_unique<pln::ui::UndoButton> ("undo"), { 700, 10, 28, 28 });
    auto redo = std::make_unique<pln::ui::UndoButton> ("redo");
    // Disabled so that the sheet shows both looks of the button, next to the enabled undo.
    redo->setEnabled (false);
    place (std::move (redo), { 732, 10, 28, 28 });
    place (std::make_unique<pln::ui::Help> (*theme), { 772, 10, 28, 28 });
    place (std::make_unique<pln::ui::Lock> (*tree.getParameter ("mixMorph")), { 810, 16, 16, 16 });
    place (std::make_unique<pln::ui::PresetStrip> (*theme, processor->presets, tree.state), { 700, 60, 280, 28 });

    const auto image = cskl::test::snapshot (sheet, 2.0f);
    cskl::test::savePng (image, "pellonar-controls");
    EXPECT_GT (cskl::test::paintedFraction (image), 0.1);
}
} // namespace
