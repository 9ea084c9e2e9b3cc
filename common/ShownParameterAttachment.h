#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace cskl
{
// The framework's ParameterAttachment, whose callback is given the value the window shows
// (common/ShownParameterValue.h) instead of the parameter's own: never NaN, never outside the
// range. Every window control bound to a parameter goes through this or the control attachments
// built on it (common/ShownControlAttachments.h). It does what the framework's does, but never
// converts the value a host passes to the parameter's listeners (a NaN, which the framework's
// range conversion asserts on): it reads the parameter again instead.
class ShownParameterAttachment final : private juce::AudioProcessorParameter::Listener, private juce::AsyncUpdater
{
public:
    // parameterChanged gets the shown value in the parameter's own units, on the message thread.
    ShownParameterAttachment (juce::RangedAudioParameter&, std::function<void (float)> parameterChanged,
                              juce::UndoManager* = nullptr);
    ~ShownParameterAttachment() override;

    void sendInitialUpdate() { handleAsyncUpdate(); }

    // As the framework's: values in the parameter's own units, sent only when they differ.
    void setValueAsCompleteGesture (float newValue);
    void beginGesture();
    void setValueAsPartOfGesture (float newValue);
    void endGesture();

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager;
    std::function<void (float)> changed;
};
} // namespace cskl
