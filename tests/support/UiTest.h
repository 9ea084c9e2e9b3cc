#pragma once

// Helpers for editor and widget tests: a recorder of parameter gestures and changes, mouse events
// that work without a display, pixel checks on snapshots and a message pump for asynchronous
// callbacks.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace uitest
{
// Records what a host would see of one parameter: gestures and value changes, and whether every
// change came inside an open gesture.
class HostView final : public juce::AudioProcessorParameter::Listener
{
public:
    explicit HostView (juce::AudioProcessorParameter& parameter);
    ~HostView() override;

    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool starting) override;

    int begins = 0;
    int ends = 0;
    int changesOutsideGesture = 0;
    std::vector<float> values;

private:
    juce::AudioProcessorParameter& parameter;
    bool open = false;
};

// A mouse event on the component at the given local position, from the main mouse source.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                          juce::ModifierKeys modifiers = {}, int clicks = 1,
                          juce::Point<float> downPosition = { -1.0f, -1.0f });

// The pixel at (x, y) is within the tolerance (per channel) of the colour.
bool pixelNear (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance = 12);
// Some pixel within one pixel of (x, y) is within the tolerance of the colour: for thin,
// anti-aliased strokes.
bool nearbyPixelNear (const juce::Image& image, juce::Point<int> point, juce::Colour colour, int tolerance = 12);
// How many pixels inside the area are within the tolerance of the colour.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12);

// Runs pending messages (asynchronous updates, callAsync, modal callbacks) until none is left.
void pumpMessages();
// Runs the message loop, timers included, for the given time, as a host's event loop does.
void pumpFor (int milliseconds);
// Runs the message loop until `done` holds or the time is up; true when it held.
bool pumpUntil (const std::function<bool()>& done, int milliseconds = 2000);

// Runs the message loop until every timer that is due by now has been called (a timer started now
// fires after all that were due before it). A wait measured in wall time can end, on a busy
// machine, before the timers due inside it have had their turn: a check that stands for "by this
// time" runs after this. False when the time ran out first.
bool runTimersDueNow (int milliseconds = 10000);

// True when there is a display to put desktop windows and pop-up menus on.
bool hasDisplay();

// What a combo box's menu reports for a choice: another item is selected and announced, the
// current one runs the change callback again (as the tape plug-ins' preset box does).
void choose (juce::ComboBox& box, int id);

// A combo box's menu as lines: "# heading", "---", or "<id> <text>" with " (off)" when disabled.
juce::StringArray menuLines (juce::ComboBox& box);
// One line per menu item: "<id> <text>", with " (off)" for a disabled item, " (ticked)" for a
// ticked one, "> <name>" for a submenu, "# <text>" for a section header and "-" for a separator.
inline juce::StringArray menuLines (const juce::PopupMenu& menu, bool recurse = false)
{
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu, recurse); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add ("-");
        else if (item.isSectionHeader)
            lines.add ("# " + item.text);
        else if (item.subMenu != nullptr)
            lines.add ("> " + item.text + (item.isTicked ? " (ticked)" : ""));
        else
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)")
                       + (item.isTicked ? " (ticked)" : ""));
    }
    return lines;
}
} // namespace uitest
