#include "lauvrin/editor/HoodPanel.h"

#include <algorithm>

namespace lauvrin::ui
{
HoodPanel::HoodPanel (LauvrinProcessor& processor) : ui (processor)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void HoodPanel::resized()
{
    headerArea = { 32, 24, std::max (0, getWidth() - 64), 32 };
    // The header fills from its right end: manual button, roll, heat value, heat bar, heat label,
    // redo, undo; each piece takes what is left when the header is narrower.
    auto rest = headerArea;
    for (const int piece : { 32, 18, 72, 14, 34, 8, 80, 8, 48, 18, 32, 6, 32 })
        rest.removeFromRight (std::min (piece, rest.getWidth()));
    const int undoX = rest.getRight();
    titleArea = { headerArea.getX(), headerArea.getY(), std::max (0, undoX - 8 - headerArea.getX()),
                  headerArea.getHeight() };
}

void HoodPanel::paint (juce::Graphics& g)
{
    const auto& t = ui.look();
    g.fillAll (t.panel);
    g.setColour (t.line);
    g.fillRect (0, 0, 1, getHeight());
    g.setColour (t.text);
    g.setFont (t.hoodTitleFont);
    g.drawFittedText (t.hoodTitle, titleArea, juce::Justification::centredLeft, 1, 0.85f);
}

void HoodPanel::refresh()
{
    repaint();
}
} // namespace lauvrin::ui
