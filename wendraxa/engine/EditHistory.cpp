#include "EditHistory.h"

#include "PluginProcessor.h"

namespace wnd
{

bool undoable(const juce::AudioProcessorParameter* parameter)
{
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
    if (ranged == nullptr)
        return false;
    const auto& id = ranged->getParameterID();
    return id != "freeze" && id != "forget";
}

} // namespace wnd

WendraxaProcessor::Snapshot WendraxaProcessor::snapshot() const
{
    Snapshot values;
    for (const auto* parameter : getParameters())
        if (wnd::undoable(parameter))
            values.push_back(parameter->getValue());
    return values;
}

void WendraxaProcessor::openEdit()
{
    // A second press while an edit is open keeps the values from before the first.
    if (editOpen)
        return;
    pendingSnapshot = snapshot();
    editOpen = true;
}

void WendraxaProcessor::endEdit()
{
    if (!editOpen)
        return;
    editOpen = false;

    // An edit that changed nothing leaves no trace and keeps what can be redone. Values compare
    // as floats, so a NaN never counts as unchanged.
    const auto now = snapshot();
    bool unchanged = now.size() == pendingSnapshot.size();
    for (size_t i = 0; unchanged && i < now.size(); ++i)
        unchanged = now[i] == pendingSnapshot[i];
    if (unchanged)
        return;

    undoList.push_back(pendingSnapshot);
    if (undoList.size() > kUndoSteps)
        undoList.erase(undoList.begin());
    redoList.clear();
}

void WendraxaProcessor::undo()
{
    // From the values it replaces to the last one restored, one turn of the loads.
    const cskl::SoundLoader::Turn turn(sounds);
    if (undoList.empty())
        return;
    redoList.push_back(snapshot());
    applySnapshot(undoList.back());
    undoList.pop_back();
}

void WendraxaProcessor::redo()
{
    const cskl::SoundLoader::Turn turn(sounds);
    if (redoList.empty())
        return;
    undoList.push_back(snapshot());
    applySnapshot(redoList.back());
    redoList.pop_back();
}

void WendraxaProcessor::applySnapshot(const Snapshot& values)
{
    size_t index = 0;
    for (auto* parameter : getParameters())
    {
        if (!wnd::undoable(parameter))
            continue;
        if (index < values.size())
            parameter->setValueNotifyingHost(values[index]);
        ++index;
    }
}

juce::String WendraxaProcessor::getLearning() const
{
    if (learnNote.load())
        return "freezeNote";
    const auto target = learnTarget.load();
    const auto& list = getParameters();
    if (target >= 0 && target < list.size())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(list[target]))
            return ranged->getParameterID();
    return {};
}
