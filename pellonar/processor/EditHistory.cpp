#include "PluginProcessor.h"

#include "common/ShownParameterValue.h"
#include "ScopedHold.h"

#include <cmath>

// Pellonar's own undo and redo of whole states, independent of the host's: an edit that changed
// anything is one step. Message thread only; undo and redo take turns with the host's loads.
namespace
{

// The ranged parameters that a history state holds, in parameter order: all but the shake button,
// which is a momentary performance control.
template <typename Visit>
void forEachRemembered(const juce::AudioProcessor& processor, Visit&& visit)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter); ranged != nullptr && ranged->getParameterID() != "kick")
            visit(*ranged);
}

} // namespace

PellonarProcessor::Snapshot PellonarProcessor::snapshot() const
{
    Snapshot state;
    forEachRemembered(*this, [&state](juce::RangedAudioParameter& parameter) { state.values.push_back(parameter.getValue()); });
    state.slot = presets.getSlot();
    state.other = presets.getOther();
    state.name = presets.getCurrentName();
    state.autoOrigin = engine.autoOrigin.load();
    return state;
}

void PellonarProcessor::restore(const Snapshot& state)
{
    // The audio thread keeps the sound it has until every change below is made.
    const pln::ScopedHold hold(engine.hold);

    std::size_t index = 0;
    forEachRemembered(*this, [&](juce::RangedAudioParameter& parameter) {
        if (index >= state.values.size())
            return;
        const float stored = state.values[index++];
        if (parameter.getValue() != stored)
        {
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost(stored);
            parameter.endChangeGesture();
        }
    });
    presets.setSlots(state.slot, state.other);
    if (presets.getCurrentName() != state.name)
        presets.setCurrentName(state.name);
    setMorphOrigin(state.autoOrigin);
}

void PellonarProcessor::syncEdits()
{
    if (editsStale.exchange(false))
    {
        undoStack.clear();
        redoStack.clear();
        editOpen = false;
    }
}

void PellonarProcessor::beginEdit()
{
    syncEdits();
    if (editOpen)
        return;
    pendingEdit = snapshot();
    editOpen = true;
}

void PellonarProcessor::endEdit()
{
    if (!editOpen)
        return;
    editOpen = false;
    if (snapshot() == pendingEdit)
        return;
    undoStack.push_back(pendingEdit);
    if (undoStack.size() > kMaxUndoSteps)
        undoStack.erase(undoStack.begin());
    redoStack.clear();
}

void PellonarProcessor::undo()
{
    // A load of the window's own: it takes its turn with the host's loads before it reads what it
    // replaces.
    const cskl::SoundLoader::Turn turn(sounds);
    syncEdits();
    if (undoStack.empty())
        return;
    redoStack.push_back(snapshot());
    restore(undoStack.back());
    undoStack.pop_back();
}

void PellonarProcessor::redo()
{
    // A load of the window's own: it takes its turn with the host's loads before it reads what it
    // replaces.
    const cskl::SoundLoader::Turn turn(sounds);
    syncEdits();
    if (redoStack.empty())
        return;
    undoStack.push_back(snapshot());
    restore(redoStack.back());
    redoStack.pop_back();
}

void PellonarProcessor::setParameter(const juce::String& id, float value)
{
    auto* parameter = tree.getParameter(id);
    if (parameter == nullptr || !std::isfinite(value))
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    parameter->endChangeGesture();
}

float PellonarProcessor::getParameter(const juce::String& id) const
{
    const auto* parameter = tree.getParameter(id);
    return parameter != nullptr ? cskl::shownPlainValue(*parameter) : 0.0f;
}
