#pragma once

#include "lauvrin/editor/Button.h"
#include "lauvrin/editor/Row.h"
#include "lauvrin/editor/ValueSlider.h"
#include "lauvrin/engine/Rack.h"

#include <array>
#include <functional>
#include <memory>

namespace lauvrin::ui
{
// "+2.5", "−2.5" (a true minus sign) or "0.0" for a level in dB.
juce::String signedDb (float db);

// The hood: the side panel that lays the rack open. A header (title, undo, redo, heat, roll
// number, manual), a status line, the six effect rows with the add button under the last one,
// the roll settings and the patch controls. It polls the processor 30 times a second and
// updates its widgets only where something changed; every command goes to the processor and
// comes back through refresh.
class HoodPanel : public juce::Component, private juce::Timer
{
public:
    explicit HoodPanel (LauvrinProcessor& processor);
    ~HoodPanel() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Brings the panel in line with the processor: the rows, the buttons, the sliders, the look.
    void refresh();
    // Places the six rows and the add button under the last row in use.
    void layoutRows();

    // The status line for the shown rack and the processor's published values.
    juce::String statusText() const;
    // The heat the meter shows at a time in seconds on the high-resolution clock (the clock the
    // processor stamps its rolls with), and now.
    float heatAt (double now) const;
    float heatNow() const;

    // ---- Commands ----
    void undo();
    void redo();
    void unlockAll();
    void showAddMenu();
    void addEffect (int menuResult);
    // A click handler that applies `edit` to the roll settings.
    std::function<void()> editSettings (std::function<void (lauvrin::Settings&)> edit);
    void setGlide (float v);
    void setTail (float v);
    void rowDragStart (int row, const juce::MouseEvent& e);
    void rowDrag (const juce::MouseEvent& e);
    void rowDrop (const juce::MouseEvent& e);

    // ---- Presets and clipboard ----
    void showPresetMenu();
    void presetMenuResult (int id, const juce::Array<juce::File>& userList);
    void stepPreset (int direction);
    void copyRack();
    void pasteRack();
    void openPresetFile (const juce::File& chosen);
    void savePresetFile (const juce::File& chosen);
    // The name the save dialog proposes: the sound's name when unmodified, else "My Sound".
    juce::String suggestedName() const;

    // The panel's preset menu, as the menu button shows it.
    static juce::PopupMenu presetMenu (juce::LookAndFeel& lookAndFeel, const juce::Array<juce::File>& userList);

    // Shows `message` on the button and puts `restore` back 1.2 s later (if the button still exists).
    static void flashMessage (Button& button, const juce::String& message, const juce::String& restore);

    // Tests answer the file dialogs: given the title, the proposed file and the pattern, the
    // chosen file (empty for a cancelled dialog). Empty restores the system's dialogs.
    using DialogStandIn = std::function<juce::File (const juce::String&, const juce::File&, const juce::String&)>;
    static void setDialogForTesting (DialogStandIn standIn);

    // Called with a slot's uid when one of its controls is pressed (the eye flashes the slot).
    std::function<void (unsigned int)> onFlashSlot;
    // Called by the manual button.
    std::function<void()> onOpenManual;

    Ui ui;
    lauvrin::Rack shownRack;
    lauvrin::Settings shownSettings;
    int shownLook = -1;
    bool fullRefresh = true;
    std::array<std::unique_ptr<Row>, lauvrin::Rack::kMaxSlots> rows;
    Button undoButton, redoButton, manualButton, addButton, keepFxButton, keepValuesButton, keepOrderButton;
    std::array<std::unique_ptr<Button>, 4> heatButtons;
    ValueSlider glideSlider, tailSlider;
    Button prevButton, presetButton, nextButton, copyButton, pasteButton, unlockButton;
    int dragIndex = -1, dropIndex = -1;
    int dragOffset = 0;
    std::unique_ptr<juce::FileChooser> presetChooser;

    juce::Rectangle<int> headerArea, statusArea, rowsArea, bottomArea, heatLabelArea, heatBarArea, heatValueArea,
        rollArea, heatStripArea, keepsCaptionArea, heatCaptionArea, patchCaptionArea;
    // Where the title may run: the header's left part up to the undo button.
    juce::Rectangle<int> titleArea;

private:
    void timerCallback() override;
    // Flashes on the preset button; the refresh leaves its caption alone until the restore.
    void flashPreset (const juce::String& message);
    // Runs a file dialog (or its test stand-in) and hands the chosen file to `done`.
    void askForFile (const juce::String& title, const juce::File& proposed, bool saving,
                     std::function<void (HoodPanel&, const juce::File&)> done);
    void notifyProgramChanged();

    // Shows the preset's name, or "presets" when there is none or the rack has changed since.
    void showPresetCaption();

    // A flashed message stands on the preset button until its restore.
    bool presetFlashing = false;

    JUCE_DECLARE_NON_COPYABLE (HoodPanel)
};
} // namespace lauvrin::ui
