#include "PluginProcessor.h"

// What the eye asks of the processor besides a roll: one undo step for a whole hold, and the
// hold's mutation steps, drawn from the processor's own generator like the rolls.

void LauvrinProcessor::pushUndoStep()
{
    const cskl::SoundLoader::Turn turn(sounds);
    settleHistory();
    const auto before = rackCopy();
    appendUndo(before);
}

void LauvrinProcessor::mutate(float amount)
{
    const cskl::SoundLoader::Turn turn(sounds);
    {
        const juce::SpinLock::ScopedLockType lock(rackLock);
        mutateLocked(random, amount);
    }
    pushLoadedRack();
}
