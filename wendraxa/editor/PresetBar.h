#pragma once

#include "wendraxa/editor/FrameButton.h"
#include "wendraxa/editor/MenuLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class WendraxaProcessor;

namespace wnd::ui
{
// The preset box: its menu opens upwards, rebuilt just before, with a tick on the current sound
// and on the mood that holds it; choosing the current sound again loads it again.
class PresetComboBox : public juce::ComboBox
{
public:
    PresetComboBox();
    ~PresetComboBox() override;

    void showPopup() override;

    // A copy of the box's menu with the ticks of the selected item.
    juce::PopupMenu tickedMenu() const;
    // What the menu's answer does: 0 nothing, another item selects it (and so loads it), the
    // selected one loads it again.
    void menuResult(int result);

    std::function<void()> beforePopup;
};

// The strip at the bottom of the hood: "<", the preset box, ">" and "save". Every load is one
// undo edit (the processor's sound actions); factory and file loads tell the host.
class PresetBar : public juce::Component
{
public:
    explicit PresetBar(WendraxaProcessor& processor);
    ~PresetBar() override;

    void resized() override;

    // Rescans the user presets and rebuilds the menu and the shown name.
    void refresh();
    // One menu item: 1..899 a factory sound, 900 copy, 901 paste, 1000 + i user file i.
    void choose(int itemId);
    // The previous (−1) or next (+1) sound of the menu, wrapping.
    void step(int direction);
    // The save dialog, and what its chosen file does.
    void save();
    void saveChosen(const juce::File& chosen);

    // The dialogs, replaceable so that tests need no desktop: the save dialog from a starting file,
    // and the question whether an existing file is replaced.
    std::function<void(const juce::File& start, std::function<void(const juce::File&)> done)> askSaveFile;
    std::function<void(const juce::File& existing, std::function<void(bool)> done)> askOverwrite;
    // Tells the user that a save wrote nothing, and why.
    std::function<void(const juce::String& message)> tellNotSaved;

    WendraxaProcessor* processor;
    theme::MenuLook menuLook;
    FrameButton prevButton, nextButton, saveButton;
    PresetComboBox combo;
    juce::Array<juce::File> userFiles;
    std::unique_ptr<juce::FileChooser> chooser;

private:
    void write(const juce::File& file);
};
} // namespace wnd::ui
