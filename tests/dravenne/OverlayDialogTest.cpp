// The overlay dialog's faces and the way a taken name turns into an overwrite question.
#include "dravenne/DravenneLookAndFeel.h"
#include "dravenne/OverlayDialog.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
// Holds a dialog at a fixed size, which the expected bounds depend on, and records the names that
// its save callback receives.
struct DialogRig
{
    DialogRig()
    {
        dialog.setLookAndFeel (&look);
        dialog.setBounds (0, 0, 760, 438);
    }
    // The dialog must let go of the look-and-feel before that object is destroyed.
    ~DialogRig() { dialog.setLookAndFeel (nullptr); }

    // Opens the name entry with two names already taken and with text in the field. Accepting a
    // free name runs the callback at once; a taken one first leads to the confirmation.
    void openNameEntry (const juce::String& text)
    {
        dialog.showNameEntry ("SAVE PRESET", "Saved in your presets folder", { "Lead Take", "Warm Bus" }, text,
                              [this] (const juce::String& name) { saved.add (name); });
    }

    // Declared before the dialog, so it is destroyed after it.
    dvn::DravenneLookAndFeel look;
    dvn::OverlayDialog dialog;
    // Stays empty as long as the save callback has not run, which is how the tests see that
    // nothing was saved.
    juce::StringArray saved;
};
} // namespace

TEST (DravenneOverlayDialog, ANewNameIsSavedAndClosesTheDialog)
{
    DialogRig rig;
    rig.openNameEntry ("  Bright: Room ");
    EXPECT_TRUE (rig.dialog.isVisible());
    EXPECT_EQ (rig.dialog.okButton.getButtonText(), "Save");
    EXPECT_EQ (rig.dialog.nameEditor.getBounds(), juce::Rectangle<int> (212, 177, 336, 34));
    EXPECT_EQ (rig.dialog.okButton.getBounds(), juce::Rectangle<int> (458, 259, 90, 30));

    // triggerClick() only posts the click, so the messages must be pumped before the result can be
    // checked. The other tests call ok() or the handlers directly and need no pumping.
    rig.dialog.okButton.triggerClick();
    uitest::pumpMessages();
    EXPECT_EQ (rig.saved, juce::StringArray ("Bright Room")) << "cleaned: trimmed, no file-name characters";
    EXPECT_EQ (rig.dialog.mode, dvn::OverlayDialog::hidden);
    EXPECT_FALSE (rig.dialog.isVisible());
}

TEST (DravenneOverlayDialog, ABlankNameKeepsTheDialogOpen)
{
    DialogRig rig;
    // Blanks alone leave an empty name after trimming, so ok() must neither run the callback nor
    // close the dialog.
    rig.openNameEntry ("   ");
    rig.dialog.ok();
    EXPECT_TRUE (rig.saved.isEmpty());
    EXPECT_EQ (rig.dialog.mode, dvn::OverlayDialog::nameEntry);
    EXPECT_TRUE (rig.dialog.isVisible());
}

TEST (DravenneOverlayDialog, ATakenNameAsksBeforeReplacing)
{
    // Each answer gets a rig of its own, so one pass cannot leave a saved name behind for the
    // other.
    for (const bool replace : { true, false })
    {
        DialogRig rig;
        // Matches "Lead Take" although the letter case differs. The question and the saved name
        // both keep the spelling that was typed.
        rig.openNameEntry ("lead take");
        rig.dialog.ok();
        EXPECT_TRUE (rig.saved.isEmpty()) << "nothing saved before the answer";
        EXPECT_EQ (rig.dialog.mode, dvn::OverlayDialog::confirmation);
        EXPECT_EQ (rig.dialog.title, "OVERWRITE PRESET");
        EXPECT_EQ (rig.dialog.message, "\"lead take\" already exists. Replace it?");
        EXPECT_EQ (rig.dialog.okButton.getButtonText(), "Replace");
        EXPECT_FALSE (rig.dialog.nameEditor.isVisible());
        // The confirmation panel is 150 px high and centred: (438 - 150) / 2 + 102 = 246, against
        // 259 in the name entry.
        EXPECT_EQ (rig.dialog.okButton.getBounds().getY(), (438 - 150) / 2 + 102);

        // The second ok() answers the question and runs the save callback kept from the name
        // entry; cancelling drops it.
        if (replace)
            rig.dialog.ok();
        else
            rig.dialog.cancelButton.onClick();
        EXPECT_EQ (rig.saved, replace ? juce::StringArray ("lead take") : juce::StringArray());
        EXPECT_EQ (rig.dialog.mode, dvn::OverlayDialog::hidden);
    }
}

TEST (DravenneOverlayDialog, EscapeInTheNameFieldClosesWithoutSaving)
{
    DialogRig rig;
    rig.openNameEntry ("Something");
    rig.dialog.nameEditor.onEscapeKey();
    EXPECT_TRUE (rig.saved.isEmpty());
    EXPECT_FALSE (rig.dialog.isVisible());

    // The same dialog is reused after Escape. Finding just "Other" in the list shows that the
    // abandoned entry did not come back.
    rig.openNameEntry ("Other");
    rig.dialog.nameEditor.onReturnKey();
    EXPECT_EQ (rig.saved, juce::StringArray ("Other")) << "Return accepts";
}

TEST (DravenneOverlayDialog, AMessageAfterAConfirmationNeverRunsTheConfirmation)
{
    DialogRig rig;
    int confirmed = 0;
    rig.dialog.showConfirm ("DELETE PRESET", "Delete?", "Delete", [&] { ++confirmed; });
    EXPECT_TRUE (rig.dialog.cancelButton.isVisible());
    // Replaces the open confirmation without an answer. The OK that follows belongs to the
    // message, so the delete callback must be gone by then.
    rig.dialog.showMessage ("DONE", "Saved.");
    EXPECT_FALSE (rig.dialog.cancelButton.isVisible());
    EXPECT_EQ (rig.dialog.okButton.getButtonText(), "OK");
    rig.dialog.ok();
    EXPECT_EQ (confirmed, 0);
    EXPECT_FALSE (rig.dialog.isVisible());

    rig.dialog.showConfirm ("DELETE PRESET", "Delete?", "Delete", [&] { ++confirmed; });
    rig.dialog.ok();
    EXPECT_EQ (confirmed, 1);
}

TEST (DravenneOverlayDialog, ACallbackMayReopenTheDialog)
{
    DialogRig rig;
    // The callback shows a new message while ok() is still running. The dialog therefore has to be
    // closed before the callback is called; closing it afterwards would hide the new message.
    rig.dialog.showConfirm ("DELETE PRESET", "Delete?", "Delete",
                            [&] { rig.dialog.showMessage ("PRESET DELETED", "Gone."); });
    rig.dialog.ok();
    EXPECT_EQ (rig.dialog.mode, dvn::OverlayDialog::messageOnly);
    EXPECT_TRUE (rig.dialog.isVisible());
    EXPECT_EQ (rig.dialog.title, "PRESET DELETED");
}

TEST (DravenneOverlayDialog, ClicksOnTheDimmedAreaDoNothing)
{
    DialogRig rig;
    int confirmed = 0;
    rig.dialog.showConfirm ("DELETE PRESET", "Delete?", "Delete", [&] { ++confirmed; });
    // The point lies outside the panel, and the dialog itself takes the hit there, so the click
    // does not fall through to what is beneath it.
    EXPECT_EQ (rig.dialog.getComponentAt (5, 5), &rig.dialog);
    rig.dialog.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f,
                                            0.0f, 0.0f, 0.0f, 0.0f, &rig.dialog, &rig.dialog, juce::Time(), { 5.0f, 5.0f },
                                            juce::Time(), 1, false));
    EXPECT_TRUE (rig.dialog.isVisible());
    EXPECT_EQ (confirmed, 0);
}
