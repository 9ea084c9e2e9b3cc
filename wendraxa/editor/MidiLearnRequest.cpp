/*
 * Finds the nearest editor window above the control and has it open the menu for that parameter.
 */
#include "wendraxa/editor/MidiLearnRequest.h"

#include "wendraxa/editor/PluginEditor.h"

namespace wnd::ui
{
void requestMidiLearn(juce::Component& control, const juce::String& parameterId, const juce::String& displayName)
{
    if (auto* editor = control.findParentComponentOfClass<WendraxaEditor>())
        editor->showMidiMenu(parameterId, displayName);
}
} // namespace wnd::ui
