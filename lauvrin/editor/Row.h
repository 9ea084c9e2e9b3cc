#pragma once

#include "lauvrin/editor/Button.h"
#include "lauvrin/editor/ValueSlider.h"
#include "lauvrin/engine/Rack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace lauvrin::ui
{
// The grouped menu of the sixteen effect types: a heading per group, item id = type + 1, items
// enabled by `isEnabled`, the current type ticked (none for -1). Used by the rows and the hood's
// add button.
juce::PopupMenu effectMenu (juce::LookAndFeel& lookAndFeel, int currentType, const std::function<bool (int)>& isEnabled);

// One effect of the rack in the hood: row `index` always shows and edits slot `index`. Every edit
// goes straight into the processor's rack; the row only shows what the hood's refresh hands it
// through `set`. The grip reports drags to the hood, which does the reordering.
class Row : public juce::Component
{
public:
    Row (Ui& ui, int index);
    ~Row() override;

    // The slot to show, the rack's slot count and whether the slot is heard.
    void set (const lauvrin::RackSlot& slot, int slotCount, bool audible);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void showTypeMenu();
    void showVariantMenu();
    // The two menus as they would open now: the effect types (at most two of a type in the
    // rack) and the variants of the row's type.
    juce::PopupMenu typeMenu();
    juce::PopupMenu variantMenu();

    // The edits, as the controls and the menus make them.
    void toggleValueLock (int p);
    void valueDragStart (int p);
    void valueChange (int p, float v);
    void valueDragEnd (int p);
    void toggleEffectLock();
    void removeEffect();
    void toggleMute();
    void toggleSolo();
    void chooseType (int menuResult);
    void chooseVariant (int menuResult);

    // The colour of a slot in the current look: its palette hue with the look's row lightness.
    juce::Colour slotColour() const;

    // Types whose variant zone reacts: those with more than one variant.
    static bool hasVariants (int type) noexcept;

    // Zones in whole-pixel row coordinates.
    static bool inGrip (int x) noexcept { return x <= 23; }
    static bool inNameZone (int x, int y) noexcept { return x >= 62 && x <= 159 && y < 33; }
    static bool inVariantZone (int x, int y) noexcept { return x >= 62 && x <= 159 && y >= 33; }

    std::function<void (unsigned int)> onFlash;
    std::function<void (const juce::MouseEvent&)> onDragStart;
    std::function<void (const juce::MouseEvent&)> onDrag;
    std::function<void (const juce::MouseEvent&)> onDrop;

    Ui& ui;
    const int index;
    lauvrin::RackSlot slot;
    int slotCount = 0;
    bool gripHeld = false;
    std::array<std::unique_ptr<ValueSlider>, 4> sliders;
    bool audible = true;
    Button lockButton;
    Button removeButton;
    Button muteButton;
    Button soloButton;

private:
    juce::RangedAudioParameter* hostParameter (int p) const;
    // Host gestures this row has begun and not yet ended; a row destroyed mid-drag ends them.
    std::array<bool, 4> gestureOpen {};
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE (Row)
};
} // namespace lauvrin::ui
