// The preset dialog overlay: where its panel and controls sit, the overwrite warning, what
// accepts and what cancels, and a picture of it over the editor's size.
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/PresetDialog.h"
#include "trevassa/TrevassaLookAndFeel.h"

#include <gtest/gtest.h>

using widgettest::mouseAt;
using widgettest::pumpMessages;

namespace
{
// Keeps one dialog and records what its callbacks deliver, so a test can tell an accepted name or
// a confirmed action from a plain close. The expected rectangles in the tests depend on the 1040
// by 532 size set in the constructor.
class PresetDialogTest : public ::testing::Test
{
public: // the table of ways out drives the fixture from lambdas
    PresetDialogTest()
    {
        dialog.setLookAndFeel (&look);
        dialog.setBounds (0, 0, 1040, 532);
    }

    // The look is detached before the members are destroyed, so the dialog does not refer to it
    // while going away.
    ~PresetDialogTest() override { dialog.setLookAndFeel (nullptr); }

    // The two listed names are the existing presets that the overwrite warning compares against.
    void askForName (const juce::String& proposed = {})
    {
        dialog.showNameEntry ("SAVE PRESET", "Name for your preset:", { "Warm Double", "Slap 2" }, "Save", proposed,
                              [this] (const juce::String& name) { accepted.add (name); });
    }

    void confirm()
    {
        dialog.showConfirm ("DELETE PRESET", "Delete \"Warm Double\"?\nThe current sound stays as it is.", "Delete",
                            [this] { ++confirmations; });
    }

    // Typing goes through the field's input filter; its change message arrives asynchronously.
    void type (const juce::String& text)
    {
        // Selecting everything first makes the insertion replace the old text, so each call stands
        // for a complete new name.
        dialog.nameEditor.selectAll();
        dialog.nameEditor.insertTextAtCaret (text);
        pumpMessages();
    }

    // The result tells whether the dialog consumed the key; an unconsumed key is left for others
    // to handle.
    bool press (int keyCode, juce::ModifierKeys modifiers = {})
    {
        return dialog.keyPressed (juce::KeyPress (keyCode, modifiers, 0));
    }

    TrevassaLookAndFeel look;
    PresetDialog dialog;
    juce::StringArray accepted;
    int confirmations = 0;
};

TEST_F (PresetDialogTest, StartsHiddenAndCentresItsPanelForEachMode)
{
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (dialog.getWantsKeyboardFocus());

    askForName();
    EXPECT_TRUE (dialog.isVisible());
    // The panel is centred: (1040 - 380) / 2 = 330 and (532 - 178) / 2 = 177. The confirm panel is
    // 160 high and so starts at y 186. In both modes the buttons end 11 pixels above the panel's
    // bottom.
    EXPECT_EQ (dialog.panelBounds(), juce::Rectangle<int> (330, 177, 380, 178));
    EXPECT_EQ (dialog.nameEditor.getBounds(), juce::Rectangle<int> (350, 249, 340, 32));
    EXPECT_EQ (dialog.okButton.getBounds(), juce::Rectangle<int> (590, 314, 100, 30));
    EXPECT_EQ (dialog.cancelButton.getBounds(), juce::Rectangle<int> (480, 314, 100, 30));
    EXPECT_TRUE (dialog.nameEditor.isVisible());
    EXPECT_EQ (dialog.okButton.getButtonText(), "Save");

    confirm();
    EXPECT_EQ (dialog.panelBounds(), juce::Rectangle<int> (330, 186, 380, 160));
    EXPECT_EQ (dialog.okButton.getBounds(), juce::Rectangle<int> (590, 305, 100, 30));
    EXPECT_FALSE (dialog.nameEditor.isVisible());
    EXPECT_TRUE (dialog.cancelButton.isVisible());
    EXPECT_EQ (dialog.okButton.getButtonText(), "Delete");

    dialog.showMessage ("PRESET", "This preset could not be loaded.");
    EXPECT_FALSE (dialog.cancelButton.isVisible());
    EXPECT_EQ (dialog.okButton.getButtonText(), "OK");
}

TEST_F (PresetDialogTest, ANameThatDiffersOnlyInLetterCaseWarnsAndCanStillBeSaved)
{
    askForName();
    EXPECT_TRUE (dialog.note.isEmpty());
    EXPECT_FALSE (dialog.okButton.isEnabled()); // nothing typed yet

    // Both the outer spaces and the letter case differ from "Warm Double", so the warning depends
    // on a comparison that ignores both.
    type ("  warm double  ");
    EXPECT_EQ (dialog.note, "A preset with this name exists and will be replaced.");
    EXPECT_TRUE (dialog.okButton.isEnabled());

    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_FALSE (dialog.isVisible());
    // The receiver gets the trimmed text and cleans it itself.
    EXPECT_EQ (accepted, juce::StringArray ("warm double"));
}

TEST_F (PresetDialogTest, AProposedNameIsSelectedAndChecked)
{
    askForName ("Slap 2");
    EXPECT_EQ (dialog.nameEditor.getText(), "Slap 2");
    // All six characters are selected, so typing replaces the proposal instead of adding to it.
    EXPECT_EQ (dialog.nameEditor.getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_FALSE (dialog.note.isEmpty());

    type ("Something new");
    EXPECT_TRUE (dialog.note.isEmpty());
}

TEST_F (PresetDialogTest, AnUnusableNameCannotBeAccepted)
{
    askForName ("Warm Double");

    for (const char* unusable : { "", "   ", "#@#" })
    {
        type (unusable);
        EXPECT_FALSE (dialog.okButton.isEnabled()) << unusable;
        // Return in the field and a direct accept() are tried besides the button's state, because
        // the refusal has to hold on each of these routes.
        dialog.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();
        dialog.accept();
        EXPECT_TRUE (dialog.isVisible()) << unusable;
    }
    EXPECT_TRUE (accepted.isEmpty());
}

TEST_F (PresetDialogTest, EveryWayOutClosesWithoutCallingAnything)
{
    // The lambdas capture nothing and get the fixture as an argument, which is why its members are
    // public.
    struct Way
    {
        const char* what;
        std::function<void (PresetDialogTest&)> leave;
    };
    const Way ways[] = {
        { "Escape", [] (PresetDialogTest& t) { EXPECT_TRUE (t.press (juce::KeyPress::escapeKey)); } },
        { "Escape in the name field",
          [] (PresetDialogTest& t) { t.dialog.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Cancel button", [] (PresetDialogTest& t) { t.dialog.cancelButton.triggerClick(); } },
        { "press on the veil", [] (PresetDialogTest& t) { t.dialog.mouseDown (mouseAt (t.dialog, { 40.0f, 40.0f })); } },
    };

    for (const auto& way : ways)
    {
        // Each way out is tried in both modes, since the name entry and the confirmation hold
        // different callbacks.
        for (bool nameMode : { true, false })
        {
            if (nameMode)
                askForName ("Mine");
            else
                confirm();

            way.leave (*this);
            // A triggered click is delivered asynchronously, so the dialog closes only once the
            // messages are pumped.
            pumpMessages();
            EXPECT_FALSE (dialog.isVisible()) << way.what;
            // Both callbacks must be empty after closing, so that nothing they captured is kept or
            // called later.
            EXPECT_FALSE (dialog.onName || dialog.onConfirm) << way.what;
        }
    }
    EXPECT_TRUE (accepted.isEmpty());
    EXPECT_EQ (confirmations, 0);
}

TEST_F (PresetDialogTest, APressInsideThePanelKeepsItOpen)
{
    confirm();
    // The point lies within the confirm panel, x 330 to 710 and y 186 to 346, while the veil press
    // in the test above uses (40, 40), outside it.
    dialog.mouseDown (mouseAt (dialog, { 520.0f, 230.0f }));
    EXPECT_TRUE (dialog.isVisible());
}

TEST_F (PresetDialogTest, AConfirmedActionCanOpenAMessage)
{
    // The callback shows a new message on the same dialog. The dialog therefore has to finish
    // closing before it calls back; hiding itself or clearing its state afterwards would wipe out
    // the message just opened.
    dialog.showConfirm ("DELETE PRESET", "Delete?", "Delete",
                        [this] { dialog.showMessage ("PRESET", "This preset could not be loaded."); });
    dialog.okButton.triggerClick();
    pumpMessages();

    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.title, "PRESET");
    EXPECT_EQ (dialog.message, "This preset could not be loaded.");
    EXPECT_FALSE (dialog.cancelButton.isVisible());

    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (PresetDialogTest, ShowingAgainDropsThePreviousCallbacksUncalled)
{
    confirm();
    // No close comes between the two calls, so showing the name entry must itself discard the
    // pending confirmation.
    askForName ("New");
    dialog.accept();
    EXPECT_EQ (confirmations, 0);
    EXPECT_EQ (accepted, juce::StringArray ("New"));
}

TEST_F (PresetDialogTest, KeysWithModifiersAndOtherKeysAreNotConsumed)
{
    confirm();
    // Return and Escape count only without modifiers; with one held they neither act nor are
    // consumed.
    EXPECT_FALSE (press (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (press (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (press (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier));
    EXPECT_FALSE (press ('a'));
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (confirmations, 0);
}

TEST_F (PresetDialogTest, NamesStopAtSixtyCharacters)
{
    askForName();
    // Eighty characters go in at once, and the insertion is cut to 60 rather than refused.
    type (juce::String::repeatedString ("abcd", 20));
    EXPECT_EQ (dialog.nameEditor.getText().length(), 60);

    type ("x");
    dialog.nameEditor.moveCaretToEnd();
    // The limit counts what is already there: after the single "x", only 59 of the 100 new
    // characters fit.
    dialog.nameEditor.insertTextAtCaret (juce::String::repeatedString ("y", 100));
    EXPECT_EQ (dialog.nameEditor.getText().length(), 60);
}

TEST_F (PresetDialogTest, PictureOfTheNameDialogWithItsWarning)
{
    askForName ("Warm Double");
    // Only the dialog is drawn, with no editor behind it, so the veil's own alpha can be read from
    // the picture.
    const auto image = cskl::test::snapshot (dialog);
    cskl::test::savePng (image, "preset_dialog_name");

    // The veil darkens, the header band carries the accent, the warning is in Tape L's colour.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0x8c);
    // This point is 10 pixels right of and 6 below the panel's corner at (330, 177), inside the
    // header band.
    EXPECT_TRUE (widgettest::pixelNear (image, 340, 183, palette::accentM, 4));
    // The searched strip starts 6 pixels below the name field, which ends at y 281. Counting
    // similar pixels instead of testing one point keeps the check independent of the exact glyph
    // shapes.
    EXPECT_GT (widgettest::countNear (image, { 350, 287, 340, 18 }, palette::accentL, 40), 20);
    EXPECT_TRUE (widgettest::pixelNear (image, 600, 330, palette::accentM, 30));
}
} // namespace
