// The editor's preset controls: the tape plug-ins' shared preset menu (TapePresetMenu), with the
// host told of the new current sound after a save, and the roll of a random sound.
#include "trevassa/PluginEditor.h"

void TrevassaEditor::rebuildPresetMenu()
{
    presets.rebuild();
}

void TrevassaEditor::refreshPresetBox()
{
    presets.refresh();
}

void TrevassaEditor::stepPreset (int delta)
{
    presets.step (delta);
}

void TrevassaEditor::presetBoxChanged()
{
    presets.boxChanged();
}

void TrevassaEditor::showSavePresetDialog()
{
    presets.showSaveDialog();
}

void TrevassaEditor::writeUserPreset (const juce::String& typedName)
{
    presets.writePreset (typedName);
}

void TrevassaEditor::deletePreset (const juce::File& file)
{
    presets.deletePreset (file);
}

void TrevassaEditor::randomButtonClicked()
{
    juce::Random random; // seeded randomly
    processor.randomise (random);
    refreshPresetBox();
}
