#pragma once

#include "pellonar/editor/Knob.h"
#include "pellonar/editor/Switch.h"

class PellonarProcessor;

namespace pln::ui
{
// The solo key of a module plate: an "S" cap, down while the module is soloed.
class SoloDot : public juce::Component
{
public:
    SoloDot (const pln::theme::Riso& theme, PellonarProcessor& processor, int module);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    const pln::theme::Riso& theme;
    PellonarProcessor& processor;
    int module;
};

// One module's plate in the chain: a grip with the chain position and the name, an on/off switch
// with a lamp, a solo dot, two knobs and a kind picker. It shows the sound as heard.
class ModuleRow : public juce::Component
{
public:
    ModuleRow (const pln::theme::Riso& theme, PellonarProcessor& processor, int module);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String title() const;
    bool isOn() const;
    float soundLevel() const;
    // The on-level the plate shows: the animated one once the chain list has refreshed it.
    float shownLevel() const;
    // How lively the knobs and the picker draw: 1 or 0 under a solo, else the shown on-level.
    float liveliness() const;

    bool swapped = false;
    int position = 1;
    std::function<void (ModuleRow&)> onDragStart;
    std::function<void (ModuleRow&)> onDragMove;
    std::function<void (ModuleRow&)> onDrop;
    std::function<void (ModuleRow&)> onMenu;
    juce::Point<int> downPoint;
    juce::Point<int> dragPoint;

    const int module;
    float shownOn = -1.0f;
    bool fading = false;

    bool isDragging() const { return dragging; }

private:
    static bool inSwitch (juce::Point<int> p);
    static bool inGrip (juce::Point<int> p);

    const pln::theme::Riso& theme;
    PellonarProcessor& processor;
    Knob first;
    Knob second;
    std::unique_ptr<Switch> kind;
    SoloDot soloDot;
    bool dragging = false;
    bool hoverSwitch = false;
    bool hoverGrip = false;
    bool pressOnSwitch = false;
    bool pressOnGrip = false;
};

// The module plates titles and knobs, in the engine's module order.
struct ModuleFace
{
    const char* title;
    const char* firstId;
    const char* firstLabel;
    bool firstFromCentre;
    const char* secondId;
    const char* secondLabel;
};

inline constexpr ModuleFace kFaces[8] {
    { "TAPE", "tapeDrive", "Drive", false, "tapeWear", "Wow" },
    { "SQUASH", "squashAmount", "Amount", false, "squashPump", "Pump" },
    { "PHASE", "phaseDepth", "Depth", false, "phaseRate", "Rate" },
    { "FILTER", "filterFreq", "Freq", false, "filterMove", "Move" },
    { "ECHO", "echoTime", "Time", false, "echoRepeats", "Repeats" },
    { "SPACE", "spaceSize", "Time", false, "spaceMix", "Mix" },
    { "PAN", "panWidth", "Width", false, "panRate", "Rate" },
    { "ROTOR", "rotorBalance", "Balance", true, "rotorDrive", "Drive" },
};
} // namespace pln::ui
