/*
 * Runs one modal-style question at a time inside the editor. A show method stores the texts, the
 * mode and a single callback, then opens the overlay and moves the keyboard focus. From there the
 * buttons, the keys and the name field all lead to accept or cancel, and both end in close, which
 * hides the dialog and drops the callbacks. The mode flag decides the panel height, the layout and
 * which callback accept runs, so it has to be set before the dialog opens.
 */
#include "tapedeck/widgets/PresetDialog.h"

#include "tapedeck/widgets/DrawPanel.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"

// The product's rule that turns typed text into a preset file name, empty when nothing usable is
// left; each tape plug-in defines it with its preset files.
juce::String cleanPresetName (const juce::String& typed);

namespace
{
constexpr int panelWidth = 380;
constexpr int nameModeHeight = 178;
constexpr int plainHeight = 160;
constexpr int maximumNameLength = 60;
const char* const replaceWarning = "A preset with this name exists and will be replaced.";

// Focus can only go to what is on screen (an editor painted off screen has nowhere to send keys).
void takeFocus (juce::Component& component)
{
    if (component.isShowing())
        component.grabKeyboardFocus();
}
} // namespace

PresetDialog::PresetDialog()
{
    nameEditor.setFont (uiFont (15.0f, false));
    nameEditor.setIndents (10, 6);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, palette::cream);
    nameEditor.setColour (juce::TextEditor::textColourId, palette::ink);
    nameEditor.setColour (juce::TextEditor::outlineColourId, palette::inkSoft.withAlpha ((juce::uint8) 0x80));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, palette::accentM);
    nameEditor.setInputRestrictions (maximumNameLength); // typing and pasting stop at 60 characters
    // While the field has the focus it receives the keys itself, so Return and Escape are wired
    // here as well as in keyPressed.
    nameEditor.onTextChange = [this] { updateNote(); };
    nameEditor.onReturnKey = [this] { accept(); };
    nameEditor.onEscapeKey = [this] { cancel(); };
    // Added hidden: the field appears in name mode, whereas the buttons start visible.
    addChildComponent (nameEditor);

    okButton.setColour (juce::TextButton::buttonColourId, palette::accentM);
    okButton.setColour (juce::TextButton::textColourOffId, palette::cream);
    okButton.onClick = [this] { accept(); };
    addAndMakeVisible (okButton);

    cancelButton.setColour (juce::TextButton::buttonColourId, palette::panelDark);
    cancelButton.setColour (juce::TextButton::textColourOffId, palette::ink);
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);

    // Without a name field the dialog itself has to take Return and Escape.
    setWantsKeyboardFocus (true);
    setVisible (false);
}

// Resets whatever an earlier name entry left behind, including its callback, since the same object
// serves all three kinds of question.
void PresetDialog::showConfirm (const juce::String& newTitle, const juce::String& newMessage,
                                const juce::String& buttonText, std::function<void()> action)
{
    title = newTitle;
    message = newMessage;
    note.clear();
    nameMode = false;
    onConfirm = std::move (action);
    onName = nullptr;
    setButtonText (buttonText);
    okButton.setEnabled (true);
    cancelButton.setVisible (true);
    nameEditor.setVisible (false);
    open();
    takeFocus (*this);
}

// A confirmation with no action, so accepting merely closes it. The cancel button is hidden
// afterwards because showConfirm makes it visible.
void PresetDialog::showMessage (const juce::String& newTitle, const juce::String& newMessage)
{
    showConfirm (newTitle, newMessage, "OK", nullptr);
    cancelButton.setVisible (false);
    resized();
}

void PresetDialog::showNameEntry (const juce::String& newTitle, const juce::String& newMessage,
                                  const juce::StringArray& names, const juce::String& buttonText,
                                  const juce::String& proposedName, std::function<void (const juce::String&)> onAccepted)
{
    title = newTitle;
    message = newMessage;
    existingNames = names;
    nameMode = true;
    onName = std::move (onAccepted);
    onConfirm = nullptr;
    setButtonText (buttonText);
    cancelButton.setVisible (true);
    nameEditor.setVisible (true);
    // The false suppresses the change notification, so updateNote is called by hand below to set
    // the warning and the accept button for the proposed name.
    nameEditor.setText (proposedName, false);
    nameEditor.selectAll();
    updateNote();
    open();
    // Comes after open, because takeFocus does nothing for a component that is not showing yet.
    takeFocus (nameEditor);
}

void PresetDialog::accept()
{
    if (nameMode)
    {
        // The callback receives this trimmed text, not the cleaned name, which serves here as a
        // test for usability.
        const auto typed = nameEditor.getText().trim();
        // Return reaches this point even when the accept button is disabled; an unusable name
        // leaves the dialog open.
        if (cleanPresetName (typed).isEmpty())
            return;

        // Copied first: the callback may open the dialog again (to report a failure, say).
        auto callback = onName;
        // Closing comes before the callback; the other way round, a dialog reopened by the
        // callback would be hidden again at once and lose its new callbacks.
        close();
        if (callback)
            callback (typed);
        return;
    }

    auto callback = onConfirm;
    close();
    if (callback)
        callback();
}

void PresetDialog::cancel()
{
    close();
}

void PresetDialog::updateNote()
{
    // The cleaned form is compared, ignoring case, so "Warm" triggers the warning when "warm"
    // exists.
    const auto clean = cleanPresetName (nameEditor.getText());
    note = existingNames.contains (clean, true) ? juce::String (replaceWarning) : juce::String();
    okButton.setEnabled (clean.isNotEmpty());
    repaint();
}

// Centres the panel. In a 1040 x 578 dialog, name mode gives x = (1040 - 380) / 2 = 330 and y =
// (578 - 178) / 2 = 200. Painting, layout and the hit test in mouseDown share this rectangle.
juce::Rectangle<int> PresetDialog::panelBounds() const
{
    const int height = nameMode ? nameModeHeight : plainHeight;
    return { (getWidth() - panelWidth) / 2, (getHeight() - height) / 2, panelWidth, height };
}

void PresetDialog::mouseDown (const juce::MouseEvent& e)
{
    // A press on the dimmed editor around the panel is a way out.
    if (! panelBounds().contains (e.getPosition()))
        cancel();
}

void PresetDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));

    const auto panel = panelBounds().toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (panel.translated (0.0f, 4.0f), 10.0f);

    const auto inner = drawPanel (g, panel, palette::accentM, title, {}, true).toNearestInt();

    // One line of 20 pixels in name mode leaves room for the field; otherwise 54 pixels hold up to
    // three lines. The clamps keep the size from going negative.
    const juce::Rectangle<int> messageArea (inner.getX() + 20, inner.getY() + 14, juce::jmax (inner.getWidth() - 40, 0),
                                            juce::jmax (juce::jmin (nameMode ? 20 : 54, inner.getHeight() - 28), 0));
    g.setColour (palette::ink);
    g.setFont (uiFont (13.0f, false));
    g.drawFittedText (message, messageArea, juce::Justification::topLeft, 3);

    if (nameMode && note.isNotEmpty())
    {
        // The name field sits in the gap between the message and the note.
        const int rest = inner.getBottom() - messageArea.getBottom();
        // 42 pixels leave room for the 32-pixel field; on a short panel the gap and then the note
        // shrink to what remains.
        const int gap = juce::jmin (42, rest);
        const juce::Rectangle<int> noteArea (messageArea.getX(), messageArea.getBottom() + gap, messageArea.getWidth(),
                                             juce::jmin (18, rest - gap));
        g.setColour (palette::accentL);
        g.setFont (uiFont (11.5f, false));
        g.drawText (note, noteArea, juce::Justification::centredLeft, true);
    }
}

bool PresetDialog::keyPressed (const juce::KeyPress& key)
{
    // Combinations with a modifier are passed on, so Shift+Return does not accept.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        accept();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    return false;
}

void PresetDialog::resized()
{
    const auto panel = panelBounds();
    // 340 pixels is the panel's 380 less 20 on either side.
    if (nameMode)
        nameEditor.setBounds (panel.getX() + 20, panel.getY() + 72, 340, 32);

    // Buttons 30 pixels high end 11 above the panel's bottom. Accept spans 260 to 360 and cancel
    // 150 to 250, leaving a gap of 10 between them.
    const int y = panel.getBottom() - 41;
    okButton.setBounds (panel.getX() + 260, y, 100, 30);
    cancelButton.setBounds (panel.getX() + 150, y, 100, 30);
}

void PresetDialog::setButtonText (const juce::String& text)
{
    okButton.setButtonText (text); // repaints only when the text changes
}

void PresetDialog::open()
{
    setVisible (true);
    // False brings the dialog forward without taking the focus, which the show methods direct
    // themselves.
    toFront (false);
    // The dialog's own bounds need not change between modes, so the children are laid out
    // explicitly for the new panel height.
    resized();
    repaint();
}

void PresetDialog::close()
{
    setVisible (false);
    // Releases whatever the callbacks captured and keeps a later accept from running them again.
    onName = nullptr;
    onConfirm = nullptr;
}
