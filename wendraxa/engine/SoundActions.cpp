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
    processor.openEdit();
    processor.setCurrentProgram(index);
    processor.endEdit();
    notifyProgramChanged(processor);
}

bool loadUserPreset(WendraxaProcessor& processor, const juce::File& file)
{
    processor.openEdit();
    const bool accepted = readFile(processor.parameters, file);
    processor.endEdit();
    if (accepted)
    {
        processor.setPresetName(file.getFileNameWithoutExtension());
        notifyProgramChanged(processor);
    }
    return accepted;
}

void copySound(WendraxaProcessor& processor)
{
    cskl::clipboard::copy(toText(processor.parameters));
}

bool pasteSound(WendraxaProcessor& processor)
{
    processor.openEdit();
    const bool accepted = readText(processor.parameters, cskl::clipboard::paste());
    processor.endEdit();
    if (accepted)
        processor.setPresetName("pasted sound");
    return accepted;
}

juce::File saveUserPreset(WendraxaProcessor& processor, const juce::String& name, const juce::File& directory)
{
    const auto file = save(processor.parameters, name, directory);
    if (file != juce::File())
        processor.setPresetName(file.getFileNameWithoutExtension());
    return file;
}

bool saveUserPresetAs(WendraxaProcessor& processor, const juce::File& file)
{
    if (!saveTo(processor.parameters, file))
        return false;
    processor.setPresetName(file.getFileNameWithoutExtension());
    return true;
}

} // namespace wnd::presets
