/*
 * Carries out the preset bar's loads and saves on the processor. A load takes a turn of its
 * loader, opens an edit, sets the parameters and closes the edit before the turn ends. A save
 * takes a turn too but opens no edit, because it changes no parameter, only the sound's name.
 */
#include "SoundActions.h"

#include "PresetXml.h"
#include "UserPresets.h"
#include "common/ClipboardText.h"

namespace wnd::presets
{

namespace
{
void notifyProgramChanged(WendraxaProcessor& processor)
{
    processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withProgramChanged(true));
}
} // namespace

void chooseFactory(WendraxaProcessor& processor, int index)
{
    {
        const cskl::SoundLoader::Turn turn(processor.sounds);
        processor.openEdit();
        processor.setCurrentProgram(index);
        processor.endEdit();
    }
    // Sent once the inner block has ended the turn, so whatever the host does in reply runs
    // outside it.
    notifyProgramChanged(processor);
}

bool loadUserPreset(WendraxaProcessor& processor, const juce::File& file)
{
    bool accepted = false;
    {
        const cskl::SoundLoader::Turn turn(processor.sounds);
        processor.openEdit();
        accepted = readFile(processor.parameters, file);
        // Closed on refusal too, so the edit is not left open; a refused file has changed no value
        // to undo.
        processor.endEdit();
        if (accepted)
            processor.setPresetName(file.getFileNameWithoutExtension());
    }
    if (accepted)
        notifyProgramChanged(processor);
    return accepted;
}

void copySound(WendraxaProcessor& processor)
{
    cskl::clipboard::copy(toText(processor.parameters));
}

bool pasteSound(WendraxaProcessor& processor)
{
    const auto text = cskl::clipboard::paste();
    const cskl::SoundLoader::Turn turn(processor.sounds);
    processor.openEdit();
    const bool accepted = readText(processor.parameters, text);
    processor.endEdit();
    if (accepted)
        processor.setPresetName("pasted sound");
    return accepted;
}

juce::File saveUserPreset(WendraxaProcessor& processor, const juce::String& name, const juce::File& directory)
{
    // The file and the name come from one sound, not from a load that lands between them.
    const cskl::SoundLoader::Turn turn(processor.sounds);
    const auto file = save(processor.parameters, name, directory);
    // Named from the file rather than the typed text: "Lead." is written as Lead.wendraxa, so the
    // sound becomes "Lead".
    if (file != juce::File())
        processor.setPresetName(file.getFileNameWithoutExtension());
    return file;
}

bool saveUserPresetAs(WendraxaProcessor& processor, const juce::File& file)
{
    const cskl::SoundLoader::Turn turn(processor.sounds);
    if (!saveTo(processor.parameters, file))
        return false;
    processor.setPresetName(file.getFileNameWithoutExtension());
    return true;
}

} // namespace wnd::presets
