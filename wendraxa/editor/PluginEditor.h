#pragma once

#include "wendraxa/editor/ChoiceSwitch.h"
#include "wendraxa/editor/Fonts.h"
#include "wendraxa/editor/GestureEdits.h"
#include "wendraxa/editor/LevelRing.h"
#include "wendraxa/editor/MenuLook.h"
#include "wendraxa/editor/ParamButton.h"
#include "wendraxa/editor/ParamChip.h"
#include "wendraxa/editor/PresetBar.h"
#include "wendraxa/editor/RoundButton.h"
#include "wendraxa/editor/SpiralView.h"
#include "wendraxa/editor/TipWindow.h"
#include "wendraxa/editor/TipsChip.h"
#include "wendraxa/editor/TransformRow.h"
#include "wendraxa/editor/ValueSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class WendraxaProcessor;

// Wendraxa's window. The face (x 0..520) shows the title and the memory spiral with its buttons;
// the hood (x 520..1200), opened by the hood button, adds the status line and the controls of
// the sound. It owns no sound: what it shows is polled from the processor at 30 Hz, and the hood
// and look it opens with live in the processor; after a program or a state loads, the processor
// tells it (showLoaded).
class WendraxaEditor : public juce::AudioProcessorEditor, private juce::Timer, private juce::ChangeListener
{
public:
    explicit WendraxaEditor(WendraxaProcessor& processor);
    ~WendraxaEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Presses on controls open an undo edit, releases close it; popup clicks off the controls
    // open the settings menu; a click on a transcript line asks for a replay.
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    // Shows what a program or a state loaded (the processor calls it after loads, on the message
    // thread): the sound's name in the preset bar, and the hood and look it restored.
    void showLoaded();

    // Opens or closes the hood: stores it in the processor, shows its children, sizes the window.
    void setHoodOpen(bool open);
    bool hoodIsOpen() const;

    // The hood's status line as the processor stands now.
    juce::String statusText() const;

    // The tip id of a place on the window's own background: "status" and "transcript" in the
    // open hood, else empty.
    juce::String areaTipAt(juce::Point<int> point) const;

    // The transcript band of the open hood, and the answer number of its line under a point of
    // the window (0 where there is none, and always with the hood closed).
    void paintTranscript(juce::Graphics& g);
    int64_t transcriptLineAt(juce::Point<int> point) const;

    // The help button's menu and what its result does.
    void showHelpMenu();
    juce::PopupMenu helpMenu() const;
    void helpMenuResult(int result);

    // Copies the embedded manual to the private folder and opens it, else offers a save dialog.
    void openManual();
    static std::pair<const char*, int> embeddedManual();
    static const juce::String& manualFileName();

    // The settings menu, at the target or (without one) at the mouse; what its items do. The
    // freeze item acts on the freeze state the menu was built with.
    void showMenu(juce::Component* target);
    juce::PopupMenu settingsMenu() const;
    void settingsMenuResult(int result, bool freezeWasOn);

    // A control's MIDI-learn menu; what its items do, given what was being learned when it was built.
    void showMidiMenu(const juce::String& paramID, const juce::String& displayName);
    juce::PopupMenu midiMenu(const juce::String& paramID, const juce::String& displayName) const;
    void midiMenuResult(int result, const juce::String& paramID, const juce::String& learningWhenBuilt);
    juce::StringArray midiMenuRequests; // "<id> <name>" of every MIDI-learn menu shown

    // One tick of the 30 Hz poll.
    void tick() { timerCallback(); }

    // How often the timer repainted the status and the transcript band.
    int statusRepaints = 0;
    int transcriptRepaints = 0;

    std::unique_ptr<juce::FileChooser> manualChooser;
    WendraxaProcessor& processor;
    juce::SharedResourcePointer<wnd::theme::Fonts> fonts;
    wnd::ui::SpiralView spiral;
    std::array<std::unique_ptr<wnd::ui::TransformRow>, 5> rows;
    wnd::ui::ChoiceSwitch scaleSwitch, syncSwitch, seedModeSwitch, voicesSwitch;
    wnd::ui::ValueSlider seedSlider;
    wnd::ui::PresetBar presetBar;
    wnd::ui::ValueSlider patienceSlider, patienceNoteSlider;
    wnd::ui::ValueSlider cheekSlider, memorySlider, fogSlider, roomSlider, chatterSlider, mixSlider;
    wnd::ui::ParamButton freezeButton, forgetButton;
    wnd::ui::ParamChip haloChip, limitChip, pauseChip;
    wnd::ui::LevelRing levelRing;
    wnd::ui::ValueSlider faceCheekSlider, faceMixSlider;
    wnd::ui::RoundButton hoodButton, undoButton, redoButton, settingsButton, helpButton;
    wnd::ui::TipsChip tipsChip;
    wnd::theme::MenuLook menuLook;
    std::vector<juce::Component*> hoodComponents;
    juce::String lastStatus;
    int64_t lastAnswer = -1;
    bool pressInProgress = false; // a press on a control whose edit its release (or double click) closes
    wnd::ui::GestureEdits gestureEdits{processor, [this] { return pressInProgress; }};
    std::unique_ptr<wnd::tips::Window> tipsWindow; // last, so it goes first

private:
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { showLoaded(); }
    // Shows the patience slider of the current timing (free or sync) while the hood is open.
    void showPatienceSlider();
    void listenToChildren();
    void openEditForPress();
    void closeEditForPress();
    bool isUndoExempt(const juce::Component* component) const;
    // Repaints the rows y0..y1 of the hood, clipped to the window; false when nothing of it shows.
    bool repaintHoodBand(int y0, int y1);
    void showMenu(juce::PopupMenu menu, juce::Component* target, std::function<void(int)> answer);

    int openMenus = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WendraxaEditor)
};
