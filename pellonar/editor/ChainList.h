#pragma once

#include "pellonar/editor/ModuleRow.h"

#include <array>

namespace pln::ui
{
// The eight module plates side by side in the heard chain order. It glides the plates when the
// morph changes the heard order or an accident swaps two neighbours, lets the user re-patch the
// chain by dragging a plate by its grip, and eases the plates' on-levels through accident flips.
class ChainList : public juce::Component
{
public:
    ChainList (const pln::theme::Riso& theme, PellonarProcessor& processor);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Called by the editor at 20 Hz.
    void refresh();
    // Puts the row of module order[i] at slot i, all but `skip`; glides them when `animate`.
    void place (const std::array<int, 8>& order, int skip, bool animate);

    std::function<void (int)> onModuleMenu;

    ModuleRow& row (int module) { return *rows[(size_t) std::clamp (module, 0, 7)]; }
    const std::array<int, 8>& shownOrder() const { return shown; }
    int draggedModule() const { return dragged; }
    // Headless tests cannot put a window on screen; this lets the plates glide there as if shown.
    void setShowingForTesting (bool showing) { showingForTesting = showing; }

private:
    void dragStart (ModuleRow& row);
    void dragMove (ModuleRow& row);
    void drop (ModuleRow& row);

    const pln::theme::Riso& theme;
    PellonarProcessor& processor;
    std::vector<std::unique_ptr<ModuleRow>> rows;
    std::array<int, 8> shown {};
    std::array<int, 8> working {};
    int lastRawCode = -1;
    int lastHeardCode = -1;
    int lastSwap = -1;
    int dragged = -1;
    bool showingForTesting = false;
};
} // namespace pln::ui
