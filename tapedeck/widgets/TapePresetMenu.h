#pragma once

#include "tapedeck/widgets/PresetComboBox.h"
#include "tapedeck/widgets/PresetDialog.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class TapeDoublerProcessor;

// The item IDs of a tape plug-in's preset menu. Factory program j has the ID j + 1; user preset
// i of the listing has 1000 + i.
namespace tapePresetMenu
{
inline constexpr int noUserPresetsId = 999;
inline constexpr int firstUserPresetId = 1000;
inline constexpr int saveId = 3001;
inline constexpr int deleteId = 3002;
inline constexpr int showFolderId = 3003;
} // namespace tapePresetMenu

// What a tape plug-in's editor does with its preset box and buttons: the menu of factory and
// user presets with its save, delete and show-folder actions, stepping through the presets, and
// keeping the box in step with the processor and the preset folder. Message thread only.
class TapePresetMenu
{
public:
    TapePresetMenu (TapeDoublerProcessor& processor, PresetComboBox& box, PresetDialog& dialog);

    // Lists the preset folder again and fills the box's menu from it.
    void rebuild();
    // Shows the processor's current program or preset name in the box.
    void refresh();
    // True when the processor's program or preset name differs from what the box shows.
    bool isStale() const;
    // Every few seconds from the editor's timer: rebuilds the menu when the folder's listing
    // changed, but never under an open menu.
    void watchFolder();

    // Previous (-1) or next (+1) preset: the factory presets, then the user presets, wrapping.
    void step (int delta);
    // The box's change callback: loads the chosen preset or runs the chosen action.
    void boxChanged();

    void showSaveDialog();
    void writePreset (const juce::String& typedName);
    void deletePreset (const juce::File& file);
    void showFolder();

    // A user preset is the current sound: no program, and a name that is not "Random".
    bool userPresetLoaded() const;

    // Runs after a preset was saved (the product decides whether the host hears of it).
    std::function<void()> onSaved;

    juce::Array<juce::File> userPresets; // as the menu last listed them
    juce::String shownPresetName;
    int shownProgram = -2;

private:
    void notifyProgramChanged();
    void loadUserPreset (const juce::File& file);

    TapeDoublerProcessor& processor;
    PresetComboBox& box;
    PresetDialog& dialog;
};
