/*
 * Runs the in-window dialog as a small state machine around mode. Each show call stores its texts
 * and callback, picks which controls are visible and ends in present(). The OK button and Return
 * lead to ok(), which acts according to the mode, while Cancel and Escape just close. Callbacks
 * run after the dialog has closed, so they may open it again themselves. Layout and painting both
 * take their positions from box(), which depends on the mode too.
 */
#include "dravenne/OverlayDialog.h"

#include "dravenne/DravenneLookAndFeel.h"
#include "dravenne/Palette.h"
#include "dravenne/PluginProcessor.h"

namespace dvn
{
OverlayDialog::OverlayDialog()
{
    setInterceptsMouseClicks (true, true);

    nameEditor.setFont (uiFont (15.0f, false));
    nameEditor.setIndents (10, 7);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    nameEditor.onReturnKey = [this] { ok(); };
    nameEditor.onEscapeKey = [this] { close(); };
    // Added hidden, because the name entry face alone uses it.
    addChildComponent (nameEditor);

    okButton.setColour (juce::TextButton::buttonColourId, palette::rust);
    okButton.setColour (juce::TextButton::textColourOffId, palette::cream);
    okButton.onClick = [this] { ok(); };
    cancelButton.onClick = [this] { close(); };
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);
}

OverlayDialog::~OverlayDialog() = default;

void OverlayDialog::mouseDown (const juce::MouseEvent&)
{
    // Clicks on the dimmed area are swallowed; only the buttons close the dialog.
}

// Centred in the dialog's area. At 800 by 600 the name entry box is at 210, 212 and measures 380
// by 176.
juce::Rectangle<int> OverlayDialog::box() const
{
    const int h = mode == nameEntry ? 176 : 150;
    return { (getWidth() - 380) / 2, (getHeight() - h) / 2, 380, h };
}

// Stored callbacks stay in place until replaced, but with the mode hidden ok() calls none of them.
void OverlayDialog::close()
{
    mode = hidden;
    setVisible (false);
}

void OverlayDialog::present()
{
    setVisible (true);
    toFront (true);
    // Called by hand because a change of face alters the box and not the component's own size, so
    // JUCE would not lay it out again.
    resized();
    repaint();
}

void OverlayDialog::showConfirm (const juce::String& newTitle, const juce::String& newMessage,
                                 const juce::String& buttonText, std::function<void()> action)
{
    mode = confirmation;
    title = newTitle;
    message = newMessage;
    onConfirm = std::move (action);
    if (okButton.getButtonText() != buttonText)
        okButton.setButtonText (buttonText);
    cancelButton.setVisible (true);
    nameEditor.setVisible (false);
    // Comes last, as the layout depends on the mode set above.
    present();
}

void OverlayDialog::showMessage (const juce::String& newTitle, const juce::String& newMessage)
{
    mode = messageOnly;
    title = newTitle;
    message = newMessage;
    okButton.setButtonText ("OK");
    cancelButton.setVisible (false);
    nameEditor.setVisible (false);
    present();
}

void OverlayDialog::showNameEntry (const juce::String& newTitle, const juce::String& hint,
                                   const juce::StringArray& takenNames, const juce::String& initialText,
                                   std::function<void (const juce::String&)> save)
{
    mode = nameEntry;
    title = newTitle;
    message = hint;
    existingNames = takenNames;
    onSave = std::move (save);
    okButton.setButtonText ("Save");
    cancelButton.setVisible (true);
    nameEditor.setText (initialText, false);
    nameEditor.setVisible (true);
    present();
    // Focus can be taken only while the component is on screen. It comes after present(), whose
    // toFront() moves the focus to the dialog itself.
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void OverlayDialog::ok()
{
    if (mode == nameEntry)
    {
        // The processed name is used for the test, the question and the save alike, so all three
        // refer to the same text.
        const auto name = DravenneProcessor::cleanPresetName (nameEditor.getText());
        // Nothing usable was typed, so the dialog stays open and the field gets the focus back.
        if (name.isEmpty())
        {
            if (isShowing())
                nameEditor.grabKeyboardFocus();
            return;
        }
        // Copied first: the callback may reopen this dialog and replace it.
        auto save = onSave;
        // Upper and lower case count as equal: "warm pad" clashes with an existing "Warm Pad".
        if (existingNames.contains (name, true))
        {
            // The same dialog changes face, and Replace comes back through ok() in confirmation
            // mode to run this action. Cancel drops the name and does not return to the entry
            // field.
            showConfirm ("OVERWRITE PRESET", "\"" + name + "\" already exists. Replace it?", "Replace",
                         [save, name]
                         {
                             if (save)
                                 save (name);
                         });
            return;
        }
        close();
        if (save)
            save (name);
        return;
    }

    // Both are copied before close() resets the mode and before the callback can open another
    // dialog that replaces onConfirm while it runs.
    auto confirm = onConfirm;
    const int was = mode;
    close();
    // A plain message must not run an action left over from an earlier confirmation, hence the
    // test of the mode.
    if (was == confirmation && confirm)
        confirm();
}

void OverlayDialog::resized()
{
    const auto b = box();
    // Both offsets leave 18 pixels under the 30 pixel buttons: 150 - 102 - 30 and 176 - 128 - 30.
    int y = b.getY() + 102;
    if (mode == nameEntry)
    {
        nameEditor.setBounds (b.getX() + 22, b.getY() + 46, 336, 34);
        y = b.getY() + 128;
    }
    okButton.setBounds (b.getX() + 268, y, 90, 30);
    cancelButton.setBounds (b.getX() + 168, y, 90, 30);
}

void OverlayDialog::paint (juce::Graphics& g)
{
    // Dims the whole component first; the box is then painted over it.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    const auto b = box();
    const float x0 = (float) b.getX(), y0 = (float) b.getY(), h = (float) b.getHeight();

    g.setColour (palette::menu);
    g.fillRoundedRectangle (b.toFloat(), 10.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x29));
    g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 379.0f, h - 1.0f, 10.0f, 1.0f);

    g.setColour (palette::cream);
    g.setFont (uiFont (12.0f, true).withExtraKerningFactor (0.24f));
    g.drawText (title, juce::Rectangle<float> (x0 + 22.0f, y0 + 18.0f, 336.0f, 20.0f), juce::Justification::centredLeft,
                true);

    g.setFont (uiFont (12.5f, false));
    if (mode == nameEntry)
    {
        g.setColour (palette::cream.withAlpha ((juce::uint8) 0x8c));
        g.drawText (message, juce::Rectangle<float> (x0 + 22.0f, y0 + 80.0f, 336.0f, 28.0f),
                    juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (palette::cream.withAlpha ((juce::uint8) 0xd9));
        // Wraps to at most three lines and ends 100 pixels down, just above the buttons at 102.
        g.drawFittedText (message, b.getX() + 22, b.getY() + 46, 336, 54, juce::Justification::topLeft, 3);
    }
}
} // namespace dvn
