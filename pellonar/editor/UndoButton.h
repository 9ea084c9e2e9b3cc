#pragma once

#include "pellonar/editor/Theme.h"

namespace pln::ui
{
// The undo or redo key: a curved arrow on a cap, greyed while there is nothing to undo or redo.
class UndoButton : public juce::Button
{
public:
    explicit UndoButton (const juce::String& kind);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    // The arrow in its 16 x 16 design box; the redo arrow is the undo arrow mirrored.
    static juce::Path arrow (bool redo);

    const juce::String kind;
};

// The help key: a question mark on a cap.
class Help : public juce::Button
{
public:
    explicit Help (const pln::theme::Riso& theme);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const pln::theme::Riso& theme;
};
} // namespace pln::ui
