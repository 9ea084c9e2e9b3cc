#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace cskl
{
// The framework's ParameterAttachment, whose callback is given the value the window shows
// (common/ShownParameterValue.h) instead of the parameter's own: never NaN, never outside the
// range. Every window control bound to a parameter goes through this or the control attachments
// built on it (common/ShownControlAttachments.h).
class ShownParameterAttachment
{
public:
    // parameterChanged gets the shown value in the parameter's own units, on the message thread.
    ShownParameterAttachment (juce::RangedAudioParameter&, std::function<void (float)> parameterChanged,
                              juce::UndoManager* = nullptr);

    void sendInitialUpdate() { attachment.sendInitialUpdate(); }

    // As the framework's: values in the parameter's own units, sent only when they differ.
    void setValueAsCompleteGesture (float newValue) { attachment.setValueAsCompleteGesture (newValue); }
    void beginGesture() { attachment.beginGesture(); }
    void setValueAsPartOfGesture (float newValue) { attachment.setValueAsPartOfGesture (newValue); }
    void endGesture() { attachment.endGesture(); }

private:
    juce::ParameterAttachment attachment;
};
} // namespace cskl
