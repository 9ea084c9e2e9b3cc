#pragma once

#include "wendraxa/editor/Fonts.h"
#include "wendraxa/editor/MiniToggle.h"
#include "wendraxa/editor/ParamChip.h"
#include "wendraxa/editor/ValueSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class WendraxaProcessor;

namespace wnd::ui
{
// One transformation of the hood (shuffle, reverse, pitch, stretch or shape): its stripe, name
// and description, the M and S toggles on the processor's mute and solo flags, the WEIGHT slider
// and its option chips. A row that takes no part in answers is drawn faded.
class TransformRow : public juce::Component
{
public:
    struct ChipSpec
    {
        const char* id;    // the option's on/off parameter
        juce::String label;
    };

    TransformRow(WendraxaProcessor& processor, int index, const juce::String& title, const juce::String& description,
                 const char* key, const juce::String& groupLabel, std::vector<ChipSpec> chips);
    ~TransformRow() override;

    // Fades or restores the row after the mute and solo flags; repaints the toggles.
    void refresh();

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The row colour of a transformation index.
    static juce::Colour colourOf(int index);

    WendraxaProcessor& processor;
    int index;
    juce::String title;
    juce::String description;
    juce::String groupLabel;
    juce::Colour colour;
    juce::SharedResourcePointer<theme::Fonts> fonts;
    MiniToggle muteToggle;
    MiniToggle soloToggle;
    ValueSlider weightSlider;
    std::vector<std::unique_ptr<ParamChip>> chips;
    bool active = true;
};
} // namespace wnd::ui
