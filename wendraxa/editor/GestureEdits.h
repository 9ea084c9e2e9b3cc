#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class WendraxaProcessor;

// Opens an undo edit when a control starts a change gesture on an undoable parameter. The
// framework hands a press to the control before the window hears of it, and a chip, a switch or a
// slider's jump to the pointer already changes its value there; the gesture starts before that
// change, so the edit still holds the values from before the press. A gesture that ends while no
// press is in progress (a complete-gesture click, the mouse wheel) closes the edit itself.
namespace wnd::ui
{
class GestureEdits : private juce::AudioProcessorParameter::Listener
{
public:
    GestureEdits(WendraxaProcessor& processor, std::function<bool()> pressInProgress);
    ~GestureEdits() override;

private:
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override;

    WendraxaProcessor& processor;
    std::function<bool()> pressInProgress;
    juce::Array<juce::AudioProcessorParameter*> watched;
};
} // namespace wnd::ui
