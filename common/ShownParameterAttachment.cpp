/*
 * Carries parameter changes to a callback on the message thread, and a control's edits back to the
 * parameter. Changes from every thread end in handleAsyncUpdate, which queued updates reach later.
 */
#include "common/ShownParameterAttachment.h"

#include "common/ShownParameterValue.h"

namespace cskl
{
ShownParameterAttachment::ShownParameterAttachment (juce::RangedAudioParameter& p, std::function<void (float)> parameterChanged,
                                                    juce::UndoManager* um)
    : parameter (p), undoManager (um), changed (std::move (parameterChanged))
{
    parameter.addListener (this);
}

ShownParameterAttachment::~ShownParameterAttachment()
{
    // Unregistering comes first: a change arriving after the cancel could otherwise queue an
    // update for an object being destroyed.
    parameter.removeListener (this);
    cancelPendingUpdate();
}

void ShownParameterAttachment::setValueAsCompleteGesture (float newValue)
{
    const float normalised = parameter.convertTo0to1 (newValue);
    // An equal value opens no gesture and no undo transaction. A held NaN equals nothing, so an
    // edit replaces it.
    if (parameter.getValue() == normalised)
        return;
    beginGesture();
    parameter.setValueNotifyingHost (normalised);
    endGesture();
}

void ShownParameterAttachment::beginGesture()
{
    // A new transaction here makes the whole gesture one undo step.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    parameter.beginChangeGesture();
}

void ShownParameterAttachment::setValueAsPartOfGesture (float newValue)
{
    const float normalised = parameter.convertTo0to1 (newValue);
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void ShownParameterAttachment::endGesture() { parameter.endChangeGesture(); }

// The value the listeners are told may be the host's NaN; the parameter is read again instead,
// on the message thread.
void ShownParameterAttachment::parameterValueChanged (int, float)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // Drops an update queued earlier, which would only repeat the one made now.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void ShownParameterAttachment::handleAsyncUpdate()
{
    if (changed != nullptr)
        changed (shownPlainValue (parameter));
}
} // namespace cskl
