#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dvn
{
// The window's only dialog: a box drawn over the dimmed interface, never a system window. Three
// faces: name entry (field, Cancel, Save), confirmation (question, Cancel, confirm) and message
// (text, OK). A typed name that is already taken turns the dialog into an overwrite question
// before the name is handed on. Return accepts and Escape cancels in the name field.
class OverlayDialog final : public juce::Component
{
public:
    enum Mode
    {
        hidden = 0,
        nameEntry = 1,
        confirmation = 2,
        messageOnly = 3
    };

    OverlayDialog();
    ~OverlayDialog() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void showConfirm (const juce::String& title, const juce::String& message, const juce::String& buttonText,
                      std::function<void()> action);
    void showMessage (const juce::String& title, const juce::String& message);
    // Opens the name entry face with the text selected in the field.
    void showNameEntry (const juce::String& title, const juce::String& hint, const juce::StringArray& takenNames,
                        const juce::String& initialText, std::function<void (const juce::String&)> save);
    void ok();

    int mode = hidden;
    juce::String title;
    juce::String message;
    juce::StringArray existingNames;
    std::function<void (const juce::String&)> onSave;
    std::function<void()> onConfirm;
    juce::TextEditor nameEditor;
    juce::TextButton cancelButton { "Cancel" };
    juce::TextButton okButton { "Save" };

    // The box in dialog coordinates for the current face.
    juce::Rectangle<int> box() const;

private:
    void close();
    void present();
};
} // namespace dvn
