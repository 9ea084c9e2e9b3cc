#include "PluginProcessor.h"

// MIDI does two things here: a learned controller moves a parameter (through the queue, applied
// by the timer on the message thread so that the host hears every change), and one learned note
// freezes the memory while it is held. Channels do not matter.

void WendraxaProcessor::handleMidi(juce::MidiBuffer& midi) noexcept
{
    // A freeze note forgotten or replaced while held no longer holds the memory.
    if (freezeHeld && freezeNote.load(std::memory_order_relaxed) != heldNote)
        freezeHeld = false;

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        if (metadata.numBytes < 3)
            continue;
        const int kind = data[0] & 0xF0;
        const int number = data[1] & 0x7F;
        const int value = data[2] & 0x7F;

        if (kind == 0x90 && value > 0)
        {
            if (learnNote.exchange(false))
                freezeNote.exchange(number);
            if (number == freezeNote.load(std::memory_order_relaxed))
            {
                freezeHeld = true;
                heldNote = number;
            }
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            if (number == freezeNote.load(std::memory_order_relaxed))
                freezeHeld = false;
        }
        else if (kind == 0xB0)
        {
            if (const int target = learnTarget.exchange(-1); target >= 0)
            {
                for (auto& entry : ccMap)
                {
                    int expected = target;
                    entry.compare_exchange_strong(expected, -1);
                }
                ccMap[static_cast<size_t>(number)].exchange(target);
            }
            if (const int position = ccMap[static_cast<size_t>(number)].load(std::memory_order_relaxed); position >= 0)
            {
                // One slot always stays free; a full queue drops the value.
                const auto scope = ccFifo.write(1);
                if (scope.blockSize1 > 0)
                    ccQueue[static_cast<size_t>(scope.startIndex1)] = { position, static_cast<float>(value) / 127.0f };
                else if (scope.blockSize2 > 0)
                    ccQueue[static_cast<size_t>(scope.startIndex2)] = { position, static_cast<float>(value) / 127.0f };
            }
        }
    }
    midi.clear();
}

void WendraxaProcessor::applyMidi()
{
    const int ready = ccFifo.getNumReady();
    if (ready == 0)
        return;
    // The queued values go in together between loads, never into the middle of one.
    const cskl::SoundLoader::Turn turn(sounds);
    const auto& list = getParameters();
    const auto scope = ccFifo.read(ready);
    scope.forEach([&](int index) {
        const auto entry = ccQueue[static_cast<size_t>(index)];
        if (entry.position < 0 || entry.position >= list.size() || list[entry.position] == nullptr)
            return;
        auto* parameter = list[entry.position];
        float value = entry.value;
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter); ranged != nullptr && ranged->getNumSteps() == 2)
            value = value >= 0.5f ? 1.0f : 0.0f;
        parameter->setValueNotifyingHost(value);
    });
}

void WendraxaProcessor::armControllerLearn(const juce::String& parameterId)
{
    learnNote.exchange(false);
    int position = -1;
    const auto& list = getParameters();
    for (int i = 0; i < list.size(); ++i)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(list[i]); ranged != nullptr && ranged->getParameterID() == parameterId)
        {
            position = i;
            break;
        }
    learnTarget.exchange(position);
}

void WendraxaProcessor::cancelLearn()
{
    learnNote.exchange(false);
    learnTarget.exchange(-1);
}

void WendraxaProcessor::forgetController(const juce::String& parameterId)
{
    const auto& list = getParameters();
    for (auto& entry : ccMap)
    {
        const int position = entry.load();
        if (position < 0 || position >= list.size())
            continue;
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(list[position]); ranged != nullptr && ranged->getParameterID() == parameterId)
            entry.exchange(-1);
    }
}
