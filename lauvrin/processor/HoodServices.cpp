#include "PluginProcessor.h"

#include "common/FiniteNumber.h"

#include <algorithm>

// What the hood asks of the processor besides rack edits: the roll settings, the heat meter's
// inputs and the bookkeeping after a preset was saved.

lauvrin::Settings LauvrinProcessor::limitedSettings(lauvrin::Settings edited) noexcept
{
    const lauvrin::Settings defaults;
    edited.heatMode = std::clamp(edited.heatMode, 0, 3);
    edited.glide = std::clamp(cskl::finiteOr(edited.glide, defaults.glide), 0.05f, 6.0f);
    edited.tail = std::clamp(cskl::finiteOr(edited.tail, defaults.tail), 0.1f, 10.0f);
    return edited;
}

LauvrinProcessor::HeatInputs LauvrinProcessor::heatInputs() const
{
    const juce::SpinLock::ScopedLockType lock(rackLock);
    return {settings.heatMode, heatLevel, lastRollTime};
}

void LauvrinProcessor::presetSaved(const juce::File& file)
{
    {
        const cskl::SoundLoader::Turn turn(sounds);
        {
            const juce::SpinLock::ScopedLockType lock(rackLock);
            presetName = file.getFileNameWithoutExtension();
        }
        modified.store(false);
        factoryIndex.store(-1);
        presetFileStale.store(false);
        presetFile = file;
    }
    updateHostDisplay(ChangeDetails().withProgramChanged(true));
}
