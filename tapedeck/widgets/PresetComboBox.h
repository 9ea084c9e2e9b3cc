#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset selector of the editor header. Its menu opens on the current item (ticked,
// highlighted, in view), as wide as the box with items as high as it, and choosing the item that
// is already selected runs onChange again, so the user can reload the current preset.
class PresetComboBox : public juce::ComboBox
{
public:
    void showPopup() override;
};
