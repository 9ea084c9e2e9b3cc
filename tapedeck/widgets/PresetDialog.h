#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's own overlay for the preset workflow: asks for a preset name (warning when the
// name is taken), asks before something is deleted, and shows short messages. It covers the whole
// editor, dims it and draws a centred panel; it never opens a window of its own. While it is open
// it holds the keyboard focus: Return accepts, Escape cancels. A name counts as usable when the
// product's cleanPresetName leaves something of it. Message thread only.
class PresetDialog : public juce::Component
{
public:
    PresetDialog();

    // A question with a cancel button; the action runs when the user accepts.
    void showConfirm (const juce::String& title, const juce::String& message, const juce::String& buttonText,
                      std::function<void()> action);

    // A message with one "OK" button.
    void showMessage (const juce::String& title, const juce::String& message);

    // Asks for a name, proposing the given one (all of it selected). existingNames are the user
    // presets, for the warning that one will be replaced; onAccepted gets the trimmed text.
    void showNameEntry (const juce::String& title, const juce::String& message, const juce::StringArray& existingNames,
                        const juce::String& buttonText, const juce::String& proposedName,
                        std::function<void (const juce::String&)> onAccepted);

    // Closes the dialog and runs the callback of what it asked (nothing for an unusable name).
    void accept();
    // Closes the dialog without calling anything.
    void cancel();
    // Refreshes the overwrite warning and the accept button from the typed name.
    void updateNote();

    // The panel rectangle for the current mode.
    juce::Rectangle<int> panelBounds() const;

    juce::String title;
    juce::String message;
    juce::String note; // the warning under the name field, empty when there is none
    juce::StringArray existingNames;
    bool nameMode = false;
    juce::TextEditor nameEditor;
    juce::TextButton okButton;
    juce::TextButton cancelButton { "Cancel" };
    std::function<void (const juce::String&)> onName;
    std::function<void()> onConfirm;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void setButtonText (const juce::String& text);
    void open();
    void close();

    JUCE_DECLARE_NON_COPYABLE (PresetDialog)
};
