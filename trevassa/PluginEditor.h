#pragma once

#include "tapedeck/widgets/EasyPage.h"
#include "tapedeck/widgets/EditorFrame.h"
#include "tapedeck/widgets/IconButton.h"
#include "tapedeck/widgets/ModeSwitch.h"
#include "tapedeck/widgets/PresetComboBox.h"
#include "tapedeck/widgets/PresetDialog.h"
#include "tapedeck/widgets/ProPage.h"
#include "tapedeck/widgets/Surface.h"
#include "tapedeck/widgets/TapePresetMenu.h"
#include "trevassa/PluginProcessor.h"
#include "trevassa/TrevassaLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Trevassa's window: a header with the Easy/Pro switch, the preset controls and the help button
// over the Easy or the Pro page, all on one 1040 x 532 surface drawn at the window scale chosen in
// the help menu (75 to 200 %). A 30 Hz timer turns the reels, moves the tape heads, repaints the
// triple knob when the Easy mapping changes, follows "mode" and keeps the preset box in step with
// the processor. Everything runs on the message thread; the processor outlives the editor.
//
// The preset menu and its actions are the tape plug-ins' TapePresetMenu (EditorPresetMenu.cpp),
// the help menu, window size and settings file in EditorHelp.cpp, the manual in EditorManual.cpp
// and the page switch in EditorModeSwitch.cpp.
class TrevassaEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int surfaceWidth = 1040;
    static constexpr int surfaceHeight = 532;
    static constexpr int headerHeight = editorFrame::headerHeight;

    explicit TrevassaEditor (TrevassaProcessor& processor);
    ~TrevassaEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The per-user settings file that keeps the window size for every instance.
    static juce::PropertiesFile::Options settingsOptions();

    // Preset menu and actions (EditorPresetMenu.cpp).
    void rebuildPresetMenu();
    void refreshPresetBox();
    void stepPreset (int delta);
    void presetBoxChanged();
    void showSavePresetDialog();
    void writeUserPreset (const juce::String& typedName);
    void deletePreset (const juce::File& file);
    void randomButtonClicked();

    // Help menu and window size (EditorHelp.cpp).
    juce::PopupMenu createHelpMenu() const;
    void showHelpMenu();
    void helpMenuResult (int result);
    void applyScale();

    // The manual (EditorManual.cpp): the embedded PDF, or the given bytes in its place.
    void openManual();
    void deliverManual (const void* data, size_t size);

    // The Easy/Pro switch (EditorModeSwitch.cpp), with the mode the user asked for.
    void modeChanged (bool easy);

private:
    // The look every open editor of the process shares as the desktop default, so pop-up menus
    // and tooltips use it too; the last editor to close takes it away again.
    struct DefaultLookAndFeel
    {
        DefaultLookAndFeel();
        ~DefaultLookAndFeel();
        TrevassaLookAndFeel look;
    };

    TrevassaProcessor& processor;
    juce::SharedResourcePointer<DefaultLookAndFeel> sharedLook;
    TrevassaLookAndFeel lookAndFeel;

public: // the window's parts, open to tests as a user would see them
    Surface surface;
    float scale = 1.0f;
    juce::TooltipWindow tooltipWindow { &surface, 600 };
    EasyPage easyPage;
    ProPage proPage;
    ModeSwitch modeSwitch;
    PresetComboBox presetBox;
    juce::Label presetLabel;
    IconButton previousButton { IconButton::previous, "Previous preset" };
    IconButton nextButton { IconButton::next, "Next preset" };
    IconButton randomButton { IconButton::random, "Random: set everything to new, random values" };
    IconButton helpButton { IconButton::help, "Window size and manual" };
    PresetDialog presetDialog;
    std::unique_ptr<juce::FileChooser> fileChooser;
    TapePresetMenu presets { processor, presetBox, presetDialog };

private:
    int tickCount = 0;
    int lastMode = -1;

    void paintBackground (juce::Graphics& g);
    void showPage (bool easy);
    void readWindowScale();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrevassaEditor)
};
