#pragma once

#include "pellonar/editor/ChainList.h"
#include "pellonar/editor/Fader.h"
#include "pellonar/editor/HeatMeter.h"
#include "pellonar/editor/InfoLine.h"
#include "pellonar/editor/Knob.h"
#include "pellonar/editor/Lens.h"
#include "pellonar/editor/LevelMeter.h"
#include "pellonar/editor/Lock.h"
#include "pellonar/editor/MorphSlider.h"
#include "pellonar/editor/PopupLook.h"
#include "pellonar/editor/PresetStrip.h"
#include "pellonar/editor/ScopeView.h"
#include "pellonar/editor/SmallButton.h"
#include "pellonar/editor/SpectrumView.h"
#include "pellonar/editor/Switch.h"
#include "pellonar/editor/Theme.h"
#include "pellonar/editor/UndoButton.h"
#include "pellonar/processor/PluginProcessor.h"

#include <functional>
#include <memory>

namespace pln
{
// The eight factory categories in the order of the preset menu.
const juce::StringArray& factoryCategories();
} // namespace pln

// Pellonar's window: one design surface of 1200 x 600 carrying every control, shown through a
// uniform scale (75 to 200 %). The editor brackets every mouse gesture as one undo step of the
// processor, keeps the small states current at 20 Hz and owns the menus and the save dialogs.
// Message thread only.
class PellonarEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit PellonarEditor (PellonarProcessor& processor);
    ~PellonarEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The scaled surface; the editor hands it the background drawing.
    class Surface : public juce::Component
    {
    public:
        ~Surface() override = default;
        void paint (juce::Graphics& g) override
        {
            if (painter)
                painter (g);
        }
        std::function<void (juce::Graphics&)> painter;
    };

    // One "as before" memory of the chain or module toggles.
    struct BackMemory
    {
        bool held = false;
        int order = 0;
        bool on[8] = {};
    };
    enum BackKind
    {
        chainBack = 0,
        allOnBack = 1,
        allOffBack = 2
    };

    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 600;
    static constexpr int kControlCount = 29; // children of the surface besides open menus

    static juce::PropertiesFile::Options settingsOptions();
    void layoutSurface();
    void paintBackground (juce::Graphics& g);
    // Sizes the window for `scale` (lays it out again when the size is already right).
    void applyScale();

    // ---- Status refresh ---------------------------------------------------------------------
    void refresh();
    void updateBackButtons();
    juce::String statusText() const;
    juce::String kickLine() const;
    juce::String placeText (double ppq) const;
    bool allAre (bool on) const;

    // ---- Commands and menus ------------------------------------------------------------------
    // Each menu is built by a create function (read by tests) and answered by a result function;
    // show functions put the menu on screen with a result callback that ends with the editor.
    enum EditorMenuId
    {
        undoItem = 60,
        redoItem = 61,
        neverItem = 10,
        chainItem = 20,
        allOnItem = 21,
        allOffItem = 22
    };
    juce::PopupMenu createEditorMenu() const;
    void editorMenuResult (int result);
    void showMenu();
    void toggleUsualOrder();
    void toggleAll (bool on);

    juce::PopupMenu createABMenu() const;
    void abMenuResult (int result);
    void showABMenu();

    // The bar line and bar length that the auto-morph menu was opened with.
    struct AutoPlace
    {
        double barLength = 4.0;
        double nearestBar = 0.0;
    };
    AutoPlace autoPlace() const;
    juce::PopupMenu createAutoMenu (const AutoPlace& place) const;
    void autoMenuResult (int result, const AutoPlace& place);
    void showAutoMenu();
    int autoState() const;
    double secondsPerBar() const;
    float shownPosition() const;

    juce::PopupMenu createHelpMenu() const;
    void helpMenuResult (int result);
    void showHelpMenu();
    void openManual();
    // The manual's file name and the embedded PDF (null and 0 when the build has none).
    static juce::String manualFileName();
    static std::pair<const char*, int> embeddedManual();

    juce::PopupMenu createModuleMenu (int module) const;
    void moduleMenuResult (int result, int module, bool wasOn, int position);
    void showModuleMenu (int module);

    // ---- Presets ----------------------------------------------------------------------------------
    juce::PopupMenu createPresetMenu (const juce::StringArray& userNames) const;
    void presetMenuResult (int result, const juce::StringArray& userNames);
    void showPresetMenu();
    void stepPreset (int direction);
    bool factoryIsMorph (int index) const;
    // Whether loading a morph preset now needs the user's leave to replace both sounds.
    bool needsPairConfirmation() const;
    void choosePreset (bool morph, std::function<void()> then);
    void savePreset (bool morph);
    // Writes the preset for a file the save dialog returned; false when nothing was written.
    bool writePreset (const juce::File& chosen, bool morph);
    void copySound();
    void pasteSound();

    // A real save dialog needs a desktop window; tests answer it in its place (none cancels).
    using SaveDialogStandIn = std::function<juce::File (const juce::String& title, const juce::File& proposed,
                                                        const juce::String& pattern)>;
    static void setSaveDialogForTesting (SaveDialogStandIn standIn);
    // The same for the confirmation menu before a morph preset replaces the pair (the result).
    static void setConfirmationForTesting (std::function<int()> answer);

    // Runs `action` as one undo step of its own, in a turn of the processor's loads.
    void asOneStep (const std::function<void()>& action);

    // ---- Members, in construction order ---------------------------------------------------------
    PellonarProcessor& processor;
    juce::SharedResourcePointer<pln::theme::Riso> theme;
    pln::ui::Look look;
    Surface surface;
    float scale = 1.0f;
    pln::ui::PresetStrip presetStrip;
    pln::ui::Meter inMeter;
    pln::ui::Meter outMeter;
    pln::ui::LevelMeter inLevel;
    pln::ui::LevelMeter outLevel;
    pln::ui::SpectrumView spectrum;
    pln::ui::ScopeView scope;
    pln::ui::CorrelationView correlation;
    pln::ui::InfoLine infoLine;
    pln::ui::HeatMeter heat;
    pln::ui::Switch accidents;
    pln::ui::Lens lens;
    pln::ui::ChainList chain;
    pln::ui::Knob inputKnob;
    pln::ui::Knob outputKnob;
    pln::ui::Knob mixKnob;
    pln::ui::Lock mixLock;
    pln::ui::Fader kaputtFader;
    pln::ui::SmallButton usualOrderButton;
    pln::ui::SmallButton allOnButton;
    pln::ui::SmallButton allOffButton;
    pln::ui::SmallButton limitButton;
    pln::ui::SmallButton monoButton;
    pln::ui::SmallButton matchButton;
    float limitFlash = 0.0f;
    float limitFlashShown = -1.0f;
    pln::ui::SmallButton saveButton;
    pln::ui::MorphSlider morphSlider;
    pln::ui::SmallButton copyButton;
    pln::ui::SmallButton pasteButton;
    pln::ui::UndoButton undoButton;
    pln::ui::UndoButton redoButton;
    int pinIdleTicks = 0;
    int shownSlot = 0;
    float shownMorph = 0.0f;
    BackMemory backs[2][3];
    pln::ui::Help helpButton;
    std::unique_ptr<juce::FileChooser> chooser;

private:
    float value (const char* id) const;
    bool isOnValue (const char* id) const { return value (id) > 0.5f; }
    void toggleParameter (const char* id);
    void showAt (juce::PopupMenu menu, juce::PopupMenu::Options options, std::function<void (int)> answer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PellonarEditor)
};
