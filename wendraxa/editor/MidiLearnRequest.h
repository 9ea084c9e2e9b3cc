#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wnd::ui
{
// A control's popup click asks the window it sits in for the MIDI-learn menu of its parameter.
// Nothing happens when the control is not inside a Wendraxa window.
void requestMidiLearn(juce::Component& control, const juce::String& parameterId, const juce::String& displayName);

// The framework's popup-click test: the right button, or the left one with the control key.
inline bool isPopupClick(const juce::MouseEvent& event) { return event.mods.isPopupMenu(); }
} // namespace wnd::ui
