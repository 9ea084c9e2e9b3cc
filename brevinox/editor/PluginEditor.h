#pragma once

#include "brevinox/PluginProcessor.h"
#include "brevinox/editor/BrevinoxLookAndFeel.h"
#include "brevinox/editor/EasyPage.h"
#include "brevinox/editor/ProPage.h"
#include "tapedeck/widgets/EditorFrame.h"
#include "tapedeck/widgets/IconButton.h"
#include "tapedeck/widgets/ModeSwitch.h"
#include "tapedeck/widgets/PresetComboBox.h"
#include "tapedeck/widgets/PresetDialog.h"
#include "tapedeck/widgets/Surface.h"
#include "tapedeck/widgets/TapePresetMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Brevinox's window: a header with the Easy/Pro switch, the preset controls and the help button
// over the Easy or the Pro page, all on one 940 x 532 surface drawn at the window scale chosen in
// the help menu (75 to 200 %). A 30 Hz timer turns the reels, moves the head display, repaints
// the macro knob when Deck B's Easy mapping changes, follows "mode" and keeps the preset box in
// step with the processor and the preset folder. Message thread only; the processor outlives
// the editor.
//
// The help menu, window size and manual are in EditorHelp.cpp, the page switch in
// EditorModeSwitch.cpp; the preset menu is the tape plug-ins' TapePresetMenu.
class BrevinoxEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int surfaceWidth = 940;
    static constexpr int surfaceHeight = 532;
    static constexpr int headerHeight = editorFrame::headerHeight;

    explicit BrevinoxEditor (BrevinoxProcessor& processor);
    ~BrevinoxEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The per-user settings file that keeps the window size for every instance.
    static juce::PropertiesFile::Options settingsOptions();

    // Help menu and window size (EditorHelp.cpp).
    void showHelpMenu();
    void handleHelpMenuResult (int result);
    void applyScale();

    // The manual (EditorHelp.cpp): the embedded PDF, or the given bytes in its place.
    void openManual();
    void deliverManual (const void* data, size_t size);

    // The Easy/Pro switch (EditorModeSwitch.cpp), with the mode the user asked for.
    void switchMode (bool easy);

    void randomButtonClicked();

    BrevinoxProcessor& proc;

private:
    BrevinoxLookAndFeel lookAndFeel;

public: // the window's parts, open to tests as a user would see them
    Surface surface;
    float scale = 1.0f;
    juce::TooltipWindow tooltips { &surface, 600 };
    brevinox::EasyPage easyPage;
    brevinox::ProPage proPage;
    ModeSwitch modeSwitch;
    PresetComboBox presetBox;
    IconButton previousButton { IconButton::previous, "Previous preset" };
    IconButton nextButton { IconButton::next, "Next preset" };
    IconButton randomButton { IconButton::random, "Random: set everything to new, random values" };
    IconButton helpButton { IconButton::help, "Window size and manual" };
    PresetDialog presetDialog;
    std::unique_ptr<juce::FileChooser> manualChooser;
    TapePresetMenu presets { proc, presetBox, presetDialog };
    int tickCount = 0;
    int shownPro = -1; // the page last put up: -1 none yet, 0 Easy, 1 Pro

private:
    void paintBackground (juce::Graphics& g);
    void showPage (bool easy);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevinoxEditor)
};
