#pragma once

#include "dravenne/DravenneLookAndFeel.h"
#include "dravenne/Knob.h"
#include "dravenne/Meters.h"
#include "dravenne/OverlayDialog.h"
#include "dravenne/PluginProcessor.h"
#include "tapedeck/widgets/Surface.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace dvn::layout
{
inline const juce::Rectangle<int> polish { 16, 80, 488, 342 };
inline const juce::Rectangle<int> out { 520, 80, 224, 342 };
inline const juce::Rectangle<int> vuMeter { 536, 130, 192, 100 };
inline const juce::Rectangle<int> grMeter { 536, 240, 192, 56 };
inline constexpr int surfaceWidth = 760;
inline constexpr int surfaceHeight = 438;

struct KnobPlace
{
    const char* id;
    const char* caption;
    float cx, cy;
    bool primary;
    const char* mixId;
};

inline constexpr KnobPlace knobs[] = {
    { "tone", "TONE", 145.0f, 189.0f, true, "" },           { "drive", "DRIVE", 259.0f, 189.0f, true, "" },
    { "comp", "COMP", 373.0f, 189.0f, true, "comp_mix" },   { "chorus", "CHORUS", 88.0f, 339.0f, false, "" },
    { "double", "DOUBLE", 202.0f, 339.0f, false, "" },      { "slap", "ECHO", 316.0f, 339.0f, false, "echo_mix" },
    { "space", "SPACE", 430.0f, 339.0f, false, "space_mix" },
};
} // namespace dvn::layout

// The Dravenne window: a fixed 760 x 438 layout scaled as a whole to the stored window size, the
// seven stage knobs and the output knob, the meters fed at 30 Hz, the preset bar and the help menu.
class DravenneEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit DravenneEditor (DravenneProcessor&);
    ~DravenneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void refreshPresetName();
    void showPresetMenu();
    // The preset menu for a captured list: factory presets by category, user presets, actions.
    juce::PopupMenu createPresetMenu (const juce::Array<DravenneProcessor::PresetEntry>& list) const;
    // A menu result, resolved against the list the menu was built from.
    void handlePresetResult (const juce::Array<DravenneProcessor::PresetEntry>& list, int result);
    void confirmDeletePreset();
    void showSavePresetDialog();
    void showHelpMenu();
    // The "Window Size" submenu (the current size ticked) and "Manual".
    juce::PopupMenu createHelpMenu() const;
    // The result of the help menu: a window size (1000 + percent) or the manual (1).
    void handleHelpResult (int result);
    // Sets and stores the window scale (0.75..2.0) and resizes the window to it.
    void setWindowScale (float newScale);
    static juce::PropertiesFile::Options settingsOptions();
    void openManual();
    // Delivers the given manual bytes (open, or save where the user chooses); open to tests.
    void deliverManual (const void* data, size_t size);
    static juce::String manualFileName();

    DravenneProcessor& processor;
    dvn::DravenneLookAndFeel lookAndFeel;
    Surface surface;
    float scale = 1.0f;
    juce::OwnedArray<dvn::Knob> knobs;
    std::unique_ptr<dvn::Knob> outputKnob;
    dvn::VuMeter vuMeter;
    dvn::GrMeter grMeter;
    float grSmoothed = 0.0f;
    float vuSmoothed = -30.0f;
    int ticks = 0;
    dvn::IconButton previousButton { "Previous preset", dvn::IconButton::previous };
    dvn::IconButton nextButton { "Next preset", dvn::IconButton::next };
    dvn::IconButton saveButton { "Save preset", dvn::IconButton::save };
    dvn::IconButton helpButton { "Window size and manual", dvn::IconButton::help };
    dvn::PresetNameButton presetNameButton;
    dvn::OverlayDialog dialog;
    std::unique_ptr<juce::FileChooser> manualChooser;
    juce::TooltipWindow tooltipWindow { &surface, 600 };

private:
    bool userPresetCurrent() const;
    void paintBackground (juce::Graphics&);
    void applyScale();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravenneEditor)
};
